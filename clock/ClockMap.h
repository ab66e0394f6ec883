// The playing time of each PCR of a clock, and a compact map from playing
// time to the packet of the PCR.
//
// The rule. The first PCR is at playing time 0. Each PCR b is judged against
// the reference a, the PCR at which playing time last moved (the highest of
// its stretch so far): the step d = b - a modulo the 33-bit wrap, a step back
// when more than half the wrap, over the bytes between their packets. The
// stream's rate is the clock advance over the bytes of the last 64 carried
// pairs.
//   - Outlier: b is dropped, and takes no part in what follows, when it lies
//     more than 100 ms before a or more than 100 ms after the PCR c after it,
//     where the pair (a, c) would be carried: one bad PCR between two that
//     agree.
//   - Flag: a discontinuity_indicator in a packet of b's PID after the PCR
//     before b, up to and including b's, makes (a, b) a jump, unless the PCR
//     before b was flagged too: a stream that flags every PCR tells of no
//     jump by it.
//   - Back: a step back of at most 100 ms is jitter: playing time holds, and
//     a stays the reference. One further back is a jump.
//   - Forward: the pair is carried, and playing time advances by d, when d
//     is at most the floor, or at most 4 times what the bytes between hold
//     at the stream's rate. The floor is 1 s; 250 ms where the rate is
//     steady, that is where each of the 64 carried pairs agreed with its
//     bytes at the rate before it within 10 ms (there a cut of bytes, whose
//     step disagrees with its bytes by the cut's length, shows from 250 ms
//     on). The first pair, with no rate yet, is carried past the floor when
//     it and the pair after it are at most 10 s each and agree with each
//     other's rate within 4 times both ways (PCRs seconds apart at a steady
//     rate are a clock; random bytes are not).
//   - Otherwise the pair is a jump (a cut, a join, a new time base), and
//     playing time advances by what the bytes between hold at the stream's
//     rate (0 with no rate yet), as if the stretch were seamless.
//
// Playing times so never go back, and the packet of the last PCR at or
// before a time is the last in the file whose playing time is at or before
// it. The map keeps only the PCRs that can be that for some whole ms (the
// last before each ms boundary, and the last of all), in blocks of deltas of
// 32 bits: 8 bytes for each PCR kept.
#pragma once

#include <windows.h>

#include <vector>

#include "clock/PcrScan.h"

namespace clock_detail {

// The rate window and the limits of the rule.
const DWORD kRatePairs = 64;
const ULONGLONG kFloor = 1000 * kTicksPerMs;
const ULONGLONG kSteadyFloor = 250 * kTicksPerMs;
const ULONGLONG kSteadyAgreement = 10 * kTicksPerMs;
const ULONGLONG kJitter = 100 * kTicksPerMs;
const ULONGLONG kRateSlack = 4;
const ULONGLONG kLongestFirst = 10000 * kTicksPerMs;

// A PCR and its playing time (ticks).
struct CTimedPcr {
    CPcrSample m_Sample;
    ULONGLONG m_Time;
};

// Playing times of the PCRs, one after the other, as the rule gives them:
// each PCR is judged once the PCR after it is known.
class CPlayingClock {
public:
    // Takes the next PCR; true with timed when the PCR before it is judged
    // now and kept.
    bool Next(const CPcrSample &sample, CTimedPcr &timed);
    // The last PCR, judged with none after it.
    bool Finish(CTimedPcr &timed);
    // Playing time has moved, or will with the PCR not yet judged as far
    // as it can be judged now.
    bool Advances() const;

private:
    enum class Pair { kCarried, kHeld, kJump };
    Pair Judge(const CPcrSample &b, const CPcrSample *next) const;
    bool Carried(ULONGLONG step, ULONGLONG bytes, const CPcrSample &b,
                 const CPcrSample *next) const;
    bool Outlier(const CPcrSample &b, const CPcrSample &c) const;
    bool Steady() const { return m_PairTicks.size() == kRatePairs && m_Unsteady == 0; }
    CTimedPcr Place(const CPcrSample &b, const CPcrSample *next);
    void NoteCarried(ULONGLONG step, ULONGLONG bytes);

    bool m_HasPending = false;
    CPcrSample m_Pending = {};
    bool m_HasReference = false;
    CPcrSample m_Reference = {};
    ULONGLONG m_Time = 0;
    bool m_FlaggedBefore = false;  // the PCR judged last was flagged
    // The last carried pairs: their clock advance and bytes, sums, and
    // which disagreed with their bytes.
    std::vector<ULONGLONG> m_PairTicks, m_PairBytes;
    std::vector<bool> m_PairUnsteady;
    size_t m_Oldest = 0;
    ULONGLONG m_RateTicks = 0, m_RateBytes = 0;
    DWORD m_Unsteady = 0;
};

class CClockMap {
public:
    // Each PCR of the clock, in the file's order.
    void Add(const CPcrSample &sample);
    // No PCR comes after those added: the last is judged.
    void Finish();
    bool Empty() const { return !m_HasPending; }
    bool Advances() const { return m_Clock.Advances(); }
    // The playing time of the last PCR judged, in ticks.
    ULONGLONG LastTime() const { return m_Pending.m_Time; }
    // The packet of the last PCR judged whose playing time is at or before
    // ms (at most LastTime()).
    ULONGLONG Locate(DWORD ms) const;
    // What the map holds, in bytes.
    size_t MemoryBytes() const;
    size_t EntryCount() const { return m_TimeDelta.size() + (m_HasPending ? 1 : 0); }

private:
    struct CEntry {
        ULONGLONG m_Offset;
        ULONGLONG m_Time;
    };
    struct CBlock {
        ULONGLONG m_Offset;
        ULONGLONG m_Time;
        size_t m_First;  // its first entry
    };
    void Take(const CTimedPcr &timed);
    void Keep(const CEntry &entry);
    ULONGLONG LocateTicks(ULONGLONG ticks) const;

    CPlayingClock m_Clock;
    std::vector<CBlock> m_Blocks;
    std::vector<DWORD> m_OffsetDelta, m_TimeDelta;  // from their block's start
    // The last PCR judged: kept or not as the PCR after it says.
    CEntry m_Pending = {};
    bool m_HasPending = false;
};

}  // namespace clock_detail
