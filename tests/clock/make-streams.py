#!/usr/bin/env python3
"""Transport streams for the clock tests, made with ffmpeg, and their oracles.

Each stream NAME gets NAME.pcr beside it: one line per packet of the clock's
PID that carries a PCR, "offset ticks", the packet's start (the 192-byte
unit's with time stamps) and its playing time in 27 MHz ticks from the first
PCR. This script reads the PCRs itself; where parts are joined, playing time
goes on from the end of the part before.

Usage: make-streams.py OUTPUT_FOLDER
"""
import os
import random
import subprocess
import sys

OUT = sys.argv[1]
WRAP = (1 << 33) * 300
SIZE = "160x120"


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def still(colour, seconds):
    return lavfi("color=c=%s:s=%s:r=25:d=%d" % (colour, SIZE, seconds))


def busy(seconds):
    return lavfi("testsrc=s=%s:r=25:d=%d" % (SIZE, seconds))


def fractal(seconds):
    return lavfi("mandelbrot=s=%s:r=25,trim=duration=%d" % (SIZE, seconds))


def encode(name, videos, noisy, seconds, extra=()):
    """Videos joined in turn, the noisy ones with grain that costs bytes, MPEG-2
    at a fixed quantiser (so quiet stretches are small), and a tone."""
    inputs, filters, labels = [], [], []
    for i, video in enumerate(videos):
        inputs += video
        if i in noisy:
            filters.append("[%d]noise=alls=30:allf=t[v%d]" % (i, i))
        else:
            filters.append("[%d]null[v%d]" % (i, i))
        labels.append("[v%d]" % i)
    inputs += lavfi("sine=f=440:d=%d" % seconds)
    graph = ";".join(filters) + ";" + "".join(labels) + "concat=n=%d:v=1:a=0[v]" % len(videos)
    path = os.path.join(OUT, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + inputs +
                   ["-filter_complex", graph, "-map", "[v]", "-map", str(len(videos)),
                    "-c:v", "mpeg2video", "-q:v", "8", "-g", "25", "-c:a", "mp2", "-b:a", "32k"] +
                   list(extra) + ["-f", "mpegts", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def pcrs(data, packet):
    """(offset, pcr) of every PCR of the PID that carries the first one."""
    sync, pid, found = packet - 188, None, []
    for offset in range(0, len(data) - packet + 1, packet):
        p = data[offset + sync:offset + packet]
        assert p[0] == 0x47, "no sync at %d" % offset
        if not (p[3] & 0x20) or p[4] < 7 or not (p[5] & 0x10):
            continue
        this = ((p[1] & 0x1F) << 8) | p[2]
        pid = this if pid is None else pid
        if this != pid:
            continue
        base = (p[6] << 25) | (p[7] << 17) | (p[8] << 9) | (p[9] << 1) | (p[10] >> 7)
        found.append((offset, base * 300 + (((p[10] & 1) << 8) | p[11])))
    return found


def across_jump(rows, carried, offset):
    """The playing time of a PCR at offset after the last row, across a jump:
    the last row's time and what the bytes between hold at the rate of the
    last 64 carried intervals."""
    ticks = size = pairs = 0
    for i in range(len(rows) - 1, 0, -1):
        if pairs == 64:
            break
        if carried[i]:
            ticks += rows[i][1] - rows[i - 1][1]
            size += rows[i][0] - rows[i - 1][0]
            pairs += 1
    last = rows[-1][1]
    return last if size == 0 else last + (offset - rows[-1][0]) * ticks // size


def playing_times(parts, packet):
    """Rows for parts joined byte for byte: each part's clock from its own
    first PCR (across the wrap), starting where the part before would have
    had the PCR as across a jump."""
    rows, carried, shift = [], [], 0
    sizes = packet if isinstance(packet, list) else [packet] * len(parts)
    for data, size in zip(parts, sizes):
        found = pcrs(data, size)
        first = found[0][1]
        start = across_jump(rows, carried, shift + found[0][0]) if rows else 0
        for k, (offset, pcr) in enumerate(found):
            rows.append((shift + offset, start + (pcr - first) % WRAP))
            carried.append(k > 0)
        shift += len(data)
    return rows


def cut(data, rows, packet, at, seconds):
    """The bytes with [at s, at + seconds s) taken out, from inside a packet at
    each end, as a cut by bytes falls, and the rows as they then ought to be:
    a PCR packet cut into is left out, and playing time goes on across the
    cut as if seamless, as across a jump."""
    first = min(o for o, t in rows if t >= at * 27000000)
    last = min(o for o, t in rows if t >= (at + seconds) * 27000000)
    start, end = first + 77, last + 131
    before = [r for r in rows if r[0] + packet <= start]
    after = [(o - (end - start), t) for o, t in rows if o >= end]
    shift = after[0][1] - across_jump(before, [k > 0 for k in range(len(before))], after[0][0])
    return (data[:start] + data[end:], before + [(o, t - shift) for o, t in after])


def overlapping(name, overlap):
    """Two recordings joined byte for byte, the second starting overlap s of
    clock before the first ended."""
    first = encode("first.ts", [busy(10), still("navy", 10)], {0}, 20)
    probe = encode("second.ts", [still("olive", 10), fractal(10)], set(), 20)
    last, start = pcrs(first, 188)[-1][1], pcrs(probe, 188)[0][1]
    offset = (last - overlap * 27000000 - start) / 27000000.0
    second = encode("second.ts", [still("olive", 10), fractal(10)], set(), 20,
                    ["-output_ts_offset", "%.6f" % offset])
    back = last - pcrs(second, 188)[0][1]
    assert 0 < back < (overlap + 0.2) * 27000000, "the clock goes back at the join: %d" % back
    write(name, first + second, playing_times([first, second], 188))
    for part in ("first.ts", "second.ts"):
        os.remove(os.path.join(OUT, part))


def write(name, data, rows):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    with open(os.path.join(OUT, name + ".pcr"), "w") as f:
        f.writelines("%d %d\n" % row for row in rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    # Quiet, noisy, quiet, busy: a straight line from size and length misses.
    vbr = [still("0x336699", 15), busy(15), still("gray", 15), fractal(15)]
    data = encode("vbr.ts", vbr, {1}, 60)
    write("vbr.ts", data, playing_times([data], 188))
    data = encode("vbr.m2ts", vbr, {1}, 60, ["-mpegts_m2ts_mode", "1"])
    write("vbr.m2ts", data, playing_times([data], 192))
    # The clock's 33-bit base wraps about 12 s in.
    data = encode("wrap.ts", vbr, {1}, 60, ["-output_ts_offset", "95430"])
    write("wrap.ts", data, playing_times([data], 188))
    # Three recordings joined: the clock goes back, then far forward.
    parts = [encode("a.ts", [busy(10), still("navy", 10)], {0}, 20),
             encode("b.ts", [still("olive", 10), fractal(10)], set(), 20),
             encode("c.ts", [busy(20)], {0}, 20, ["-output_ts_offset", "3000"])]
    write("joined.ts", b"".join(parts), playing_times(parts, 188))
    for name in ("a.ts", "b.ts", "c.ts"):
        os.remove(os.path.join(OUT, name))
    # Bytes of something else, then the stream from inside its first packet.
    skip, prefix = 100, bytes(random.Random(7).randrange(256) for _ in range(61))
    data = open(os.path.join(OUT, "vbr.ts"), "rb").read()
    rows = [(offset - skip + len(prefix), ticks)
            for offset, ticks in playing_times([data], 188) if offset >= skip]
    write("garbage.ts", prefix + data[skip:], rows)
    # Cuts by bytes of 2 s and 30 s, at a variable and at a constant rate.
    vbr = open(os.path.join(OUT, "vbr.ts"), "rb").read()
    cbr = encode("cbr.ts", [still("0x336699", 15), busy(15), still("gray", 15), fractal(15)], {1},
                 60, ["-muxrate", "3000k"])
    os.remove(os.path.join(OUT, "cbr.ts"))
    for label, data in (("vbr", vbr), ("cbr", cbr)):
        rows = playing_times([data], 188)
        write("cut2%s.ts" % label, *cut(data, rows, 188, 20, 2))
        write("cut30%s.ts" % label, *cut(data, rows, 188, 15, 30))
    # Two recordings joined whose programme tables name other PIDs for the
    # PCR, in another version of the tables.
    parts = [encode("a.ts", [busy(10), still("navy", 10)], {0}, 20),
             encode("b.ts", [still("olive", 10), fractal(10)], set(), 20,
                    ["-mpegts_start_pid", "0x150", "-mpegts_pmt_start_pid", "0x1100",
                     "-tables_version", "3"])]
    write("pidjoin.ts", b"".join(parts), playing_times(parts, 188))
    # A recording of 188-byte packets joined by one of 192.
    parts = [parts[0], encode("b.m2ts", [still("olive", 10), fractal(10)], set(), 20,
                              ["-mpegts_m2ts_mode", "1"])]
    write("sizes.ts", b"".join(parts), playing_times(parts, [188, 192]))
    for name in ("a.ts", "b.ts", "b.m2ts"):
        os.remove(os.path.join(OUT, name))
    # Joins where the clock goes back 10 s and 0.6 s.
    overlapping("overlap10.ts", 10)
    overlapping("overlap06.ts", 0.6)


if __name__ == "__main__":
    main()
