// The PCR clock of a transport stream as a sparse index of the file: points
// whose clock and position are known, with the playing time of each. Built from
// a fixed number of probes and refined where the clock jumps, then searched
// (interpolating between the points it has) for each time asked.
#pragma once

#include <windows.h>

#include <vector>

#include "clock/RecordingClock.h"

namespace clock_detail {

// 27 MHz ticks: the PCR's own unit.
const ULONGLONG kTicksPerMs = 27000;
// The PCR wraps with its 33-bit base.
const ULONGLONG kPcrWrap = (1ULL << 33) * 300;

// One packet of the clock's PID that carries a PCR.
struct CPcrSample {
    ULONGLONG m_Offset;  // the packet's start on the file's grid
    ULONGLONG m_Pcr;
};

// Packets read in a row without losing sync: [m_Begin, m_End) scanned whole.
struct CPacketRun {
    ULONGLONG m_Begin;
    ULONGLONG m_End;
    std::vector<CPcrSample> m_Samples;
};

struct CPacketLayout {
    DWORD m_Size = 188;      // 188, or 192 with a 4-byte time stamp first
    DWORD m_SyncOffset = 0;  // where the sync byte sits in a packet
    int m_ClockPid = -1;     // the PID of the file's first PCR
};

// The size and the first packet found from the content: the first place with
// several sync bytes in a row, 188 or 192 bytes apart. False when there is none.
bool DetectLayout(const BYTE *bytes, DWORD size, CPacketLayout &layout, DWORD &firstPacket);

// The runs of whole packets in bytes (read at offset) and the PCRs of the
// clock PID in them; with no clock PID yet, the first PCR found names it.
void ParsePackets(const BYTE *bytes, DWORD size, ULONGLONG offset, CPacketLayout &layout,
                  std::vector<CPacketRun> &runs);

class CPcrIndex {
public:
    explicit CPcrIndex(CByteSource &source, DWORD readBudget);

    // Finds the layout and the first PCR, probes the file and settles where
    // the clock jumps. False when the file has no clock this can follow.
    bool Build();
    // The playing time of the last PCR of the file, in ticks.
    ULONGLONG EndTime() const { return m_Anchors.back().m_Time; }
    // Changes whenever a newly found jump moves playing times.
    DWORD Version() const { return m_Version; }
    // The packet of the last PCR at or before time (ticks, at most EndTime()).
    // False when the search ran out of its reads or found jumps that moved the
    // times (Version() then differs).
    bool Locate(ULONGLONG time, ULONGLONG &position);
    bool Failed() const { return m_Failed; }

private:
    struct CAnchor {
        ULONGLONG m_Offset;
        ULONGLONG m_Pcr;
        ULONGLONG m_Time;
        // [m_ScannedBefore, m_Offset) and [m_Offset, m_ScannedAfter) were
        // read and hold no other PCR of the clock.
        ULONGLONG m_ScannedBefore;
        ULONGLONG m_ScannedAfter;
        // Every PCR up to the next anchor was read and none jumped.
        bool m_Verified;
        // The PCR interval that led to this one, 0 when not read.
        ULONGLONG m_StepBefore;
        // The pair of this anchor and the next is a jump, as last classified.
        bool m_JumpToNext;
    };
    enum class Pair { kNormal, kJump, kUnsettled };

    bool ReadRuns(ULONGLONG offset, DWORD size, std::vector<CPacketRun> &runs);
    bool ScanForward(ULONGLONG start, ULONGLONG limit, bool stopAtSample,
                     std::vector<CPacketRun> &runs);
    bool ScanBackward(ULONGLONG end, ULONGLONG limit);
    void InsertRuns(const std::vector<CPacketRun> &runs);
    // keep: samples to keep as anchors besides the run's ends and its jumps.
    void InsertRun(const CPacketRun &run, const std::vector<size_t> &keep);
    void AttachEmpty(const CPacketRun &run);
    void InsertAnchor(const CAnchor &anchor, size_t &index);
    size_t IndexOf(ULONGLONG offset) const;
    bool Adjacent(size_t k) const;
    Pair Classify(size_t k) const;
    double MedianRate() const;
    double VerifiedRate(size_t k) const;
    double SideRate(size_t k) const;
    double LocalTicksPerByte(size_t k) const;
    void NoteRate(const CPcrSample &from, const CPcrSample &to);
    void MarkDirty(ULONGLONG offset);
    size_t LowerIndex(ULONGLONG offset) const;
    bool Settle();
    void Refine(size_t k);
    void MarkScanned(ULONGLONG left, ULONGLONG right, ULONGLONG start, bool whole);
    void UpdateTimes();
    size_t AnchorAtOrBefore(ULONGLONG time) const;
    bool Answer(const std::vector<CPacketRun> &runs, size_t k, ULONGLONG time, size_t &run,
                size_t &sample) const;

    CByteSource &m_Source;
    DWORD m_ReadBudget;
    CPacketLayout m_Layout;
    std::vector<CAnchor> m_Anchors;
    std::vector<ULONGLONG> m_Steps;  // average PCR intervals of runs read
    ULONGLONG m_TypicalStep = 0;
    DWORD m_Jumps = 0;
    double m_SlowestVerified = 0;
    double m_MedianRate = 0;
    // The offsets of the anchors changed since the index was last settled.
    ULONGLONG m_DirtyLow = ~0ULL;
    ULONGLONG m_DirtyHigh = 0;
    DWORD m_Version = 0;
    bool m_Failed = false;
    std::vector<BYTE> m_Buffer;
};

}  // namespace clock_detail
