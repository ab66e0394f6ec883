/*
 * Reads a whole transport stream held in memory and works out which packet each playing time
 * belongs to, slowly and in plain steps, as a yardstick for tests. Bytes are first cut into
 * packets, the packets yield the PCRs of one clock, and those PCRs are turned into rows of byte
 * offset and elapsed ticks that start at 0 and never go down. A lookup then searches the rows by
 * binary search, so it relies on that order. The playing-time object carries state from one PCR to
 * the next, so each list of PCRs needs a fresh one.
 */
#include "PcrOracle.h"

#include <algorithm>
#include <deque>
#include <map>

#include "clock/WideMath.h"

using clock_detail::AtMost;
using clock_detail::Distance;
using clock_detail::Multiply;
using clock_detail::MultiplyDivide;

namespace clock_test {

namespace {

const ULONGLONG kTicks = 27000;
// A PCR is a 33-bit base times 300 plus an extension below 300, so it starts again from 0 here.
const ULONGLONG kWrap = (1ULL << 33) * 300;
const size_t kHead = 4 << 20;

struct Grid {
    size_t size, sync;
};
const Grid kGrids[] = {{188, 0}, {192, 4}, {204, 0}};

bool Sync(const std::vector<BYTE> &b, const Grid &g, size_t packet) {
    return packet + g.size <= b.size() && b[packet + g.sync] == 0x47;
}

// run in sync from p; toEnd: as many whole packets as the file holds do.
bool Run(const std::vector<BYTE> &b, const Grid &g, size_t p, size_t run, bool toEnd) {
    for (size_t k = 0; k < run; ++k) {
        const size_t q = p + k * g.size;
        // With toEnd, a run cut off by the end of the file counts only if at least one whole
        // packet was in sync.
        if (q + g.size > b.size()) return toEnd && k > 0;
        if (!Sync(b, g, q)) return false;
    }
    return true;
}

size_t Score(const std::vector<BYTE> &b, const Grid &g, size_t p) {
    size_t score = 0;
    for (size_t k = 0; k < 256 && p + k * g.size + g.size <= b.size(); ++k)
        if (Sync(b, g, p + k * g.size)) ++score;
    return score;
}

// From the first sync byte in [from, limit) that starts a run of any grid:
// the grid that holds over most of the next 256 packets, among those with a
// run in the packet's length from it.
bool FindGrid(const std::vector<BYTE> &b, size_t from, size_t limit, size_t run, bool toEnd,
              Grid &grid, size_t &first) {
    for (size_t x = from; x < limit; ++x) {
        if (b[x] != 0x47) continue;
        bool starts = false;
        for (const Grid &g : kGrids)
            starts = starts || (x >= from + g.sync && Run(b, g, x - g.sync, run, toEnd));
        if (!starts) continue;
        // A 192-byte packet starts 4 bytes before its sync byte, so candidates begin that far
        // back, but never before from.
        const size_t start = std::max(from, x >= 4 ? x - 4 : 0);
        size_t best = 0;
        for (size_t q = start; q < start + 204; ++q)
            for (const Grid &g : kGrids) {
                if (q + g.sync >= b.size() || !Run(b, g, q, run, toEnd)) continue;
                const size_t score = Score(b, g, q);
                // A tie keeps the earlier start, then the earlier grid in kGrids. The start that
                // got us here is itself a candidate and scores at least 1, so grid and first are
                // set whenever true is returned.
                if (score <= best) continue;
                best = score;
                grid = g;
                first = q;
            }
        return true;
    }
    return false;
}

struct Packet {
    size_t at, sync;
};

// The packets as the rule says they are taken.
std::vector<Packet> Packets(const std::vector<BYTE> &b) {
    std::vector<Packet> packets;
    Grid g = kGrids[0];
    size_t at = 0;
    if (!FindGrid(b, 0, std::min(b.size(), kHead + 4), 8, false, g, at)) return packets;
    bool lost = false;
    for (;;) {
        if (!lost) {
            if (at + g.size > b.size()) break;
            if (Sync(b, g, at)) {
                size_t cut = at + g.size;
                // The next packet is out of sync, so this one may have been cut short. If a new
                // run starts inside it, at 1100 for a 188-byte packet at 1000, say, the packet is
                // dropped and reading goes on from 1100.
                if (at + 2 * g.size <= b.size() && !Sync(b, g, at + g.size)) {
                    for (size_t p = at + 1; p < at + g.size; ++p)
                        if (Run(b, g, p, 5, true)) {
                            cut = p;
                            break;
                        }
                }
                if (cut == at + g.size) packets.push_back(Packet{at, g.sync});
                at = cut;
                continue;
            }
        }
        // Sync is lost: search again from here, for any grid, since joined parts may differ in
        // packet size. This check also keeps the unsigned limit below from wrapping.
        if (at + 188 > b.size()) break;
        const size_t from = at;
        if (!FindGrid(b, from, b.size() - 188 + 1, 5, true, g, at)) break;
        lost = false;
    }
    return packets;
}

struct Pcr {
    size_t offset;
    ULONGLONG pcr;
    bool flag;
};

bool Moves(const std::vector<Pcr> &pcrs);

// The PCRs of the clock as the oracle chooses it.
std::vector<Pcr> ClockPcrs(const std::vector<BYTE> &b) {
    std::map<int, std::vector<Pcr>> byPid;
    std::map<int, bool> flags;
    std::vector<Pcr> clock;
    int programme = -1, pmtPid = -1, pcrPid = -1;
    bool named = false;
    for (const Packet &packet : Packets(b)) {
        const BYTE *p = &b[packet.at + packet.sync];
        if (p[1] & 0x80) continue;
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        const size_t payload = 4 + ((p[3] & 0x20) ? 1 + p[4] : 0);
        if ((p[1] & 0x40) && (p[3] & 0x10) && payload < 188 && (pid == 0 || pid == pmtPid)) {
            const BYTE *s = p + payload + 1 + p[payload];
            if (pid == 0 && s[0] == 0x00) {
                // Entries are 4 bytes from byte 8 on, and the section's last 4 bytes are its CRC.
                // Programme 0 names the network PID, so it is passed over.
                for (size_t i = 8; i + 8 <= 3 + static_cast<size_t>(((s[1] & 0x0F) << 8) | s[2]);
                     i += 4) {
                    if ((s[i] << 8 | s[i + 1]) == 0) continue;
                    programme = s[i] << 8 | s[i + 1];
                    pmtPid = ((s[i + 2] & 0x1F) << 8) | s[i + 3];
                    break;
                }
            } else if (pid == pmtPid && s[0] == 0x02 && (s[3] << 8 | s[4]) == programme) {
                const int named_pid = ((s[8] & 0x1F) << 8) | s[9];
                // The first PMT takes over the PCRs its PID had before it. A later PMT naming
                // another PID only switches which PCRs are appended from then on.
                if (!named) clock = byPid[named_pid];
                named = true;
                pcrPid = named_pid;
            }
        }
        const bool field = (p[3] & 0x20) && p[4] >= 1;
        // The discontinuity flag may come in a packet without a PCR, so it is kept for its PID
        // until that PID's next PCR uses it up.
        if (field && (p[5] & 0x80)) flags[pid] = true;
        if (!field || !(p[5] & 0x10) || p[4] < 7) continue;
        const ULONGLONG base =
            (ULONGLONG(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) | (p[9] << 1) | (p[10] >> 7);
        const Pcr pcr{packet.at, base * 300 + (((p[10] & 1) << 8) | p[11]) % 300, flags[pid]};
        flags[pid] = false;
        byPid[pid].push_back(pcr);
        if (named && pid == pcrPid) clock.push_back(pcr);
    }
    if (named) return clock;
    // No programme: the PID with the most PCRs whose time moves.
    std::vector<Pcr> best;
    for (const auto &entry : byPid) {
        const std::vector<Pcr> &pcrs = entry.second;
        if (!Moves(pcrs)) continue;
        // Equal counts go to the PID whose first PCR comes earlier in the file.
        if (best.size() > pcrs.size() ||
            (best.size() == pcrs.size() && best[0].offset < pcrs[0].offset))
            continue;
        best = pcrs;
    }
    return best;
}

// Forward distance modulo the wrap: from kWrap - 100 to 50 is 150. A small step back comes out
// just under kWrap, which is why more than half counts as back.
ULONGLONG Step(const Pcr &a, const Pcr &b) { return (b.pcr + kWrap - a.pcr) % kWrap; }
bool Back(ULONGLONG step) { return step > kWrap / 2; }

// The playing times of the rule, PCR by PCR.
class Times {
public:
    std::vector<CPcrRow> Of(const std::vector<Pcr> &pcrs) {
        std::vector<CPcrRow> rows;
        for (size_t i = 0; i < pcrs.size(); ++i) {
            const Pcr *next = i + 1 < pcrs.size() ? &pcrs[i + 1] : nullptr;
            if (rows.empty()) {
                ref = pcrs[i];
                before = pcrs[i].flag;
                rows.push_back(CPcrRow{pcrs[i].offset, 0});
                continue;
            }
            if (next != nullptr && Outlier(pcrs[i], *next)) continue;
            rows.push_back(CPcrRow{pcrs[i].offset, Place(pcrs[i], next)});
        }
        return rows;
    }

private:
    // The first pair is always unsteady, having no rate to compare with, so this takes at least 65
    // carried steps.
    bool Steady() const {
        if (window.size() < 64) return false;
        for (const auto &w : window)
            if (w.unsteady) return false;
        return true;
    }
    void Sums(ULONGLONG &ticks, ULONGLONG &bytes) const {
        ticks = bytes = 0;
        for (const auto &w : window) {
            ticks += w.ticks;
            bytes += w.bytes;
        }
    }
    // Tells whether a forward step is plausible for the bytes it spans. Short steps pass; longer
    // ones may take up to four times what the window's rate gives. At 1000 bytes per ms, 600,000
    // bytes allow 2400 ms. Callers rule out backward steps first.
    bool Carried(ULONGLONG step, ULONGLONG bytes, const Pcr &b, const Pcr *next) const {
        if (step <= (Steady() ? 250 : 1000) * kTicks) return true;
        ULONGLONG ticks, per;
        Sums(ticks, per);
        if (per > 0) return AtMost(Multiply(step, per), Multiply(4 * bytes, ticks));
        // No rate yet, so the following step stands in for it: both must be at most 10 s and their
        // rates within a factor of four.
        const ULONGLONG most = 10000 * kTicks;
        if (next == nullptr || step > most || next->offset <= b.offset) return false;
        ticks = Step(b, *next);
        per = next->offset - b.offset;
        return ticks <= most && AtMost(Multiply(step, per), Multiply(4 * bytes, ticks)) &&
               AtMost(Multiply(ticks, bytes), Multiply(4 * per, step));
    }
    // A single stray PCR gets no row: c carries on from ref while b lies over 100 ms behind ref or
    // ahead of c. With ref at 1000 ms, b at 5000 and c at 1080, b is dropped.
    bool Outlier(const Pcr &b, const Pcr &c) const {
        if ((b.flag || c.flag) && !before) return false;
        const ULONGLONG toC = Step(ref, c);
        if (Back(toC) || !Carried(toC, c.offset - ref.offset, c, nullptr)) return false;
        const ULONGLONG toB = Step(ref, b);
        return Back(toB) ? kWrap - toB > 100 * kTicks : toB > toC + 100 * kTicks;
    }
    ULONGLONG Place(const Pcr &b, const Pcr *next) {
        const ULONGLONG step = Step(ref, b), bytes = b.offset - ref.offset;
        ULONGLONG ticks, per;
        Sums(ticks, per);
        // Only the first of consecutive flagged PCRs counts as a jump, so a stream that flags
        // every PCR still keeps time.
        const bool flagged = b.flag && !before;
        before = b.flag;
        // ref stays where it was, so the next step is measured from the higher PCR and the time
        // held here is not counted twice.
        if (!flagged && Back(step) && kWrap - step <= 100 * kTicks) return time;  // held
        if (!flagged && !Back(step) && Carried(step, bytes, b, next)) {
            const bool unsteady =
                per == 0 || !AtMost(Distance(Multiply(step, per), Multiply(bytes, ticks)),
                                    Multiply(10 * kTicks, per));
            window.push_back(Pair{step, bytes, unsteady});
            if (window.size() > 64) window.pop_front();
            ref = b;
            return time += step;
        }
        ref = b;
        // Across a jump the clock says nothing, so the time comes from the bytes at the window's
        // average rate: 50,000 bytes at 1,000,000 per 2560 ms add 128 ms. With an empty window it
        // adds nothing, and the pair stays out of the window.
        return time += per > 0 ? MultiplyDivide(bytes, ticks, per) : 0;
    }

    struct Pair {
        ULONGLONG ticks, bytes;
        bool unsteady;
    };
    std::deque<Pair> window;
    Pcr ref = {};
    bool before = false;
    ULONGLONG time = 0;
};

// A PID stuck at one value, or stepping far back at every PCR, never fills the window, so its time
// stays 0 and it is no clock.
bool Moves(const std::vector<Pcr> &pcrs) {
    const std::vector<CPcrRow> rows = Times().Of(pcrs);
    return !rows.empty() && rows.back().m_Ticks > 0;
}

}  // namespace

std::vector<CPcrRow> ScanEveryPcr(const std::vector<BYTE> &b) {
    const std::vector<CPcrRow> rows = Times().Of(ClockPcrs(b));
    // A clock whose time moves within the first 4 MiB.
    size_t moved = 0;
    while (moved < rows.size() && rows[moved].m_Ticks == 0) ++moved;
    if (moved == rows.size() || rows[moved].m_Offset >= kHead) return {};
    return rows;
}

ULONGLONG OracleAnswer(const std::vector<CPcrRow> &rows, DWORD ms) {
    // kTicks is 64 bits wide, so the product does not overflow: 200,000 ms is already
    // 5,400,000,000 ticks.
    const ULONGLONG ticks = ms * kTicks;
    if (rows.empty() || ticks > rows.back().m_Ticks) return ~0ULL;
    auto after = std::upper_bound(rows.begin(), rows.end(), ticks,
                                  [](ULONGLONG t, const CPcrRow &r) { return t < r.m_Ticks; });
    // Of rows with the same time the last one wins: with rows at 0, 40, 40 and 80 ms, 40 gives the
    // third. The first row is at 0, so there is always one before after.
    return (after - 1)->m_Offset;
}

}  // namespace clock_test
