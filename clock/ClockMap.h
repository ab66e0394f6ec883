// The playing time of each PCR of the clock, and a compact map from playing
// time to the packet of the PCR.
//
// The rule. The first PCR is at playing time 0. Between two PCRs of the
// clock in a row, a and b, the clock advances by d = b - a, modulo its
// 33-bit wrap. Playing time advances by d as well (the pair is carried)
// unless
//   - a discontinuity_indicator was set in a packet of the clock's PID
//     after a, up to and including b's; or
//   - d goes back (more than half the wrap); or
//   - d is more than 1 s and more than 4 times what the bytes between a and
//     b hold at the stream's rate before them: the clock advance over the
//     bytes of the last 64 carried pairs (with none yet, 1 s is the most).
// Otherwise the pair is a jump (a cut, a join, a new time base), and playing
// time goes on as if the stretch were seamless: by the advance of the pair
// before (0 for the first pair).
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

// The rate window and the limits of a carried pair.
const DWORD kRatePairs = 64;
const ULONGLONG kAlwaysCarried = 1000 * kTicksPerMs;
const double kRateSlack = 4.0;

// Playing times of the PCRs, one after the other, as the rule gives them.
class CPlayingClock {
public:
    // The playing time (ticks) of sample, the PCR after the one before.
    ULONGLONG Next(const CPcrSample &sample);

private:
    bool Carried(const CPcrSample &sample, ULONGLONG advance) const;
    void NoteCarried(ULONGLONG advance, ULONGLONG bytes);

    bool m_Any = false;
    CPcrSample m_Last = {};
    ULONGLONG m_Time = 0;
    ULONGLONG m_StepBefore = 0;
    // The last carried pairs: their clock advance and bytes, and sums.
    std::vector<ULONGLONG> m_PairTicks, m_PairBytes;
    size_t m_Oldest = 0;
    ULONGLONG m_RateTicks = 0, m_RateBytes = 0;
};

class CClockMap {
public:
    // Each PCR of the clock, in the file's order.
    void Add(const CPcrSample &sample);
    bool Empty() const { return !m_HasPending; }
    // The playing time of the last PCR added, in ticks.
    ULONGLONG LastTime() const { return m_Pending.m_Time; }
    // The packet of the last PCR added whose playing time is at or before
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
    void Keep(const CEntry &entry);
    ULONGLONG LocateTicks(ULONGLONG ticks) const;

    CPlayingClock m_Clock;
    std::vector<CBlock> m_Blocks;
    std::vector<DWORD> m_OffsetDelta, m_TimeDelta;  // from their block's start
    // The last PCR added: kept or not as the PCR after it says.
    CEntry m_Pending = {};
    bool m_HasPending = false;
};

}  // namespace clock_detail
