// Recordings that ffmpeg made in the set-up, cut and joined there by bytes,
// against the PCR tables that the set-up read from them and the tests' own
// reading of every PCR: each time maps to the packet of its last PCR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "StreamOracle.h"
#include "clock/RecordingClock.h"
#include "support/TestFiles.h"

using clock_test::CPcrRow;
using clock_test::kTicksPerMs;
using clock_test::LoadPcrTable;
using clock_test::LoadStream;
using clock_test::OracleAnswer;
using clock_test::RowAtOrBefore;
using clock_test::ScanEveryPcr;
using clock_test::ScatteredTimes;
using clock_test::StreamsFolder;

namespace {

using StreamNames = std::vector<const wchar_t *>;

const StreamNames kStreams = {L"vbr.ts",      L"vbr.m2ts",     L"wrap.ts",      L"garbage.ts",
                              L"joined.ts",   L"cut2cbr.ts",   L"cut2vbr.ts",   L"cut30cbr.ts",
                              L"cut30vbr.ts", L"overlap10.ts", L"overlap06.ts", L"pidjoin.ts",
                              L"sizes.ts"};

DWORD EndMs(const std::vector<CPcrRow> &rows) {
    return static_cast<DWORD>(rows.back().m_Ticks / kTicksPerMs);
}

CRecordingFile OpenStream(const std::wstring &path) {
    CRecordingFile file;
    DWORD error = 0;
    EXPECT_TRUE(file.Open(path, error)) << error;
    return file;
}

// The set-up's table (read by the script, with the playing times the parts
// ought to have) is what the tests' own reading of every PCR gives; each
// time maps as that reading says.
TEST(ClockStreams, EveryTimeMapsAsAReadingOfEveryPcrSays) {
    for (const wchar_t *name : kStreams) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        const std::vector<CPcrRow> table = LoadPcrTable(name);
        ASSERT_GT(table.size(), 100u);
        const std::vector<CPcrRow> rows = ScanEveryPcr(LoadStream(name));
        ASSERT_EQ(table.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(table[i].m_Offset, rows[i].m_Offset) << i;
            ASSERT_EQ(table[i].m_Ticks, rows[i].m_Ticks) << i;
        }
        const std::vector<DWORD> times = ScatteredTimes(EndMs(rows), 37);
        std::vector<ULONGLONG> positions;
        CProblem problem;
        MappingMethod method = MappingMethod::kInterpolation;
        ASSERT_TRUE(MapTimesToPositions(StreamsFolder() + name, times, {}, positions, method,
                                        problem, nullptr));
        EXPECT_EQ(MappingMethod::kClock, method);
        ASSERT_EQ(times.size(), positions.size());
        for (size_t i = 0; i < times.size(); ++i)
            ASSERT_EQ(OracleAnswer(rows, times[i]), positions[i]) << "time " << times[i];
    }
}

// What the clock is for: in a recording of quiet and busy stretches a line
// from its size and length puts chapters seconds away.
TEST(ClockStreams, StraightLineFromSizeAndLengthMissesBySeconds) {
    const std::vector<CPcrRow> rows = LoadPcrTable(L"vbr.ts");
    ASSERT_FALSE(rows.empty());
    const double size = static_cast<double>(clock_test::FileSize(StreamsFolder() + L"vbr.ts"));
    const DWORD end = EndMs(rows);
    LONGLONG worst = 0;
    for (DWORD t = 0; t <= end; t += 1000) {
        const ULONGLONG line = static_cast<ULONGLONG>(size * t / end);
        const LONGLONG there = static_cast<LONGLONG>(rows[RowAtOrBefore(rows, line)].m_Ticks);
        worst = std::max(worst, std::llabs(there - static_cast<LONGLONG>(t) * kTicksPerMs));
    }
    EXPECT_GT(worst, 5000 * static_cast<LONGLONG>(kTicksPerMs));
}

TEST(ClockStreams, TimesPastTheEndAreRefusedWhole) {
    struct Case {
        const wchar_t *m_Name;
        std::vector<DWORD> m_PastEnd;  // added to the end
        DWORD m_FirstPast;
    };
    const Case cases[] = {
        {L"vbr.ts", {1, 60000}, 1},
        {L"joined.ts", {90000, 1000}, 90000},
        {L"vbr.m2ts", {3600000}, 3600000},
        {L"cut30vbr.ts", {1, 2}, 1},
    };
    for (const Case &test : cases) {
        const std::vector<CPcrRow> rows = LoadPcrTable(test.m_Name);
        ASSERT_FALSE(rows.empty());
        const DWORD end = EndMs(rows);
        std::vector<DWORD> times = {1000, end};
        for (DWORD past : test.m_PastEnd) times.push_back(end + past);
        times.push_back(2000);
        std::vector<ULONGLONG> positions = {7, 8};
        CProblem problem;
        MappingMethod method = MappingMethod::kInterpolation;
        EXPECT_FALSE(MapTimesToPositions(StreamsFolder() + test.m_Name, times, {{1000, 1}},
                                         positions, method, problem, nullptr));
        EXPECT_EQ(MappingMethod::kClock, method);
        EXPECT_EQ((std::vector<ULONGLONG>{7, 8}), positions);
        EXPECT_EQ(ProblemCode::kBeyondEnd, problem.m_Code);
        EXPECT_EQ(end + test.m_FirstPast, problem.m_Time);
        EXPECT_EQ(end, problem.m_EndTime);
        EXPECT_EQ(StreamsFolder() + test.m_Name, problem.m_File);
        // Up to the last PCR, all of them map.
        times = {end, 0, end - 1};
        EXPECT_TRUE(MapTimesToPositions(StreamsFolder() + test.m_Name, times, {}, positions, method,
                                        problem, nullptr));
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(OracleAnswer(rows, times[i]), positions[i]);
        EXPECT_EQ(rows.front().m_Offset, positions[1]);
    }
}

class CWriter {
public:
    explicit CWriter(const std::wstring &path)
        : m_hFile(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~CWriter() { ::CloseHandle(m_hFile); }
    bool Append(const std::string &bytes) {
        DWORD written = 0;
        return ::WriteFile(m_hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr) &&
               written == bytes.size();
    }

private:
    HANDLE m_hFile;
};

// A recording still being written: what was there at open is mapped, the
// rest neither read nor waited for.
TEST(ClockStreams, GrowingRecordingIsReadToTheSizeTakenAtOpen) {
    std::string whole;
    ASSERT_TRUE(testing_support::ReadBytes(StreamsFolder() + L"vbr.ts", whole));
    const std::vector<CPcrRow> rows = LoadPcrTable(L"vbr.ts");
    const size_t part = whole.size() / 2 + 33;  // inside a packet
    testing_support::CTempFolder folder(L"clock");
    const std::wstring path = folder / L"recording.ts";
    CWriter writer(path);
    ASSERT_TRUE(writer.Append(whole.substr(0, part)));
    CRecordingFile file = OpenStream(path);
    ASSERT_TRUE(writer.Append(whole.substr(part)));
    EXPECT_EQ(part, file.Size());

    size_t last = RowAtOrBefore(rows, part);
    while (rows[last].m_Offset + 188 > part) --last;
    const DWORD end = static_cast<DWORD>(rows[last].m_Ticks / kTicksPerMs);
    std::vector<ULONGLONG> positions;
    CProblem problem;
    const std::vector<DWORD> times = ScatteredTimes(end, 900);
    ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(file, times, positions, problem, nullptr));
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "time " << times[i]);
        EXPECT_LT(positions[i], part);
        EXPECT_EQ(OracleAnswer(rows, times[i]), positions[i]);
    }
    CRecordingFile again = OpenStream(path);
    EXPECT_EQ(ClockResult::kMapped, MapTimesByClock(again, {end}, positions, problem, nullptr));
    EXPECT_EQ(rows[last].m_Offset, positions[0]);
    // Opened beside its writer through the path too.
    MappingMethod method = MappingMethod::kInterpolation;
    EXPECT_TRUE(MapTimesToPositions(path, {0, 1000}, {}, positions, method, problem, nullptr));
    EXPECT_EQ(MappingMethod::kClock, method);
}

}  // namespace
