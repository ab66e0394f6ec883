// A small muxer of the clock tests' own: packets with PCRs where a test puts
// them, and cuts, joins and junk made on the bytes, with the playing time
// that each PCR ought to have (through a cut, a join or a jump the recording
// plays on as if seamless: by what the bytes between hold at the rate of the
// 64 PCR intervals before).
#pragma once

#include <windows.h>

#include <vector>

#include "PcrOracle.h"
#include "support/TransportStreams.h"

namespace clock_test {

class CSmallMuxer {
public:
    explicit CSmallMuxer(DWORD packet = 188, ULONGLONG clockStart = 27000ULL * 5000);

    // intervals of intervalMs each, the first packet of each with a PCR of
    // the clock (PID 0x100) unless withoutPcr; packets per interval from
    // rates in turn.
    void Play(DWORD intervals, DWORD intervalMs, const std::vector<DWORD> &rates,
              bool withoutPcr = false);
    // The clock then jumps by ticks (back when negative); with discontinuity
    // its next PCR's packet says so.
    void Jump(LONGLONG ticks, bool discontinuity = false);
    // A second service: its PCRs (PID 0x200, a clock of its own) in the
    // second packet of each interval from now on.
    void SecondService() { m_Second = true; }
    // The PID of the clock's PCRs from now on (0x100 at first).
    void ClockPid(int pid) { m_ClockPid = pid; }
    // Programme tables from now on: a PAT and the PMTs at once and before
    // every tenth interval's PCR; a change is a new version of the table.
    void Tables(const std::vector<testing_support::CProgrammeEntry> &programmes);
    // Another service's PCRs from now on (or no more with on false), the
    // clock's value in a packet before each of the clock's PCRs.
    void Service(int pid, bool on);
    // One PCR packet of pid, here.
    void Stray(int pid, ULONGLONG pcr);
    // The next PCR of the clock is off by ticks: an outlier, with no row.
    void OffBy(LONGLONG ticks) { m_Off = ticks; }
    // An extra PCR of the clock here, ticks from the last one: a step back
    // of jitter, whose row holds the last row's time.
    void Extra(LONGLONG ticks);
    // A discontinuity_indicator on every PCR of the clock from now on.
    void FlagEvery(bool on) { m_FlagEvery = on; }
    // Payloads of sync bytes (0x47) from now on, or no more.
    void SyncPayloads(bool on) { m_SyncPayloads = on; }
    // Bytes that are not packets, here.
    void Junk(size_t bytes, bool zeros);
    // Cuts the bytes [from, to) out; a jump unless playing (the clock
    // carries the PCRs across as playing time).
    void Cut(ULONGLONG from, ULONGLONG to, bool playing = false);
    // Appends another recording byte for byte.
    void Join(const CSmallMuxer &other);

    // The start of the PCR packet at or before playing time ms.
    ULONGLONG OffsetAt(DWORD ms) const;
    const std::vector<BYTE> &Bytes() const { return m_Bytes; }
    // The PCRs and their playing times, as they ought to be.
    const std::vector<CPcrRow> &Truth() const { return m_Truth; }
    ULONGLONG EndTicks() const { return m_Truth.back().m_Ticks; }

private:
    void Packet(int pid, bool pcr, ULONGLONG clock);
    void WriteTables();
    void Reseam(size_t first, ULONGLONG shiftBytes, bool dropped);
    // The playing time of a PCR at offset after the last row, across a jump.
    ULONGLONG AfterJump(ULONGLONG offset) const;

    DWORD m_Packet;
    ULONGLONG m_Clock;
    ULONGLONG m_Time = 0;  // the playing time of the next PCR
    ULONGLONG m_Step = 0;  // the last interval
    bool m_Discontinuity = false;
    bool m_Jumped = false;  // the next PCR comes after a jump
    bool m_Second = false;
    int m_ClockPid = 0x100;
    std::vector<testing_support::CProgrammeEntry> m_Programmes;
    BYTE m_PatVersion = 0, m_PmtVersion = 0;
    DWORD m_Intervals = 0;  // played, for the tables' turn
    std::vector<int> m_Services;
    LONGLONG m_Off = 0;
    ULONGLONG m_LastPcr = 0;  // the value of the clock's last PCR
    bool m_FlagEvery = false;
    bool m_SyncPayloads = false;
    ULONGLONG m_Count = 0;
    std::vector<BYTE> m_Bytes;
    std::vector<CPcrRow> m_Truth;
    // Each row's interval from the row before is one the clock carries.
    std::vector<bool> m_Carried;
};

}  // namespace clock_test
