// The PCRs of a transport stream's clock, read from the file once, in order,
// in large reads.
//
// The packets: 188 bytes, or 192 with a 4-byte time stamp first; the size
// and the first packet are where eight sync bytes a packet apart first start
// in the first 4 MiB, whatever lies before. From there packets are taken one
// after the other. Where the packet after one does not start with a sync
// byte, a packet that a run of five sync bytes a packet apart (as many as
// the file still holds, at its end) starts inside is a cut packet and is
// left out, and the reading goes on from the next such run. A packet with
// its transport_error_indicator set is passed over.
//
// The clock: the PCRs of the PID that carries the file's first PCR, when the
// first 4 MiB hold a second PCR of that PID.
#pragma once

#include <windows.h>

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

// One packet of the clock's PID that carries a PCR.
struct CPcrSample {
    ULONGLONG m_Offset;  // the packet's start (the 192-byte unit's)
    ULONGLONG m_Pcr;
    // A discontinuity_indicator was set in a packet of the clock's PID after
    // the PCR before, up to and including this one.
    bool m_Discontinuity;
};

class CPcrSink {
public:
    virtual ~CPcrSink() = default;
    // Each PCR of the clock in the file's order; false when no more is needed.
    virtual bool Take(const CPcrSample &sample) = 0;
};

enum class ScanResult {
    kDone,        // to the end of the file, or as far as the sink wanted
    kNoClock,     // no packets or no clock in the first 4 MiB
    kReadFailed,  // a read failed (LastError() of the source says why)
    kCancelled,   // progress asked to stop
};

struct CScanFacts {
    DWORD m_Packet = 0;
    ULONGLONG m_FirstPacket = 0;
    int m_ClockPid = -1;
    bool m_ClockFound = false;  // two PCRs of the clock were read
};

ScanResult ScanPcrs(CByteSource &source, CPcrSink &sink, CJobProgress *progress, CScanFacts &facts);

}  // namespace clock_detail
