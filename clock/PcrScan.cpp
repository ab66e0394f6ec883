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
    DWORD m_Size = 188;
    DWORD m_SyncOffset = 0;  // 4 with a time stamp ahead of the sync byte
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

// Five packets in sync from p, or as many whole packets as the file still
// holds. The window holds five packets from p unless it reaches the end.
bool RunAt(const CWindow &window, ULONGLONG p, const CGrid &grid) {
    for (DWORD k = 0; k < kSyncRun; ++k) {
        const ULONGLONG packet = p + k * grid.m_Size;
        if (packet + grid.m_Size > window.End()) return k > 0 && window.Whole();
        if (!SyncAt(window, packet, grid)) return false;
    }
    return true;
}

// The first p in [from, limit) where a run starts; limit when there is none.
ULONGLONG FindRun(const CWindow &window, ULONGLONG from, ULONGLONG limit, const CGrid &grid) {
    for (ULONGLONG p = from; p < limit; ++p) {
        const BYTE *start = window.At(p + grid.m_SyncOffset);
        const void *sync = std::memchr(start, kSync, static_cast<size_t>(limit - p));
        if (sync == nullptr) return limit;
        p += static_cast<const BYTE *>(sync) - start;
        if (RunAt(window, p, grid)) return p;
    }
    return limit;
}

// The first place in [0, maxStart) where eight packets in a row start with
// their sync byte, as 188-byte or as 192-byte packets.
bool FindGrid(const BYTE *bytes, ULONGLONG size, ULONGLONG maxStart, CGrid &grid,
              ULONGLONG &first) {
    static const DWORD kSizes[] = {188, 192};
    for (ULONGLONG i = 0; i < maxStart && i < size; ++i) {
        for (DWORD packet : kSizes) {
            const DWORD syncOffset = packet - 188;
            if (i + syncOffset + (kLayoutRun - 1) * packet >= size) continue;
            DWORD k = 0;
            while (k < kLayoutRun && bytes[i + syncOffset + k * packet] == kSync) ++k;
            if (k < kLayoutRun) continue;
            grid.m_Size = packet;
            grid.m_SyncOffset = syncOffset;
            first = i;
            return true;
        }
    }
    return false;
}

// The first 4 MiB, and a little more for a grid that starts at their end,
// read until the grid is found.
ScanResult FindGridInHead(CWindow &window, CGrid &grid, ULONGLONG &first) {
    for (ULONGLONG want = kReadBytes;; want += kReadBytes) {
        const ScanResult read = window.Hold(0, want);
        if (read != ScanResult::kDone) return read;
        const ULONGLONG end = window.End();
        if (FindGrid(window.At(0), end, std::min(end, kHeadBytes), grid, first))
            return ScanResult::kDone;
        if (window.Whole() || end >= kHeadBytes + kLayoutRun * 192) return ScanResult::kNoClock;
    }
}

// The PCR packets of the clock, and where it is not yet named, its name.
class CPacketReader {
public:
    explicit CPacketReader(CScanFacts &facts) : m_Facts(facts) {}

    // True with sample when the packet whose sync byte is at p carries a
    // PCR of the clock.
    bool Read(const BYTE *p, ULONGLONG offset, CPcrSample &sample) {
        if (p[1] & 0x80) return false;  // transport error: nothing in it holds
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        bool discontinuity = false, pcr = false;
        if ((p[3] & 0x20) && p[4] >= 1) {
            discontinuity = (p[5] & 0x80) != 0;
            pcr = (p[5] & 0x10) != 0 && p[4] >= 7;
        }
        if (pcr && m_Facts.m_ClockPid < 0) m_Facts.m_ClockPid = pid;
        if (pid != m_Facts.m_ClockPid) return false;
        m_Discontinuity = m_Discontinuity || discontinuity;
        if (!pcr) return false;
        const ULONGLONG base = (static_cast<ULONGLONG>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) |
                               (p[9] << 1) | (p[10] >> 7);
        const ULONGLONG extension = ((p[10] & 1) << 8) | p[11];
        sample = CPcrSample{offset, base * 300 + extension % 300, m_Discontinuity};
        m_Discontinuity = false;
        return true;
    }

private:
    CScanFacts &m_Facts;
    bool m_Discontinuity = false;
};

// Packets in sync whose next packet is in sync too, while the window holds
// seven packets past them: the common case, kept tight. Stops at anything
// else, and where the 4 MiB that must hold the clock end. False when the sink
// has had enough.
bool TakeRun(const CWindow &window, const CGrid &grid, CPacketReader &reader, CPcrSink &sink,
             CScanFacts &facts, DWORD &pcrs, ULONGLONG &at) {
    const DWORD size = grid.m_Size;
    const ULONGLONG end = window.End();
    if (end < 7 * size || at + 7 * size > end) return true;
    ULONGLONG limit = end - 7 * size;
    if (pcrs < 2) {
        if (at >= kHeadBytes) return true;
        limit = std::min(limit, kHeadBytes - 1);
    }
    // Pointers, not 64-bit offsets: this loop sees every packet.
    const BYTE *const first = window.At(at + grid.m_SyncOffset);
    const BYTE *const last = first + static_cast<size_t>(limit - at);
    const BYTE *p = first;
    for (; p <= last; p += size) {
        if (p[0] != kSync || p[size] != kSync) break;
        if ((p[3] & 0x20) == 0) continue;  // no adaptation field: no PCR, no discontinuity
        CPcrSample sample;
        if (!reader.Read(p, at + static_cast<size_t>(p - first), sample)) continue;
        facts.m_ClockFound = ++pcrs >= 2;
        if (!sink.Take(sample)) return false;
    }
    at += static_cast<size_t>(p - first);
    return true;
}

}  // namespace

ScanResult ScanPcrs(CByteSource &source, CPcrSink &sink, CJobProgress *progress,
                    CScanFacts &facts) {
    facts = CScanFacts();
    if (source.Size() == 0) return ScanResult::kNoClock;
    CWindow window(source, progress);
    CGrid grid;
    ULONGLONG at = 0;
    const ScanResult head = FindGridInHead(window, grid, at);
    if (head != ScanResult::kDone) return head;
    facts.m_Packet = grid.m_Size;
    facts.m_FirstPacket = at;
    const DWORD size = grid.m_Size;
    CPacketReader reader(facts);
    DWORD pcrs = 0;
    bool lost = false;  // at is where the search for a run goes on
    for (;;) {
        if (pcrs < 2 && at >= kHeadBytes) return ScanResult::kNoClock;
        const ScanResult read = window.Hold(at, 7 * size);
        if (read != ScanResult::kDone) return read;
        const ULONGLONG end = window.End();
        if (at + size > end) break;
        if (!lost) {
            const ULONGLONG before = at;
            if (!TakeRun(window, grid, reader, sink, facts, pcrs, at)) return ScanResult::kDone;
            if (at != before) continue;
        }
        if (!lost && SyncAt(window, at, grid)) {
            ULONGLONG next = at + size;
            if (next + size <= end && !SyncAt(window, next, grid)) {
                const ULONGLONG cut = FindRun(window, at + 1, next, grid);
                if (cut < next) {
                    at = cut;
                    continue;
                }
            }
            CPcrSample sample;
            if (reader.Read(window.At(at + grid.m_SyncOffset), at, sample)) {
                if (++pcrs == 2 && at >= kHeadBytes) return ScanResult::kNoClock;
                facts.m_ClockFound = pcrs >= 2;
                if (!sink.Take(sample)) return ScanResult::kDone;
            }
            at = next;
            continue;
        }
        const ULONGLONG limit = window.Whole() ? end - size + 1 : end - kSyncRun * size + 1;
        const ULONGLONG found = FindRun(window, lost ? at : at + 1, limit, grid);
        if (found == limit && window.Whole()) break;
        lost = found == limit;
        at = found;
    }
    return pcrs >= 2 ? ScanResult::kDone : ScanResult::kNoClock;
}

}  // namespace clock_detail
