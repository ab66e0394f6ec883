/*
 * Builds a transport stream in memory and keeps, beside the bytes, the offset and playing time
 * expected of each clock PCR. Play appends packets and rows while m_Clock, the value written, and
 * m_Time, the playing time, advance together. Jump moves only m_Clock, so the expected times run
 * on. Cut and Join change the bytes first and then shift the rows to match, so later calls can go
 * on from the new end.
 */
#include "SmallMuxer.h"

#include <algorithm>
#include <random>

#include "support/TransportStreams.h"

namespace clock_test {

namespace {
const ULONGLONG kTicks = 27000;
const ULONGLONG kWrap = (1ULL << 33) * 300;
}  // namespace

CSmallMuxer::CSmallMuxer(DWORD packet, ULONGLONG clockStart)
    : m_Packet(packet),
      m_Clock(clockStart % kWrap) {}

void CSmallMuxer::Packet(int pid, bool pcr, ULONGLONG clock) {
    const size_t at = m_Bytes.size();
    m_Bytes.resize(at + m_Packet);
    BYTE *out = &m_Bytes[at];
    if (pcr) {
        testing_support::WritePcrPacket(out, m_Packet, pid, clock);
        // The flags byte of the adaptation field is byte 5 after the sync byte. Only the clock's
        // PID uses up the pending mark; a PCR of the second service leaves it waiting.
        if (pid == 0x100 && m_Discontinuity) out[m_Packet - 188 + 5] |= 0x80;
        if (pid == 0x100) m_Discontinuity = false;
    } else {
        testing_support::WritePayloadPacket(out, m_Packet, m_Count);
        // No sync byte but the packet's own: a cut finds the next packet.
        for (DWORD i = m_Packet - 184; i < m_Packet; ++i)
            if (out[i] == 0x47) out[i] = 0x46;
    }
    ++m_Count;
}

// rates must not be empty, and a rate of 0 counts as 1. Three intervals of 40 ms with rates {10,
// 20} give 10, 20 and 10 packets. Without PCRs the clock and the playing time still advance, but
// no row is added.
void CSmallMuxer::Play(DWORD intervals, DWORD intervalMs, const std::vector<DWORD> &rates,
                       bool withoutPcr) {
    const ULONGLONG step = intervalMs * kTicks;
    for (DWORD i = 0; i < intervals; ++i) {
        const DWORD packets = std::max<DWORD>(rates[i % rates.size()], 1);
        if (!withoutPcr) m_Truth.push_back(CPcrRow{m_Bytes.size(), m_Time});
        Packet(0x100, !withoutPcr, m_Clock);
        for (DWORD k = 1; k < packets; ++k)
            Packet(0x200, m_Second && k == 1, (kWrap - 1 - m_Clock * 3) % kWrap);
        m_Clock = (m_Clock + step) % kWrap;
        m_Time += step;
        m_Step = step;
    }
}

void CSmallMuxer::Jump(LONGLONG ticks, bool discontinuity) {
    // The remainder keeps the sign of ticks, so kWrap is added first: from clock 0, a jump of
    // -27000 gives kWrap - 27000.
    m_Clock = (m_Clock + kWrap + (ticks % static_cast<LONGLONG>(kWrap))) % kWrap;
    m_Discontinuity = discontinuity;
}

void CSmallMuxer::Junk(size_t bytes, bool zeros) {
    // Seeding from the sizes makes the same calls give the same bytes on each run.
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
    if (!dropped || first < 2) return;
    const ULONGLONG before = m_Truth[first - 1].m_Ticks - m_Truth[first - 2].m_Ticks;
    const ULONGLONG want = m_Truth[first - 1].m_Ticks + before;
    // With rows at 0, 40, 80 and then 400 ms, first is 3, want is 120 and shift is 280, so 400
    // becomes 120. m_Time moves too, or the next Play would leave a gap.
    const ULONGLONG shift = m_Truth[first].m_Ticks - want;
    for (size_t i = first; i < m_Truth.size(); ++i) m_Truth[i].m_Ticks -= shift;
    m_Time -= shift;
}

void CSmallMuxer::Cut(ULONGLONG from, ULONGLONG to) {
    m_Bytes.erase(m_Bytes.begin() + from, m_Bytes.begin() + to);
    // A PCR packet cut into is left out, as is every one between.
    std::vector<CPcrRow> kept;
    // Counts the rows wholly before the cut, which is also the index of the first row behind it.
    size_t after = 0;
    for (const CPcrRow &row : m_Truth) {
        if (row.m_Offset + m_Packet <= from) {
            kept.push_back(row);
            after = kept.size();
        } else if (row.m_Offset >= to) {
            kept.push_back(row);
        }
    }
    m_Truth.swap(kept);
    Reseam(after, to - from, true);
}

// other must be a different object, since a vector cannot insert its own range, and one of the two
// must have a row.
void CSmallMuxer::Join(const CSmallMuxer &other) {
    const size_t first = m_Truth.size();
    const ULONGLONG base = m_Bytes.size();
    m_Bytes.insert(m_Bytes.end(), other.m_Bytes.begin(), other.m_Bytes.end());
    for (const CPcrRow &row : other.m_Truth)
        m_Truth.push_back(CPcrRow{base + row.m_Offset, m_Time + row.m_Ticks});
    // The other's first PCR follows this one's last by the interval before.
    if (first >= 2 && first < m_Truth.size()) {
        // The shift matters when intervals without PCRs ended this recording: last row 80 ms, step
        // 40 and m_Time 200 put the other's start at 200, and it moves to 120.
        const ULONGLONG want = m_Truth[first - 1].m_Ticks + m_Step;
        const ULONGLONG shift = m_Truth[first].m_Ticks - want;
        for (size_t i = first; i < m_Truth.size(); ++i) m_Truth[i].m_Ticks -= shift;
    }
    m_Time = m_Truth.back().m_Ticks + other.m_Step;
    m_Step = other.m_Step;
    m_Clock = other.m_Clock;
}

// Needs a row at or before ms; a time past the end gives the last row.
ULONGLONG CSmallMuxer::OffsetAt(DWORD ms) const {
    auto after = std::upper_bound(m_Truth.begin(), m_Truth.end(), ms * kTicks,
                                  [](ULONGLONG t, const CPcrRow &r) { return t < r.m_Ticks; });
    return (after - 1)->m_Offset;
}

}  // namespace clock_test
