/*
 * Gathers table sections from packet payloads and keeps which PIDs carry a table. Take hands the
 * payload to Gather, which passes a finished section to Section, and that checks it and calls Pat
 * or Pmt by the PID's role. Pat sets the roles that IsTablePid answers from, so a PMT that passes
 * before the first PAT is not read. The section in progress is kept per PID: packets of different
 * PIDs may be interleaved, but those of one PID must come in file order.
 */
#include "clock/ProgramTables.h"

#include <algorithm>

namespace clock_detail {

namespace {

const BYTE kPatRole = 1, kPmtRole = 2;
const size_t kMostSection = 1024;

// Run over a section together with the CRC_32 at its end, this gives 0 when the section is intact,
// so the stored value need not be picked out and compared.
DWORD Crc32(const BYTE *data, size_t length) {
    static DWORD table[256];
    static bool made = false;
    if (!made) {
        for (DWORD i = 0; i < 256; ++i) {
            DWORD c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000) ? (c << 1) ^ 0x04C11DB7 : c << 1;
            table[i] = c;
        }
        made = true;
    }
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// A long-form section whose CRC holds and that is the current one.
bool Sound(const std::vector<BYTE> &s, BYTE tableId) {
    // Twelve bytes are the 8 of the header and the 4 of the CRC. Pat and Pmt read the header
    // without a length check of their own.
    return s.size() >= 12 && s[0] == tableId && (s[1] & 0x80) && (s[5] & 0x01) &&
           Crc32(s.data(), s.size()) == 0;
}

}  // namespace

// The section being gathered on one PID.
struct CProgramTables::CSection {
    std::vector<BYTE> m_Bytes;
    bool m_Open = false;   // being gathered
    bool m_Whole = false;  // the last gathering ended it
};

CProgramTables::CProgramTables() : m_Role(kPidCount, 0), m_Sections(kPidCount), m_PatSections(256) {
    m_Role[0] = kPatRole;
}

CProgramTables::~CProgramTables() = default;

void CProgramTables::Take(const BYTE *p, int pid, CTableSink &sink) {
    if ((p[3] & 0x10) == 0) return;  // no payload
    size_t at = 4;
    if (p[3] & 0x20) at += 1 + p[4];
    if (at >= 188) return;
    if (!m_Sections[pid]) m_Sections[pid] = std::make_unique<CSection>();
    CSection &section = *m_Sections[pid];
    const BYTE *payload = p + at;
    size_t count = 188 - at;
    if ((p[1] & 0x40) == 0) {
        Gather(pid, section, payload, count, sink);
        return;
    }
    // The bytes before the pointer end the section begun before; sections
    // then follow one another until stuffing.
    const size_t pointer = std::min<size_t>(payload[0], count - 1);
    Gather(pid, section, payload + 1, pointer, sink);
    payload += 1 + pointer;
    // The pointer was held to count - 1, so a pointer of 183 or more in a payload of 184 bytes
    // leaves count at 0 and the loop below does not run.
    count -= 1 + pointer;
    while (count > 0 && payload[0] != 0xFF) {
        section.m_Bytes.clear();
        section.m_Open = true;
        const size_t used = Gather(pid, section, payload, count, sink);
        // Still open, the section goes on in the PID's next packet. Neither open nor whole, it was
        // too long, and where another would start is not known.
        if (section.m_Open || !section.m_Whole) return;
        payload += used;
        count -= used;
    }
}

size_t CProgramTables::Gather(int pid, CSection &section, const BYTE *data, size_t count,
                              CTableSink &sink) {
    size_t used = 0;
    section.m_Whole = false;
    while (section.m_Open) {
        std::vector<BYTE> &bytes = section.m_Bytes;
        const size_t have = bytes.size();
        // The length can be read only once 3 bytes are there, so the aim is 3 at first and the
        // full size on the next round: 0xB0 0x0D after the table id gives 3 + 13 = 16 bytes.
        const size_t whole = have < 3 ? 3 : 3 + (((bytes[1] & 0x0F) << 8) | bytes[2]);
        if (whole > kMostSection) {
            section.m_Open = false;
        } else if (have >= 3 && have == whole) {
            section.m_Open = false;
            section.m_Whole = true;
            Section(pid, bytes, sink);
        } else if (used == count) {
            break;
        } else {
            const size_t take = std::min(whole - have, count - used);
            bytes.insert(bytes.end(), data + used, data + used + take);
            used += take;
        }
    }
    return used;
}

void CProgramTables::Section(int pid, const std::vector<BYTE> &section, CTableSink &sink) {
    if (m_Role[pid] == kPatRole) {
        if (Sound(section, 0x00)) Pat(section.data(), section.size(), sink);
    } else if (m_Role[pid] == kPmtRole) {
        if (Sound(section, 0x02)) Pmt(pid, section.data(), section.size(), sink);
    }
}

void CProgramTables::Pat(const BYTE *s, size_t length, CTableSink &sink) {
    const int version = (s[5] >> 1) & 0x1F;
    const BYTE number = s[6];
    std::vector<BYTE> &before = m_PatSections[number];
    if (version == m_PatVersion && before.size() == length &&
        std::equal(before.begin(), before.end(), s))
        return;  // the same table again
    // A new version, or a section that differs from its version's (a join
    // of recordings whose tables have one version): a new table.
    if (version != m_PatVersion || !before.empty()) {
        m_PatVersion = version;
        for (std::vector<BYTE> &section : m_PatSections) section.clear();
        for (int pid : m_PmtPids)
            if (m_Role[pid] == kPmtRole) m_Role[pid] = 0;
        m_Programmes.clear();
        m_PmtPids.clear();
    }
    // The reference still holds after the reset above, which empties the inner vectors but leaves
    // the outer one as it is.
    before.assign(s, s + length);
    // An entry has 4 bytes and the CRC takes the last 4. A section of 16 bytes has one entry, at
    // 8; at 12 the loop ends, since 20 > 16.
    for (size_t i = 8; i + 4 + 4 <= length; i += 4) {
        const WORD programme = static_cast<WORD>((s[i] << 8) | s[i + 1]);
        const int pid = ((s[i + 2] & 0x1F) << 8) | s[i + 3];
        if (programme == 0 || pid == 0) continue;  // the network's PID
        m_Programmes.push_back(programme);
        m_PmtPids.push_back(pid);
        m_Role[pid] = kPmtRole;
    }
    // The sink gets the whole list so far, not this section's share: {1, 2} after one section,
    // then {1, 2, 3} when a second adds 3.
    sink.TakeProgrammes(m_Programmes);
}

void CProgramTables::Pmt(int pid, const BYTE *s, size_t, CTableSink &sink) {
    const WORD programme = static_cast<WORD>((s[3] << 8) | s[4]);
    for (size_t i = 0; i < m_Programmes.size(); ++i) {
        if (m_Programmes[i] != programme || m_PmtPids[i] != pid) continue;
        sink.TakePcrPid(programme, ((s[8] & 0x1F) << 8) | s[9]);
        return;
    }
}

}  // namespace clock_detail
