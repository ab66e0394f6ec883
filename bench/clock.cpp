// Times to positions in a gigabyte transport stream: a file of made-up
// packets (quiet and busy stretches, a PCR every 40 ms, programme tables
// about every second, two recordings joined) written to the temporary
// folder, and lists of 1, 10, 1,000 and
// 100,000 chapters spread over it, in random order. The clock is read in one
// pass in order, so the floor is reading the file once in order (ReadFile of
// the same size in turn, on a handle of its own, to the end). Each row prints
// its time beside that floor, and the reads and bytes it took beside the
// floor's.
//
// Also: a list whose chapters all lie in the first tenth (read no further
// than them), the import of a 1,000-chapter list (an OGM file the exporter
// wrote: read, parsed and mapped), and the reads, bytes and map size for a
// made-up stream of 6 GB that is never on disk.
//
// Goals: bytes read at most 1.05 times the file (a list in the first tenth:
// no further than its furthest chapter and the read after), in reads of at
// least 1 MiB;
// time at most 3 times the floor. With the file in the system's cache the
// floor is a copy of memory (about 20 GB/s here) and the pass over every
// packet is most of the figure; from a disk the reads are.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "chapter/ChapterExport.h"
#include "clock/ClockChoice.h"
#include "clock/ClockMap.h"
#include "clock/PcrScan.h"
#include "clock/RecordingClock.h"
#include "import/ChapterImport.h"
#include "import/ChapterList.h"
#include "tests/support/TransportStreams.h"

using testing_support::CMadeUpStream;
using testing_support::CStretch;
using testing_support::kTicksPerMs;

namespace {

const int kRuns = 7;
const double kTimeGoal = 3.0;
const double kBytesGoal = 1.05;

// About 1.2 GB of 188-byte packets: stretches of 3 to 300 packets per 40 ms,
// the second half a recording of its own with a clock of its own.
std::vector<CStretch> Recording(ULONGLONG intervals) {
    const DWORD rates[] = {300, 40, 3, 200, 120, 10, 300, 60};
    std::vector<CStretch> stretches;
    for (DWORD rate : rates)
        stretches.push_back(CStretch{intervals, rate, 40 * kTicksPerMs, false, 0});
    stretches[0] = CStretch{intervals, rates[0], 40 * kTicksPerMs, true, 1000 * kTicksPerMs * 3};
    stretches[4].m_Jump = true;
    stretches[4].m_Start = 36000 * 1000 * kTicksPerMs;
    return stretches;
}

bool WriteStream(const std::wstring &path, CMadeUpStream &stream) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> chunk(4 << 20);
    bool ok = true;
    for (ULONGLONG at = 0; ok && at < stream.Size(); at += chunk.size()) {
        DWORD got = 0, written = 0;
        ok = stream.Read(at, chunk.data(), static_cast<DWORD>(chunk.size()), got) &&
             ::WriteFile(file, chunk.data(), got, &written, nullptr) && written == got;
    }
    ::CloseHandle(file);
    return ok;
}

// count times in [0, end * part), in random order.
std::vector<DWORD> Spread(ULONGLONG endTicks, int count, double part = 1.0) {
    std::mt19937 random(7 + count);
    std::vector<DWORD> times;
    const DWORD end = static_cast<DWORD>(endTicks / kTicksPerMs * part);
    for (int i = 0; i < count; ++i) times.push_back(static_cast<DWORD>(random() % end));
    return times;
}

struct Counts {
    DWORD m_Reads = 0;
    ULONGLONG m_Bytes = 0;
    DWORD m_SmallestRead = 0xFFFFFFFF;  // of those but the last
};

// The reads a source was asked for.
class CCountedFile : public CRecordingFile {
public:
    Counts m_Counts;

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override {
        if (m_Counts.m_Reads > 0 && m_Last < m_Counts.m_SmallestRead)
            m_Counts.m_SmallestRead = m_Last;
        ++m_Counts.m_Reads;
        m_Last = size;
        const bool ok = CRecordingFile::ReadAt(offset, buffer, size, got);
        m_Counts.m_Bytes += got;
        return ok;
    }

private:
    DWORD m_Last = 0;
};

// latest: the furthest position mapped.
bool MapOnce(const std::wstring &path, const std::vector<DWORD> &times, Counts *counts,
             ULONGLONG *latest = nullptr) {
    CCountedFile file;
    DWORD error = 0;
    if (!file.Open(path, error)) return false;
    std::vector<ULONGLONG> positions;
    CProblem problem;
    const bool mapped =
        MapTimesByClock(file, times, positions, problem, nullptr) == ClockResult::kMapped;
    if (counts != nullptr) *counts = file.m_Counts;
    if (latest != nullptr && mapped)
        *latest = positions.empty() ? 0 : *std::max_element(positions.begin(), positions.end());
    return mapped;
}

// The floor: the file once, in order, in reads of the clock's size.
void ReadInOrder(const std::wstring &path, Counts *counts) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::vector<BYTE> buffer(clock_detail::kReadBytes);
    Counts c;
    DWORD got = 0;
    while (::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
           got > 0) {
        ++c.m_Reads;
        c.m_Bytes += got;
    }
    ::CloseHandle(file);
    if (counts != nullptr) *counts = c;
}

bool WriteList(const std::wstring &path, const std::vector<DWORD> &times) {
    CChapterData data;
    for (size_t i = 0; i < times.size(); ++i) {
        CChapterInfo chapter;
        chapter.m_Time = times[i];
        chapter.m_Text = L"チャプター " + std::to_wstring(i + 1);
        data.Add(std::move(chapter));
    }
    CFileWriter writer;
    return ExportChapterFile(data, ExportFormat::kOgm, path, writer);
}

bool ImportOnce(const std::wstring &listPath, const std::wstring &path) {
    CImportedChapters imported;
    CProblem problem;
    return ImportChapterList(listPath, ChapterListFormat::kAuto, path, {}, imported, problem,
                             nullptr) &&
           imported.m_Method == MappingMethod::kClock;
}

struct CountRow {
    std::string m_Name;
    int m_Chapters;
    Counts m_Counts;
    // The most bytes the row may read: 1.05 times the file, or for a list
    // that needs only the start of it, up to its furthest chapter and the
    // read after.
    ULONGLONG m_Limit;
};

bool PrintCounts(const std::vector<CountRow> &rows, const Counts &floor, ULONGLONG size) {
    std::printf("\n%-44s %8s %7s %13s %7s %9s  %s\n", "", "chapters", "reads", "bytes", "x file",
                "least", "goal");
    std::printf("%-44s %8s %7lu %13llu %6.3fx %9s\n", "floor: the file once in order", "",
                floor.m_Reads, floor.m_Bytes, floor.m_Bytes / static_cast<double>(size), "");
    bool allMet = true;
    for (const CountRow &row : rows) {
        const double ratio = row.m_Counts.m_Bytes / static_cast<double>(size);
        const bool big = row.m_Counts.m_Reads < 2 || row.m_Counts.m_SmallestRead >= (1u << 20);
        const bool met = row.m_Counts.m_Bytes <= row.m_Limit && big;
        allMet = allMet && met;
        char goal[64] = "";
        std::snprintf(goal, sizeof(goal), "<= %.3fx, reads >= 1 MiB %s",
                      row.m_Limit / static_cast<double>(size), met ? "met" : "MISSED");
        std::printf("%-44s %8d %7lu %13llu %6.3fx %8luK  %s\n", row.m_Name.c_str(), row.m_Chapters,
                    row.m_Counts.m_Reads, row.m_Counts.m_Bytes, ratio,
                    row.m_Counts.m_Reads < 2 ? 0ul : row.m_Counts.m_SmallestRead / 1024, goal);
    }
    return allMet;
}

// The 6 GB stream made up as it is read: counts and the map's size only
// (making the bytes up is no floor).
bool SixGigabytes() {
    CMadeUpStream large(Recording(31000), 188);
    const std::vector<DWORD> times = Spread(large.EndTime(), 100000);
    std::vector<ULONGLONG> positions;
    CProblem problem;
    if (MapTimesByClock(large, times, positions, problem, nullptr) != ClockResult::kMapped) {
        std::printf("the clock did not map the made-up stream\n");
        return false;
    }
    // The clocks alone, as the mapping built them.
    CMadeUpStream again(Recording(31000), 188);
    clock_detail::CClockChoice all(~0ULL);
    clock_detail::CScanFacts facts;
    clock_detail::ScanPcrs(again, all, nullptr, facts);
    all.Finish();
    const clock_detail::CClockMap &map = *all.Followed();
    std::printf(
        "%.1f GB made up, never on disk: 100,000 chapters, %lu reads, %llu bytes (%.3fx), "
        "map %zu PCRs in %.2f MB\n",
        large.Size() / 1e9, large.ReadCount(), large.BytesRead(),
        large.BytesRead() / static_cast<double>(large.Size()), map.EntryCount(),
        map.MemoryBytes() / 1e6);
    return large.BytesRead() <= large.Size() * kBytesGoal;
}

}  // namespace

int main() {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"tavrel-bench-clock.ts";
    const std::wstring listPath = std::wstring(folder) + L"tavrel-bench-clock-list.txt";
    CMadeUpStream made(Recording(6000), 188);
    const ULONGLONG size = made.Size();
    std::printf("writing %.2f GB of transport stream...\n", size / 1e9);
    if (!WriteStream(path, made)) {
        std::printf("cannot write %ls\n", path.c_str());
        return 1;
    }
    const ULONGLONG end = made.EndTime();
    struct Case {
        const char *m_Name;
        std::vector<DWORD> m_Times;
        bool m_Early;  // held to reading no further than its chapters
    };
    const std::vector<Case> cases = {
        {"chapters spread over the recording", Spread(end, 1), false},
        {"chapters spread over the recording", Spread(end, 10), false},
        {"chapters spread over the recording", Spread(end, 1000), false},
        {"chapters spread over the recording", Spread(end, 100000), false},
        {"chapters in the first tenth", Spread(end, 10, 0.1), true},
    };
    bool ok = WriteList(listPath, Spread(end, 1000)) && ImportOnce(listPath, path);
    std::vector<bench::Row> rows;
    std::vector<CountRow> counts;
    for (const Case &test : cases) {
        Counts counted;
        ULONGLONG latest = 0;
        ok = ok && MapOnce(path, test.m_Times, &counted, &latest);
        const ULONGLONG limit = test.m_Early ? latest + 2 * clock_detail::kReadBytes
                                             : static_cast<ULONGLONG>(size * kBytesGoal);
        counts.push_back(
            CountRow{test.m_Name, static_cast<int>(test.m_Times.size()), counted, limit});
        rows.push_back(bench::Row{
            test.m_Name, static_cast<int>(test.m_Times.size()),
            bench::TimeInTurns(kRuns,
                               bench::Work{nullptr, [&] { MapOnce(path, test.m_Times, nullptr); }},
                               bench::Work{nullptr, [&] { ReadInOrder(path, nullptr); }}),
            !test.m_Early && test.m_Times.size() > 10 ? kTimeGoal : 0.0, "the file once in order"});
    }
    rows.push_back(bench::Row{
        "import of a list (read, parsed, mapped)", 1000,
        bench::TimeInTurns(kRuns, bench::Work{nullptr, [&] { ImportOnce(listPath, path); }},
                           bench::Work{nullptr, [&] { ReadInOrder(path, nullptr); }}),
        kTimeGoal, "the file once in order"});
    if (!ok) {
        std::printf("the clock did not map the times, or the list was not imported\n");
        ::DeleteFileW(path.c_str());
        ::DeleteFileW(listPath.c_str());
        return 1;
    }
    bool met = bench::PrintTable(rows);
    Counts floor;
    ReadInOrder(path, &floor);
    met = PrintCounts(counts, floor, size) && met;
    ::DeleteFileW(listPath.c_str());
    ::DeleteFileW(path.c_str());
    met = SixGigabytes() && met;
    return met ? 0 : 2;
}
