/*
 * Turns a clock's PCR samples into playing times, then keeps a thinned, sorted table to search by
 * time. Samples enter through CClockMap::Add, which runs them through CPlayingClock; that works
 * one sample behind, so a PCR can be weighed against its successor. Judged PCRs reach Take and, if
 * needed, Keep. Samples must come in file order, and Finish must follow the last one, or that one
 * stays unjudged and lookups miss it.
 */
#include "clock/ClockMap.h"

#include <algorithm>

#include "clock/WideMath.h"

namespace clock_detail {

namespace {

const size_t kBlockEntries = 256;
const ULONGLONG kDeltaLimit = 0xFFFFFFFFULL;

// The step from a to b, forward modulo the wrap.
ULONGLONG Step(const CPcrSample &a, const CPcrSample &b) {
    // Adding the wrap first keeps the unsigned difference from going below zero: from kPcrWrap -
    // 10 to 5 gives 15.
    return (b.m_Pcr + kPcrWrap - a.m_Pcr) % kPcrWrap;
}

bool Back(ULONGLONG step) { return step > kPcrWrap / 2; }

}  // namespace

bool CPlayingClock::Next(const CPcrSample &sample, CTimedPcr &timed) {
    if (!m_HasPending) {
        m_Pending = sample;
        m_HasPending = true;
        return false;
    }
    const CPcrSample b = m_Pending;
    m_Pending = sample;
    // A dropped b leaves the reference, the time and the flag state untouched, so the waiting
    // sample is judged against the same reference.
    if (m_HasReference && Outlier(b, sample)) return false;
    timed = Place(b, &sample);
    return true;
}

bool CPlayingClock::Finish(CTimedPcr &timed) {
    if (!m_HasPending) return false;
    m_HasPending = false;
    timed = Place(m_Pending, nullptr);
    return true;
}

bool CPlayingClock::Advances() const {
    if (m_Time > 0) return true;
    return m_HasReference && m_HasPending && Judge(m_Pending, nullptr) == Pair::kCarried &&
           Step(m_Reference, m_Pending) > 0;
}

// With a at 0, b at 5 s and c at 40 ms, b is dropped: a to c is carried and b lies more than 100
// ms past c.
bool CPlayingClock::Outlier(const CPcrSample &b, const CPcrSample &c) const {
    const CPcrSample &a = m_Reference;
    if ((b.m_Discontinuity || c.m_Discontinuity) && !m_FlaggedBefore) return false;
    const ULONGLONG toC = Step(a, c);
    if (Back(toC) || !Carried(toC, c.m_Offset - a.m_Offset, c, nullptr)) return false;
    const ULONGLONG toB = Step(a, b);
    if (Back(toB)) return kPcrWrap - toB > kJitter;
    return toB > toC + kJitter;
}

CPlayingClock::Pair CPlayingClock::Judge(const CPcrSample &b, const CPcrSample *next) const {
    if (b.m_Discontinuity && !m_FlaggedBefore) return Pair::kJump;
    const ULONGLONG step = Step(m_Reference, b);
    if (Back(step)) return kPcrWrap - step <= kJitter ? Pair::kHeld : Pair::kJump;
    return Carried(step, b.m_Offset - m_Reference.m_Offset, b, next) ? Pair::kCarried : Pair::kJump;
}

bool CPlayingClock::Carried(ULONGLONG step, ULONGLONG bytes, const CPcrSample &b,
                            const CPcrSample *next) const {
    // Below, ratios are compared by cross-multiplying, so nothing is rounded. At 2000 ms per
    // 2,000,000 bytes, a PCR 500,000 bytes on may step up to 4 * 500 = 2000 ms.
    if (step <= (Steady() ? kSteadyFloor : kFloor)) return true;
    // step / bytes <= slack * ticks / per, in whole numbers.
    if (m_RateBytes > 0)
        return AtMost(Multiply(step, m_RateBytes), Multiply(kRateSlack * bytes, m_RateTicks));
    // The first pair: the pair after it agrees, both ways.
    if (next == nullptr || step > kLongestFirst || next->m_Offset <= b.m_Offset) return false;
    // A step back shows up here as nearly a whole wrap, so the kLongestFirst limit rejects it too.
    const ULONGLONG ticks = Step(b, *next), per = next->m_Offset - b.m_Offset;
    return ticks <= kLongestFirst &&
           AtMost(Multiply(step, per), Multiply(kRateSlack * bytes, ticks)) &&
           AtMost(Multiply(ticks, bytes), Multiply(kRateSlack * per, step));
}

CTimedPcr CPlayingClock::Place(const CPcrSample &b, const CPcrSample *next) {
    if (!m_HasReference) {
        m_HasReference = true;
        m_Reference = b;
        m_FlaggedBefore = b.m_Discontinuity;
        return CTimedPcr{b, m_Time = 0};
    }
    const ULONGLONG step = Step(m_Reference, b);
    const ULONGLONG bytes = b.m_Offset - m_Reference.m_Offset;
    switch (Judge(b, next)) {
    case Pair::kCarried:
        NoteCarried(step, bytes);
        m_Time += step;
        m_Reference = b;
        break;
    // The reference stays at the highest PCR, so jitter isn't counted twice: 100, 60, 140 ms
    // advances by 40 in all, not 80.
    case Pair::kHeld:
        break;
    case Pair::kJump:
        // The jump's own step is left out of the time and of the rate window; only its bytes
        // count.
        if (m_RateBytes > 0) m_Time += MultiplyDivide(bytes, m_RateTicks, m_RateBytes);
        m_Reference = b;
        break;
    }
    // Set only after Judge, which needs the flag of the PCR before b.
    m_FlaggedBefore = b.m_Discontinuity;
    return CTimedPcr{b, m_Time};
}

// The pair is tested against the rate before it joins the sums. The first pair has no rate and
// counts as unsteady, so Steady() can't hold until the 65th carried pair has pushed it out.
void CPlayingClock::NoteCarried(ULONGLONG step, ULONGLONG bytes) {
    // |step - bytes * ticks / per| > agreement, in whole numbers.
    const bool unsteady = m_RateBytes == 0 || !AtMost(Distance(Multiply(step, m_RateBytes),
                                                               Multiply(bytes, m_RateTicks)),
                                                      Multiply(kSteadyAgreement, m_RateBytes));
    if (m_PairTicks.size() < kRatePairs) {
        m_PairTicks.push_back(step);
        m_PairBytes.push_back(bytes);
        m_PairUnsteady.push_back(unsteady);
    } else {
        m_RateTicks -= m_PairTicks[m_Oldest];
        m_RateBytes -= m_PairBytes[m_Oldest];
        if (m_PairUnsteady[m_Oldest]) --m_Unsteady;
        m_PairTicks[m_Oldest] = step;
        m_PairBytes[m_Oldest] = bytes;
        m_PairUnsteady[m_Oldest] = unsteady;
        // Slot 0 is the oldest when the window fills, so the index moves only from then on.
        m_Oldest = (m_Oldest + 1) % kRatePairs;
    }
    if (unsteady) ++m_Unsteady;
    m_RateTicks += step;
    m_RateBytes += bytes;
}

void CClockMap::Add(const CPcrSample &sample) {
    CTimedPcr timed;
    if (m_Clock.Next(sample, timed)) Take(timed);
}

void CClockMap::Finish() {
    CTimedPcr timed;
    if (m_Clock.Finish(timed)) Take(timed);
}

void CClockMap::Take(const CTimedPcr &timed) {
    const CEntry entry = {timed.m_Sample.m_Offset, timed.m_Time};
    // The PCR before answers a whole ms only where one lies from its time
    // to before this one's.
    if (m_HasPending) {
        // Rounds up to the next whole ms. A PCR at 3.2 ms is kept if the next is at 4.1, but not
        // if it is at 4.0, which answers 4 ms itself.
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
    // A new block records the index its first entry is about to get, so it must be pushed before
    // the deltas.
    if (!fits) m_Blocks.push_back(CBlock{entry.m_Offset, entry.m_Time, m_TimeDelta.size()});
    const CBlock &block = m_Blocks.back();
    m_OffsetDelta.push_back(static_cast<DWORD>(entry.m_Offset - block.m_Offset));
    m_TimeDelta.push_back(static_cast<DWORD>(entry.m_Time - block.m_Time));
}

ULONGLONG CClockMap::Locate(DWORD ms) const { return LocateTicks(ms * kTicksPerMs); }

ULONGLONG CClockMap::LocateTicks(ULONGLONG ticks) const {
    // The last judged PCR isn't in the blocks yet, so it is checked first; an empty map gives
    // offset 0.
    if (m_Pending.m_Time <= ticks || m_Blocks.empty()) return m_Pending.m_Offset;
    // The last block that starts at or before ticks; the first PCR, at 0,
    // starts the first.
    auto block = std::upper_bound(m_Blocks.begin(), m_Blocks.end(), ticks,
                                  [](ULONGLONG t, const CBlock &b) { return t < b.m_Time; });
    --block;
    const size_t first = block->m_First;
    const size_t last = block + 1 == m_Blocks.end() ? m_TimeDelta.size() : (block + 1)->m_First;
    // Time may run far past a block's last entry before the next block starts. The clamp keeps the
    // cast from wrapping, and no stored delta exceeds it.
    const DWORD within = static_cast<DWORD>(std::min(ticks - block->m_Time, kDeltaLimit));
    const auto begin = m_TimeDelta.begin() + first;
    // Each block's first delta is 0, so the search always passes at least one entry. Deltas 0, 40,
    // 80 with 50 sought give the second.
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
