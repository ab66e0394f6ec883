// The clocks of real broadcasts, as the tests' own muxer writes them: the PCR
// that the programme tables name through their changes, several services,
// stray and bad PCRs, jitter, streams that flag every PCR or space them
// seconds apart, joins of packet sizes and grids that begin in sync-byte
// payloads. Each time maps to the packet of the last PCR whose playing time,
// as the muxer knows it, is at or before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PcrOracle.h"
#include "SmallMuxer.h"
#include "clock/RecordingClock.h"
#include "support/TestFiles.h"
#include "support/TransportStreams.h"

using clock_test::CPcrRow;
using clock_test::CSmallMuxer;
using clock_test::OracleAnswer;
using clock_test::ScanEveryPcr;
using testing_support::CMemoryRecording;
using testing_support::CProgrammeEntry;

namespace {

const LONGLONG kMs = 27000;
const std::vector<DWORD> kConstant = {6};
const std::vector<DWORD> kVariable = {2, 14, 3, 30, 6, 1, 9, 22, 4, 12};
const CProgrammeEntry kMain = {1, 0x1F0, 0x100};

struct Case {
    const char *m_Name;
    std::function<CSmallMuxer()> m_Make;
    // The oracle's plain choice of clock is this stream's too.
    bool m_Oracle;
};

CSmallMuxer ProgrammeChange(bool newPmtPid) {
    CSmallMuxer muxer;
    muxer.Tables({kMain});
    muxer.Play(750, 40, kVariable);
    muxer.ClockPid(0x101);
    muxer.Tables({{1, newPmtPid ? 0x1F1 : 0x1F0, 0x101}});
    muxer.Play(750, 40, kVariable);
    return muxer;
}

// A sub-channel whose PCR comes first in each interval, ending at 30 s.
CSmallMuxer SubChannel(bool tables, bool dropped) {
    const CProgrammeEntry sub = {2, 0x1F2, 0x300};
    CSmallMuxer muxer;
    if (tables) muxer.Tables({sub, kMain});
    muxer.Service(0x300, true);
    muxer.Play(750, 40, kVariable);
    muxer.Service(0x300, false);
    if (tables && dropped) muxer.Tables({kMain});
    muxer.Play(750, 40, kVariable);
    return muxer;
}

// The main service's PCRs begin 10 s after a sub-channel's, which ends at
// 20 s; the main one runs to 60 s.
CSmallMuxer MainStartsLate() {
    CSmallMuxer muxer;
    muxer.Tables({{2, 0x1F2, 0x300}, kMain});
    muxer.Service(0x300, true);
    muxer.Play(250, 40, kVariable, true);
    muxer.Play(250, 40, kVariable);
    muxer.Service(0x300, false);
    muxer.Play(1000, 40, kVariable);
    return muxer;
}

CSmallMuxer StrayFirst(bool tables) {
    CSmallMuxer muxer;
    muxer.Stray(0x1FF, 27000ULL * 123456);
    if (tables) muxer.Tables({kMain});
    muxer.Play(1500, 40, kVariable);
    return muxer;
}

// A PID whose PCR stays at one value, its packet first in each interval.
CSmallMuxer StuckBeside(bool named) {
    CSmallMuxer muxer;
    if (named) muxer.Tables({{1, 0x1F0, 0x1FF}});
    for (int i = 0; i < 1500; ++i) {
        muxer.Stray(0x1FF, 27000ULL * 777);
        muxer.Play(1, 40, kVariable);
    }
    return muxer;
}

CSmallMuxer OneBadPcr(LONGLONG off, const std::vector<DWORD> &rates) {
    CSmallMuxer muxer;
    muxer.Tables({kMain});
    muxer.Play(750, 40, rates);
    muxer.OffBy(off);
    muxer.Play(750, 40, rates);
    return muxer;
}

CSmallMuxer ExtraLowPcrs() {
    CSmallMuxer muxer;
    for (int i = 0; i < 150; ++i) {  // 5 minutes
        muxer.Play(100, 20, kConstant);
        muxer.Extra(-kMs / 2);
    }
    return muxer;
}

CSmallMuxer JoinedSizes(DWORD first, DWORD second) {
    CSmallMuxer muxer(first);
    muxer.Play(1500, 40, kVariable);
    CSmallMuxer other(second, 27000ULL * 900000);
    other.Play(1500, 40, kVariable);
    muxer.Join(other);
    return muxer;
}

CSmallMuxer TwoServicesJoined() {
    CSmallMuxer muxer;
    muxer.Tables({kMain});
    muxer.Play(1500, 40, kVariable);
    CSmallMuxer other(188, 27000ULL * 900000);
    other.ClockPid(0x111);
    other.Tables({{2, 0x1F2, 0x111}});
    other.Play(1500, 40, kVariable);
    muxer.Join(other);
    return muxer;
}

CSmallMuxer ShortCut(const std::vector<DWORD> &rates, bool playing) {
    CSmallMuxer muxer;
    muxer.Play(4500, 40, rates);
    muxer.Cut(muxer.OffsetAt(60000) + 77, muxer.OffsetAt(60900) + 131, playing);
    return muxer;
}

std::vector<Case> Cases() {
    return {
        {"a programme change at 30 s moves the PCR to another PID",
         [] { return ProgrammeChange(false); }, true},
        {"a PAT change at 30 s moves the PMT and the PCR to other PIDs",
         [] { return ProgrammeChange(true); }, true},
        {"the first PCR a sub-channel's, which the PAT drops at 30 s",
         [] { return SubChannel(true, true); }, false},
        {"the first PCR a sub-channel's, whose PCRs stop at 30 s",
         [] { return SubChannel(true, false); }, false},
        {"the first PCR a sub-channel's, no programme tables",
         [] { return SubChannel(false, false); }, false},
        {"a stray PCR of another PID first", [] { return StrayFirst(true); }, true},
        {"a stray PCR of another PID first, no programme tables", [] { return StrayFirst(false); },
         true},
        {"a PID whose PCR is stuck, beside the clock", [] { return StuckBeside(false); }, true},
        {"the PMT names a PID whose PCR is stuck", [] { return StuckBeside(true); }, false},
        {"one PCR off by +0.728 s (bit 16 of its base), constant rate",
         [] { return OneBadPcr(65536 * 300, kConstant); }, true},
        {"one PCR off by +0.728 s, variable rate", [] { return OneBadPcr(65536 * 300, kVariable); },
         true},
        {"one PCR off by +0.76 s", [] { return OneBadPcr(760 * kMs, kVariable); }, true},
        {"one PCR off by -0.76 s", [] { return OneBadPcr(-760 * kMs, kVariable); }, true},
        {"one PCR off by +3 hours", [] { return OneBadPcr(10800000 * kMs, kVariable); }, true},
        {"an extra PCR 0.5 ms lower every 2 s", [] { return ExtraLowPcrs(); }, true},
        {"the discontinuity_indicator on every PCR",
         [] {
             CSmallMuxer muxer;
             muxer.FlagEvery(true);
             muxer.Play(1500, 40, kVariable);
             return muxer;
         },
         true},
        {"PCRs 1.2 s apart at a steady rate",
         [] {
             CSmallMuxer muxer;
             muxer.Play(50, 1200, {2000});
             return muxer;
         },
         true},
        {"a 188-byte recording joined by a 192-byte one", [] { return JoinedSizes(188, 192); },
         true},
        {"a 192-byte recording joined by a 204-byte one", [] { return JoinedSizes(192, 204); },
         true},
        {"204-byte packets",
         [] {
             CSmallMuxer muxer(204);
             muxer.Tables({kMain});
             muxer.Play(1500, 40, kVariable);
             return muxer;
         },
         true},
        {"192-byte packets from inside one of sync-byte payloads",
         [] {
             CSmallMuxer muxer(192);
             muxer.SyncPayloads(true);
             muxer.Play(10, 40, {20});
             muxer.SyncPayloads(false);
             muxer.Play(1500, 40, kVariable);
             muxer.Cut(0, 192 + 60);
             return muxer;
         },
         true},
        {"a recording of another service joined on", [] { return TwoServicesJoined(); }, false},
        {"a cut of 0.9 s at a steady rate", [] { return ShortCut(kConstant, false); }, true},
        // Where the rate varies, a cut under the floor of 1 s stays playing
        // time: the bytes of one interval say too little of a rate.
        {"a cut of 0.9 s at a variable rate", [] { return ShortCut(kVariable, true); }, true},
    };
}

// Every step ms from 0 to the end, and the end.
std::vector<DWORD> Every(ULONGLONG endTicks, DWORD step) {
    std::vector<DWORD> times;
    const DWORD end = static_cast<DWORD>(endTicks / kMs);
    for (DWORD t = 0; t <= end; t += step) times.push_back(t);
    times.push_back(end);
    return times;
}

void ExpectMapsAs(const std::vector<BYTE> &bytes, const std::vector<CPcrRow> &rows,
                  const std::vector<DWORD> &times, ULONGLONG *bytesRead = nullptr,
                  ULONGLONG ahead = 0) {
    CMemoryRecording recording(bytes);
    std::vector<ULONGLONG> positions;
    CProblem problem;
    ASSERT_EQ(ClockResult::kMapped, MapTimesByClock(recording, times, positions, problem, nullptr))
        << "problem " << static_cast<int>(problem.m_Code) << " at " << problem.m_Time << " of "
        << problem.m_EndTime;
    int wrong = 0;
    for (size_t i = 0; i < times.size() && wrong < 5; ++i) {
        const ULONGLONG want = OracleAnswer(rows, times[i]);
        if (positions[i] <= want && want - positions[i] <= ahead) continue;
        ++wrong;
        ADD_FAILURE() << "time " << times[i] << ": " << positions[i] << " for " << want;
    }
    EXPECT_LE(recording.BytesRead(), bytes.size());
    if (bytesRead != nullptr) *bytesRead = recording.BytesRead();
}

TEST(ClockBroadcast, EachTimeMapsToThePcrOfThePlayingTime) {
    for (const Case &test : Cases()) {
        SCOPED_TRACE(test.m_Name);
        const CSmallMuxer muxer = test.m_Make();
        if (test.m_Oracle) {
            const std::vector<CPcrRow> rows = ScanEveryPcr(muxer.Bytes());
            ASSERT_EQ(muxer.Truth().size(), rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(muxer.Truth()[i].m_Offset, rows[i].m_Offset) << i;
                ASSERT_EQ(muxer.Truth()[i].m_Ticks, rows[i].m_Ticks) << i;
            }
        }
        ExpectMapsAs(muxer.Bytes(), muxer.Truth(), Every(muxer.EndTicks(), 37));
    }
}

// A list of early times reads no further than it needs, yet maps each time
// as the whole file would: where the programmes' clocks begin together,
// whichever is followed agrees; where the main service begins later than
// another, the reading goes on until the main one is known.
TEST(ClockBroadcast, AListOfEarlyTimesMapsAsTheWholeFileWould) {
    const struct {
        const char *m_Name;
        std::function<CSmallMuxer()> m_Make;
        std::vector<DWORD> m_Times;
        bool m_StopsEarly;
        // The sub-channel's PCR packet, just before the main one's, may be
        // the answer: the two agree.
        ULONGLONG m_Ahead;
    } cases[] = {
        {"services side by side", [] { return SubChannel(true, false); }, {1000, 5000}, true, 188},
        {"the main service 10 s late", MainStartsLate, {1000}, false, 0},
        {"the main service 10 s late", MainStartsLate, {1000, 5000}, false, 0},
        {"the main service 10 s late", MainStartsLate, {12000, 5000}, false, 0},
        {"the main service 10 s late", MainStartsLate, {1000, 25000}, false, 0},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.m_Name) + ", up to " +
                     std::to_string(*std::max_element(test.m_Times.begin(), test.m_Times.end())));
        const CSmallMuxer muxer = test.m_Make();
        // Playing time from the main service's first PCR.
        std::vector<CPcrRow> rows = muxer.Truth();
        const ULONGLONG first = rows[0].m_Ticks;
        for (CPcrRow &row : rows) row.m_Ticks -= first;
        ULONGLONG read = 0;
        ExpectMapsAs(muxer.Bytes(), rows, test.m_Times, &read, test.m_Ahead);
        if (test.m_StopsEarly) {
            EXPECT_LT(read, muxer.Bytes().size());
        }
    }
}

// PCRs a millisecond apart with up to 0.72 ms of jitter either way, so that
// some steps go back by up to 0.44 ms: playing time follows the highest PCR
// so far, a step back holding it.
TEST(ClockBroadcast, JitterHoldsThePlayingTime) {
    std::mt19937 random(31);
    std::vector<BYTE> bytes;
    std::vector<CPcrRow> want;
    const ULONGLONG start = 27000ULL * 5000;
    ULONGLONG top = 0;
    for (ULONGLONG k = 0; k < 180000; ++k) {  // 3 minutes
        const LONGLONG jitter = static_cast<LONGLONG>(random() % 1441) * 27000 / 1000 - 19440;
        const ULONGLONG value = start + k * 27000 + jitter;
        top = k == 0 ? value : std::max(top, value);
        want.push_back(CPcrRow{bytes.size(), top - (start - 19440)});
        bytes.resize(bytes.size() + 188);
        testing_support::WritePcrPacket(&bytes[bytes.size() - 188], 188, 0x100, value);
    }
    // From the first PCR's value.
    const ULONGLONG first = want[0].m_Ticks;
    for (CPcrRow &row : want) row.m_Ticks -= first;
    ExpectMapsAs(bytes, want, {170000, 60000, 1000, 120001, 179000});
}

// Held open by its writer without sharing: in use, told as such, and never
// mapped past its size by interpolation.
TEST(ClockBroadcast, ARecordingHeldByItsWriterIsInUse) {
    CSmallMuxer muxer;
    muxer.Tables({kMain});
    muxer.Play(1500, 40, kVariable);
    testing_support::CTempFolder folder(L"clock");
    const std::wstring path = folder / L"recording.ts";
    ASSERT_TRUE(
        testing_support::WriteBytes(path, std::string(muxer.Bytes().begin(), muxer.Bytes().end())));
    const HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    std::vector<ULONGLONG> positions = {3};
    CProblem problem;
    MappingMethod method = MappingMethod::kClock;
    EXPECT_FALSE(MapTimesToPositions(path, {600000, 1000}, {{10000, 1000000}}, positions, method,
                                     problem, nullptr));
    EXPECT_EQ(ProblemCode::kRecordingInUse, problem.m_Code);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), problem.m_SystemError);
    EXPECT_EQ(path, problem.m_File);
    EXPECT_EQ(std::vector<ULONGLONG>{3}, positions);
    ::CloseHandle(writer);
    // Once the recording has ended, its clock.
    EXPECT_TRUE(MapTimesToPositions(path, {1000}, {}, positions, method, problem, nullptr));
    EXPECT_EQ(MappingMethod::kClock, method);
    EXPECT_EQ(muxer.OffsetAt(1000), positions[0]);
}

}  // namespace
