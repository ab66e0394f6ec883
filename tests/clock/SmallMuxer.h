// A small muxer of the clock tests' own: packets with PCRs where a test puts
// them, and cuts, joins and junk made on the bytes, with the playing time
// that each PCR ought to have (through a cut or a join the recording plays
// on as if seamless, the PCR interval before).
#pragma once

#include <windows.h>

#include <vector>

#include "PcrOracle.h"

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
    // Bytes that are not packets, here.
    void Junk(size_t bytes, bool zeros);
    // Cuts the bytes [from, to) out.
    void Cut(ULONGLONG from, ULONGLONG to);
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
    void Reseam(size_t first, ULONGLONG shiftBytes, bool dropped);

    DWORD m_Packet;
    ULONGLONG m_Clock;
    ULONGLONG m_Time = 0;  // the playing time of the next PCR
    ULONGLONG m_Step = 0;  // the last interval
    bool m_Discontinuity = false;
    bool m_Second = false;
    ULONGLONG m_Count = 0;
    std::vector<BYTE> m_Bytes;
    std::vector<CPcrRow> m_Truth;
};

}  // namespace clock_test
