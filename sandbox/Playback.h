// The simulated recording that the sandbox plays: which file, how far in,
// and whether the position moves. Time follows position at one steady rate,
// as in a broadcast stream, so a seek to a byte position also moves the time.
#pragma once

#include <windows.h>

#include <string>

struct SampleRecording {
    const WCHAR *Path;
    DWORD DurationSeconds;
    // A transport stream with a real clock, which the stand-in driver writes
    // on first use in CPlayback's folder, rather than a file of zeros.
    bool RealStream;
};

// The recordings to choose from; the first is "none" (no file playing).
const SampleRecording *SampleRecordings(size_t &count);

class CPlayback {
public:
    // About what a terrestrial HD broadcast records: 16 Mbit/s.
    enum : DWORD { BYTES_PER_SECOND = 2000000 };

    CPlayback();
    virtual ~CPlayback() {}

    // Where the recordings are: each chosen one is put there as a file of its
    // length (sparse, zeros: no transport stream), so that what reads the
    // recording finds it, unless the stand-in driver writes it (RealStream).
    // Without a folder they are names only.
    void SetFolder(const std::wstring &folder) { m_Folder = folder; }
    const std::wstring &Folder() const { return m_Folder; }
    // Index into SampleRecordings; playback starts over, paused.
    void Choose(size_t index);
    size_t Chosen() const { return m_Index; }
    const std::wstring &FileName() const { return m_FileName; }
    bool HasFile() const { return !m_FileName.empty(); }

    // The tick count is passed in so that the position is one function of
    // time; playing stops by itself at the end of the recording.
    void Play(DWORD now);
    void Pause(DWORD now);
    bool IsPlaying() const { return m_fPlaying; }
    void Advance(DWORD now);

    // Positions beyond the end stop at the end.
    void SeekToByte(ULONGLONG position, DWORD now);
    void SeekToTime(DWORD timeMs, DWORD now);

    ULONGLONG Position() const { return m_Position; }
    DWORD TimeMs() const { return TimeAt(m_Position); }
    ULONGLONG Length() const { return m_Length; }
    DWORD DurationMs() const { return TimeAt(m_Length); }

    static DWORD TimeAt(ULONGLONG position);
    static ULONGLONG PositionAt(DWORD timeMs);

private:
    size_t m_Index;
    std::wstring m_Folder;
    std::wstring m_FileName;
    ULONGLONG m_Length;
    ULONGLONG m_Position;
    bool m_fPlaying;
    DWORD m_LastTick;
};
