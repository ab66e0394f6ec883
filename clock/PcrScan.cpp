#include "clock/PcrScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace clock_detail {

namespace {

const BYTE kSync = 0x47;
// Sync bytes a packet apart that find the first packet, and that find the
// packets again where they were lost.
const DWORD kLayoutRun = 8;
const DWORD kSyncRun = 5;

struct CGrid {
    DWORD m_Size;
    DWORD m_SyncOffset;  // 4 with a time stamp ahead of the sync byte
};

// The bytes of the file from m_Start on, read in order: what lies before the
// place still wanted is dropped as the reading goes on.
class CWindow {
public:
    CWindow(CByteSource &source, CJobProgress *progress) : m_Source(source), m_Progress(progress) {}

    // At least want bytes from at in the window, fewer only where the file
    // ends.
    ScanResult Hold(ULONGLONG at, ULONGLONG want) {
        const ULONGLONG size = m_Source.Size();
        while (End() < size && End() < at + want) {
            if (at > m_Start) Drop(at);
            const ULONGLONG from = End();
            const DWORD length = static_cast<DWORD>(std::min<ULONGLONG>(kReadBytes, size - from));
            if (m_Bytes.size() < m_Length + length) m_Bytes.resize(m_Length + length);
            DWORD got = 0;
            const bool ok = m_Source.Read(from, m_Bytes.data() + m_Length, length, got);
            m_Length += got;
            if (!ok) return ScanResult::kReadFailed;
            if (m_Progress != nullptr && !m_Progress->Report(End(), size))
                return ScanResult::kCancelled;
        }
        return ScanResult::kDone;
    }
    const BYTE *At(ULONGLONG offset) const { return m_Bytes.data() + (offset - m_Start); }
    ULONGLONG End() const { return m_Start + m_Length; }
    // The window reaches the end of the file.
    bool Whole() const { return End() >= m_Source.Size(); }

private:
    void Drop(ULONGLONG at) {
        const size_t count = static_cast<size_t>(std::min<ULONGLONG>(at - m_Start, m_Length));
        std::memmove(m_Bytes.data(), m_Bytes.data() + count, m_Length - count);
        m_Length -= count;
        m_Start += count;
    }

    CByteSource &m_Source;
    CJobProgress *m_Progress;
    // Grown to what the reading needs, never shrunk or cleared: a read of
    // 2 MiB fills what it overwrites.
    std::vector<BYTE> m_Bytes;
    size_t m_Length = 0;
    ULONGLONG m_Start = 0;
};

bool SyncAt(const CWindow &window, ULONGLONG packet, const CGrid &grid) {
    return *window.At(packet + grid.m_SyncOffset) == kSync;
}

const CGrid kGrids[] = {{188, 0}, {192, 4}, {204, 0}};
const DWORD kLargestPacket = 204;
// The packets after a run that choose among the grids.
const DWORD kScorePackets = 256;

// run packets in sync from p; where toEnd, as many whole packets as the file
// still holds will do.
bool RunAt(const CWindow &window, ULONGLONG p, const CGrid &grid, DWORD run, bool toEnd) {
    for (DWORD k = 0; k < run; ++k) {
        const ULONGLONG packet = p + k * grid.m_Size;
        if (packet + grid.m_Size > window.End()) return toEnd && k > 0 && window.Whole();
        if (!SyncAt(window, packet, grid)) return false;
    }
    return true;
}

// The first p in [from, limit) where a run of the grid starts; limit when
// there is none.
ULONGLONG FindRun(const CWindow &window, ULONGLONG from, ULONGLONG limit, const CGrid &grid) {
    for (ULONGLONG p = from; p < limit; ++p) {
        const BYTE *start = window.At(p + grid.m_SyncOffset);
        const void *sync = std::memchr(start, kSync, static_cast<size_t>(limit - p));
        if (sync == nullptr) return limit;
        p += static_cast<const BYTE *>(sync) - start;
        if (RunAt(window, p, grid, kSyncRun, true)) return p;
    }
    return limit;
}

// The first sync byte in [from, limit) that starts a run of any grid; limit
// when there is none.
ULONGLONG FindAnyRun(const CWindow &window, ULONGLONG from, ULONGLONG limit, DWORD run,
                     bool toEnd) {
    for (ULONGLONG x = from; x < limit; ++x) {
        const BYTE *start = window.At(x);
        const void *sync = std::memchr(start, kSync, static_cast<size_t>(limit - x));
        if (sync == nullptr) return limit;
        x += static_cast<const BYTE *>(sync) - start;
        for (const CGrid &grid : kGrids)
            if (x >= from + grid.m_SyncOffset &&
                RunAt(window, x - grid.m_SyncOffset, grid, run, toEnd))
                return x;
    }
    return limit;
}

DWORD Score(const CWindow &window, ULONGLONG p, const CGrid &grid) {
    DWORD score = 0;
    for (DWORD k = 0; k < kScorePackets; ++k) {
        const ULONGLONG packet = p + k * grid.m_Size;
        if (packet + grid.m_Size > window.End()) break;
        if (SyncAt(window, packet, grid)) ++score;
    }
    return score;
}

// Among the grids with a run at [from, from + a packet), the one that holds
// over most of the packets after.
void ChooseGrid(const CWindow &window, ULONGLONG from, DWORD run, bool toEnd, CGrid &chosen,
                ULONGLONG &first) {
    DWORD best = 0;
    for (ULONGLONG q = from; q < from + kLargestPacket; ++q) {
        for (const CGrid &grid : kGrids) {
            if (q + grid.m_SyncOffset >= window.End() || !RunAt(window, q, grid, run, toEnd))
                continue;
            const DWORD score = Score(window, q, grid);
            if (score <= best) continue;
            best = score;
            chosen = grid;
            first = q;
        }
    }
}

// The grid from a sync byte at x that starts a run: the window then holds
// what chooses it.
ScanResult GridFrom(CWindow &window, ULONGLONG from, ULONGLONG x, DWORD run, bool toEnd,
                    CGrid &grid, ULONGLONG &first) {
    const ULONGLONG start = std::max(from, x >= 4 ? x - 4 : 0);
    const ScanResult read =
        window.Hold(start, kLargestPacket + (kScorePackets + run) * kLargestPacket);
    if (read != ScanResult::kDone) return read;
    ChooseGrid(window, start, run, toEnd, grid, first);
    return ScanResult::kDone;
}

// The first 4 MiB, and a little more for a grid that starts at their end,
// read until the grid is found.
ScanResult FindGridInHead(CWindow &window, CGrid &grid, ULONGLONG &first) {
    for (ULONGLONG want = kReadBytes;; want += kReadBytes) {
        const ScanResult read = window.Hold(0, want);
        if (read != ScanResult::kDone) return read;
        const ULONGLONG end = window.End();
        const ULONGLONG limit = std::min(end, kHeadBytes + 4);
        const ULONGLONG x = FindAnyRun(window, 0, limit, kLayoutRun, false);
        if (x < limit) return GridFrom(window, 0, x, kLayoutRun, false, grid, first);
        if (window.Whole() || end >= kHeadBytes + kLayoutRun * kLargestPacket)
            return ScanResult::kNoClock;
    }
}

// The PCRs of the packets, and the programme tables.
class CPacketReader {
public:
    CPacketReader(CProgramTables &tables, CPcrSink &sink)
        : m_Tables(tables),
          m_Sink(sink),
          m_Discontinuity(kPidCount, false) {}

    // True with sample when the packet whose sync byte is at p carries a
    // PCR.
    bool Read(const BYTE *p, ULONGLONG offset, CPcrSample &sample) {
        if (p[1] & 0x80) return false;  // transport error: nothing in it holds
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        if (m_Tables.IsTablePid(pid)) m_Tables.Take(p, pid, m_Sink);
        if ((p[3] & 0x20) == 0 || p[4] == 0) return false;
        if (p[5] & 0x80) m_Discontinuity[pid] = true;
        if ((p[5] & 0x10) == 0 || p[4] < 7) return false;
        const ULONGLONG base = (static_cast<ULONGLONG>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) |
                               (p[9] << 1) | (p[10] >> 7);
        const ULONGLONG extension = ((p[10] & 1) << 8) | p[11];
        sample = CPcrSample{offset, base * 300 + extension % 300, pid, m_Discontinuity[pid]};
        m_Discontinuity[pid] = false;
        return true;
    }
    // A packet that the fast loop may pass over: no adaptation field, and
    // no table.
    bool Plain(const BYTE *p) const {
        return (p[3] & 0x20) == 0 && !m_Tables.IsTablePid(((p[1] & 0x1F) << 8) | p[2]);
    }

private:
    CProgramTables &m_Tables;
    CPcrSink &m_Sink;
    std::vector<bool> m_Discontinuity;
};

// Packets in sync whose next packet is in sync too, while the window holds
// seven packets past them: the common case, kept tight. Stops at anything
// else, and where the 4 MiB that must hold the clock end. False when the sink
// has had enough.
bool TakeRun(const CWindow &window, const CGrid &grid, CPacketReader &reader, CPcrSink &sink,
             ULONGLONG &at) {
    const DWORD size = grid.m_Size;
    const ULONGLONG end = window.End();
    if (end < 7 * size || at + 7 * size > end) return true;
    ULONGLONG limit = end - 7 * size;
    if (!sink.ClockFound()) {
        if (at >= kHeadBytes) return true;
        limit = std::min(limit, kHeadBytes - 1);
    }
    // Pointers, not 64-bit offsets: this loop sees every packet.
    const BYTE *const first = window.At(at + grid.m_SyncOffset);
    const BYTE *const last = first + static_cast<size_t>(limit - at);
    const BYTE *p = first;
    for (; p <= last; p += size) {
        if (p[0] != kSync || p[size] != kSync) break;
        if (reader.Plain(p)) continue;
        CPcrSample sample;
        if (!reader.Read(p, at + static_cast<size_t>(p - first), sample)) continue;
        if (!sink.Take(sample)) return false;
    }
    at += static_cast<size_t>(p - first);
    return true;
}

ScanResult Scan(CByteSource &source, CPcrSink &sink, CJobProgress *progress, CScanFacts &facts) {
    if (source.Size() == 0) return ScanResult::kNoClock;
    CWindow window(source, progress);
    CGrid grid = {188, 0};
    ULONGLONG at = 0;
    const ScanResult head = FindGridInHead(window, grid, at);
    if (head != ScanResult::kDone) return head;
    facts.m_Packet = grid.m_Size;
    facts.m_FirstPacket = at;
    CProgramTables tables;
    CPacketReader reader(tables, sink);
    bool lost = false;  // at is where the search for a run goes on
    for (;;) {
        if (!sink.ClockFound() && at >= kHeadBytes) return ScanResult::kNoClock;
        const DWORD size = grid.m_Size;
        const ScanResult read = window.Hold(at, 7 * kLargestPacket);
        if (read != ScanResult::kDone) return read;
        const ULONGLONG end = window.End();
        if (!lost) {
            if (at + size > end) break;
            const ULONGLONG before = at;
            if (!TakeRun(window, grid, reader, sink, at)) return ScanResult::kDone;
            if (at != before) continue;
        }
        if (!lost && SyncAt(window, at, grid)) {
            const ULONGLONG next = at + size;
            if (next + size <= end && !SyncAt(window, next, grid)) {
                const ULONGLONG cut = FindRun(window, at + 1, next, grid);
                if (cut < next) {
                    at = cut;
                    continue;
                }
            }
            CPcrSample sample;
            if (reader.Read(window.At(at + grid.m_SyncOffset), at, sample) && !sink.Take(sample))
                return ScanResult::kDone;
            at = next;
            continue;
        }
        // Lost: the next run of any grid, then the grid that holds there.
        if (at + 188 > end) break;
        const ULONGLONG from = at;
        const ULONGLONG limit =
            window.Whole() ? end - 188 + 1 : std::max(from, end - kSyncRun * kLargestPacket + 1);
        const ULONGLONG x = FindAnyRun(window, from, limit, kSyncRun, true);
        if (x >= limit) {
            if (window.Whole()) break;
            lost = true;
            at = limit;
            continue;
        }
        const ScanResult chosen = GridFrom(window, from, x, kSyncRun, true, grid, at);
        if (chosen != ScanResult::kDone) return chosen;
        lost = false;
    }
    return sink.ClockFound() ? ScanResult::kDone : ScanResult::kNoClock;
}

}  // namespace

ScanResult ScanPcrs(CByteSource &source, CPcrSink &sink, CJobProgress *progress,
                    CScanFacts &facts) {
    facts = CScanFacts();
    const ScanResult result = Scan(source, sink, progress, facts);
    facts.m_ClockFound = sink.ClockFound();
    return result;
}

}  // namespace clock_detail
