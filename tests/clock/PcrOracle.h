// The clock tests' oracle: every PCR of a stream held whole in memory, read
// packet by packet without any of the product's reading in parts, with the
// playing time that the clock's rule (docs/CLOCK.md) gives each. Its choice
// of clock is the plain case of the rule: the PCR PID that the PMT of the
// PAT's first programme names as it goes (from the file's start with the
// first PMT), or with no PMT, the PID with the most PCRs whose playing time
// moves. Streams with several programmes are checked against what their
// makers know instead.
#pragma once

#include <windows.h>

#include <vector>

namespace clock_test {

struct CPcrRow {
    ULONGLONG m_Offset;
    ULONGLONG m_Ticks;  // playing time from the first PCR
};

// Empty when the bytes hold no clock as the rule says one is found.
std::vector<CPcrRow> ScanEveryPcr(const std::vector<BYTE> &bytes);

// The packet of the last row whose playing time is at or before ms, or
// ~0 when ms lies past the last row.
ULONGLONG OracleAnswer(const std::vector<CPcrRow> &rows, DWORD ms);

}  // namespace clock_test
