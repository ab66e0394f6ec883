#include "skip/SkipWatch.h"

#include <algorithm>

namespace {

// Before the start of the segment let play, by this much: the way back may
// land a little before its start (a chapter's position lies before its
// time), and the user who goes back further has left it.
const DWORD kExemptBeforeMs = 10000;

// Unsigned differences: right across a wrap of the tick count.
bool Continuous(DWORD elapsedMs, DWORD from, DWORD to) {
    if (to < from) return false;
    const DWORD moved = to - from;
    const DWORD gap = moved > elapsedMs ? moved - elapsedMs : elapsedMs - moved;
    return gap <= CSkipWatch::kPlayToleranceMs + elapsedMs / 4;
}

}  // namespace

void CSkipWatch::SetSegments(const std::vector<CSkipSegment> &segments) { m_Segments = segments; }

void CSkipWatch::Forget() {
    m_fSeen = false;
    m_fSkipped = false;
    m_fExempt = false;
}

const CSkipSegment *CSkipWatch::Crossed(DWORD from, DWORD to, ULONGLONG position) const {
    for (const CSkipSegment &segment : m_Segments)
        if (from < segment.m_StartTime && segment.m_StartTime <= to && to < segment.m_EndTime &&
            segment.m_EndPosition > position && !IsExempt(segment))
            return &segment;
    return nullptr;
}

bool CSkipWatch::NextStart(DWORD time, DWORD &start) const {
    bool found = false;
    for (const CSkipSegment &segment : m_Segments) {
        if (segment.m_StartTime <= time || IsExempt(segment)) continue;
        if (!found || segment.m_StartTime < start) start = segment.m_StartTime;
        found = true;
    }
    return found;
}

void CSkipWatch::EndExemption(DWORD time) {
    if (m_fExempt && (time >= m_Exempt.m_EndTime ||
                      static_cast<ULONGLONG>(time) + kExemptBeforeMs < m_Exempt.m_StartTime))
        m_fExempt = false;
}

CSkipWatch::CLook CSkipWatch::Look(DWORD tick, DWORD time, DWORD periodMs, ULONGLONG position) {
    CLook look;
    look.m_NextLookMs = periodMs;
    const bool seen = m_fSeen;
    const DWORD from = m_SeenTime;
    const DWORD elapsed = tick - m_SeenTick;
    const bool played = seen && Continuous(elapsed, from, time);
    m_fSeen = true;
    m_SeenTick = tick;
    m_SeenTime = time;
    EndExemption(time);
    if (m_Segments.empty()) return look;

    const CSkipSegment *pCrossed = played ? Crossed(from, time, position) : nullptr;
    if (pCrossed != nullptr) {
        m_BeforeTick = tick - elapsed;
        m_BeforeTime = from;
        m_fSkippedBefore = m_fSkipped;
        m_SkippedBefore = m_LastSkipped;
        look.m_fSeek = true;
        look.m_SeekTo = pCrossed->m_EndPosition;
        m_LastSkipped = *pCrossed;
        m_fSkipped = true;
        m_fSeen = false;
        // Where the seek lands another start may lie within the period.
        look.m_NextLookMs = kMinLookMs;
        return look;
    }
    DWORD start = 0;
    if (!NextStart(time, start)) return look;
    const DWORD ahead = start - time;
    // Paused, the start comes no nearer until play resumes, which may be
    // right after this look.
    const bool paused = seen && time == from && elapsed > 0;
    const DWORD late = paused ? kPausedLateMs : kLateMs;
    if (ahead < periodMs)
        look.m_NextLookMs = std::max(kMinLookMs, std::min(periodMs, ahead + late));
    return look;
}

void CSkipWatch::SeekRefused() {
    m_fSeen = true;
    m_SeenTick = m_BeforeTick;
    m_SeenTime = m_BeforeTime;
    m_fSkipped = m_fSkippedBefore;
    m_LastSkipped = m_SkippedBefore;
}

bool CSkipWatch::TakeBack(DWORD time, ULONGLONG &position) {
    if (!m_fSkipped) return false;
    if (time < m_LastSkipped.m_StartTime ||
        static_cast<ULONGLONG>(time) >
            static_cast<ULONGLONG>(m_LastSkipped.m_EndTime) + kTakeBackMs)
        return false;
    position = m_LastSkipped.m_StartPosition;
    m_Exempt = m_LastSkipped;
    m_fExempt = true;
    m_fSkipped = false;
    m_fSeen = false;
    return true;
}
