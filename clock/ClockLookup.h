// A list's times looked up in a clock map: each in O(log n), in any order.
// The map must reach the end of the file or past the latest of the times:
// then every time at or before its last PCR has its answer in it.
#pragma once

#include <windows.h>

#include <vector>

#include "clock/ClockMap.h"

namespace clock_detail {

// The latest of the times, in ticks; 0 for none.
ULONGLONG LatestTicks(const std::vector<DWORD> &times);

// The first time in the list's order past endTicks.
bool FirstBeyond(const std::vector<DWORD> &times, ULONGLONG endTicks, DWORD &first);

// For each time, the packet of the last PCR at or before it.
std::vector<ULONGLONG> LocateTimes(const CClockMap &map, const std::vector<DWORD> &times);

}  // namespace clock_detail
