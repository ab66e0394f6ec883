// When to skip: the watch on playback looks at the driver's time now and
// then, and a segment is skipped only when playback ran across its start,
// that is when the last look saw the time before the start, this one sees it
// at or after it, and the time moved on by about as much as passed between
// the two looks. A seek into a segment (the user's, or the plug-in's own) is
// never continuous play, so the user watches what was chosen. The looks come
// often enough near a segment's start that little of it plays before the
// seek is asked for.
#pragma once

#include <windows.h>

#include <vector>

#include "skip/SkipPlan.h"

class CSkipWatch {
public:
    // The closest two looks come; a timer goes no finer anyway.
    static constexpr DWORD kMinLookMs = 10;
    // How much later than the start a look near it is planned, so that it
    // falls at or after the start.
    static constexpr DWORD kLateMs = 5;
    // The same while paused: play may resume right after the look, and then
    // plays this much of the segment before the next.
    static constexpr DWORD kPausedLateMs = 200;
    // Two looks are continuous play when the time moved on by the time that
    // passed, give or take this, and a quarter of that time.
    static constexpr DWORD kPlayToleranceMs = 500;
    // The way back is offered while the playing time lies no further than
    // this beyond the end of the segment skipped last.
    static constexpr DWORD kTakeBackMs = 60000;

    // What a look leaves to do.
    struct CLook {
        bool m_fSeek = false;
        ULONGLONG m_SeekTo = 0;
        // When to look next.
        DWORD m_NextLookMs = 0;
    };

    // The segments of the recording played.
    void SetSegments(const std::vector<CSkipSegment> &segments);
    // A look at the playing time, at tick (milliseconds of the system's
    // clock); periodMs is the watch's own period, the most a look waits.
    // position is the driver's, read with the time (0: not known): a
    // segment that ends at or before it is not sought to.
    CLook Look(DWORD tick, DWORD time, DWORD periodMs, ULONGLONG position = 0);
    // The plug-in asked for a seek: what the next look sees is not play.
    void Seeked() { m_fSeen = false; }
    // The seek that the last look asked for could not be asked of the
    // driver: that look is undone, so that the next one skips.
    void SeekRefused();
    // Nothing played, or skipping is off: everything seen goes.
    void Forget();

    // The way back, at the playing time: the start of the segment skipped
    // last, while time lies in it or at most kTakeBackMs beyond its end.
    // That segment then plays this once: crossing its start does not skip
    // it until playback has left it. False when there is nothing to go back
    // to.
    bool TakeBack(DWORD time, ULONGLONG &position);
    bool HasSkipped() const { return m_fSkipped; }
    const CSkipSegment &LastSkipped() const { return m_LastSkipped; }

private:
    bool IsExempt(const CSkipSegment &segment) const { return m_fExempt && segment == m_Exempt; }
    // The first segment whose start lies in (from, to], not yet ended at to
    // and ending beyond position.
    const CSkipSegment *Crossed(DWORD from, DWORD to, ULONGLONG position) const;
    // The start nearest after time, of a segment that is not exempt; false
    // when there is none.
    bool NextStart(DWORD time, DWORD &start) const;
    void EndExemption(DWORD time);

    std::vector<CSkipSegment> m_Segments;
    // What was seen before the look that skipped, for SeekRefused.
    DWORD m_BeforeTick = 0;
    DWORD m_BeforeTime = 0;
    bool m_fSkippedBefore = false;
    CSkipSegment m_SkippedBefore;
    bool m_fSeen = false;
    DWORD m_SeenTick = 0;
    DWORD m_SeenTime = 0;
    bool m_fSkipped = false;
    CSkipSegment m_LastSkipped;
    bool m_fExempt = false;
    CSkipSegment m_Exempt;
};
