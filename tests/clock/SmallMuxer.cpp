/*
 * Builds transport streams in memory for the clock tests and keeps, beside the bytes, a table of
 * where the clock's PCRs lie and what playing time each should have. Play writes the intervals and
 * adds rows; Jump and OffBy write nothing and leave state for the next intervals to pick up. Rows
 * and m_Carried stay the same length, and cuts and joins mend both through Reseam, which shares
 * AfterJump's rate estimate with Play. Extra and OffsetAt read existing rows, so a Play with PCRs
 * comes first.
 */
#include "SmallMuxer.h"

#include <algorithm>
#include <random>

#include "clock/WideMath.h"
#include "support/TransportStreams.h"

namespace clock_test {

namespace {
const ULONGLONG kTicks = 27000;
// A PCR is a 33-bit base times 300 plus an extension below 300, so its value starts over here.
const ULONGLONG kWrap = (1ULL << 33) * 300;
}  // namespace

CSmallMuxer::CSmallMuxer(DWORD packet, ULONGLONG clockStart)
    : m_Packet(packet),
      m_Clock(clockStart % kWrap) {}

void CSmallMuxer::Packet(int pid, bool pcr, ULONGLONG clock) {
    const size_t at = m_Bytes.size();
    m_Bytes.resize(at + m_Packet);
    // Taken after the resize, which may move the buffer.
    BYTE *out = &m_Bytes[at];
    BYTE *p = out + testing_support::SyncOffset(m_Packet);
    if (pcr) {
        testing_support::WritePcrPacket(out, m_Packet, pid, clock);
        const bool clockPid = pid == m_ClockPid;
        // Bit 0x80 is the discontinuity_indicator. A one-off flag waits for the clock's own PID,
        // so another service's PCR written first does not use it up.
        if (clockPid && (m_Discontinuity || m_FlagEvery)) p[5] |= 0x80;
        if (clockPid) m_Discontinuity = false;
    } else {
        testing_support::WritePayloadPacket(out, m_Packet, m_Count);
        // No sync byte but the packet's own: a cut finds the next packet.
        for (DWORD i = 4; i < 188; ++i) {
            if (p[i] == 0x47) p[i] = 0x46;
            if (m_SyncPayloads) p[i] = 0x47;
        }
    }
    ++m_Count;
}

void CSmallMuxer::Tables(const std::vector<testing_support::CProgrammeEntry> &programmes) {
    bool pat = programmes.size() != m_Programmes.size(), pmt = pat;
    for (size_t i = 0; !pat && i < programmes.size(); ++i) {
        // A new PCR PID alone raises only the PMT version; a changed number of programmes raises
        // both.
        pat = pat || programmes[i].m_Number != m_Programmes[i].m_Number ||
              programmes[i].m_PmtPid != m_Programmes[i].m_PmtPid;
        pmt = pmt || programmes[i].m_PcrPid != m_Programmes[i].m_PcrPid;
    }
    if (pat && !m_Programmes.empty()) ++m_PatVersion;
    if (pmt && !m_Programmes.empty()) ++m_PmtVersion;
    m_Programmes = programmes;
    WriteTables();
}

void CSmallMuxer::WriteTables() {
    if (m_Programmes.empty()) return;
    const size_t at = m_Bytes.size();
    m_Bytes.resize(at + m_Packet * (1 + m_Programmes.size()));
    const BYTE counter = static_cast<BYTE>(m_Intervals / 10);
    testing_support::WritePatPacket(&m_Bytes[at], m_Packet, m_Programmes, m_PatVersion, counter);
    for (size_t i = 0; i < m_Programmes.size(); ++i)
        testing_support::WritePmtPacket(&m_Bytes[at + m_Packet * (1 + i)], m_Packet,
                                        m_Programmes[i], m_PmtVersion, counter);
    m_Count += 1 + m_Programmes.size();
}

void CSmallMuxer::Service(int pid, bool on) {
    // Removed first even when switching on, so a PID is listed once at most.
    m_Services.erase(std::remove(m_Services.begin(), m_Services.end(), pid), m_Services.end());
    if (on) m_Services.push_back(pid);
}

void CSmallMuxer::Stray(int pid, ULONGLONG pcr) { Packet(pid, true, pcr % kWrap); }

void CSmallMuxer::Extra(LONGLONG ticks) {
    m_Carried.push_back(true);
    m_Truth.push_back(CPcrRow{m_Bytes.size(), m_Truth.back().m_Ticks});
    // Adding kWrap first lets a step back pass zero: 100 ticks less 300 gives kWrap - 200.
    // m_LastPcr stays, so a second Extra counts from the same PCR.
    Packet(m_ClockPid, true, (m_LastPcr + kWrap + ticks) % kWrap);
}

void CSmallMuxer::Play(DWORD intervals, DWORD intervalMs, const std::vector<DWORD> &rates,
                       bool withoutPcr) {
    const ULONGLONG step = intervalMs * kTicks;
    for (DWORD i = 0; i < intervals; ++i) {
        // At least one packet, the one for the PCR; rates must not be empty.
        const DWORD packets = std::max<DWORD>(rates[i % rates.size()], 1);
        if (m_Intervals++ % 10 == 9) WriteTables();
        for (int pid : m_Services) Packet(pid, true, m_Clock);
        // An outlier gets no row and leaves m_Jumped and m_LastPcr alone, so a pending jump is
        // settled at the next true PCR.
        const bool outlier = m_Off != 0;
        if (!withoutPcr && !outlier) {
            if (m_Jumped) m_Time = AfterJump(m_Bytes.size());
            // The first row has no interval before it, and one across a jump is itself an
            // estimate, so neither may feed the rate.
            m_Carried.push_back(!m_Jumped && !m_Truth.empty());
            m_Truth.push_back(CPcrRow{m_Bytes.size(), m_Time});
            m_Jumped = false;
        }
        const ULONGLONG value = (m_Clock + kWrap + m_Off % static_cast<LONGLONG>(kWrap)) % kWrap;
        Packet(m_ClockPid, !withoutPcr, value);
        if (!withoutPcr && !outlier) m_LastPcr = value;
        m_Off = 0;
        // Starts at 1 because the PCR packet is already written; an interval of one packet thus
        // has no second-service PCR.
        for (DWORD k = 1; k < packets; ++k)
            Packet(0x200, m_Second && k == 1, (kWrap - 1 - m_Clock * 3) % kWrap);
        m_Clock = (m_Clock + step) % kWrap;
        m_Time += step;
        m_Step = step;
    }
}

void CSmallMuxer::Jump(LONGLONG ticks, bool discontinuity) {
    m_Clock = (m_Clock + kWrap + (ticks % static_cast<LONGLONG>(kWrap))) % kWrap;
    m_Discontinuity = discontinuity;
    m_Jumped = true;
}

// Sums ticks and bytes over up to 64 of the latest carried intervals and applies that rate to the
// bytes since the last row. With 1880 bytes per 1,080,000 ticks (40 ms), a PCR 940 bytes on comes
// 540,000 ticks later. With no carried interval it returns the last row's time.
ULONGLONG CSmallMuxer::AfterJump(ULONGLONG offset) const {
    if (m_Truth.empty()) return 0;
    ULONGLONG ticks = 0, bytes = 0;
    DWORD pairs = 0;
    for (size_t i = m_Truth.size() - 1; i > 0 && pairs < 64; --i) {
        if (!m_Carried[i]) continue;
        ticks += m_Truth[i].m_Ticks - m_Truth[i - 1].m_Ticks;
        bytes += m_Truth[i].m_Offset - m_Truth[i - 1].m_Offset;
        ++pairs;
    }
    const ULONGLONG last = m_Truth.back().m_Ticks;
    if (bytes == 0) return last;
    return last + clock_detail::MultiplyDivide(offset - m_Truth.back().m_Offset, ticks, bytes);
}

void CSmallMuxer::Junk(size_t bytes, bool zeros) {
    // Seeded from the sizes, so the same calls give the same junk on each run.
    std::mt19937 random(static_cast<unsigned>(m_Bytes.size() + bytes));
    for (size_t i = 0; i < bytes; ++i) {
        BYTE b = zeros ? 0 : static_cast<BYTE>(random());
        m_Bytes.push_back(b == 0x47 ? 0x46 : b);
    }
}

// Rows from first on moved back by shiftBytes and, where a stretch was taken
// out before them, put on from the row before as if seamless.
void CSmallMuxer::Reseam(size_t first, ULONGLONG shiftBytes, bool dropped) {
    if (first >= m_Truth.size()) return;
    for (size_t i = first; i < m_Truth.size(); ++i) m_Truth[i].m_Offset -= shiftBytes;
    if (!dropped || first < 1) return;
    // The rows before, alone, give the rate.
    std::vector<CPcrRow> after(m_Truth.begin() + first, m_Truth.end());
    std::vector<bool> carried(m_Carried.begin() + first, m_Carried.end());
    // AfterJump reads m_Truth and m_Carried, so the later rows must be out of both before it is
    // called.
    m_Truth.resize(first);
    m_Carried.resize(first);
    // May wrap below zero when the rows have to move later; the unsigned subtractions below wrap
    // back to the right times.
    const ULONGLONG shift = after[0].m_Ticks - AfterJump(after[0].m_Offset);
    carried[0] = false;
    for (CPcrRow &row : after) row.m_Ticks -= shift;
    m_Truth.insert(m_Truth.end(), after.begin(), after.end());
    m_Carried.insert(m_Carried.end(), carried.begin(), carried.end());
    // Playing on after the cut must continue from the moved rows.
    m_Time -= shift;
}

void CSmallMuxer::Cut(ULONGLONG from, ULONGLONG to, bool playing) {
    m_Bytes.erase(m_Bytes.begin() + from, m_Bytes.begin() + to);
    // A PCR packet cut into is left out, as is every one between.
    std::vector<CPcrRow> kept;
    std::vector<bool> carried;
    // Ends as the index of the first kept row behind the cut, 0 when none is left before it.
    size_t after = 0;
    for (size_t i = 0; i < m_Truth.size(); ++i) {
        const CPcrRow &row = m_Truth[i];
        if (row.m_Offset + m_Packet <= from) {
            kept.push_back(row);
            carried.push_back(m_Carried[i]);
            after = kept.size();
        } else if (row.m_Offset >= to) {
            kept.push_back(row);
            carried.push_back(m_Carried[i]);
        }
    }
    m_Truth.swap(kept);
    m_Carried.swap(carried);
    // With playing set, only offsets move: the times keep the gap, and the interval across the cut
    // still counts towards the rate.
    Reseam(after, to - from, !playing);
    // Cut from the start: time 0 is the first PCR left.
    if (after == 0 && !m_Truth.empty()) {
        const ULONGLONG first = m_Truth[0].m_Ticks;
        for (CPcrRow &row : m_Truth) row.m_Ticks -= first;
        m_Time -= first;
        m_Carried[0] = false;
    }
}

void CSmallMuxer::Join(const CSmallMuxer &other) {
    const size_t first = m_Truth.size();
    const ULONGLONG base = m_Bytes.size();
    m_Bytes.insert(m_Bytes.end(), other.m_Bytes.begin(), other.m_Bytes.end());
    for (size_t i = 0; i < other.m_Truth.size(); ++i) {
        // The times are provisional when rows came before: Reseam then shifts them to follow the
        // last of those.
        m_Truth.push_back(
            CPcrRow{base + other.m_Truth[i].m_Offset, m_Time + other.m_Truth[i].m_Ticks});
        m_Carried.push_back(other.m_Carried[i]);
    }
    // The other's first PCR follows this one's last as across a jump.
    Reseam(first, 0, true);
    m_Time = m_Truth.back().m_Ticks + other.m_Step;
    m_Step = other.m_Step;
    m_Clock = other.m_Clock;
}

ULONGLONG CSmallMuxer::OffsetAt(DWORD ms) const {
    // Finds the first row later than ms and steps back one. Of rows with equal times, as Extra
    // makes, the last is taken.
    auto after = std::upper_bound(m_Truth.begin(), m_Truth.end(), ms * kTicks,
                                  [](ULONGLONG t, const CPcrRow &r) { return t < r.m_Ticks; });
    return (after - 1)->m_Offset;
}

}  // namespace clock_test
