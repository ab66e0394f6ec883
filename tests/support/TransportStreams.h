// The packets of transport streams for the tests: PCRs, payloads and the
// programme tables (PAT and PMT), in 188-, 192- and 204-byte packets.
//
// And transport streams made up on the fly, as large as asked without disk or
// memory: stretches of packets in which every interval of packets starts with
// a PCR of the clock (PID 0x100), each stretch with its own rate and clock
// step, continuing the clock or jumping to a clock of its own. Each interval
// also carries a PCR of another program (PID 0x200) that is no clock of ours,
// and every 25th interval of five packets or more a PAT and the PMT that
// names PID 0x100 for the programme.
// The stream knows the playing time of each of its PCRs, independently of the
// product's reading.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "clock/RecordingClock.h"
#include "fakedriver/RecordingFile.h"

namespace testing_support {

// The stand-in driver's recordings and these streams write PCRs alike.
using fake_driver::WritePcrPacket;

const ULONGLONG kTicksPerMs = 27000;
const ULONGLONG kPcrWrap = (1ULL << 33) * 300;

struct CStretch {
    ULONGLONG m_Intervals;  // PCRs of the clock in the stretch
    DWORD m_Packets;        // packets per interval, the first with the PCR
    ULONGLONG m_Step;       // clock ticks per interval
    bool m_Jump;            // the clock starts at m_Start instead of going on
    ULONGLONG m_Start;
};

// Where the 188 bytes of a packet start in a unit of packet bytes: after a
// 4-byte time stamp in 192, before 16 parity bytes in 204.
inline DWORD SyncOffset(DWORD packet) { return packet == 192 ? 4 : 0; }

inline void WritePayloadPacket(BYTE *out, DWORD packet, ULONGLONG index) {
    std::memset(out, 0, packet);
    BYTE *p = out + SyncOffset(packet);
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x01;
    p[3] = static_cast<BYTE>(0x10 | (index & 0x0F));
    for (DWORD i = 4; i < 188; ++i) p[i] = static_cast<BYTE>((index * 131 + i * 7) & 0xFF);
}

// The CRC_32 of the programme tables (MPEG-2's, no reflection).
inline DWORD TableCrc(const BYTE *data, size_t length) {
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<DWORD>(data[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// One packet holding one section of a programme table: table (its
// table_id_extension, version_number, and the bytes after last_section_number,
// before the CRC), which the CRC then closes. counter: continuity_counter.
inline void WriteSectionPacket(BYTE *out, DWORD packet, int pid, BYTE tableId, WORD extension,
                               BYTE version, const std::vector<BYTE> &body, BYTE counter) {
    std::memset(out, 0, packet);
    BYTE *p = out + SyncOffset(packet);
    std::memset(p, 0xFF, 188);
    p[0] = 0x47;
    p[1] = static_cast<BYTE>(0x40 | (pid >> 8));  // payload_unit_start_indicator
    p[2] = static_cast<BYTE>(pid & 0xFF);
    p[3] = static_cast<BYTE>(0x10 | (counter & 0x0F));
    p[4] = 0;  // pointer_field
    BYTE *s = p + 5;
    const size_t length = 5 + body.size() + 4;  // after section_length, to the CRC's end
    s[0] = tableId;
    s[1] = static_cast<BYTE>(0xB0 | (length >> 8));
    s[2] = static_cast<BYTE>(length & 0xFF);
    s[3] = static_cast<BYTE>(extension >> 8);
    s[4] = static_cast<BYTE>(extension & 0xFF);
    s[5] = static_cast<BYTE>(0xC1 | ((version & 0x1F) << 1));  // current_next_indicator
    s[6] = 0;
    s[7] = 0;
    std::memcpy(s + 8, body.data(), body.size());
    const DWORD crc = TableCrc(s, 8 + body.size());
    BYTE *c = s + 8 + body.size();
    c[0] = static_cast<BYTE>(crc >> 24);
    c[1] = static_cast<BYTE>(crc >> 16);
    c[2] = static_cast<BYTE>(crc >> 8);
    c[3] = static_cast<BYTE>(crc);
}

// A programme of a stream's tables: its number, its PMT's PID and the PID
// of its PCR.
struct CProgrammeEntry {
    WORD m_Number;
    int m_PmtPid;
    int m_PcrPid;
};

// The PAT naming each programme's PMT (on PID 0).
inline void WritePatPacket(BYTE *out, DWORD packet, const std::vector<CProgrammeEntry> &programmes,
                           BYTE version, BYTE counter, WORD streamId = 1) {
    std::vector<BYTE> body;
    for (const CProgrammeEntry &p : programmes) {
        body.push_back(static_cast<BYTE>(p.m_Number >> 8));
        body.push_back(static_cast<BYTE>(p.m_Number & 0xFF));
        body.push_back(static_cast<BYTE>(0xE0 | (p.m_PmtPid >> 8)));
        body.push_back(static_cast<BYTE>(p.m_PmtPid & 0xFF));
    }
    WriteSectionPacket(out, packet, 0, 0x00, streamId, version, body, counter);
}

// A programme's PMT: its PCR_PID and one MPEG-2 video stream on that PID.
inline void WritePmtPacket(BYTE *out, DWORD packet, const CProgrammeEntry &programme, BYTE version,
                           BYTE counter) {
    const int pcr = programme.m_PcrPid;
    const std::vector<BYTE> body = {static_cast<BYTE>(0xE0 | (pcr >> 8)),
                                    static_cast<BYTE>(pcr & 0xFF),
                                    0xF0,
                                    0x00,  // no programme descriptors
                                    0x02,  // MPEG-2 video
                                    static_cast<BYTE>(0xE0 | (pcr >> 8)),
                                    static_cast<BYTE>(pcr & 0xFF),
                                    0xF0,
                                    0x00};
    WriteSectionPacket(out, packet, programme.m_PmtPid, 0x02, programme.m_Number, version, body,
                       counter);
}

class CMadeUpStream : public CByteSource {
public:
    static constexpr CProgrammeEntry kProgramme = {1, 0x1F0, 0x100};

    CMadeUpStream(const std::vector<CStretch> &stretches, DWORD packet)
        : m_Stretches(stretches),
          m_Packet(packet) {
        ULONGLONG packets = 0, clock = 0, time = 0;
        for (const CStretch &s : m_Stretches) {
            if (s.m_Jump || m_FirstPacket.empty()) clock = s.m_Start;
            m_FirstPacket.push_back(packets);
            m_FirstClock.push_back(clock);
            m_FirstTime.push_back(time);
            packets += s.m_Intervals * s.m_Packets;
            clock = (clock + s.m_Intervals * s.m_Step) % kPcrWrap;
            time += s.m_Intervals * s.m_Step;
        }
        m_Packets = packets;
    }

    ULONGLONG Size() const override { return m_Packets * m_Packet + m_Tail; }
    // Bytes past the last packet: a cut packet, as at the end of a recording
    // being written.
    void SetTail(DWORD bytes) { m_Tail = bytes; }
    // Reads that reach past offset fail, as where a file was cut after its
    // size was taken.
    void FailFrom(ULONGLONG offset) { m_FailFrom = offset; }

    // The playing time (ticks) of the last PCR at or before position, or of
    // the PCR packet at it.
    ULONGLONG TimeAt(ULONGLONG position) const {
        const ULONGLONG index = position / m_Packet;
        const size_t s = StretchOf(index);
        const ULONGLONG interval = (index - m_FirstPacket[s]) / m_Stretches[s].m_Packets;
        return m_FirstTime[s] + interval * m_Stretches[s].m_Step;
    }
    bool IsPcrPacket(ULONGLONG position) const {
        if (position % m_Packet != 0 || position / m_Packet >= m_Packets) return false;
        const ULONGLONG index = position / m_Packet;
        const size_t s = StretchOf(index);
        return (index - m_FirstPacket[s]) % m_Stretches[s].m_Packets == 0;
    }
    // The playing time of the next PCR after the one at position.
    ULONGLONG NextTime(ULONGLONG position) const {
        const size_t s = StretchOf(position / m_Packet);
        return TimeAt(position) + m_Stretches[s].m_Step;
    }
    ULONGLONG EndTime() const { return TimeAt((m_Packets - 1) * m_Packet); }

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override {
        got = 0;
        if (offset + size > m_FailFrom) {
            NoteError(ERROR_READ_FAULT);
            return false;
        }
        BYTE *out = static_cast<BYTE *>(buffer);
        std::vector<BYTE> packet(m_Packet);
        while (got < size) {
            const ULONGLONG at = offset + got, index = at / m_Packet;
            const DWORD within = static_cast<DWORD>(at % m_Packet);
            const DWORD count = std::min(size - got, m_Packet - within);
            // Whole packets straight into the buffer: gigabytes are read.
            BYTE *to = within == 0 && count == m_Packet ? out + got : packet.data();
            if (index < m_Packets) {
                MakePacket(index, to);
            } else {
                std::fill(to, to + m_Packet, BYTE(0x47));
            }
            if (to == packet.data()) std::memcpy(out + got, packet.data() + within, count);
            got += count;
        }
        return true;
    }

private:
    size_t StretchOf(ULONGLONG index) const {
        return static_cast<size_t>(
            std::upper_bound(m_FirstPacket.begin(), m_FirstPacket.end(), index) -
            m_FirstPacket.begin() - 1);
    }
    void MakePacket(ULONGLONG index, BYTE *out) const {
        const size_t s = StretchOf(index);
        const CStretch &stretch = m_Stretches[s];
        const ULONGLONG within = index - m_FirstPacket[s];
        const ULONGLONG interval = within / stretch.m_Packets;
        const ULONGLONG clock = (m_FirstClock[s] + interval * stretch.m_Step) % kPcrWrap;
        const DWORD slot = static_cast<DWORD>(within % stretch.m_Packets);
        if (slot == 0) return WritePcrPacket(out, m_Packet, 0x100, clock);
        if (slot == 1 && stretch.m_Packets > 2)
            return WritePcrPacket(out, m_Packet, 0x200, (kPcrWrap - 1 - clock) % kPcrWrap);
        if (slot == 2 && stretch.m_Packets > 4 && interval % 25 == 0)
            return WritePatPacket(out, m_Packet, {kProgramme}, 0, static_cast<BYTE>(interval / 25));
        if (slot == 3 && stretch.m_Packets > 4 && interval % 25 == 0)
            return WritePmtPacket(out, m_Packet, kProgramme, 0, static_cast<BYTE>(interval / 25));
        if (m_Payload.empty()) {
            m_Payload.resize(m_Packet);
            WritePayloadPacket(m_Payload.data(), m_Packet, 0);
        }
        std::memcpy(out, m_Payload.data(), m_Packet);
        out[SyncOffset(m_Packet) + 3] = static_cast<BYTE>(0x10 | (index & 0x0F));
    }

    std::vector<CStretch> m_Stretches;
    std::vector<ULONGLONG> m_FirstPacket, m_FirstClock, m_FirstTime;
    DWORD m_Packet;
    ULONGLONG m_Packets = 0;
    DWORD m_Tail = 0;
    ULONGLONG m_FailFrom = ~0ULL;
    mutable std::vector<BYTE> m_Payload;
};

// Bytes in memory as a recording.
class CMemoryRecording : public CByteSource {
public:
    explicit CMemoryRecording(std::vector<BYTE> bytes) : m_Bytes(std::move(bytes)) {}
    ULONGLONG Size() const override { return m_Bytes.size(); }
    const std::vector<BYTE> &Bytes() const { return m_Bytes; }
    // Reads that reach past offset fail.
    void FailFrom(ULONGLONG offset) { m_FailFrom = offset; }
    // The reads asked of it, as (offset, size).
    const std::vector<std::pair<ULONGLONG, DWORD>> &Reads() const { return m_Reads; }

protected:
    bool ReadAt(ULONGLONG offset, void *buffer, DWORD size, DWORD &got) override {
        m_Reads.emplace_back(offset, size);
        if (offset + size > m_FailFrom) {
            NoteError(ERROR_READ_FAULT);
            return false;
        }
        std::memcpy(buffer, m_Bytes.data() + offset, size);
        got = size;
        return true;
    }

private:
    std::vector<BYTE> m_Bytes;
    ULONGLONG m_FailFrom = ~0ULL;
    std::vector<std::pair<ULONGLONG, DWORD>> m_Reads;
};

}  // namespace testing_support
