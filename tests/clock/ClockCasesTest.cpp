// Recordings as users have them, made by the tests' own muxer: cut, joined,
// with jumps, stretches without PCRs, junk before and zeros after. Each maps
// exactly as the oracle's reading of every PCR says, and the oracle's
// playing times are the ones the recording ought to have.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PcrOracle.h"
#include "SmallMuxer.h"
#include "clock/ClockMap.h"
#include "clock/RecordingClock.h"
#include "support/TransportStreams.h"

using clock_test::CPcrRow;
using clock_test::CSmallMuxer;
using clock_test::OracleAnswer;
using clock_test::ScanEveryPcr;
using testing_support::CMemoryRecording;

namespace {

// Clock arithmetic here is in ticks of 27 MHz, so a millisecond is 27000 ticks and a second
// 27,000,000. The signed type lets a jump be negated.
const LONGLONG kSecond = 27000LL * 1000;
const std::vector<DWORD> kConstant = {6};
// From one packet to thirty per 40 ms, as pictures of different sizes give.
const std::vector<DWORD> kVariable = {2, 14, 3, 30, 6, 1, 9, 22, 4, 12};
// The entries average 2.5 packets, against 10.3 for kVariable, which keeps an hour of stream small
// enough to build in memory.
const std::vector<DWORD> kHourRates = {1, 3, 2, 4};

// What one call of MapTimesByClock gave, with the recording's read statistics copied out, so that
// a result outlives the recording it came from. Each pair in m_Log is the offset and the length of
// one read.
struct Mapped {
    ClockResult m_Result = ClockResult::kNoClock;
    std::vector<ULONGLONG> m_Positions;
    CProblem m_Problem;
    DWORD m_Reads = 0;
    ULONGLONG m_Bytes = 0;
    std::vector<std::pair<ULONGLONG, DWORD>> m_Log;
};

// Takes the recording from the caller, so that a test can make its reads fail or question it
// afterwards. The counters are taken after the mapping has returned and so cover the whole run.
Mapped MapInMemory(CMemoryRecording &recording, const std::vector<DWORD> &times,
                   CJobProgress *progress = nullptr) {
    Mapped mapped;
    mapped.m_Result =
        MapTimesByClock(recording, times, mapped.m_Positions, mapped.m_Problem, progress);
    mapped.m_Reads = recording.ReadCount();
    mapped.m_Bytes = recording.BytesRead();
    mapped.m_Log = recording.Reads();
    return mapped;
}

// For tests that need only the outcome: the recording lives for this call, and no progress is
// reported.
Mapped MapInMemory(const std::vector<BYTE> &bytes, const std::vector<DWORD> &times) {
    CMemoryRecording recording(bytes);
    return MapInMemory(recording, times);
}

// Every step ms from 0 to the end, and the end.
std::vector<DWORD> Every(ULONGLONG endTicks, DWORD step) {
    // Where the end is a multiple of step it is listed twice: an end of 74 ms with a step of 37
    // gives 0, 37, 74, 74. The mapping must therefore accept repeated times.
    std::vector<DWORD> times;
    const DWORD end = static_cast<DWORD>(endTicks / 27000);
    for (DWORD t = 0; t <= end; t += step) times.push_back(t);
    times.push_back(end);
    return times;
}

// Compares the oracle's rows with the muxer's own record, offsets and playing times both. A failed
// ASSERT leaves only this function, so a caller goes on to its next check.
void ExpectRowsAre(const std::vector<CPcrRow> &want, const std::vector<CPcrRow> &rows) {
    ASSERT_EQ(want.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(want[i].m_Offset, rows[i].m_Offset) << "row " << i;
        ASSERT_EQ(want[i].m_Ticks, rows[i].m_Ticks) << "row " << i << " at " << rows[i].m_Offset;
    }
}

// Maps the times and compares every position with the oracle's, then checks how the bytes were
// read. The rows must come from the same bytes, and no time may lie past the last row, since the
// mapping is expected to succeed.
void ExpectAsTheOracle(const std::vector<BYTE> &bytes, const std::vector<CPcrRow> &rows,
                       const std::vector<DWORD> &times) {
    const Mapped mapped = MapInMemory(bytes, times);
    ASSERT_EQ(ClockResult::kMapped, mapped.m_Result);
    // Stops after five wrong times, since one misjudged jump can shift every later time and would
    // flood the output.
    int wrong = 0;
    for (size_t i = 0; i < times.size() && wrong < 5; ++i) {
        const ULONGLONG want = OracleAnswer(rows, times[i]);
        if (want == mapped.m_Positions[i]) continue;
        ++wrong;
        ADD_FAILURE() << "time " << times[i] << ": " << mapped.m_Positions[i] << " for " << want;
    }
    // One reading in order, in reads of at least 1 MiB.
    EXPECT_LE(mapped.m_Bytes, bytes.size());
    // The last read is exempt from the minimum length, as the file may end inside it. Each read
    // must begin where the one before ended, so nothing is skipped or read twice. Writing i + 1 <
    // size() keeps an empty log from wrapping the unsigned count.
    for (size_t i = 0; i + 1 < mapped.m_Log.size(); ++i) {
        EXPECT_GE(mapped.m_Log[i].second, 1u << 20);
        EXPECT_EQ(mapped.m_Log[i].first + mapped.m_Log[i].second, mapped.m_Log[i + 1].first);
    }
}

// Holds a recipe, not a stream: each recording is built when its turn comes and freed before the
// next, so the long ones are never in memory together.
struct Case {
    const char *m_Name;
    std::function<CSmallMuxer()> m_Make;
};

// Here at is in milliseconds but seconds is in seconds: 60000 and 2 remove the stretch from 60 s
// to 62 s.
CSmallMuxer CutOut(DWORD packet, const std::vector<DWORD> &rates, DWORD at, DWORD seconds) {
    CSmallMuxer muxer(packet);
    muxer.Play(4500, 40, rates);  // 3 minutes
    // Inside packets at both ends, as a cut by bytes falls.
    muxer.Cut(muxer.OffsetAt(at) + 77, muxer.OffsetAt(at + seconds * 1000) + 131);
    return muxer;
}

// Twenty minutes, the jump in ticks, then forty minutes more. An error in judging the jump would
// show in every time of the second part.
CSmallMuxer Hour(LONGLONG jump) {
    CSmallMuxer muxer;
    muxer.Play(30000, 40, kHourRates);  // 20 minutes
    muxer.Jump(jump);
    muxer.Play(60000, 40, kHourRates);
    return muxer;
}

CSmallMuxer Overlapping(DWORD pieces, DWORD minutes, LONGLONG overlap,
                        const std::vector<DWORD> &r) {
    CSmallMuxer muxer;
    for (DWORD i = 0; i < pieces; ++i) {
        // The clock is set back before each piece but the first, so three pieces have two seams.
        // After a seam the PCRs repeat values already used, while playing time must go on rising.
        if (i > 0) muxer.Jump(-overlap);
        muxer.Play(minutes * 1500, 40, r);
    }
    return muxer;
}

// A minute with PCRs, 125 intervals of 40 ms without, then another minute with them. Times inside
// the gap must map to the last PCR before it.
CSmallMuxer WithoutPcrs(const std::vector<DWORD> &rates) {
    CSmallMuxer muxer;
    muxer.Play(1500, 40, rates);
    muxer.Play(125, 40, rates, true);  // 5 s
    muxer.Play(1500, 40, rates);
    return muxer;
}

// Of the lengths used, 70,000 bytes is 372 packets of 188 and 64 bytes over, so the first packet
// does not lie on a grid counted from the start of the file.
CSmallMuxer JunkFirst(size_t bytes, bool zeros) {
    CSmallMuxer muxer;
    muxer.Junk(bytes, zeros);
    muxer.Play(3000, 40, kVariable);
    return muxer;
}

std::vector<Case> Cases() {
    return {
        {"a cut of 2 s at a constant rate", [] { return CutOut(188, kConstant, 60000, 2); }},
        {"a cut of 2 s at a variable rate", [] { return CutOut(188, kVariable, 60000, 2); }},
        {"a cut of 30 s at a constant rate", [] { return CutOut(188, kConstant, 45000, 30); }},
        {"a cut of 30 s at a variable rate", [] { return CutOut(188, kVariable, 45000, 30); }},
        {"a cut of 2 s, 192-byte packets", [] { return CutOut(192, kVariable, 60000, 2); }},
        {"two 10-minute recordings joined with 10 s of overlap",
         [] { return Overlapping(2, 10, 10 * kSecond, kConstant); }},
        {"three pieces overlapping by 0.6 s",
         [] { return Overlapping(3, 4, 600 * 27000LL, kVariable); }},
        {"two recordings joined, a clock of each",
         [] {
             // At the seam both the clock and the rate change: the second recording starts from an
             // unrelated PCR value and has constant-rate intervals.
             CSmallMuxer first;
             first.Play(3000, 40, kVariable);
             CSmallMuxer second(188, 27000ULL * 777777);
             second.Play(3000, 40, kConstant);
             first.Join(second);
             return first;
         }},
        {"a jump of +2 s at minute 20 of an hour", [] { return Hour(2 * kSecond); }},
        {"a jump of -2 s", [] { return Hour(-2 * kSecond); }},
        {"a jump of +5 s", [] { return Hour(5 * kSecond); }},
        {"a jump of +30 s", [] { return Hour(30 * kSecond); }},
        {"a jump of +120 s", [] { return Hour(120 * kSecond); }},
        {"a jump of -30 s", [] { return Hour(-30 * kSecond); }},
        {"a jump of 0.5 s that the discontinuity_indicator marks",
         [] {
             CSmallMuxer muxer;
             muxer.Play(3000, 40, kVariable);
             // Only half a second, and the only jump in this list made with the discontinuity mark
             // set.
             muxer.Jump(500 * 27000LL, true);
             muxer.Play(3000, 40, kVariable);
             return muxer;
         }},
        {"5 s without a PCR at a high rate", [] { return WithoutPcrs({40}); }},
        {"5 s without a PCR at a low rate", [] { return WithoutPcrs({1}); }},
        {"70,000 bytes of junk before the first packet", [] { return JunkFirst(70000, false); }},
        {"70,000 zero bytes before the first packet", [] { return JunkFirst(70000, true); }},
        {"3 MiB of junk before the first packet", [] { return JunkFirst(3 << 20, false); }},
        {"8 MiB of zeros at the end",
         [] {
             CSmallMuxer muxer;
             muxer.Play(3000, 40, kVariable);
             muxer.Junk(8 << 20, true);
             return muxer;
         }},
        {"the clock on a PID of its own in a stream of two services",
         [] {
             CSmallMuxer muxer;
             muxer.SecondService();
             muxer.Play(3000, 40, kVariable);
             return muxer;
         }},
        {"the 33-bit wrap",
         [] {
             // A PCR counts to 2^33 * 300 ticks and then starts again at zero. This clock starts
             // 30 s before that point and plays for two minutes, so the wrap falls a quarter of
             // the way in.
             CSmallMuxer muxer(188, (1ULL << 33) * 300 - 27000ULL * 30000);
             muxer.Play(3000, 40, kVariable);
             return muxer;
         }},
    };
}

// Checks in two stages: the oracle against the muxer's record, then the mapping against the
// oracle. A failure in the first points at the rule or the test's own stream, one in the second
// alone at the mapping.
TEST(ClockCases, EveryTimeMapsAsAReadingOfEveryPcrSays) {
    for (const Case &test : Cases()) {
        SCOPED_TRACE(test.m_Name);
        const CSmallMuxer muxer = test.m_Make();
        const std::vector<CPcrRow> rows = ScanEveryPcr(muxer.Bytes());
        // The rule gives the playing times the recording plays with.
        ExpectRowsAre(muxer.Truth(), rows);
        // Steps of 37 ms against PCRs 40 ms apart keep changing their place within the interval:
        // 37, 74 and 111 fall 37, 34 and 31 ms after a PCR.
        ExpectAsTheOracle(muxer.Bytes(), rows, Every(muxer.EndTicks(), 37));
    }
}

// The end is the last PCR, found also past megabytes of zeros; the first
// time past it in the list's order is named. Across a jump playing time
// advances by what the bytes hold, so the end need not be a whole ms: its
// ms is the last PCR's, or the one before.
TEST(ClockCases, TimesPastTheLastPcrAreRefusedNamingTheFirst) {
    for (const Case &test : Cases()) {
        SCOPED_TRACE(test.m_Name);
        const CSmallMuxer muxer = test.m_Make();
        const DWORD end = static_cast<DWORD>(muxer.EndTicks() / 27000);
        Mapped mapped = MapInMemory(muxer.Bytes(), {0, end});
        ASSERT_EQ(ClockResult::kMapped, mapped.m_Result);
        EXPECT_EQ(muxer.OffsetAt(end), mapped.m_Positions[1]);
        EXPECT_GE(mapped.m_Positions[1], muxer.Truth()[muxer.Truth().size() - 2].m_Offset);
        // The list is out of order and holds two times past the end. The one reported must be end
        // + 1, the first in the list, and the valid times beside it must yield no positions.
        mapped = MapInMemory(muxer.Bytes(), {10, end + 1, 5, end + 90000});
        ASSERT_EQ(ClockResult::kFailed, mapped.m_Result);
        EXPECT_EQ(ProblemCode::kBeyondEnd, mapped.m_Problem.m_Code);
        EXPECT_EQ(end + 1, mapped.m_Problem.m_Time);
        EXPECT_EQ(end, mapped.m_Problem.m_EndTime);
        EXPECT_TRUE(mapped.m_Positions.empty());
    }
}

// 100,000 chapters in random order on an hour with a PCR every 40 ms.
TEST(ClockCases, AHundredThousandChaptersInAnyOrder) {
    CSmallMuxer muxer;
    muxer.Play(90000, 40, kHourRates);
    const std::vector<CPcrRow> rows = ScanEveryPcr(muxer.Bytes());
    // A fixed seed gives the same list on every run. The remainder by end + 1 lets both 0 and the
    // last millisecond occur.
    std::mt19937 random(24);
    std::vector<DWORD> times;
    const DWORD end = static_cast<DWORD>(muxer.EndTicks() / 27000);
    for (int i = 0; i < 100000; ++i) times.push_back(random() % (end + 1));
    ExpectAsTheOracle(muxer.Bytes(), rows, times);
    std::vector<DWORD> sorted(times);
    std::sort(sorted.begin(), sorted.end());
    // The same times in ascending order must give the same answers, so the result cannot depend on
    // the order of the list.
    ExpectAsTheOracle(muxer.Bytes(), rows, sorted);
}

// Read only as far as the list needs: chapters early in the recording stop
// the reading soon after them.
TEST(ClockCases, AListOfEarlyChaptersReadsOnlyUpToThem) {
    CSmallMuxer muxer;
    muxer.Play(90000, 40, {12});  // 38 MB
    const std::vector<CPcrRow> rows = ScanEveryPcr(muxer.Bytes());
    // The largest time stands last and decides how far to read: two minutes out of an hour.
    const std::vector<DWORD> times = {60000, 1000, 120000};
    const Mapped mapped = MapInMemory(muxer.Bytes(), times);
    ASSERT_EQ(ClockResult::kMapped, mapped.m_Result);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(OracleAnswer(rows, times[i]), mapped.m_Positions[i]);
    const ULONGLONG needed = OracleAnswer(rows, 120000);
    // Reading goes in large blocks, so up to two of them past the last needed packet are allowed.
    EXPECT_LE(mapped.m_Bytes, needed + 2 * clock_detail::kReadBytes);
    EXPECT_LT(mapped.m_Bytes, muxer.Bytes().size() / 4);
}

// Records each report and asks for a stop at the call numbered stopAt. The current call is counted
// before the comparison, so with 3 the first two return true and the third returns false.
class CProgressLog : public CJobProgress {
public:
    explicit CProgressLog(size_t stopAt) : m_StopAt(stopAt) {}
    bool Report(ULONGLONG done, ULONGLONG total) override {
        m_Done.push_back(done);
        m_Total = total;
        return m_Done.size() < m_StopAt;
    }
    std::vector<ULONGLONG> m_Done;
    ULONGLONG m_Total = 0;

private:
    size_t m_StopAt;
};

TEST(ClockCases, ProgressHearsOfTheBytesReadAndCanStopTheWork) {
    CSmallMuxer muxer;
    muxer.Play(30000, 40, {12});
    const DWORD end = static_cast<DWORD>(muxer.EndTicks() / 27000);
    {
        CMemoryRecording recording(muxer.Bytes());
        CProgressLog progress(1000);
        const Mapped mapped = MapInMemory(recording, {end}, &progress);
        ASSERT_EQ(ClockResult::kMapped, mapped.m_Result);
        EXPECT_EQ(muxer.Bytes().size(), progress.m_Total);
        // One report for each read, and the last one equals the total read, so a report must count
        // the read just made.
        ASSERT_EQ(mapped.m_Reads, progress.m_Done.size());
        EXPECT_TRUE(std::is_sorted(progress.m_Done.begin(), progress.m_Done.end()));
        EXPECT_EQ(mapped.m_Bytes, progress.m_Done.back());
    }
    CMemoryRecording recording(muxer.Bytes());
    CProgressLog progress(3);
    Mapped mapped;
    // A marker value: a cancelled run must leave the caller's positions as they were. MapInMemory
    // starts from an empty list and could not show this.
    mapped.m_Positions = {7};
    mapped.m_Result =
        MapTimesByClock(recording, {end}, mapped.m_Positions, mapped.m_Problem, &progress);
    EXPECT_EQ(ClockResult::kFailed, mapped.m_Result);
    EXPECT_EQ(ProblemCode::kCancelled, mapped.m_Problem.m_Code);
    EXPECT_EQ(std::vector<ULONGLONG>{7}, mapped.m_Positions);
    EXPECT_EQ(3u, recording.ReadCount()) << "no read after the stop";
}

// A read that fails: before the clock is found the clock cannot be read,
// after it the reading gave up; never interpolation. Times before the
// failure need no read of it.
TEST(ClockCases, AReadThatFailsIsAProblemUnlessTheListNeedsNothingPastIt) {
    CSmallMuxer muxer;
    muxer.Play(30000, 40, {12});
    const ULONGLONG size = muxer.Bytes().size();
    // Failure begins at the byte offset m_FailFrom. The second case asks only for time 0 and still
    // fails, because the clock must be found before any time can be mapped. The third asks for 2 s
    // of a 20-minute recording whose first half is readable.
    struct {
        const char *m_Name;
        ULONGLONG m_FailFrom;
        DWORD m_Time;
        ProblemCode m_Code;
    } cases[] = {
        {"in the middle", size / 2, static_cast<DWORD>(muxer.EndTicks() / 27000),
         ProblemCode::kClockGaveUp},
        {"at the start", 1000, 0, ProblemCode::kClockUnreadable},
        {"after what the list needs", size / 2, 2000, ProblemCode::kNone},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.m_Name);
        CMemoryRecording recording(muxer.Bytes());
        recording.FailFrom(test.m_FailFrom);
        const Mapped mapped = MapInMemory(recording, {test.m_Time});
        EXPECT_EQ(test.m_Code, mapped.m_Problem.m_Code);
        if (test.m_Code == ProblemCode::kNone) {
            EXPECT_EQ(ClockResult::kMapped, mapped.m_Result);
            EXPECT_EQ(muxer.OffsetAt(test.m_Time), mapped.m_Positions[0]);
        } else {
            EXPECT_EQ(ClockResult::kFailed, mapped.m_Result);
            EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), mapped.m_Problem.m_SystemError);
        }
    }
}

// The map keeps 8 bytes a PCR, and no more PCRs than there are ms.
TEST(ClockCases, TheMapStaysSmall) {
    struct {
        const char *m_Name;
        DWORD m_IntervalMs;
        size_t m_MostEntries;
    } cases[] = {{"a PCR every 40 ms", 40, 90001}, {"a PCR every 0.2 ms", 0, 3600001}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.m_Name);
        clock_detail::CClockMap map;
        // An interval of 0 stands for 5400 ticks, or 0.2 ms. That makes 18,000,001 samples, five
        // for each millisecond, of which at most 3,600,001 may be kept; at 40 ms all 90,001 fit.
        const ULONGLONG step = test.m_IntervalMs ? test.m_IntervalMs * 27000ULL : 5400;
        const ULONGLONG count = 3600ULL * 27000000 / step;
        for (ULONGLONG i = 0; i <= count; ++i)
            map.Add(clock_detail::CPcrSample{i * 1880, 12345 + i * step, 0x100, false});
        map.Finish();
        EXPECT_LE(map.EntryCount(), test.m_MostEntries);
        // Twice 8 bytes an entry leaves room for spare capacity in a growing array: 1,444,112
        // bytes for the 40 ms case.
        EXPECT_LE(map.MemoryBytes(), 2 * 8 * test.m_MostEntries + 4096);
        // The division comes first and rounds down to the last sample at or before the time. With
        // 40 ms steps, 997 ms gives sample 24, at 960 ms, and so offset 45120. Samples start at
        // 12345 ticks, so times must count from the first one.
        for (DWORD ms = 0; ms <= 3600000; ms += 997)
            ASSERT_EQ(ms * 27000ULL / step * 1880, map.Locate(ms)) << ms;
    }
}

}  // namespace
