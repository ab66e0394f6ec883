// Recordings with no clock to read: straight lines through the points whose
// time and position are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "clock/RecordingClock.h"
#include "support/TestFiles.h"

using testing_support::CTempFolder;
using testing_support::WriteBytes;

namespace {

// The lines start at byte 0 at time 0 and run through the known points in order of time; past the
// last point the last line simply goes on. Sizes do not matter in the first call, which is given
// kSizeUnknown.
TEST(ClockFallback, InterpolatesThroughTheKnownPoints) {
    struct Case {
        const char *m_Name;
        std::vector<CTimedPoint> m_Known;
        std::vector<DWORD> m_Times;
        std::vector<ULONGLONG> m_Positions;
    };
    // In the second case 40000 is 20000 ms past the last point, at 50 bytes per ms from the last
    // stretch, so 1500000 + 1000000. In the fourth, the point at time 0 and the second one at
    // 10000 are passed over, which leaves 100 bytes per ms and 200000 for 2000 ms.
    const Case cases[] = {
        {"one point, and past it at its rate",
         {{10000, 1000000}},
         {0, 5000, 10000, 30000},
         {0, 500000, 1000000, 3000000}},
        {"past the last point at the last stretch's rate",
         {{10000, 1000000}, {20000, 1500000}},
         {15000, 20000, 40000},
         {1250000, 1500000, 2500000}},
        {"points in any order, times in any order",
         {{20000, 3000000}, {10000, 1000000}},
         {15000, 5000, 25000},
         {2000000, 500000, 4000000}},
        {"a point at time 0 and a repeated time count once",
         {{0, 777}, {10000, 1000000}, {10000, 5}},
         {2000},
         {200000}},
        {"gigabytes past 4 GiB", {{3600000, 6000000000ULL}}, {7200000}, {12000000000ULL}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.m_Name);
        std::vector<ULONGLONG> positions;
        CProblem problem;
        ASSERT_TRUE(
            MapTimesByInterpolation(test.m_Times, test.m_Known, kSizeUnknown, positions, problem));
        EXPECT_EQ(test.m_Positions, positions);
        // A recording as large as the furthest position takes them all.
        const ULONGLONG furthest = *std::max_element(positions.begin(), positions.end());
        // Emptied so that the second comparison cannot pass on what the first call left. A
        // position equal to the size is still accepted.
        positions.clear();
        EXPECT_TRUE(
            MapTimesByInterpolation(test.m_Times, test.m_Known, furthest, positions, problem));
        EXPECT_EQ(test.m_Positions, positions);
    }
}

// With the recording's size known, positions past it refuse the list whole,
// naming the first time past in the list's order and where the lines reach
// the end.
TEST(ClockFallback, PositionsPastAKnownSizeAreRefused) {
    struct Case {
        const char *m_Name;
        std::vector<CTimedPoint> m_Known;
        std::vector<DWORD> m_Times;
        ULONGLONG m_Size;
        DWORD m_First, m_End;
    };
    const Case cases[] = {
        {"past the last point", {{10000, 1000000}}, {5000, 30000, 20000}, 1500000, 30000, 15000},
        {"one byte past", {{10000, 1000000}}, {10001}, 1000000, 10001, 10000},
        {"between points",
         {{10000, 1000000}, {20000, 1100000}},
         {9000, 12000},
         1010000,
         12000,
         11000},
        {"an empty recording", {{10000, 1000000}}, {0, 1}, 0, 1, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.m_Name);
        std::vector<ULONGLONG> positions = {3};
        CProblem problem;
        EXPECT_FALSE(
            MapTimesByInterpolation(test.m_Times, test.m_Known, test.m_Size, positions, problem));
        EXPECT_EQ(ProblemCode::kBeyondEnd, problem.m_Code);
        EXPECT_EQ(test.m_First, problem.m_Time);
        EXPECT_EQ(test.m_End, problem.m_EndTime);
        EXPECT_EQ(std::vector<ULONGLONG>{3}, positions);
    }
}

// A chapter added in the first seconds is stored at byte 0 (追加 puts it
// 2,096,952 bytes before the driver's position, clamped): such a point says
// nothing of the rate, and alone it is no point at all.
TEST(ClockFallback, NoKnownPointIsRefused) {
    const std::vector<std::vector<CTimedPoint>> knowns = {
        {}, {{0, 0}}, {{0, 5000}}, {{1000, 0}}, {{1000, 0}, {40000, 0}}};
    for (const std::vector<CTimedPoint> &known : knowns) {
        std::vector<ULONGLONG> positions = {1, 2};
        CProblem problem;
        EXPECT_FALSE(MapTimesByInterpolation({1000}, known, kSizeUnknown, positions, problem));
        EXPECT_EQ((std::vector<ULONGLONG>{1, 2}), positions);
        EXPECT_EQ(ProblemCode::kNoKnownPoints, problem.m_Code);
    }
}

TEST(ClockFallback, PointsAtByteZeroTakeNoPart) {
    std::vector<ULONGLONG> positions;
    CProblem problem;
    ASSERT_TRUE(MapTimesByInterpolation({60000, 300000, 1500000}, {{1000, 0}, {600000, 300000000}},
                                        kSizeUnknown, positions, problem));
    EXPECT_EQ((std::vector<ULONGLONG>{30000000, 150000000, 750000000}), positions);
}

// Known points whose positions do not rise with their times would put later
// chapters before earlier ones: the import is refused, naming the two.
TEST(ClockFallback, AStretchThatDoesNotRiseIsRefused) {
    struct Case {
        const char *m_Name;
        std::vector<CTimedPoint> m_Known;
        DWORD m_Earlier, m_Later;
    };
    const Case cases[] = {
        {"falling", {{60000, 30000000}, {120000, 10000000}}, 60000, 120000},
        {"flat", {{60000, 30000000}, {120000, 30000000}}, 60000, 120000},
        {"falling after a rise, in any order",
         {{300000, 20000000}, {60000, 10000000}, {120000, 25000000}},
         120000,
         300000},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.m_Name);
        std::vector<ULONGLONG> positions = {4};
        CProblem problem;
        EXPECT_FALSE(MapTimesByInterpolation({30000, 90000, 200000}, test.m_Known, 100000000,
                                             positions, problem));
        EXPECT_EQ(ProblemCode::kKnownPointsFall, problem.m_Code);
        EXPECT_EQ(test.m_Earlier, problem.m_Time);
        EXPECT_EQ(test.m_Later, problem.m_EndTime);
        EXPECT_EQ(std::vector<ULONGLONG>{4}, positions);
        // Times at the points, and on stretches that rise, need no line that
        // falls: a chapter file exported and imported back.
        std::vector<DWORD> atPoints;
        for (const CTimedPoint &point : test.m_Known) atPoints.push_back(point.m_Time);
        atPoints.push_back(30000);
        ASSERT_TRUE(MapTimesByInterpolation(atPoints, test.m_Known, 100000000, positions, problem));
        for (size_t i = 0; i < test.m_Known.size(); ++i)
            EXPECT_EQ(test.m_Known[i].m_Position, positions[i]);
    }
}

// Recordings that open and hold no transport stream with a clock are
// interpolated and checked against their size; one that another program
// holds without sharing (the recording program, still writing it) is in
// use; one that is not there or cannot be opened otherwise is refused.
TEST(ClockFallback, WhatARecordingWithoutAClockGives) {
    CTempFolder folder(L"clock");
    ASSERT_TRUE(WriteBytes(folder / L"text.ts", std::string(200000, 'x')));
    std::string sparse(300000, '\0');
    for (size_t i = 0; i < sparse.size(); i += 1880) sparse[i] = 0x47;  // a sync byte now and then
    ASSERT_TRUE(WriteBytes(folder / L"sparse.ts", sparse));
    ASSERT_TRUE(WriteBytes(folder / L"small.ts", std::string(15000, 'x')));
    ASSERT_TRUE(WriteBytes(folder / L"empty.ts", std::string()));
    ASSERT_TRUE(WriteBytes(folder / L"locked.ts", std::string(100, 'x')));
    ASSERT_TRUE(::CreateDirectoryW((folder / L"folder.ts").c_str(), nullptr));
    const HANDLE locked = ::CreateFileW((folder / L"locked.ts").c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    const struct {
        const wchar_t *m_Name;
        ProblemCode m_Code;  // kNone: interpolated
        DWORD m_SystemError;
    } cases[] = {
        {L"text.ts", ProblemCode::kNone, 0},
        {L"sparse.ts", ProblemCode::kNone, 0},
        {L"locked.ts", ProblemCode::kRecordingInUse, ERROR_SHARING_VIOLATION},
        {L"small.ts", ProblemCode::kBeyondEnd, 0},
        {L"empty.ts", ProblemCode::kBeyondEnd, 0},
        {L"missing.ts", ProblemCode::kRecordingOpen, ERROR_FILE_NOT_FOUND},
        {L"gone\\missing.ts", ProblemCode::kRecordingOpen, ERROR_PATH_NOT_FOUND},
        {L"folder.ts", ProblemCode::kRecordingIsFolder, 0},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(test.m_Name, test.m_Name + wcslen(test.m_Name)));
        const std::wstring path = folder / test.m_Name;
        std::vector<ULONGLONG> positions = {9};
        CProblem problem;
        MappingMethod method = MappingMethod::kClock;
        const bool mapped = MapTimesToPositions(path, {20000, 5000}, {{10000, 10000}}, positions,
                                                method, problem, nullptr);
        EXPECT_EQ(test.m_Code, problem.m_Code);
        EXPECT_EQ(MappingMethod::kInterpolation, method);
        EXPECT_EQ(test.m_Code == ProblemCode::kNone, mapped);
        if (mapped) {
            EXPECT_EQ((std::vector<ULONGLONG>{20000, 5000}), positions);
        } else {
            EXPECT_EQ(std::vector<ULONGLONG>{9}, positions);
            EXPECT_EQ(path, problem.m_File);
            EXPECT_EQ(test.m_SystemError, problem.m_SystemError);
        }
        if (test.m_Code == ProblemCode::kBeyondEnd) {
            EXPECT_EQ(20000u, problem.m_Time);
        }
        if (test.m_Code != ProblemCode::kNone) continue;
        // No point known: nothing to interpolate through.
        EXPECT_FALSE(MapTimesToPositions(path, {20000}, {}, positions, method, problem, nullptr));
        EXPECT_EQ(ProblemCode::kNoKnownPoints, problem.m_Code);
        EXPECT_EQ(MappingMethod::kInterpolation, method);
    }
    ::CloseHandle(locked);
}

}  // namespace
