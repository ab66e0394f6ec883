// The clock tests' oracle for the ffmpeg-made streams: the PCR table that the
// set-up script wrote beside each stream by reading the stream itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "PcrOracle.h"
#include "support/TransportStreams.h"

namespace clock_test {

using testing_support::kTicksPerMs;

// The folder with the streams, with a trailing backslash.
std::wstring StreamsFolder();
std::vector<CPcrRow> LoadPcrTable(const std::wstring &stream);
// The bytes of a stream there.
std::vector<BYTE> LoadStream(const std::wstring &stream);
ULONGLONG FileSize(const std::wstring &path);

// The row of the PCR packet at offset; rows.size() when there is none.
size_t RowAt(const std::vector<CPcrRow> &rows, ULONGLONG offset);
// The last row at or before offset (the first row when none is).
size_t RowAtOrBefore(const std::vector<CPcrRow> &rows, ULONGLONG offset);

// Times from 0 to the end, every step ms, in an order that is not sorted.
std::vector<DWORD> ScatteredTimes(DWORD end, DWORD step);

}  // namespace clock_test
