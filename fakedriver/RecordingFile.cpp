/*
 * Generates a transport stream file in groups of kPacketsPerPcr packets: the first packet of a
 * group carries a PCR worked out from its byte position, and null packets fill the rest. One
 * buffer holds a group and is refilled for each write. A path that exists already is left alone,
 * whatever it holds, and a file that could not be written whole is deleted again.
 */
#include "fakedriver/RecordingFile.h"

#include <cstring>
#include <vector>

#include "win/Resource.h"

namespace fake_driver {

namespace {

const DWORD kPacket = 188;
const ULONGLONG kTicksPerSecond = 27000000;
const int kClockPid = 0x100;

void NullPacket(BYTE *p, ULONGLONG index) {
    std::memset(p, 0xFF, kPacket);
    p[0] = 0x47;
    p[1] = 0x1F;  // PID 0x1FFF
    p[2] = 0xFF;
    p[3] = static_cast<BYTE>(0x10 | (index & 0x0F));
}

}  // namespace

void WritePcrPacket(BYTE *out, DWORD packet, int pid, ULONGLONG pcr) {
    std::memset(out, 0xFF, packet);
    // 192: a time stamp before the packet; 204: parity bytes after it.
    BYTE *p = out + (packet == 192 ? 4 : 0);
    if (packet == 192) std::memset(out, 0, 4);
    if (packet == 204) std::memset(out + 188, 0, 16);
    // The 27 MHz count splits into a 33-bit base at 90 kHz, which wraps, and an extension of 0 to
    // 299: one hour, 97,200,000,000 ticks, gives base 324,000,000 and extension 0.
    const ULONGLONG base = (pcr / 300) % (1ULL << 33), extension = pcr % 300;
    p[0] = 0x47;
    p[1] = static_cast<BYTE>(0x40 | (pid >> 8));  // payload start
    p[2] = static_cast<BYTE>(pid & 0xFF);
    p[3] = 0x20;  // adaptation field only
    // The length of what follows this byte: 4 header bytes, this one and 183 more make 188.
    p[4] = 183;
    p[5] = 0x10;  // PCR
    p[6] = static_cast<BYTE>(base >> 25);
    p[7] = static_cast<BYTE>(base >> 17);
    p[8] = static_cast<BYTE>(base >> 9);
    p[9] = static_cast<BYTE>(base >> 1);
    p[10] = static_cast<BYTE>(((base & 1) << 7) | 0x7E | (extension >> 8));
    p[11] = static_cast<BYTE>(extension & 0xFF);
}

bool MakeRecordingFile(const std::wstring &path, ULONGLONG bytes, DWORD bytesPerSecond,
                       bool &made) {
    made = false;
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    win::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const ULONGLONG packets = bytes / kPacket;
    std::vector<BYTE> buffer(kPacket * kPacketsPerPcr);
    bool ok = true;
    for (ULONGLONG first = 0; ok && first < packets; first += kPacketsPerPcr) {
        const ULONGLONG count = packets - first < kPacketsPerPcr ? packets - first : kPacketsPerPcr;
        // The PCR of a packet at position b: an hour, and b bytes at the rate.
        const ULONGLONG position = first * kPacket;
        // bytesPerSecond must not be zero. At 1,880,000 bytes a second the second group, at byte
        // 188,000, is stamped 2,700,000 ticks after the first.
        WritePcrPacket(&buffer[0], kPacket, kClockPid,
                       3600 * kTicksPerSecond + position * kTicksPerSecond / bytesPerSecond);
        for (ULONGLONG i = 1; i < count; ++i)
            NullPacket(&buffer[static_cast<size_t>(i * kPacket)], first + i);
        const DWORD size = static_cast<DWORD>(count * kPacket);
        DWORD written = 0;
        ok = ::WriteFile(file.get(), buffer.data(), size, &written, nullptr) && written == size;
    }
    // Opened without sharing, the file cannot be deleted until this handle is closed.
    file.reset();
    if (!ok) {
        ::DeleteFileW(path.c_str());
        return false;
    }
    made = true;
    return true;
}

}  // namespace fake_driver
