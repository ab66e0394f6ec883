/*
 * Maps times in a recording to byte positions in its file. MapTimesToPositions opens the file and
 * tries MapTimesByClock, which runs ScanPcrs with a CClockChoice as the sink; a result of kNoClock
 * leads on to interpolation from the known points, while a failure ends the call. The scan draws
 * its bytes through CByteSource::Read, which keeps within the file's size and counts what is read,
 * and leaves the reading itself to ReadAt. HoldsTransportStream uses the same scan with a sink
 * that stops it early.
 */
#include "clock/RecordingClock.h"

#include <algorithm>

#include "clock/ClockChoice.h"
#include "clock/ClockLookup.h"
#include "clock/ClockMap.h"
#include "clock/PcrScan.h"

using clock_detail::CClockChoice;
using clock_detail::CClockMap;
using clock_detail::CScanFacts;
using clock_detail::kTicksPerMs;
using clock_detail::ScanResult;

namespace {

// Has enough at the first PCR: the packets are found by then.
class CFirstPcr : public clock_detail::CPcrSink {
public:
    bool Take(const clock_detail::CPcrSample &) override { return false; }
    // As this stays false, the scan gives up once it is 4 MiB into the file, so a long file
    // without a PCR is not read to its end.
    bool ClockFound() const override { return false; }
    void TakeProgrammes(const std::vector<WORD> &) override {}
    void TakePcrPid(WORD, int) override {}
};

ClockResult Failed(CProblem &problem, ProblemCode code, DWORD systemError) {
    problem = MakeProblem(code);
    problem.m_SystemError = systemError;
    return ClockResult::kFailed;
}

// Another program has the file open and shares it with no reader.
bool HeldWithoutSharing(DWORD error) {
    // An open meets the sharing violation, a read of a locked range the lock violation; both
    // callers ask here.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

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
    // Success without a byte counts as a failure: the scan asks again from where its window ends,
    // and would otherwise ask for the same place forever.
    return ok && got > 0;
}

bool CRecordingFile::Open(const std::wstring &path, DWORD &error) {
    // A recording being written is open for writing (and perhaps renaming)
    // by its writer.
    m_hFile.reset(::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size = {};
    if (!m_hFile || !::GetFileSizeEx(m_hFile.get(), &size)) {
        // Taken before the handle is closed, since closing it may change the last error.
        error = ::GetLastError();
        m_hFile.reset();
        m_Size = 0;
        return false;
    }
    error = ERROR_SUCCESS;
    m_Size = static_cast<ULONGLONG>(size.QuadPart);
    return true;
}

bool CRecordingFile::ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) {
    if (!m_hFile) return false;
    // The handle is synchronous, so the structure only says where to read and the call still
    // waits. The offset is split in two: 5 GiB, 0x140000000, becomes 0x40000000 with a high part
    // of 1.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (::ReadFile(m_hFile.get(), buffer, size, &got, &at)) return true;
    NoteError(::GetLastError());
    return false;
}

bool HoldsTransportStream(CByteSource &source) {
    CFirstPcr first;
    CScanFacts facts;
    clock_detail::ScanPcrs(source, first, nullptr, facts);
    // The scan's result is left aside, because the packet size is set as soon as the grid is
    // found: a stream without a PCR counts too. A read that fails before then gives false.
    return facts.m_Packet != 0;
}

ClockResult MapTimesByClock(CByteSource &source, const std::vector<DWORD> &times,
                            std::vector<ULONGLONG> &positions, CProblem &problem,
                            CJobProgress *progress) {
    CClockChoice choice(clock_detail::LatestTicks(times));
    CScanFacts facts;
    switch (clock_detail::ScanPcrs(source, choice, progress, facts)) {
    case ScanResult::kDone:
        break;
    case ScanResult::kNoClock:
        return ClockResult::kNoClock;
    case ScanResult::kReadFailed:
        if (HeldWithoutSharing(source.LastError()))
            return Failed(problem, ProblemCode::kRecordingInUse, source.LastError());
        // ScanPcrs fills m_ClockFound after a failed scan as well, which tells a clock that broke
        // off from one that was never reached.
        return Failed(
            problem, facts.m_ClockFound ? ProblemCode::kClockGaveUp : ProblemCode::kClockUnreadable,
            source.LastError());
    case ScanResult::kCancelled:
        return Failed(problem, ProblemCode::kCancelled, 0);
    }
    choice.Finish();
    const CClockMap *map = choice.Followed();
    if (map == nullptr) return ClockResult::kNoClock;
    DWORD beyond = 0;
    if (clock_detail::FirstBeyond(times, map->LastTime(), beyond)) {
        // Failed replaces the whole problem, so the two times must be set after it.
        Failed(problem, ProblemCode::kBeyondEnd, 0);
        problem.m_Time = beyond;
        // Ticks become milliseconds, 81,000,000 / 27,000 = 3,000, held to what a DWORD can take.
        problem.m_EndTime =
            static_cast<DWORD>(std::min<ULONGLONG>(map->LastTime() / kTicksPerMs, 0xFFFFFFFFULL));
        return ClockResult::kFailed;
    }
    positions = clock_detail::LocateTimes(*map, times);
    return ClockResult::kMapped;
}

bool MapTimesToPositions(const std::wstring &recordingPath, const std::vector<DWORD> &times,
                         const std::vector<CTimedPoint> &knownPoints,
                         std::vector<ULONGLONG> &positions, MappingMethod &method,
                         CProblem &problem, CJobProgress *progress) {
    problem = CProblem();
    method = MappingMethod::kInterpolation;
    CRecordingFile file;
    DWORD error = ERROR_SUCCESS;
    ULONGLONG size = kSizeUnknown;
    if (file.Open(recordingPath, error)) {
        const CReadingFile reading(progress, file.Handle());
        size = file.Size();
        switch (MapTimesByClock(file, times, positions, problem, progress)) {
        case ClockResult::kMapped:
            method = MappingMethod::kClock;
            return true;
        case ClockResult::kFailed:
            // A failure by the clock, a cancelled scan included, is reported as the clock's and
            // does not fall back to interpolation.
            method = MappingMethod::kClock;
            problem.m_File = recordingPath;
            return false;
        case ClockResult::kNoClock:
            break;
        }
    } else if (HeldWithoutSharing(error)) {
        // A recording that its writer holds without sharing is in use, not
        // without a clock: the user can try again once it has ended.
        problem = MakeProblem(ProblemCode::kRecordingInUse);
        problem.m_File = recordingPath;
        problem.m_SystemError = error;
        return false;
    } else {
        problem = FileProblemAt(ProblemCode::kRecordingOpen, recordingPath, error,
                                ProblemCode::kRecordingIsFolder);
        return false;
    }
    if (MapTimesByInterpolation(times, knownPoints, size, positions, problem)) return true;
    problem.m_File = recordingPath;
    return false;
}
