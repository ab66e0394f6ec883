/*
 * Turns a transport stream held in memory into rows of packet offset and playing time, and looks
 * times up in them. ScanEveryPcr finds the packet size and start, keeps the whole packets, takes
 * the PCRs of one PID and adds up their differences. A difference that is refused is replaced by
 * the last accepted one, so playing times never run back. OracleAnswer needs that order for its
 * binary search.
 */
#include "PcrOracle.h"

#include <algorithm>

namespace clock_test {

namespace {

const ULONGLONG kTicks = 27000;
// A PCR is a 33-bit base times 300 plus an extension below 300, so its values end at kWrap - 1.
const ULONGLONG kWrap = (1ULL << 33) * 300;
const size_t kHead = 4 << 20;

struct Grid {
    size_t size, sync, first;
};

bool Sync(const std::vector<BYTE> &b, const Grid &g, size_t packet) {
    return packet + g.size <= b.size() && b[packet + g.sync] == 0x47;
}

// Five in sync from p, or every whole packet to the end when fewer are left.
bool Run(const std::vector<BYTE> &b, const Grid &g, size_t p) {
    if (p + g.size > b.size()) return false;
    for (size_t k = 0; k < 5 && p + k * g.size + g.size <= b.size(); ++k)
        if (!Sync(b, g, p + k * g.size)) return false;
    return true;
}

// Takes the first offset where eight sync bytes stand one packet size apart; a 192-byte packet has
// its own at byte 4.
bool FindGrid(const std::vector<BYTE> &b, Grid &g) {
    for (size_t i = 0; i < kHead && i < b.size(); ++i) {
        for (size_t size : {188, 192}) {
            const size_t sync = size - 188;
            bool all = i + sync + 7 * size < b.size();
            for (size_t k = 0; all && k < 8; ++k) all = b[i + sync + k * size] == 0x47;
            if (!all) continue;
            g = Grid{size, sync, i};
            return true;
        }
    }
    return false;
}

// The packets as the README says they are taken.
std::vector<size_t> Packets(const std::vector<BYTE> &b, const Grid &g) {
    std::vector<size_t> packets;
    size_t at = g.first;
    while (at + g.size <= b.size()) {
        if (Sync(b, g, at)) {
            size_t cut = at + g.size;
            // A packet whose follower is out of sync may be cut short. If a run starts inside it,
            // say at at + 100, reading goes on from there and the packet is not kept.
            if (at + 2 * g.size <= b.size() && !Sync(b, g, at + g.size)) {
                for (size_t p = at + 1; p < at + g.size; ++p)
                    if (Run(b, g, p)) {
                        cut = p;
                        break;
                    }
            }
            if (cut == at + g.size) packets.push_back(at);
            at = cut;
            continue;
        }
        size_t p = at + 1;
        while (p + g.size <= b.size() && !Run(b, g, p)) ++p;
        at = p;
    }
    return packets;
}

struct Pcr {
    size_t offset;
    ULONGLONG pcr;
    bool discontinuity;
};

std::vector<Pcr> ClockPcrs(const std::vector<BYTE> &b, const Grid &g) {
    std::vector<Pcr> found;
    int clock = -1;
    bool discontinuity = false;
    for (size_t at : Packets(b, g)) {
        const BYTE *p = &b[at + g.sync];
        if (p[1] & 0x80) continue;
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        const bool field = (p[3] & 0x20) && p[4] >= 1;
        const bool hasPcr = field && (p[5] & 0x10) && p[4] >= 7;
        if (hasPcr && clock < 0) clock = pid;
        if (pid != clock) continue;
        // The flag may come in a packet without a PCR, so it is held until the next PCR of this
        // PID takes it.
        if (field && (p[5] & 0x80)) discontinuity = true;
        if (!hasPcr) continue;
        const ULONGLONG base =
            (ULONGLONG(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) | (p[9] << 1) | (p[10] >> 7);
        found.push_back(Pcr{at, base * 300 + (((p[10] & 1) << 8) | p[11]) % 300, discontinuity});
        discontinuity = false;
    }
    return found;
}

}  // namespace

std::vector<CPcrRow> ScanEveryPcr(const std::vector<BYTE> &b) {
    Grid g;
    if (!FindGrid(b, g)) return {};
    const std::vector<Pcr> pcrs = ClockPcrs(b, g);
    if (pcrs.size() < 2 || pcrs[1].offset >= kHead) return {};
    std::vector<CPcrRow> rows;
    std::vector<std::pair<ULONGLONG, ULONGLONG>> carried;  // (ticks, bytes), the last 64
    ULONGLONG step = 0;
    for (size_t i = 0; i < pcrs.size(); ++i) {
        if (i == 0) {
            rows.push_back(CPcrRow{pcrs[0].offset, 0});
            continue;
        }
        // Adding kWrap keeps the unsigned difference right across the wrap: from kWrap - 27000 to
        // 27000 gives 54000, which is 2 ms. A small step back comes out near kWrap and is refused
        // below.
        const ULONGLONG d = (pcrs[i].pcr + kWrap - pcrs[i - 1].pcr) % kWrap;
        const ULONGLONG bytes = pcrs[i].offset - pcrs[i - 1].offset;
        ULONGLONG ticks = 0, held = 0;
        const size_t from = carried.size() > 64 ? carried.size() - 64 : 0;
        for (size_t k = from; k < carried.size(); ++k) {
            ticks += carried[k].first;
            held += carried[k].second;
        }
        bool carry = !pcrs[i].discontinuity && d <= kWrap / 2;
        // A gap over a second counts only if its time per byte is at most four times the recent
        // average. With 40 ms per 1880 bytes, a gap of 2000 ms needs at least 23500 bytes.
        if (carry && d > 1000 * kTicks)
            carry = held > 0 && double(d) * double(held) <= 4.0 * double(ticks) * double(bytes);
        if (carry) {
            step = d;
            carried.emplace_back(d, bytes);
        }
        rows.push_back(CPcrRow{pcrs[i].offset, rows.back().m_Ticks + step});
    }
    return rows;
}

ULONGLONG OracleAnswer(const std::vector<CPcrRow> &rows, DWORD ms) {
    const ULONGLONG ticks = ms * kTicks;
    if (rows.empty() || ticks > rows.back().m_Ticks) return ~0ULL;
    // Rows can share a playing time, and upper_bound passes them all, so the last one answers. The
    // first row is at 0, so there is one before after.
    auto after = std::upper_bound(rows.begin(), rows.end(), ticks,
                                  [](ULONGLONG t, const CPcrRow &r) { return t < r.m_Ticks; });
    return (after - 1)->m_Offset;
}

}  // namespace clock_test
