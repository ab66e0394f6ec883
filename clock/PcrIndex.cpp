#include "clock/PcrIndex.h"

#include <algorithm>

namespace clock_detail {

namespace {

// A read of a few tens of KiB costs about what a seek costs on a hard disk and
// usually holds a PCR (they come at least every 100 ms).
const DWORD kChunk = 64 * 1024;
// A small region is read whole, in one read of at most this much more.
const DWORD kWholeRegion = 2 * kChunk;
const DWORD kProbes = 64;
const BYTE kSync = 0x47;
// Sync bytes in a row that lock a read onto the packets, and the file's first.
const DWORD kSyncRun = 5;
const DWORD kLayoutRun = 8;
// Where the first PCR must be found.
const DWORD kHeadScan = 4 * 1024 * 1024;
// A scan that finds no PCR in this many reads gives up: the clock is too
// sparse to follow.
const DWORD kScanReads = 48;
// A step between two PCRs in a row beyond this (or back) is a jump.
const ULONGLONG kMaxStep = 3000 * kTicksPerMs;
// Between two known points further apart, a clock advance beyond the slowest
// rate seen by this factor asks for a look inside.
const double kRateSlack = 8.0;
// A verified stretch shorter than this says too little about the rate.
const ULONGLONG kRateBytes = 16 * 1024;
// More jumps than this is no recording's clock.
const DWORD kMaxJumps = 256;
const size_t kMaxAnchors = 1 << 16;
// Reads one time may take before the search gives up.
const int kLocateSteps = 64;

ULONGLONG ClockAdvance(ULONGLONG from, ULONGLONG to) { return (to + kPcrWrap - from) % kPcrWrap; }

bool SyncRunAt(const BYTE *bytes, DWORD size, DWORD start, DWORD packet, DWORD syncOffset,
               DWORD wanted) {
    const DWORD fit = (size - start) / packet;
    const DWORD count = std::min(wanted, fit);
    if (count == 0) return false;
    for (DWORD i = 0; i < count; ++i)
        if (bytes[start + syncOffset + i * packet] != kSync) return false;
    return true;
}

DWORD FindSync(const BYTE *bytes, DWORD size, DWORD from, const CPacketLayout &layout) {
    for (DWORD i = from; i + layout.m_Size <= size; ++i)
        if (SyncRunAt(bytes, size, i, layout.m_Size, layout.m_SyncOffset, kSyncRun)) return i;
    return size;
}

// The PCR of the packet whose sync byte is at p, when it has one of the clock.
bool ReadPcr(const BYTE *p, CPacketLayout &layout, ULONGLONG &pcr) {
    if (p[1] & 0x80) return false;  // transport error: nothing in it holds
    const int pid = ((p[1] & 0x1F) << 8) | p[2];
    const bool adaptation = (p[3] & 0x20) != 0;
    if (!adaptation || p[4] < 7 || (p[5] & 0x10) == 0) return false;
    if (layout.m_ClockPid < 0) layout.m_ClockPid = pid;
    if (pid != layout.m_ClockPid) return false;
    const ULONGLONG base = (static_cast<ULONGLONG>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) |
                           (p[9] << 1) | (p[10] >> 7);
    const ULONGLONG extension = ((p[10] & 1) << 8) | p[11];
    pcr = base * 300 + extension % 300;
    return true;
}

bool HasSamples(const std::vector<CPacketRun> &runs) {
    for (const CPacketRun &run : runs)
        if (!run.m_Samples.empty()) return true;
    return false;
}

bool HasClock(const std::vector<CPacketRun> &runs) {
    const CPcrSample *previous = nullptr;
    for (const CPacketRun &run : runs) {
        for (const CPcrSample &sample : run.m_Samples) {
            if (previous != nullptr && ClockAdvance(previous->m_Pcr, sample.m_Pcr) <= kMaxStep)
                return true;
            previous = &sample;
        }
    }
    return false;
}

}  // namespace

bool DetectLayout(const BYTE *bytes, DWORD size, CPacketLayout &layout, DWORD &firstPacket) {
    static const DWORD kSizes[] = {188, 192};
    for (DWORD i = 0; i < size; ++i) {
        for (DWORD packet : kSizes) {
            const DWORD syncOffset = packet - 188;
            if (i + syncOffset + (kLayoutRun - 1) * packet >= size) continue;
            if (!SyncRunAt(bytes, size, i, packet, syncOffset, kLayoutRun)) continue;
            layout.m_Size = packet;
            layout.m_SyncOffset = syncOffset;
            firstPacket = i;
            return true;
        }
    }
    return false;
}

void ParsePackets(const BYTE *bytes, DWORD size, ULONGLONG offset, CPacketLayout &layout,
                  std::vector<CPacketRun> &runs) {
    const DWORD packet = layout.m_Size;
    DWORD from = 0;
    for (;;) {
        DWORD at = FindSync(bytes, size, from, layout);
        if (at >= size) return;
        CPacketRun run;
        run.m_Begin = offset + at;
        for (; at + packet <= size && bytes[at + layout.m_SyncOffset] == kSync; at += packet) {
            ULONGLONG pcr;
            if (ReadPcr(bytes + at + layout.m_SyncOffset, layout, pcr))
                run.m_Samples.push_back(CPcrSample{offset + at, pcr});
        }
        run.m_End = offset + at;
        runs.push_back(std::move(run));
        if (at + packet > size) return;
        from = at + 1;
    }
}

CPcrIndex::CPcrIndex(CByteSource &source, DWORD readBudget)
    : m_Source(source),
      m_ReadBudget(readBudget),
      m_Buffer(kWholeRegion + 192) {}

bool CPcrIndex::Build() {
    const ULONGLONG size = m_Source.Size();
    DWORD got = 0;
    if (size == 0 || !m_Source.Read(0, m_Buffer.data(), kChunk, got)) return false;
    DWORD first = 0;
    if (!DetectLayout(m_Buffer.data(), got, m_Layout, first)) return false;
    std::vector<CPacketRun> runs;
    ParsePackets(m_Buffer.data() + first, got - first, first, m_Layout, runs);
    // A clock is a PID whose PCRs come again, in steps.
    const ULONGLONG limit = std::min<ULONGLONG>(size, kHeadScan);
    ULONGLONG scanned = runs.empty() ? got : runs.back().m_End;
    while (!HasClock(runs) && scanned < limit) {
        const size_t before = runs.size();
        if (!ScanForward(scanned, limit, true, runs)) return false;
        if (runs.size() == before) break;
        scanned = std::max(scanned + m_Layout.m_Size, runs.back().m_End);
    }
    if (!HasClock(runs)) return false;
    InsertRuns(runs);
    if (m_Anchors.empty()) return false;
    const DWORD probes = static_cast<DWORD>(std::min<ULONGLONG>(kProbes, size / (2 * kChunk)));
    for (DWORD i = 1; i < probes && !m_Failed; ++i) {
        const ULONGLONG at = size / probes * i;
        if (at <= m_Anchors.back().m_ScannedAfter) continue;
        runs.clear();
        if (ReadRuns(at, kChunk, runs)) InsertRuns(runs);
    }
    if (!m_Failed && !ScanBackward(size, m_Anchors.back().m_ScannedAfter)) return false;
    m_MedianRate = MedianRate();
    return Settle();
}

bool CPcrIndex::ReadRuns(ULONGLONG offset, DWORD size, std::vector<CPacketRun> &runs) {
    if (m_Source.ReadCount() >= m_ReadBudget) {
        m_Failed = true;
        return false;
    }
    DWORD got = 0;
    // A packet that cannot be read (a recording cut while it is read) ends
    // the search: the clock is not followed past it.
    if (!m_Source.Read(offset, m_Buffer.data(), size, got)) {
        m_Failed = true;
        return false;
    }
    ParsePackets(m_Buffer.data(), got, offset, m_Layout, runs);
    return true;
}

bool CPcrIndex::ScanForward(ULONGLONG start, ULONGLONG limit, bool stopAtSample,
                            std::vector<CPacketRun> &runs) {
    const ULONGLONG size = m_Source.Size();
    ULONGLONG at = start;
    for (DWORD reads = 0; at < limit && at < size; ++reads) {
        if (stopAtSample && reads == kScanReads) {
            m_Failed = true;
            return false;
        }
        ULONGLONG length =
            stopAtSample ? kChunk : std::min<ULONGLONG>(limit + 192 - at, kWholeRegion + 192);
        length = std::min(length, size - at);
        const size_t before = runs.size();
        if (!ReadRuns(at, static_cast<DWORD>(length), runs)) return false;
        std::vector<CPacketRun> added(runs.begin() + before, runs.end());
        if (stopAtSample && HasSamples(added)) return true;
        const ULONGLONG overlap = kSyncRun * m_Layout.m_Size;
        ULONGLONG next =
            added.empty() ? at + length - std::min(length, overlap) : added.back().m_End;
        if (at + length >= size) break;
        at = std::max(next, at + m_Layout.m_Size);
    }
    return true;
}

bool CPcrIndex::ScanBackward(ULONGLONG end, ULONGLONG limit) {
    const ULONGLONG overlap = kSyncRun * m_Layout.m_Size;
    for (DWORD reads = 0; end > limit && reads < kScanReads; ++reads) {
        const ULONGLONG start = end - std::min<ULONGLONG>(end - limit, kChunk);
        std::vector<CPacketRun> runs;
        if (!ReadRuns(start, static_cast<DWORD>(end - start), runs)) return false;
        if (HasSamples(runs) || start == limit) {
            InsertRuns(runs);
            return !m_Failed;
        }
        end = std::min(end - 1, start + overlap);
    }
    return !m_Failed;
}

void CPcrIndex::InsertRuns(const std::vector<CPacketRun> &runs) {
    for (const CPacketRun &run : runs) InsertRun(run, std::vector<size_t>());
}

void CPcrIndex::InsertRun(const CPacketRun &run, const std::vector<size_t> &keep) {
    const std::vector<CPcrSample> &samples = run.m_Samples;
    if (samples.empty()) return AttachEmpty(run);
    const size_t n = samples.size();
    std::vector<bool> kept(n, false);
    kept[0] = kept[n - 1] = true;
    for (size_t i : keep) kept[i] = true;
    bool jumped = false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (ClockAdvance(samples[i].m_Pcr, samples[i + 1].m_Pcr) <= kMaxStep) continue;
        kept[i] = kept[i + 1] = true;
        jumped = true;
    }
    if (!jumped && n >= 2 && m_Steps.size() < 256) {
        m_Steps.push_back(ClockAdvance(samples[0].m_Pcr, samples[n - 1].m_Pcr) / (n - 1));
        std::vector<ULONGLONG> steps(m_Steps);
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        m_TypicalStep = steps[steps.size() / 2];
    }
    size_t previous = 0, previousIndex = 0;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (!kept[i]) continue;
        CAnchor anchor = {samples[i].m_Offset,
                          samples[i].m_Pcr,
                          0,
                          i == 0 ? run.m_Begin : samples[i - 1].m_Offset + m_Layout.m_Size,
                          i + 1 == n ? run.m_End : samples[i + 1].m_Offset,
                          false,
                          i == 0 ? 0 : ClockAdvance(samples[i - 1].m_Pcr, samples[i].m_Pcr),
                          false};
        size_t index;
        InsertAnchor(anchor, index);
        // Kept samples with samples between them but no jump: every PCR
        // between was seen and stepped normally.
        if (any && i > previous + 1) {
            for (size_t k = previousIndex; k < index; ++k) m_Anchors[k].m_Verified = true;
            NoteRate(samples[previous], samples[i]);
        }
        previous = i;
        previousIndex = index;
        any = true;
    }
}

// A run without a PCR of the clock widens what is known around the anchors
// it touches.
void CPcrIndex::AttachEmpty(const CPacketRun &run) {
    const size_t after = LowerIndex(run.m_End), before = LowerIndex(run.m_Begin);
    if (before > 0) {
        CAnchor &left = m_Anchors[before - 1];
        if (left.m_ScannedAfter >= run.m_Begin && left.m_ScannedAfter < run.m_End) {
            left.m_ScannedAfter = run.m_End;
            MarkDirty(left.m_Offset);
        }
    }
    if (after < m_Anchors.size()) {
        CAnchor &right = m_Anchors[after];
        if (right.m_ScannedBefore <= run.m_End && right.m_ScannedBefore > run.m_Begin) {
            right.m_ScannedBefore = run.m_Begin;
            MarkDirty(right.m_Offset);
        }
    }
}

void CPcrIndex::MarkDirty(ULONGLONG offset) {
    m_DirtyLow = std::min(m_DirtyLow, offset);
    m_DirtyHigh = std::max(m_DirtyHigh, offset);
}

// The slowest rate (most clock per byte) of the stretches read whole.
void CPcrIndex::NoteRate(const CPcrSample &from, const CPcrSample &to) {
    const ULONGLONG bytes = to.m_Offset - from.m_Offset;
    if (bytes < kRateBytes) return;
    const double rate =
        static_cast<double>(ClockAdvance(from.m_Pcr, to.m_Pcr)) / static_cast<double>(bytes);
    m_SlowestVerified = std::max(m_SlowestVerified, rate);
}

size_t CPcrIndex::LowerIndex(ULONGLONG offset) const {
    return static_cast<size_t>(
        std::lower_bound(m_Anchors.begin(), m_Anchors.end(), offset,
                         [](const CAnchor &a, ULONGLONG value) { return a.m_Offset < value; }) -
        m_Anchors.begin());
}

void CPcrIndex::InsertAnchor(const CAnchor &anchor, size_t &index) {
    auto at =
        std::lower_bound(m_Anchors.begin(), m_Anchors.end(), anchor.m_Offset,
                         [](const CAnchor &a, ULONGLONG offset) { return a.m_Offset < offset; });
    index = static_cast<size_t>(at - m_Anchors.begin());
    MarkDirty(anchor.m_Offset);
    if (at != m_Anchors.end() && at->m_Offset == anchor.m_Offset) {
        at->m_ScannedBefore = std::min(at->m_ScannedBefore, anchor.m_ScannedBefore);
        at->m_ScannedAfter = std::max(at->m_ScannedAfter, anchor.m_ScannedAfter);
        if (at->m_StepBefore == 0) at->m_StepBefore = anchor.m_StepBefore;
        return;
    }
    if (m_Anchors.size() >= kMaxAnchors) {
        m_Failed = true;
        return;
    }
    CAnchor added = anchor;
    // Inside a verified stretch, each part of it is verified too.
    added.m_Verified = index > 0 && m_Anchors[index - 1].m_Verified;
    m_Anchors.insert(at, added);
}

bool CPcrIndex::Adjacent(size_t k) const {
    return m_Anchors[k].m_ScannedAfter >= m_Anchors[k + 1].m_ScannedBefore;
}

CPcrIndex::Pair CPcrIndex::Classify(size_t k) const {
    const CAnchor &left = m_Anchors[k], &right = m_Anchors[k + 1];
    const ULONGLONG advance = ClockAdvance(left.m_Pcr, right.m_Pcr);
    if (left.m_Verified) return Pair::kNormal;
    if (Adjacent(k)) return advance <= kMaxStep ? Pair::kNormal : Pair::kJump;
    // Back, or so far forward that the bytes between cannot have taken it.
    if (advance > kPcrWrap / 2) return Pair::kUnsettled;
    const double bytes = static_cast<double>(right.m_Offset - left.m_Offset);
    const double rate = LocalTicksPerByte(k);
    if (static_cast<double>(advance) > kMaxStep + kRateSlack * bytes * rate)
        return Pair::kUnsettled;
    return Pair::kNormal;
}

double CPcrIndex::VerifiedRate(size_t k) const {
    const CAnchor &left = m_Anchors[k], &right = m_Anchors[k + 1];
    const ULONGLONG bytes = right.m_Offset - left.m_Offset;
    if (!left.m_Verified || bytes < kRateBytes) return 0;
    return static_cast<double>(ClockAdvance(left.m_Pcr, right.m_Pcr)) / static_cast<double>(bytes);
}

// The rate of a neighbouring stretch: read whole, or else between its ends.
double CPcrIndex::SideRate(size_t k) const {
    const double verified = VerifiedRate(k);
    if (verified > 0 || Adjacent(k)) return verified;
    const CAnchor &left = m_Anchors[k], &right = m_Anchors[k + 1];
    const ULONGLONG advance = ClockAdvance(left.m_Pcr, right.m_Pcr);
    const ULONGLONG bytes = right.m_Offset - left.m_Offset;
    if (advance > kPcrWrap / 2 || bytes < kRateBytes) return 0;
    return static_cast<double>(advance) / static_cast<double>(bytes);
}

// The rate on either side of the stretch between anchors k and k + 1 (the
// faster, where both are known): a jump forward shows as far more clock
// between them than that rate allows. Where the rate changes between them,
// the look inside finds the change as well.
// With neither side known, the slowest rate read whole anywhere; with none,
// the median rate between the probes.
double CPcrIndex::LocalTicksPerByte(size_t k) const {
    const double before = k > 0 ? SideRate(k - 1) : 0;
    const double after = k + 2 < m_Anchors.size() ? SideRate(k + 1) : 0;
    if (before > 0 && after > 0) return std::min(before, after);
    if (before > 0 || after > 0) return std::max(before, after);
    return m_SlowestVerified > 0 ? m_SlowestVerified : m_MedianRate;
}

double CPcrIndex::MedianRate() const {
    std::vector<double> rates;
    for (size_t k = 0; k + 1 < m_Anchors.size(); ++k) {
        const CAnchor &left = m_Anchors[k], &right = m_Anchors[k + 1];
        const ULONGLONG advance = ClockAdvance(left.m_Pcr, right.m_Pcr);
        if (advance > kPcrWrap / 2 || left.m_Verified || Adjacent(k)) continue;
        rates.push_back(static_cast<double>(advance) /
                        static_cast<double>(right.m_Offset - left.m_Offset));
    }
    if (rates.empty()) return 0;
    std::nth_element(rates.begin(), rates.begin() + rates.size() / 2, rates.end());
    return rates[rates.size() / 2];
}

// Looks inside every stretch whose ends do not fit one clock, until each is
// either one clock or a jump between two PCRs in a row.
// Only the stretches around what changed since the last time are looked at.
bool CPcrIndex::Settle() {
    while (!m_Failed && m_DirtyLow <= m_DirtyHigh) {
        const size_t low = LowerIndex(m_DirtyLow);
        const size_t high = std::min(LowerIndex(m_DirtyHigh) + 2, m_Anchors.size() - 1);
        size_t k = low >= 2 ? low - 2 : 0;
        while (k < high && Classify(k) != Pair::kUnsettled) ++k;
        if (k >= high) break;
        Refine(k);
    }
    UpdateTimes();
    return !m_Failed;
}

void CPcrIndex::Refine(size_t k) {
    const ULONGLONG left = m_Anchors[k].m_Offset, right = m_Anchors[k + 1].m_Offset;
    const ULONGLONG from = m_Anchors[k].m_ScannedAfter, to = m_Anchors[k + 1].m_ScannedBefore;
    const bool whole = to - from <= kWholeRegion;
    const ULONGLONG start = whole ? from : from + (to - from) / 2;
    std::vector<CPacketRun> runs;
    if (!ScanForward(start, to, !whole, runs)) return;
    InsertRuns(runs);
    MarkScanned(left, right, start, whole);
}

// What a scan of [start, right's scanned start) has shown, whatever the
// bytes there were: no PCR between the anchors it found.
void CPcrIndex::MarkScanned(ULONGLONG left, ULONGLONG right, ULONGLONG start, bool whole) {
    const size_t first = IndexOf(left), last = IndexOf(right);
    if (first >= m_Anchors.size() || last >= m_Anchors.size()) return;
    MarkDirty(left);
    MarkDirty(right);
    if (whole) {
        for (size_t k = first; k < last; ++k)
            if (!m_Anchors[k].m_Verified)
                m_Anchors[k].m_ScannedAfter =
                    std::max(m_Anchors[k].m_ScannedAfter, m_Anchors[k + 1].m_ScannedBefore);
    } else if (last == first + 1) {
        m_Anchors[last].m_ScannedBefore = std::min(m_Anchors[last].m_ScannedBefore, start);
    }
}

size_t CPcrIndex::IndexOf(ULONGLONG offset) const {
    auto at =
        std::lower_bound(m_Anchors.begin(), m_Anchors.end(), offset,
                         [](const CAnchor &a, ULONGLONG value) { return a.m_Offset < value; });
    if (at == m_Anchors.end() || at->m_Offset != offset) return m_Anchors.size();
    return static_cast<size_t>(at - m_Anchors.begin());
}

// Playing times from the anchor before the first that changed, on until
// they stop moving: past what changed they move only where a jump was found
// or lost.
void CPcrIndex::UpdateTimes() {
    if (m_DirtyLow > m_DirtyHigh) return;
    const size_t n = m_Anchors.size();
    size_t k = LowerIndex(m_DirtyLow);
    k = k > 0 ? k - 1 : 0;
    const size_t high = LowerIndex(m_DirtyHigh) + 1;
    m_DirtyLow = ~0ULL;
    m_DirtyHigh = 0;
    if (k == 0) m_Anchors[0].m_Time = 0;
    bool changed = false;
    for (; k + 1 < n; ++k) {
        CAnchor &left = m_Anchors[k];
        ULONGLONG advance = ClockAdvance(left.m_Pcr, m_Anchors[k + 1].m_Pcr);
        const bool jump = Classify(k) == Pair::kJump;
        if (jump != left.m_JumpToNext) {
            m_Jumps = jump ? m_Jumps + 1 : m_Jumps - 1;
            left.m_JumpToNext = jump;
            changed = true;
        }
        // Playing time goes on across a jump as if the clock had gone on: by
        // the interval before it, or an ordinary one.
        if (jump) {
            const ULONGLONG before = left.m_StepBefore;
            advance = before != 0 && before <= kMaxStep ? before : m_TypicalStep;
        }
        const ULONGLONG time = left.m_Time + advance;
        if (k + 1 > high && time == m_Anchors[k + 1].m_Time) break;
        m_Anchors[k + 1].m_Time = time;
    }
    if (changed) ++m_Version;
    if (m_Jumps > kMaxJumps) m_Failed = true;
}

size_t CPcrIndex::AnchorAtOrBefore(ULONGLONG time) const {
    auto after =
        std::upper_bound(m_Anchors.begin(), m_Anchors.end(), time,
                         [](ULONGLONG value, const CAnchor &a) { return value < a.m_Time; });
    return static_cast<size_t>(after - m_Anchors.begin()) - 1;
}

bool CPcrIndex::Locate(ULONGLONG time, ULONGLONG &position) {
    const DWORD version = m_Version;
    ULONGLONG lastRegion = 0;
    for (int step = 0; step < kLocateSteps && !m_Failed && version == m_Version; ++step) {
        const size_t k = AnchorAtOrBefore(time);
        if (k + 1 == m_Anchors.size() || Adjacent(k)) {
            position = m_Anchors[k].m_Offset;
            return true;
        }
        const CAnchor left = m_Anchors[k], right = m_Anchors[k + 1];
        const ULONGLONG from = left.m_ScannedAfter, to = right.m_ScannedBefore;
        const bool whole = to - from <= kWholeRegion;
        // Interpolation converges in a few reads; where it did not halve the
        // region last time (a stretch of very uneven rate), halve it.
        const bool halve = lastRegion != 0 && (to - from) * 2 > lastRegion;
        lastRegion = to - from;
        ULONGLONG start = from;
        if (!whole) {
            double guess = from + (to - from) / 2.0;
            if (!halve)
                guess = left.m_Offset + static_cast<double>(right.m_Offset - left.m_Offset) *
                                            static_cast<double>(time - left.m_Time) /
                                            static_cast<double>(right.m_Time - left.m_Time);
            guess -= kChunk / 2;
            start = static_cast<ULONGLONG>(
                std::min<double>(std::max<double>(guess, static_cast<double>(from)),
                                 static_cast<double>(to - kChunk)));
        }
        std::vector<CPacketRun> runs;
        if (!ScanForward(start, to, !whole, runs)) return false;
        size_t run = 0, sample = 0;
        const bool answered = Answer(runs, k, time, run, sample);
        for (size_t i = 0; i < runs.size(); ++i) {
            std::vector<size_t> keep;
            if (answered && i == run) keep = {sample, sample + 1};
            InsertRun(runs[i], keep);
        }
        MarkScanned(left.m_Offset, right.m_Offset, start, whole);
        if (!Settle()) return false;
        if (answered && version == m_Version) {
            position = runs[run].m_Samples[sample].m_Offset;
            return true;
        }
    }
    return false;
}

// The sample of the last PCR at or before time, when the runs read between
// anchors k and k + 1 hold it and its successor and fit the clock between the
// anchors.
bool CPcrIndex::Answer(const std::vector<CPacketRun> &runs, size_t k, ULONGLONG time, size_t &run,
                       size_t &sample) const {
    const CAnchor &left = m_Anchors[k];
    const ULONGLONG span = ClockAdvance(left.m_Pcr, m_Anchors[k + 1].m_Pcr);
    ULONGLONG last = 0;
    bool found = false;
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::vector<CPcrSample> &samples = runs[r].m_Samples;
        for (size_t i = 0; i < samples.size(); ++i) {
            const ULONGLONG advance = ClockAdvance(left.m_Pcr, samples[i].m_Pcr);
            if (samples[i].m_Offset <= left.m_Offset) continue;
            if (samples[i].m_Offset >= m_Anchors[k + 1].m_Offset) break;
            if (advance < last || advance > span) return false;
            last = advance;
            if (found || i + 1 >= samples.size()) continue;
            const ULONGLONG next = ClockAdvance(left.m_Pcr, samples[i + 1].m_Pcr);
            if (left.m_Time + advance <= time && time < left.m_Time + next && next <= span) {
                run = r;
                sample = i;
                found = true;
            }
        }
    }
    return found;
}

}  // namespace clock_detail
