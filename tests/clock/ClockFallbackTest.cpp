// Recordings with no clock to read: straight lines through the points whose
// time and position are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/RecordingClock.h"
#include "support/TestFiles.h"

using testing_support::CTempFolder;
using testing_support::WriteBytes;

namespace {

TEST(ClockFallback, InterpolatesThroughTheKnownPoints) {
    struct Case {
        const char *m_Name;
        std::vector<CTimedPoint> m_Known;
        std::vector<DWORD> m_Times;
        std::vector<ULONGLONG> m_Positions;
    };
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
        std::wstring reason;
        ASSERT_TRUE(MapTimesByInterpolation(test.m_Times, test.m_Known, positions, reason));
        EXPECT_EQ(test.m_Positions, positions);
    }
}

TEST(ClockFallback, NoKnownPointIsRefused) {
    const std::vector<std::vector<CTimedPoint>> knowns = {{}, {{0, 0}}, {{0, 5000}}};
    for (const std::vector<CTimedPoint> &known : knowns) {
        std::vector<ULONGLONG> positions = {1, 2};
        std::wstring reason;
        EXPECT_FALSE(MapTimesByInterpolation({1000}, known, positions, reason));
        EXPECT_EQ((std::vector<ULONGLONG>{1, 2}), positions);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(std::wstring::npos, reason.find(L'\n'));
    }
}

// Recordings that cannot be opened or hold no transport stream.
TEST(ClockFallback, RecordingsWithoutAClockFallBackToInterpolation) {
    CTempFolder folder(L"clock");
    ASSERT_TRUE(WriteBytes(folder / L"text.ts", std::string(200000, 'x')));
    std::string sparse(300000, '\0');
    for (size_t i = 0; i < sparse.size(); i += 1880) sparse[i] = 0x47;  // a sync byte now and then
    ASSERT_TRUE(WriteBytes(folder / L"sparse.ts", sparse));
    ASSERT_TRUE(WriteBytes(folder / L"empty.ts", std::string()));
    ASSERT_TRUE(WriteBytes(folder / L"locked.ts", std::string(100000, 'x')));
    const HANDLE locked = ::CreateFileW((folder / L"locked.ts").c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    const wchar_t *names[] = {L"text.ts",   L"sparse.ts",  L"empty.ts",
                              L"locked.ts", L"missing.ts", L""};
    for (const wchar_t *name : names) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        const std::wstring path = folder / name;
        std::vector<ULONGLONG> positions;
        std::wstring reason;
        MappingMethod method = MappingMethod::kClock;
        EXPECT_TRUE(MapTimesToPositions(path, {20000, 5000}, {{10000, 1000000}}, positions, method,
                                        reason));
        EXPECT_EQ(MappingMethod::kInterpolation, method);
        EXPECT_EQ((std::vector<ULONGLONG>{2000000, 500000}), positions);
        positions = {9};
        EXPECT_FALSE(MapTimesToPositions(path, {20000}, {}, positions, method, reason));
        EXPECT_EQ(MappingMethod::kInterpolation, method);
        EXPECT_EQ(std::vector<ULONGLONG>{9}, positions);
        EXPECT_FALSE(reason.empty());
    }
    ::CloseHandle(locked);
}

}  // namespace
