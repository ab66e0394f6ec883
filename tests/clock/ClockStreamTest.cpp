// Recordings that ffmpeg made in the set-up, against the PCR tables that the
// set-up read from them: each time maps to the packet of its last PCR.
#include <gtest/gtest.h>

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
using clock_test::RowAt;
using clock_test::RowAtOrBefore;
using clock_test::ScatteredTimes;
using clock_test::StreamsFolder;

namespace {

const LONGLONG kAimTicks = 100 * kTicksPerMs;

struct StreamCase {
    const wchar_t *m_Name;
    // Where parts were joined, playing time across the join may differ from
    // the table's by a PCR interval.
    LONGLONG m_JoinSlackTicks;
};

const StreamCase kStreams[] = {
    {L"vbr.ts", 0}, {L"vbr.m2ts", 0}, {L"wrap.ts", 0}, {L"garbage.ts", 0}, {L"joined.ts", 0},
};

DWORD EndMs(const std::vector<CPcrRow> &rows) {
    return static_cast<DWORD>(rows.back().m_Ticks / kTicksPerMs);
}

void ExpectLastPcrAtOrBefore(const std::vector<CPcrRow> &rows, DWORD time, ULONGLONG position,
                             LONGLONG slack) {
    const size_t row = RowAt(rows, position);
    ASSERT_LT(row, rows.size()) << "not a packet of a clock PCR: " << position;
    const LONGLONG ticks = static_cast<LONGLONG>(time) * kTicksPerMs;
    const LONGLONG at = static_cast<LONGLONG>(rows[row].m_Ticks);
    EXPECT_LE(at, ticks + slack);
    if (row + 1 < rows.size()) {
        EXPECT_GT(static_cast<LONGLONG>(rows[row + 1].m_Ticks), ticks - slack);
    }
    EXPECT_LE(std::llabs(at - ticks), kAimTicks);
}

TEST(ClockStreams, EveryTimeMapsToThePacketOfItsLastPcr) {
    for (const StreamCase &stream : kStreams) {
        SCOPED_TRACE(testing::Message()
                     << std::string(stream.m_Name, stream.m_Name + wcslen(stream.m_Name)));
        const std::vector<CPcrRow> rows = LoadPcrTable(stream.m_Name);
        ASSERT_GT(rows.size(), 100u);
        const std::vector<DWORD> times = ScatteredTimes(EndMs(rows), 370);
        CRecordingFile file;
        ASSERT_TRUE(file.Open(StreamsFolder() + stream.m_Name));
        std::vector<ULONGLONG> positions;
        std::wstring reason;
        ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(file, times, positions, reason));
        ASSERT_EQ(times.size(), positions.size());
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "time " << times[i]);
            ExpectLastPcrAtOrBefore(rows, times[i], positions[i], stream.m_JoinSlackTicks);
        }
        // The same through the path, as the dialog and the console ask.
        std::vector<ULONGLONG> byPath;
        MappingMethod method = MappingMethod::kInterpolation;
        ASSERT_TRUE(MapTimesToPositions(StreamsFolder() + stream.m_Name, times, {}, byPath, method,
                                        reason));
        EXPECT_EQ(MappingMethod::kClock, method);
        EXPECT_EQ(positions, byPath);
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
    };
    for (const Case &test : cases) {
        const std::vector<CPcrRow> rows = LoadPcrTable(test.m_Name);
        ASSERT_FALSE(rows.empty());
        const DWORD end = EndMs(rows);
        std::vector<DWORD> times = {1000, end};
        for (DWORD past : test.m_PastEnd) times.push_back(end + past);
        times.push_back(2000);
        std::vector<ULONGLONG> positions = {7, 8};
        std::wstring reason;
        MappingMethod method = MappingMethod::kInterpolation;
        EXPECT_FALSE(MapTimesToPositions(StreamsFolder() + test.m_Name, times, {{1000, 1}},
                                         positions, method, reason));
        EXPECT_EQ(MappingMethod::kClock, method);
        EXPECT_EQ((std::vector<ULONGLONG>{7, 8}), positions);
        EXPECT_NE(std::wstring::npos, reason.find(FormatClockTime(end + test.m_FirstPast)));
        EXPECT_EQ(std::wstring::npos, reason.find(L'\n'));
        // Up to the last PCR, all of them map.
        times = {end, 0, end - 1};
        EXPECT_TRUE(MapTimesToPositions(StreamsFolder() + test.m_Name, times, {}, positions, method,
                                        reason));
        const LONGLONG slack = test.m_Name == std::wstring(L"joined.ts") ? kAimTicks : 0;
        for (size_t i = 0; i < times.size(); ++i)
            ExpectLastPcrAtOrBefore(rows, times[i], positions[i], slack);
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
    CRecordingFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(writer.Append(whole.substr(part)));
    EXPECT_EQ(part, file.Size());

    size_t last = RowAtOrBefore(rows, part);
    while (rows[last].m_Offset + 188 > part) --last;
    const DWORD end = static_cast<DWORD>(rows[last].m_Ticks / kTicksPerMs);
    std::vector<ULONGLONG> positions;
    std::wstring reason;
    const std::vector<DWORD> times = ScatteredTimes(end, 900);
    ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(file, times, positions, reason));
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "time " << times[i]);
        EXPECT_LT(positions[i], part);
        ExpectLastPcrAtOrBefore(rows, times[i], positions[i], 0);
    }
    EXPECT_EQ(ClockResult::kBeyondEnd, MapTimesByClock(file, {end + 2000}, positions, reason));
    EXPECT_NE(std::wstring::npos, reason.find(FormatClockTime(end + 2000)));
    // Opened beside its writer through the path too.
    MappingMethod method = MappingMethod::kInterpolation;
    EXPECT_TRUE(MapTimesToPositions(path, {0, 1000}, {}, positions, method, reason));
    EXPECT_EQ(MappingMethod::kClock, method);
}

}  // namespace
