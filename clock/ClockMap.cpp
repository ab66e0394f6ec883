/*
 * Turns PCR samples into playing times and keeps those that a millisecond lookup can need. Each
 * new time waits as the pending entry until the next sample shows whether to keep it. A lookup
 * tries the pending entry, then searches the blocks and the deltas of one block. Samples must come
 * in file order, because offsets are subtracted unsigned.
 */
#include "clock/ClockMap.h"

#include <algorithm>

namespace clock_detail {

namespace {

const size_t kBlockEntries = 256;
const ULONGLONG kDeltaLimit = 0xFFFFFFFFULL;

}  // namespace

ULONGLONG CPlayingClock::Next(const CPcrSample &sample) {
    if (!m_Any) {
        m_Any = true;
        m_Last = sample;
        return m_Time = 0;
    }
    // Adding the wrap keeps the unsigned difference from going below zero: from 10 before the wrap
    // to 20 after it is 30.
    const ULONGLONG advance = (sample.m_Pcr + kPcrWrap - m_Last.m_Pcr) % kPcrWrap;
    const ULONGLONG bytes = sample.m_Offset - m_Last.m_Offset;
    // A jump repeats the step before it and stores it again, so several jumps in a row advance
    // equally.
    ULONGLONG step = m_StepBefore;
    if (Carried(sample, advance)) {
        step = advance;
        NoteCarried(advance, bytes);
    }
    m_StepBefore = step;
    m_Last = sample;
    return m_Time += step;
}

bool CPlayingClock::Carried(const CPcrSample &sample, ULONGLONG advance) const {
    if (sample.m_Discontinuity || advance > kPcrWrap / 2) return false;
    if (advance <= kAlwaysCarried) return true;
    // With no bytes on record the comparison below would pass any advance.
    if (m_RateBytes == 0) return false;
    const double bytes = static_cast<double>(sample.m_Offset - m_Last.m_Offset);
    // Rates compared without dividing: at 100 ticks per 1000 bytes in the window, a pair 5000
    // bytes apart may advance 2000 ticks.
    return static_cast<double>(advance) * static_cast<double>(m_RateBytes) <=
           kRateSlack * static_cast<double>(m_RateTicks) * bytes;
}

void CPlayingClock::NoteCarried(ULONGLONG advance, ULONGLONG bytes) {
    if (m_PairTicks.size() < kRatePairs) {
        m_PairTicks.push_back(advance);
        m_PairBytes.push_back(bytes);
    } else {
        // Once the window is full, the oldest pair leaves the sums before its slot is reused.
        m_RateTicks -= m_PairTicks[m_Oldest];
        m_RateBytes -= m_PairBytes[m_Oldest];
        m_PairTicks[m_Oldest] = advance;
        m_PairBytes[m_Oldest] = bytes;
        m_Oldest = (m_Oldest + 1) % kRatePairs;
    }
    m_RateTicks += advance;
    m_RateBytes += bytes;
}

void CClockMap::Add(const CPcrSample &sample) {
    const CEntry entry = {sample.m_Offset, m_Clock.Next(sample)};
    // The PCR before answers a whole ms only where one lies from its time
    // to before this one's.
    if (m_HasPending) {
        // The pending time rounded up to a whole ms. With 90 ticks to the ms, 100 gives 180: a
        // next PCR at 181 keeps the pending one, one at 180 answers that ms itself.
        const ULONGLONG boundary = (m_Pending.m_Time + kTicksPerMs - 1) / kTicksPerMs * kTicksPerMs;
        if (boundary < entry.m_Time) Keep(m_Pending);
    }
    m_Pending = entry;
    m_HasPending = true;
}

void CClockMap::Keep(const CEntry &entry) {
    const bool fits = !m_Blocks.empty() &&
                      m_TimeDelta.size() - m_Blocks.back().m_First < kBlockEntries &&
                      entry.m_Offset - m_Blocks.back().m_Offset <= kDeltaLimit &&
                      entry.m_Time - m_Blocks.back().m_Time <= kDeltaLimit;
    if (!fits) m_Blocks.push_back(CBlock{entry.m_Offset, entry.m_Time, m_TimeDelta.size()});
    const CBlock &block = m_Blocks.back();
    m_OffsetDelta.push_back(static_cast<DWORD>(entry.m_Offset - block.m_Offset));
    m_TimeDelta.push_back(static_cast<DWORD>(entry.m_Time - block.m_Time));
}

ULONGLONG CClockMap::Locate(DWORD ms) const { return LocateTicks(ms * kTicksPerMs); }

ULONGLONG CClockMap::LocateTicks(ULONGLONG ticks) const {
    // Past this line a kept entry at time 0 exists, so both searches below can step back by one.
    if (m_Pending.m_Time <= ticks || m_Blocks.empty()) return m_Pending.m_Offset;
    // The last block that starts at or before ticks; the first PCR, at 0,
    // starts the first.
    auto block = std::upper_bound(m_Blocks.begin(), m_Blocks.end(), ticks,
                                  [](ULONGLONG t, const CBlock &b) { return t < b.m_Time; });
    --block;
    const size_t first = block->m_First;
    const size_t last = block + 1 == m_Blocks.end() ? m_TimeDelta.size() : (block + 1)->m_First;
    // Clamped because a larger distance would wrap in the cast; the limit selects the block's last
    // entry.
    const DWORD within = static_cast<DWORD>(std::min(ticks - block->m_Time, kDeltaLimit));
    const auto begin = m_TimeDelta.begin() + first;
    const size_t entry =
        static_cast<size_t>(std::upper_bound(begin, m_TimeDelta.begin() + last, within) - begin) -
        1 + first;
    return block->m_Offset + m_OffsetDelta[entry];
}

size_t CClockMap::MemoryBytes() const {
    return m_Blocks.capacity() * sizeof(CBlock) +
           (m_OffsetDelta.capacity() + m_TimeDelta.capacity()) * sizeof(DWORD);
}

}  // namespace clock_detail
