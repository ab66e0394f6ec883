/*
 * Converts a list's millisecond times to ticks to tell how far a clock map must reach, then looks
 * each one up. The list is never sorted, so positions match the times index by index.
 */
#include "clock/ClockLookup.h"

#include <algorithm>

namespace clock_detail {

ULONGLONG LatestTicks(const std::vector<DWORD> &times) {
    if (times.empty()) return 0;
    return *std::max_element(times.begin(), times.end()) * kTicksPerMs;
}

bool FirstBeyond(const std::vector<DWORD> &times, ULONGLONG endTicks, DWORD &first) {
    for (DWORD time : times) {
        // A time exactly at endTicks is still within reach.
        if (time * kTicksPerMs <= endTicks) continue;
        first = time;
        return true;
    }
    return false;
}

std::vector<ULONGLONG> LocateTimes(const CClockMap &map, const std::vector<DWORD> &times) {
    std::vector<ULONGLONG> positions;
    positions.reserve(times.size());
    for (DWORD time : times) positions.push_back(map.Locate(time));
    return positions;
}

}  // namespace clock_detail
