// The stand-in driver's recordings on disk, for what reads them: a transport
// stream whose PCR clock runs at a steady byte rate, so that a byte position
// and its playing time agree with the driver's own reckoning.
#pragma once

#include <windows.h>

#include <string>

namespace fake_driver {

// Packets between two PCRs.
const DWORD kPacketsPerPcr = 1000;

// Writes bytes of stream (whole packets) to path, its clock starting at an
// hour and bytesPerSecond apart from its byte positions, unless a file is
// there already. made says whether it was written now.
// One packet of pid carrying only pcr (27 MHz), written at out: 188 bytes,
// 192 with a zero time stamp first, or 204 with zero parity bytes after.
void WritePcrPacket(BYTE *out, DWORD packet, int pid, ULONGLONG pcr);

bool MakeRecordingFile(const std::wstring &path, ULONGLONG bytes, DWORD bytesPerSecond, bool &made);

}  // namespace fake_driver
