// The PCRs of a transport stream and its programme tables, read from the file
// once, in order, in large reads.
//
// The packets: 188 bytes; 192 with a 4-byte time stamp first; or 204, with
// 16 parity bytes after them. The grid (size and place of the packets) is
// found where a run of sync bytes a packet apart first starts: among the
// grids that hold such a run there or within a packet after it, the one
// whose next 256 packets start with a sync byte most often, the earlier and
// then the smaller one on a tie. At the start of the file the run is eight
// packets and must start in the first 4 MiB, whatever lies before. From
// there packets are taken one after the other. Where the packet after one
// does not start with a sync byte, a packet that a run of five sync bytes a
// packet apart of the same grid (as many as the file still holds, at its
// end) starts inside is a cut packet and is left out, and reading goes on at
// that run. Otherwise the packets are lost: the grid is found again from
// there as at the start, with runs of five, in any of the three sizes (a
// join of recordings of two packet sizes). A packet with its
// transport_error_indicator set is passed over.
//
// Every PCR of every PID goes to the sink, and the programme tables
// (ProgramTables.h) as they are read. The first 4 MiB must hold what the
// sink takes as a clock.
#pragma once

#include <windows.h>

#include "clock/ProgramTables.h"
#include "clock/RecordingClock.h"

namespace clock_detail {

// 27 MHz ticks: the PCR's own unit.
const ULONGLONG kTicksPerMs = 27000;
// The PCR wraps with its 33-bit base.
const ULONGLONG kPcrWrap = (1ULL << 33) * 300;
// Where the packets and the clock must be found.
const ULONGLONG kHeadBytes = 4 * 1024 * 1024;
// The size of each read.
const DWORD kReadBytes = 2 * 1024 * 1024;

// One packet that carries a PCR.
struct CPcrSample {
    ULONGLONG m_Offset;  // the packet's start (the 192-byte unit's)
    ULONGLONG m_Pcr;
    int m_Pid;
    // A discontinuity_indicator was set in a packet of its PID after the
    // PID's PCR before, up to and including this one.
    bool m_Discontinuity;
};

class CPcrSink : public CTableSink {
public:
    // Each PCR in the file's order; false when no more is needed.
    virtual bool Take(const CPcrSample &sample) = 0;
    // What was taken holds a clock.
    virtual bool ClockFound() const = 0;
};

enum class ScanResult {
    kDone,        // to the end of the file, or as far as the sink wanted
    kNoClock,     // no packets or no clock in the first 4 MiB
    kReadFailed,  // a read failed (LastError() of the source says why)
    kCancelled,   // progress asked to stop
};

struct CScanFacts {
    DWORD m_Packet = 0;  // the first grid's size
    ULONGLONG m_FirstPacket = 0;
    bool m_ClockFound = false;
};

ScanResult ScanPcrs(CByteSource &source, CPcrSink &sink, CJobProgress *progress, CScanFacts &facts);

}  // namespace clock_detail
