// Times to positions in a large transport stream: a file of made-up packets
// (quiet and busy stretches, a PCR every 40 ms, two recordings joined) written
// to the temporary folder, and 1,000 chapters spread over it. Each row prints
// its time beside the floor of reading the same bytes once, with the same
// reads at the same offsets (ReadFile on a handle of its own), and the reads
// and bytes the row took.
//
// Rows: the index alone (a list of no times), the index with 1,000
// chapters, and the import of a list of those 1,000 chapters (an OGM file
// that the exporter wrote): the list read and parsed, the recording opened
// and mapped, beside the same floor as the mapping of its times. The import
// opens the recording itself, so its reads are counted on a mapping of the
// times the list gives, which asks the same reads. Then reads and bytes per chapter for a made-up
// stream of 6 GB that is never on disk (no times: making the bytes up is no floor).
//
// Goal: each row at most 2 times its floor; a handful of reads per chapter.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "chapter/ChapterExport.h"
#include "import/ChapterList.h"
#include "clock/RecordingClock.h"
#include "import/ChapterImport.h"
#include "tests/support/TransportStreams.h"

using testing_support::CMadeUpStream;
using testing_support::CStretch;
using testing_support::kTicksPerMs;

namespace {

const int kChapters = 1000;
const int kRuns = 15;
const double kGoal = 2.0;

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

// The reads a source was asked for, to be read again as the floor.
class CLoggedFile : public CRecordingFile {
public:
    std::vector<std::pair<ULONGLONG, DWORD>> m_Reads;

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override {
        m_Reads.emplace_back(offset, size);
        return CRecordingFile::ReadAt(offset, buffer, size, got);
    }
};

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

std::vector<DWORD> Spread(ULONGLONG endTicks, int count) {
    std::mt19937 random(7);
    std::vector<DWORD> times;
    for (int i = 0; i < count; ++i)
        times.push_back(static_cast<DWORD>(random() % (endTicks / kTicksPerMs)));
    return times;
}

struct Measured {
    DWORD m_Reads = 0;
    ULONGLONG m_Bytes = 0;
    std::vector<std::pair<ULONGLONG, DWORD>> m_Log;
};

// Maps times on a fresh open of path; false when it did not map them.
bool MapOnce(const std::wstring &path, const std::vector<DWORD> &times, Measured &measured) {
    CLoggedFile file;
    if (!file.Open(path)) return false;
    std::vector<ULONGLONG> positions;
    std::wstring reason;
    const bool mapped = MapTimesByClock(file, times, positions, reason) == ClockResult::kMapped;
    measured.m_Reads = file.ReadCount();
    measured.m_Bytes = file.BytesRead();
    measured.m_Log = file.m_Reads;
    return mapped;
}

// The times as a list another tool would give: an OGM file that the
// exporter writes, with titles.
bool WriteList(const std::wstring &path, const std::vector<DWORD> &times) {
    CChapterData data;
    for (size_t i = 0; i < times.size(); ++i) {
        CChapterInfo chapter;
        chapter.m_Time = times[i];
        chapter.m_Text = L"チャプター " + std::to_wstring(i + 1);
        data.Add(std::move(chapter));
    }
    CChapterFileWriter writer;
    return ExportChapterFile(data, ExportFormat::kOgm, path, writer);
}

bool ListedTimes(const std::wstring &listPath, std::vector<DWORD> &times) {
    std::vector<CListedChapter> listed;
    CProblem problem;
    if (!ReadChapterList(listPath, ChapterListFormat::kAuto, listed, problem)) return false;
    for (const CListedChapter &chapter : listed) times.push_back(chapter.m_Time);
    return true;
}

bool ImportOnce(const std::wstring &listPath, const std::wstring &path) {
    CImportedChapters imported;
    CProblem problem;
    return ImportChapterList(listPath, ChapterListFormat::kAuto, path, {}, imported, problem,
                             nullptr) &&
           imported.m_Method == MappingMethod::kClock;
}

void ReadAgain(const std::wstring &path, const std::vector<std::pair<ULONGLONG, DWORD>> &reads) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::vector<BYTE> buffer(256 * 1024);
    for (const auto &read : reads) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(read.first);
        at.OffsetHigh = static_cast<DWORD>(read.first >> 32);
        DWORD got = 0;
        ::ReadFile(file, buffer.data(), read.second, &got, &at);
    }
    ::CloseHandle(file);
}

void PrintCounts(const char *name, const Measured &measured, int chapters) {
    const double per = chapters > 0 ? chapters : 1;
    std::printf("%-44s %8d reads %7lu (%.2f each)  bytes %11llu (%.0f KiB each)\n", name, chapters,
                measured.m_Reads, measured.m_Reads / per, measured.m_Bytes,
                measured.m_Bytes / per / 1024.0);
}

}  // namespace

int main() {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"tavrel-bench-clock.ts";
    CMadeUpStream made(Recording(6000), 188);
    std::printf("writing %.2f GB of transport stream...\n", made.Size() / 1e9);
    if (!WriteStream(path, made)) {
        std::printf("cannot write %ls\n", path.c_str());
        return 1;
    }
    const std::wstring listPath = std::wstring(folder) + L"tavrel-bench-clock-list.txt";
    const std::vector<DWORD> none, times = Spread(made.EndTime(), kChapters);
    std::vector<DWORD> listed;
    Measured index, chapters, imported;
    if (!MapOnce(path, none, index) || !MapOnce(path, times, chapters) ||
        !WriteList(listPath, times) || !ListedTimes(listPath, listed) ||
        !MapOnce(path, listed, imported) || !ImportOnce(listPath, path)) {
        std::printf("the clock did not map the times, or the list was not imported\n");
        ::DeleteFileW(path.c_str());
        ::DeleteFileW(listPath.c_str());
        return 1;
    }
    std::vector<bench::Row> rows;
    auto row = [&](const char *name, const std::vector<DWORD> &list, const Measured &measured) {
        Measured scratch;
        const bench::Pair pair =
            bench::TimeInTurns(kRuns, bench::Work{nullptr, [&] { MapOnce(path, list, scratch); }},
                               bench::Work{nullptr, [&] { ReadAgain(path, measured.m_Log); }});
        rows.push_back(bench::Row{name, static_cast<int>(list.size()), pair, kGoal,
                                  "the same reads, ReadFile alone"});
    };
    row("index alone", none, index);
    row("index and chapters", times, chapters);
    rows.push_back(bench::Row{
        "import of a list", kChapters,
        bench::TimeInTurns(kRuns, bench::Work{nullptr, [&] { ImportOnce(listPath, path); }},
                           bench::Work{nullptr, [&] { ReadAgain(path, imported.m_Log); }}),
        kGoal, "the same reads, ReadFile alone"});
    const bool met = bench::PrintTable(rows);
    PrintCounts("index alone", index, 0);
    PrintCounts("index and chapters", chapters, kChapters);
    PrintCounts("import of a list", imported, kChapters);
    ::DeleteFileW(listPath.c_str());

    CMadeUpStream large(Recording(31000), 188);
    std::vector<ULONGLONG> positions;
    std::wstring reason;
    const std::vector<DWORD> spread = Spread(large.EndTime(), kChapters);
    if (MapTimesByClock(large, spread, positions, reason) != ClockResult::kMapped) {
        std::printf("the clock did not map the made-up stream\n");
        ::DeleteFileW(path.c_str());
        return 1;
    }
    Measured virtualCounts;
    virtualCounts.m_Reads = large.ReadCount();
    virtualCounts.m_Bytes = large.BytesRead();
    char name[64];
    std::snprintf(name, sizeof(name), "%.1f GB made up, never on disk", large.Size() / 1e9);
    PrintCounts(name, virtualCounts, kChapters);
    ::DeleteFileW(path.c_str());
    return met ? 0 : 2;
}
