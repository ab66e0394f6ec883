// Streams made up on the fly, gigabytes long, whose playing times the stream
// itself knows; and hostile bytes that must end quickly with a problem or a
// fallback.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "clock/RecordingClock.h"
#include "support/TransportStreams.h"

using testing_support::CMadeUpStream;
using testing_support::CMemoryRecording;
using testing_support::CStretch;
using testing_support::kPcrWrap;
using testing_support::kTicksPerMs;

namespace {

const ULONGLONG kMs = kTicksPerMs;
const ULONGLONG kSecond = 1000 * kMs;

// Quiet and busy stretches: from 2 to 400 packets per 40 ms (15 Mbit/s).
std::vector<CStretch> VariableRate(ULONGLONG start, ULONGLONG intervals = 15000) {
    std::vector<CStretch> stretches;
    const DWORD rates[] = {400, 200, 6, 300, 2, 400, 60, 100};
    for (DWORD rate : rates) stretches.push_back(CStretch{intervals, rate, 40 * kMs, false, 0});
    stretches[0].m_Jump = true;
    stretches[0].m_Start = start;
    return stretches;
}

struct MadeUpCase {
    const char *m_Name;
    std::vector<CStretch> m_Stretches;
    DWORD m_Packet;
};

std::vector<MadeUpCase> MadeUpCases(ULONGLONG intervals = 15000) {
    std::vector<MadeUpCase> cases;
    cases.push_back({"variable rate", VariableRate(5 * kSecond, intervals), 188});
    cases.push_back({"variable rate, 192-byte packets", VariableRate(5 * kSecond, intervals), 192});
    // 26.5 hours of clock at the start: the base wraps in the second stretch.
    cases.push_back({"wrap", VariableRate(kPcrWrap - 700 * kSecond, intervals), 188});
    std::vector<CStretch> joined = VariableRate(5 * kSecond, intervals);
    joined[2].m_Jump = true;  // back to the start of the clock
    joined[2].m_Start = 1 * kSecond;
    joined[4].m_Jump = true;  // hours forward
    joined[4].m_Start = 5 * 3600 * kSecond;
    joined[6].m_Jump = true;  // two hours forward, in a busy stretch
    joined[6].m_Start = 5 * 3600 * kSecond + 2 * intervals * 40 * kMs + 7200 * kSecond;
    joined[7].m_Jump = true;  // an hour back
    joined[7].m_Start = joined[6].m_Start + intervals * 40 * kMs - 3600 * kSecond;
    cases.push_back({"joined recordings", joined, 188});
    return cases;
}

std::vector<DWORD> SpreadTimes(ULONGLONG endTicks, size_t count) {
    std::vector<DWORD> times;
    std::mt19937 random(42);
    const DWORD end = static_cast<DWORD>(endTicks / kMs);
    for (size_t i = 0; i < count; ++i) times.push_back(random() % (end + 1));
    times.push_back(0);
    times.push_back(end);
    return times;
}

// Exactly: the packet of the last PCR whose playing time is at or before
// the time, across jumps too, in one reading of the stream in order.
TEST(ClockMadeUp, LargeStreamsMapExactlyInOneReading) {
    for (const MadeUpCase &test : MadeUpCases()) {
        SCOPED_TRACE(test.m_Name);
        CMadeUpStream stream(test.m_Stretches, test.m_Packet);
        ASSERT_GT(stream.Size(), 2000000000ULL);
        const std::vector<DWORD> times = SpreadTimes(stream.EndTime(), 300);
        std::vector<ULONGLONG> positions;
        CProblem problem;
        ASSERT_EQ(ClockResult::kMapped,
                  MapTimesByClock(stream, times, positions, problem, nullptr));
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "time " << times[i]);
            ASSERT_TRUE(stream.IsPcrPacket(positions[i])) << positions[i];
            const ULONGLONG t = times[i] * kMs;
            EXPECT_LE(stream.TimeAt(positions[i]), t);
            if (positions[i] + test.m_Packet < stream.Size()) {
                EXPECT_GT(stream.NextTime(positions[i]), t);
            }
        }
        EXPECT_EQ(stream.Size(), stream.BytesRead());
        EXPECT_LE(stream.ReadCount(), stream.Size() / (1 << 20) + 1);
    }
}

// The end is the playing time of the last PCR, jumps and all: a time past it
// is refused, also one that a clock counted across its jumps would reach.
TEST(ClockMadeUp, EndIsThePlayingTimeOfTheLastPcr) {
    for (const MadeUpCase &test : MadeUpCases(1500)) {
        SCOPED_TRACE(test.m_Name);
        const DWORD end = static_cast<DWORD>(CMadeUpStream(test.m_Stretches, 188).EndTime() / kMs);
        CMadeUpStream stream(test.m_Stretches, test.m_Packet);
        std::vector<ULONGLONG> positions;
        CProblem problem;
        EXPECT_EQ(ClockResult::kFailed, MapTimesByClock(stream,
                                                        {0, end + 1000, end + 3600 * 1000,
                                                         end + 16200 * 1000, end + 21600 * 1000},
                                                        positions, problem, nullptr));
        EXPECT_EQ(ProblemCode::kBeyondEnd, problem.m_Code);
        EXPECT_EQ(end + 1000, problem.m_Time);
        EXPECT_EQ(end, problem.m_EndTime);
        CMadeUpStream again(test.m_Stretches, test.m_Packet);
        ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(again, {end}, positions, problem, nullptr));
        const ULONGLONG lastInterval = test.m_Stretches.back().m_Packets * test.m_Packet;
        EXPECT_EQ(again.Size() - lastInterval, positions[0]);
    }
}

// A list's order does not change a result, nor does a time given twice.
TEST(ClockMadeUp, OneReadingServesTheWholeList) {
    CMadeUpStream stream(VariableRate(0, 1500), 188);
    std::vector<ULONGLONG> once, twice;
    CProblem problem;
    std::vector<DWORD> times = SpreadTimes(stream.EndTime(), 50);
    ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(stream, times, once, problem, nullptr));
    const DWORD reads = stream.ReadCount();
    CMadeUpStream again(VariableRate(0, 1500), 188);
    std::vector<DWORD> doubled(times.rbegin(), times.rend());
    doubled.insert(doubled.end(), times.begin(), times.end());
    ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(again, doubled, twice, problem, nullptr));
    EXPECT_EQ(reads, again.ReadCount());
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(once[i], twice[times.size() + i]);
        EXPECT_EQ(once[i], twice[times.size() - 1 - i]);
    }
}

// The end of a recording being written: a packet cut short after the last
// whole one.
TEST(ClockMadeUp, CutLastPacketIsLeftOut) {
    const DWORD tails[] = {1, 4, 100, 187};
    for (DWORD tail : tails) {
        CMadeUpStream stream(VariableRate(0, 1500), 188);
        stream.SetTail(tail);
        std::vector<ULONGLONG> positions;
        CProblem problem;
        const DWORD end = static_cast<DWORD>(stream.EndTime() / kMs);
        ASSERT_EQ(ClockResult::kMapped,
                  MapTimesByClock(stream, {end, 0}, positions, problem, nullptr));
        EXPECT_TRUE(stream.IsPcrPacket(positions[0]));
        EXPECT_EQ(ClockResult::kFailed,
                  MapTimesByClock(stream, {end + 1000}, positions, problem, nullptr));
        EXPECT_EQ(ProblemCode::kBeyondEnd, problem.m_Code);
    }
}

// 100,000 chapters on a 6 GB recording, from its clock.
TEST(ClockMadeUp, AHundredThousandChaptersOnSixGigabytes) {
    CMadeUpStream stream(VariableRate(5 * kSecond, 22000), 188);
    ASSERT_GT(stream.Size(), 6000000000ULL);
    const std::vector<DWORD> times = SpreadTimes(stream.EndTime(), 100000);
    std::vector<ULONGLONG> positions;
    CProblem problem;
    ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(stream, times, positions, problem, nullptr));
    for (size_t i = 0; i < times.size(); ++i) {
        ASSERT_LE(stream.TimeAt(positions[i]), times[i] * kMs) << times[i];
        if (positions[i] + 188 < stream.Size()) {
            ASSERT_GT(stream.NextTime(positions[i]), times[i] * kMs) << times[i];
        }
    }
}

std::vector<BYTE> RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE &b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// Packets in sync with no PCR in any: null packets and empty adaptation fields.
std::vector<BYTE> SyncWithoutPcr(size_t packets) {
    std::vector<BYTE> bytes(packets * 188, 0xFF);
    for (size_t i = 0; i < packets; ++i) {
        BYTE *p = &bytes[i * 188];
        p[0] = 0x47;
        p[1] = 0x1F;
        p[3] = (i % 2) ? 0x10 : 0x30;
        p[4] = (i % 2) ? 0xFF : 0;
    }
    return bytes;
}

// Every PCR of the first programme back from the one before; with more than
// two packets an interval, the other programme's go forward as much.
std::vector<CStretch> BackwardsEverywhere(DWORD packets) {
    std::vector<CStretch> stretches;
    for (ULONGLONG i = 0; i < 40000; ++i)
        stretches.push_back(CStretch{1, packets, 0, true, (40000 - i) * 10 * kSecond});
    return stretches;
}

TEST(ClockMadeUp, HostileBytesEndQuicklyWithoutAClock) {
    struct Case {
        const char *m_Name;
        std::unique_ptr<CByteSource> m_Source;
    };
    std::vector<Case> cases;
    cases.push_back({"random bytes", std::make_unique<CMemoryRecording>(RandomBytes(8 << 20, 1))});
    cases.push_back({"random sync bytes", [] {
                         std::vector<BYTE> bytes = RandomBytes(4 << 20, 2);
                         for (size_t i = 0; i < bytes.size(); i += 188) bytes[i] = 0x47;
                         return std::make_unique<CMemoryRecording>(bytes);
                     }()});
    cases.push_back({"sync, no PCR", std::make_unique<CMemoryRecording>(SyncWithoutPcr(40000))});
    cases.push_back({"one packet", std::make_unique<CMemoryRecording>(SyncWithoutPcr(1))});
    cases.push_back({"a lone PCR", [] {
                         std::vector<BYTE> bytes = SyncWithoutPcr(10000);
                         testing_support::WritePcrPacket(&bytes[188 * 3], 188, 0x100, 12345678);
                         return std::make_unique<CMemoryRecording>(bytes);
                     }()});
    cases.push_back({"empty", std::make_unique<CMemoryRecording>(std::vector<BYTE>())});
    for (Case &test : cases) {
        SCOPED_TRACE(test.m_Name);
        std::vector<ULONGLONG> positions = {5};
        CProblem problem;
        EXPECT_EQ(ClockResult::kNoClock,
                  MapTimesByClock(*test.m_Source, {0, 1000, 60000}, positions, problem, nullptr));
        EXPECT_EQ(std::vector<ULONGLONG>{5}, positions);
        // The first 4 MiB and no further.
        EXPECT_LE(test.m_Source->BytesRead(), 6u << 20);
    }
}

// A PID whose every PCR goes back is no clock, as one stuck at a value: the
// other programme's PCRs are followed, or with none the recording has no
// clock. A read that fails past a third gives up, never falls back.
TEST(ClockMadeUp, BrokenClocksAreProblemsNotFallbacks) {
    std::vector<ULONGLONG> positions = {5};
    CProblem problem;
    CMadeUpStream alone(BackwardsEverywhere(2), 188);
    EXPECT_EQ(ClockResult::kNoClock,
              MapTimesByClock(alone, {0, 1000, 60000}, positions, problem, nullptr));
    EXPECT_EQ(std::vector<ULONGLONG>{5}, positions);
    EXPECT_LE(alone.BytesRead(), 6u << 20);
    CMadeUpStream beside(BackwardsEverywhere(300), 188);
    EXPECT_EQ(ClockResult::kMapped,
              MapTimesByClock(beside, {0, 1000, 60000}, positions, problem, nullptr));
    EXPECT_EQ((std::vector<ULONGLONG>{188, 188, 188 + 6 * 300 * 188}), positions);
    positions = {5};
    CMadeUpStream cut(VariableRate(0, 1500), 188);
    cut.FailFrom(cut.Size() / 3);
    EXPECT_EQ(ClockResult::kFailed,
              MapTimesByClock(cut, {0, static_cast<DWORD>(cut.EndTime() / kMs)}, positions, problem,
                              nullptr));
    EXPECT_EQ(ProblemCode::kClockGaveUp, problem.m_Code);
    EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), problem.m_SystemError);
    EXPECT_EQ(std::vector<ULONGLONG>{5}, positions);
}

}  // namespace
