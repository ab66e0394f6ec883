// The clock tests' oracle: every PCR of a stream held whole in memory, read
// packet by packet without any of the product's reading in parts, with the
// playing time that the README's rule gives each.
#pragma once

#include <windows.h>

#include <vector>

namespace clock_test {

struct CPcrRow {
    ULONGLONG m_Offset;
    ULONGLONG m_Ticks;  // playing time from the first PCR
};

// Empty when the bytes hold no clock as the README says one is found.
std::vector<CPcrRow> ScanEveryPcr(const std::vector<BYTE> &bytes);

// The packet of the last row whose playing time is at or before ms, or
// ~0 when ms lies past the last row.
ULONGLONG OracleAnswer(const std::vector<CPcrRow> &rows, DWORD ms);

}  // namespace clock_test
