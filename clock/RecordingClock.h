// Times (ms from the start of a recording) to byte positions in the
// recording: from the recording's own clock when it is an MPEG-2 transport
// stream, by interpolation through known points otherwise.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

protected:
    virtual bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) = 0;

private:
    DWORD m_ReadCount = 0;
    ULONGLONG m_BytesRead = 0;
};

// A recording on disk, opened for reading beside its writer.
class CRecordingFile : public CByteSource {
public:
    bool Open(const std::wstring &path);
    ULONGLONG Size() const override { return m_Size; }

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override;

private:
    win::unique_hfile m_hFile;
    ULONGLONG m_Size = 0;
};

enum class ClockResult {
    kMapped,
    // Some time lies past the recording's last clock reference; reason says
    // which.
    kBeyondEnd,
    // No transport stream, no clock in it, or a clock too broken to follow.
    kNoClock,
};

// From the transport stream's PCR: each time (ms, any order) maps to the start
// of the packet that carries the last PCR at or before it, time 0 being the
// file's first PCR. positions is written only with kMapped.
ClockResult MapTimesByClock(CByteSource &source, const std::vector<DWORD> &times,
                            std::vector<ULONGLONG> &positions, std::wstring &reason);

// Straight lines through (0, 0) and knownPoints, extended past the last point
// with the rate of the last stretch. False with a reason when no point but
// (0, 0) is known; positions is then left as it was.
bool MapTimesByInterpolation(const std::vector<DWORD> &times,
                             const std::vector<CTimedPoint> &knownPoints,
                             std::vector<ULONGLONG> &positions, std::wstring &reason);

// Maps each time (ms, any order) to a position of the recording at path. With a
// transport stream: from its PCR clock (method kClock). Otherwise (not a
// transport stream, cannot be opened): by interpolation through points (0,0)
// and knownPoints (method kInterpolation). False with a reason in Japanese
// for the user (one line) when it cannot map them all; positions is then left
// as it was.
// progress, unless null, hears of the bytes read of the recording's size
// before each read; once it answers false the reads fail and so does this.
bool MapTimesToPositions(const std::wstring &recordingPath, const std::vector<DWORD> &times,
                         const std::vector<CTimedPoint> &knownPoints,
                         std::vector<ULONGLONG> &positions, MappingMethod &method,
                         std::wstring &reason, CJobProgress *progress = nullptr);

// "h:mm:ss.mmm", as the reasons give times.
std::wstring FormatClockTime(DWORD ms);
