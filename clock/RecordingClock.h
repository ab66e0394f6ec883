// Times (ms from the start of a recording) to byte positions in the
// recording: from the recording's own clock when it is an MPEG-2 transport
// stream, by interpolation through known points otherwise.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "report/Problem.h"
#include "report/Progress.h"
#include "win/Resource.h"

// A point whose time and position are both known.
struct CTimedPoint {
    DWORD m_Time;
    ULONGLONG m_Position;
};

enum class MappingMethod { kClock, kInterpolation };

// Where the bytes of a recording come from. Counts the reads asked of it and
// the bytes they gave: on a hard disk every read is a seek.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    // Taken once: a recording still being written grows past it unseen.
    virtual ULONGLONG Size() const = 0;
    // Never past Size(). False when nothing could be read; got is then 0,
    // and may be short of size where the source ends or fails.
    bool Read(ULONGLONG offset, void *buffer, DWORD size, DWORD &got);
    DWORD ReadCount() const { return m_ReadCount; }
    ULONGLONG BytesRead() const { return m_BytesRead; }
    // The system's error of the last read that failed, 0 when it gave none.
    DWORD LastError() const { return m_LastError; }

protected:
    virtual bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) = 0;
    void NoteError(DWORD error) { m_LastError = error; }

private:
    DWORD m_ReadCount = 0;
    ULONGLONG m_BytesRead = 0;
    DWORD m_LastError = 0;
};

// A recording on disk, opened for reading beside its writer.
class CRecordingFile : public CByteSource {
public:
    // False with the system's error when it cannot be opened.
    bool Open(const std::wstring &path, DWORD &error);
    ULONGLONG Size() const override { return m_Size; }
    HANDLE Handle() const { return m_hFile.get(); }

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override;

private:
    win::unique_hfile m_hFile;
    ULONGLONG m_Size = 0;
};

enum class ClockResult {
    kMapped,
    // No transport stream, or none with a clock: the caller interpolates.
    kNoClock,
    // The clock is there and the times cannot all be mapped from it: problem
    // says why (kBeyondEnd, kClockGaveUp, kClockUnreadable, kRecordingInUse
    // where a read met another program's lock, kCancelled).
    kFailed,
};

// From the transport stream's PCR, in one reading of the source in order
// (no further than the latest time needs), the clock chosen as ClockChoice.h
// says: each time (ms, any order) maps to the start of the packet that
// carries the last PCR whose playing time is at or before it, time 0 being
// the clock's first PCR. positions is written only
// with kMapped. progress (may be null) hears of the bytes read.
ClockResult MapTimesByClock(CByteSource &source, const std::vector<DWORD> &times,
                            std::vector<ULONGLONG> &positions, CProblem &problem,
                            CJobProgress *progress);

// Whether the source holds transport-stream packets where the clock looks
// for them (in its first 4 MiB), with a clock or without. Reads no further
// than the first PCR or those 4 MiB.
bool HoldsTransportStream(CByteSource &source);

// The size of a recording, where it is not known.
const ULONGLONG kSizeUnknown = ~0ULL;

// Straight lines through (0, 0) and knownPoints, extended past the last point
// with the rate of the last stretch. A known point at byte 0 with a time
// above 0 takes no part (追加 clamps a chapter of the first seconds there),
// nor does a second point at one time. A time at a point is its position.
// Refused (kNoKnownPoints) when no point but (0, 0) is left;
// (kKnownPointsFall, with the two times) when a stretch that a time lies on
// does not rise, which would put later times before earlier ones; and
// (kBeyondEnd) when a position would lie past recordingSize. positions is
// then left as it was.
bool MapTimesByInterpolation(const std::vector<DWORD> &times,
                             const std::vector<CTimedPoint> &knownPoints, ULONGLONG recordingSize,
                             std::vector<ULONGLONG> &positions, CProblem &problem);

// Maps each time (ms, any order) to a position of the recording at path.
// With a transport stream that has a clock: from its PCR (method kClock).
// Otherwise by interpolation through points (0,0) and knownPoints (method
// kInterpolation), checked against the recording's size. A recording that
// another program holds without sharing is refused as in use
// (kRecordingInUse: the recording program still writes it), one that is not
// there or cannot be opened for any other reason as kRecordingOpen
// (kRecordingIsFolder for a folder). False with problem (m_File the
// recording) when it cannot map them all;
// positions is then left as it was.
bool MapTimesToPositions(const std::wstring &recordingPath, const std::vector<DWORD> &times,
                         const std::vector<CTimedPoint> &knownPoints,
                         std::vector<ULONGLONG> &positions, MappingMethod &method,
                         CProblem &problem, CJobProgress *progress);
