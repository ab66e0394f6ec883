#include "clock/RecordingClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "clock/PcrIndex.h"

using clock_detail::CPcrIndex;
using clock_detail::kTicksPerMs;

namespace {

// Enough for the index, a few dozen reads per time and the searches that a
// jump found late starts again.
DWORD ReadBudget(size_t times) {
    return static_cast<DWORD>(1024 + 32 * std::min<size_t>(times, 1 << 20));
}
// Each newly found jump moves the times after it, and the times are mapped
// again on the index as it then stands.
const int kMappingRounds = 16;

std::wstring BeyondEndReason(DWORD time, ULONGLONG endTicks) {
    return L"チャプターの時刻 " + FormatClockTime(time) + L" が録画の長さ " +
           FormatClockTime(static_cast<DWORD>(endTicks / kTicksPerMs)) + L" を超えています";
}

bool FirstBeyond(const std::vector<DWORD> &times, ULONGLONG endTicks, DWORD &first) {
    for (DWORD time : times) {
        if (time * kTicksPerMs <= endTicks) continue;
        first = time;
        return true;
    }
    return false;
}

// One round over the times in order of time; false when a jump found on the
// way moved them.
bool MapRound(CPcrIndex &index, const std::vector<DWORD> &times, const std::vector<size_t> &order,
              std::vector<ULONGLONG> &mapped) {
    const DWORD version = index.Version();
    for (size_t i : order) {
        if (!index.Locate(times[i] * kTicksPerMs, mapped[i])) return false;
        if (index.Version() != version) return false;
    }
    return true;
}

// A recording whose reads are told to progress, and stop when it says so.
class CReportedRecording : public CRecordingFile {
public:
    explicit CReportedRecording(CJobProgress *progress) : m_pProgress(progress) {}
    bool Stopped() const { return m_fStopped; }

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override {
        if (m_fStopped) return false;
        if (m_pProgress != nullptr && !m_pProgress->Report(BytesRead(), Size())) {
            m_fStopped = true;
            return false;
        }
        return CRecordingFile::ReadAt(offset, buffer, size, got);
    }

private:
    CJobProgress *m_pProgress;
    bool m_fStopped = false;
};

}  // namespace

bool CByteSource::Read(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) {
    got = 0;
    const ULONGLONG total = Size();
    if (offset >= total || size == 0) return false;
    size = static_cast<DWORD>(std::min<ULONGLONG>(size, total - offset));
    ++m_ReadCount;
    const bool ok = ReadAt(offset, buffer, size, got);
    if (!ok) got = 0;
    m_BytesRead += got;
    return ok && got > 0;
}

bool CRecordingFile::Open(const std::wstring &path) {
    // A recording being written is open for writing (and perhaps renaming)
    // by its writer.
    m_hFile.reset(::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    if (!m_hFile || !::GetFileSizeEx(m_hFile.get(), &size)) {
        m_hFile.reset();
        m_Size = 0;
        return false;
    }
    m_Size = static_cast<ULONGLONG>(size.QuadPart);
    return true;
}

bool CRecordingFile::ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) {
    if (!m_hFile) return false;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ::ReadFile(m_hFile.get(), buffer, size, &got, &at) != FALSE;
}

ClockResult MapTimesByClock(CByteSource &source, const std::vector<DWORD> &times,
                            std::vector<ULONGLONG> &positions, std::wstring &reason) {
    CPcrIndex index(source, ReadBudget(times.size()));
    if (!index.Build()) {
        reason = L"録画ファイルから時刻を読み取れません";
        return ClockResult::kNoClock;
    }
    std::vector<size_t> order(times.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&times](size_t a, size_t b) { return times[a] < times[b]; });
    std::vector<ULONGLONG> mapped(times.size());
    for (int round = 0; round < kMappingRounds && !index.Failed(); ++round) {
        DWORD beyond = 0;
        if (FirstBeyond(times, index.EndTime(), beyond)) {
            reason = BeyondEndReason(beyond, index.EndTime());
            return ClockResult::kBeyondEnd;
        }
        if (!MapRound(index, times, order, mapped)) continue;
        positions.swap(mapped);
        return ClockResult::kMapped;
    }
    reason = L"録画ファイルの時刻をたどれません";
    return ClockResult::kNoClock;
}

bool MapTimesByInterpolation(const std::vector<DWORD> &times,
                             const std::vector<CTimedPoint> &knownPoints,
                             std::vector<ULONGLONG> &positions, std::wstring &reason) {
    std::vector<CTimedPoint> points(knownPoints);
    std::stable_sort(points.begin(), points.end(), [](const CTimedPoint &a, const CTimedPoint &b) {
        return a.m_Time < b.m_Time;
    });
    points.insert(points.begin(), CTimedPoint{0, 0});
    // One point per time, the first given: a line needs two distinct times.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const CTimedPoint &a, const CTimedPoint &b) {
                                 return a.m_Time == b.m_Time;
                             }),
                 points.end());
    if (points.size() < 2) {
        reason =
            L"録画の時刻を読み取れず、位置の分かっている時刻もないため、チャプターの位置を決められ"
            L"ません";
        return false;
    }
    std::vector<ULONGLONG> mapped;
    mapped.reserve(times.size());
    for (DWORD time : times) {
        auto after =
            std::upper_bound(points.begin() + 1, points.end() - 1, time,
                             [](DWORD value, const CTimedPoint &p) { return value < p.m_Time; });
        const CTimedPoint &a = *(after - 1), &b = *after;
        const double rate =
            (static_cast<double>(b.m_Position) - static_cast<double>(a.m_Position)) /
            (static_cast<double>(b.m_Time) - static_cast<double>(a.m_Time));
        const double position = static_cast<double>(a.m_Position) +
                                rate * (static_cast<double>(time) - static_cast<double>(a.m_Time));
        mapped.push_back(
            static_cast<ULONGLONG>(std::min(std::max(std::floor(position), 0.0), 9.2e18)));
    }
    positions.swap(mapped);
    return true;
}

bool MapTimesToPositions(const std::wstring &recordingPath, const std::vector<DWORD> &times,
                         const std::vector<CTimedPoint> &knownPoints,
                         std::vector<ULONGLONG> &positions, MappingMethod &method,
                         std::wstring &reason, CJobProgress *progress) {
    CReportedRecording file(progress);
    if (file.Open(recordingPath)) {
        const ClockResult result = MapTimesByClock(file, times, positions, reason);
        if (file.Stopped()) return false;
        switch (result) {
        case ClockResult::kMapped:
            method = MappingMethod::kClock;
            return true;
        case ClockResult::kBeyondEnd:
            method = MappingMethod::kClock;
            return false;
        case ClockResult::kNoClock:
            break;
        }
    }
    method = MappingMethod::kInterpolation;
    return MapTimesByInterpolation(times, knownPoints, positions, reason);
}

std::wstring FormatClockTime(DWORD ms) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%lu:%02lu:%02lu.%03lu", static_cast<unsigned long>(ms / 3600000),
                  static_cast<unsigned long>(ms / 60000 % 60),
                  static_cast<unsigned long>(ms / 1000 % 60),
                  static_cast<unsigned long>(ms % 1000));
    return text;
}
