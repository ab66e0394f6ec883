#!/usr/bin/env python3
"""The console importer on lists that the real tools wrote, into real streams.

Chapter lists come from mkvtoolnix (Matroska XML and OGM, extracted from a
Matroska file that mkvmerge gave chapters), from ffmpeg (its metadata file of
that Matroska file) and from the exporter (all four formats). They are
imported under Wine into the transport streams that ffmpeg made for the clock
tests, and every position is checked against the stream's PCR as read here:
the packet that carries the last PCR at or before the chapter's time, time 0
being the first PCR. Then what the program does with a chapter file that is
there already, with its own export imported back, with times past the end,
with a recording that has no clock,
with lists that are not lists and with wrong arguments.

Usage: check-import-tools.py WINE_RUN IMPORTER_EXE EXPORTER_EXE STREAM_FOLDER
"""
import functools
import importlib.machinery
import os
import random
import shutil
import subprocess
import sys
import tempfile
import types
import unittest
from fractions import Fraction

from tooltest import FolderTest, chapter_file, checked, start_wine, windows_path

WINE_RUN, IMPORTER, EXPORTER, STREAMS = sys.argv[1:5]

TICKS_PER_MS = 27000
JUMP_TICKS = 3000 * TICKS_PER_MS
USAGE = "usage: Tavrel_ChapterImport [--format FORMAT] CHAPTER_LIST RECORDING CHAPTER_FILE"

# (time in ms, title), given to mkvmerge: Japanese titles, one outside the
# Basic Multilingual Plane, times on either side of the streams' stretches.
TOOL_CHAPTERS = [
    (0, "オープニング"),
    (1234, "本編 Aパート"),
    (15000, "CM明け \U0001F600"),
    (29999, "後半"),
    (44321, "エンディング \U00020BB7"),
    (54987, "次回予告"),
]
# Into the exporter: out of time order, an empty title, every character that
# one of the formats escapes.
EXPORT_CHAPTERS = [
    (30001, "本編"),
    (0, ""),
    (7777, "a=b;c#d\\e &<>\"' ;end#"),
    (52000, "予告 \U0001F600"),
    (15000, "ＣＭ"),
]


def run(args):
    # The English messages, whatever the machine's own locale.
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                          stdin=subprocess.DEVNULL)


def stream_maker():
    """The clock tests' stream script, for its reading of a PCR."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clock", "make-streams.py")
    loader = importlib.machinery.SourceFileLoader("make_streams", path)
    module = types.ModuleType(loader.name)
    module.__file__ = path
    loader.exec_module(module)
    return module


STREAM_MAKER = stream_maker()


def chapters_of(path):
    """(time, position, title) of every chapter in a chapter file, in its order."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(b"\xff\xfe"), "not UTF-16 with a byte-order mark"
    keys = {}
    for line in data[2:].decode("utf-16-le").split("\r\n"):
        key, _, value = line.partition("=")
        if len(value) >= 2 and value[0] == value[-1] == '"':
            value = value[1:-1]
        keys[key] = value
    return [(int(keys["Time_%d" % i]),
             int(keys["PosLow_%d" % i]) | int(keys["PosHigh_%d" % i]) << 32, keys["Text_%d" % i])
            for i in range(int(keys["Count"]))]


def first_packet(data):
    """(packet size, start of the first whole packet): eight sync bytes in a row."""
    for start in range(len(data)):
        for size in (188, 192):
            sync = start + size - 188
            if all(sync + k * size < len(data) and data[sync + k * size] == 0x47 for k in range(8)):
                return size, start
    raise AssertionError("no transport stream")


@functools.lru_cache(maxsize=None)
def clock_of(path):
    """(packet start, playing time in ticks) of every PCR of the PID that carries
    the first one. Where the clock goes back or leaps more than 3 s, playing
    time goes on by what the bytes between hold at the rate of the intervals
    before."""
    with open(path, "rb") as f:
        data = f.read()
    size, start = first_packet(data)
    rows, carried, last = [], [], None
    for offset, pcr in STREAM_MAKER.pcrs(data[start:], size):
        step = 0 if last is None else (pcr - last) % STREAM_MAKER.WRAP
        if last is None or step > JUMP_TICKS:
            ticks = STREAM_MAKER.across_jump(rows, carried, start + offset) if rows else 0
            rows.append((start + offset, ticks))
            carried.append(False)
        else:
            rows.append((start + offset, rows[-1][1] + step))
            carried.append(True)
        last = pcr
    return rows


def table_of(path):
    """The rows the set-up wrote beside a stream cut by bytes, whose packets
    the reading above cannot follow (the clock tests check the table against
    a reading of every PCR)."""
    with open(path + ".pcr") as f:
        return [tuple(int(x) for x in line.split()) for line in f]


def interpolated(ms, known):
    """The straight lines through (0, 0) and the known (time, position) points,
    extended with the last stretch's rate."""
    points = [(0, 0)] + sorted(known)
    for (t0, p0), (t1, p1) in zip(points, points[1:]):
        if ms <= t1 or (t1, p1) == points[-1]:
            return int(p0 + Fraction(p1 - p0, t1 - t0) * (ms - t0))


class Folder(FolderTest):
    PREFIX = "tavrel-import-"

    def imported(self, *args):
        """Exit status, standard output and standard error of one import."""
        result = run([WINE_RUN, IMPORTER] + [windows_path(a) if a.startswith("/") else a for a in args])
        return (result.returncode, result.stdout.decode("utf-8", errors="replace"),
                result.stderr.decode("utf-8", errors="replace"))

    def assertImported(self, *args):
        status, out, err = self.imported(*args)
        self.assertEqual((0, ""), (status, err), out)
        self.assertEqual(1, out.count("\n"), out)
        return out

    def assertOnClock(self, stream, chapters, listed):
        """chapters (from a fresh chapter file) are listed's, each at the packet
        of the last PCR at or before its time."""
        path = os.path.join(STREAMS, stream)
        rows = table_of(path) if stream.startswith("cut") else clock_of(path)
        want = []
        for ms, title in listed:
            offset, ticks = [r for r in rows if r[1] <= ms * TICKS_PER_MS][-1]
            self.assertLess(ms * TICKS_PER_MS - ticks, 100 * TICKS_PER_MS, (stream, ms))
            want.append((ms, offset, title))
        self.assertEqual(sorted(want, key=lambda c: c[1]), chapters)


class ToolListsTest(Folder):
    """Lists the tools wrote, each into a stream, positions against the PCR."""

    @classmethod
    def setUpClass(cls):
        cls.lists = tempfile.mkdtemp(prefix="tavrel-import-lists-")

        def at(name):
            return os.path.join(cls.lists, name)
        ogm = "".join("CHAPTER%02d=%02d:%02d:%02d.%03d\nCHAPTER%02dNAME=%s\n" % (
            i + 1, ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000, i + 1, title)
            for i, (ms, title) in enumerate(TOOL_CHAPTERS))
        with open(at("input.txt"), "wb") as f:
            f.write(b"\xef\xbb\xbf" + ogm.encode("utf-8"))
        # The first half of them, for the streams cut or joined to 30 s.
        with open(at("early.ogm.txt"), "wb") as f:
            f.write("".join(ogm.splitlines(True)[:6]).encode("utf-8"))
        checked(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 "color=c=black:s=16x16:r=1:d=1", "-c:v", "ffv1", at("video.mkv")])
        checked(["mkvmerge", "-q", "-o", at("chapters.mkv"), "--chapters", at("input.txt"), at("video.mkv")])
        checked(["mkvextract", at("chapters.mkv"), "chapters", at("mkvextract.xml")])
        checked(["mkvextract", at("chapters.mkv"), "chapters", "--simple", at("mkvextract.ogm.txt")])
        checked(["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", at("chapters.mkv"), "-f", "ffmetadata",
                 at("ffmpeg.ffmetadata")])
        with open(at("export.ini"), "wb") as f:
            f.write(chapter_file([(ms, 0, title) for ms, title in EXPORT_CHAPTERS]))
        for fmt in ("ogm", "ffmetadata", "matroska", "text"):
            checked([WINE_RUN, EXPORTER, fmt, windows_path(at("export.ini")), windows_path(at("export." + fmt))])
        cls.at = staticmethod(at)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.lists, ignore_errors=True)

    def test_positions_are_the_packets_of_the_pcr_at_or_before_each_time(self):
        cases = [
            ("mkvextract.xml", "vbr.ts", TOOL_CHAPTERS, []),
            ("mkvextract.ogm.txt", "vbr.m2ts", TOOL_CHAPTERS, []),
            ("ffmpeg.ffmetadata", "wrap.ts", TOOL_CHAPTERS, []),
            ("mkvextract.xml", "joined.ts", TOOL_CHAPTERS, []),
            ("mkvextract.ogm.txt", "garbage.ts", TOOL_CHAPTERS, ["--format", "ogm"]),
            ("export.ogm", "joined.ts", EXPORT_CHAPTERS, []),
            ("export.ffmetadata", "joined.ts", EXPORT_CHAPTERS, []),
            ("export.matroska", "vbr.m2ts", EXPORT_CHAPTERS, []),
            ("export.text", "wrap.ts", EXPORT_CHAPTERS, ["--format", "text"]),
            ("early.ogm.txt", "cut30vbr.ts", TOOL_CHAPTERS[:3], []),
            ("early.ogm.txt", "overlap10.ts", TOOL_CHAPTERS[:3], []),
        ]
        for name, stream, listed, options in cases:
            with self.subTest(list=name, stream=stream):
                target = self.path(name + "." + stream + ".ini")
                out = self.assertImported(*options, self.at(name), os.path.join(STREAMS, stream), target)
                self.assertIn("%d of the list's %d chapters added; 0 were there already; the chapter file now "
                              "holds %d;" % ((len(listed),) * 3), out)
                self.assertIn('from the clock of the recording "%s"' % windows_path(os.path.join(STREAMS, stream)),
                              out)
                self.assertOnClock(stream, chapters_of(target), listed)

    def test_a_second_run_changes_nothing_and_existing_chapters_stay(self):
        stream = os.path.join(STREAMS, "vbr.ts")
        rows = clock_of(stream)
        same = [r for r in rows if r[1] <= 1234 * TICKS_PER_MS][-1][0]
        existing = [(1234, same, "既存の同じ時刻"), (20000, 777, "既存 \"引用\"")]
        target = self.write("録画.ini", chapter_file(existing))
        out = self.assertImported(self.at("mkvextract.xml"), stream, target)
        self.assertIn("5 of the list's 6 chapters added; 1 were there already; the chapter file now holds 7;", out)
        chapters = chapters_of(target)
        for chapter in existing:
            self.assertIn(chapter, chapters)
        self.assertEqual(len(existing) + 5, len(chapters))
        before = os.stat(target)
        with open(target, "rb") as f:
            first = f.read()
        out = self.assertImported(self.at("mkvextract.xml"), stream, target)
        self.assertIn("0 of the list's 6 chapters added; 6 were there already; the chapter file now holds 7;", out)
        with open(target, "rb") as f:
            self.assertEqual(first, f.read())
        self.assertEqual(before.st_mtime_ns, os.stat(target).st_mtime_ns)
        self.assertEqual(["録画.ini"], os.listdir(self.folder))


class RecordingWithoutClockTest(Folder):
    KNOWN = [(10000, 1234567, "既存A"), (30000, 4444444, "既存B")]
    TIMES = [3333, 20001, 29999, 47777]
    SIZE = 8 * 1024 * 1024

    def recording(self):
        return self.write("録画.mkv", random.Random(3).randbytes(self.SIZE))

    def test_positions_are_interpolated_through_the_chapters_in_the_file(self):
        recording = self.recording()
        listed = self.write("list.txt", "".join("%s\t%d\n" % (clock(ms), ms) for ms in self.TIMES))
        target = self.write("録画.ini", chapter_file(self.KNOWN))
        out = self.assertImported(listed, recording, target)
        self.assertIn("4 of the list's 4 chapters added; 0 were there already; the chapter file now holds 6;", out)
        self.assertIn('by interpolation through the chapters in the chapter file, as the recording "%s" has no '
                      'clock' % windows_path(recording), out)
        known = [(ms, position) for ms, position, _ in self.KNOWN]
        want = self.KNOWN + [(ms, interpolated(ms, known), str(ms)) for ms in self.TIMES]
        self.assertEqual(sorted(want, key=lambda c: c[1]), chapters_of(target))
        with open(target, "rb") as f:
            first = f.read()
        self.assertIn("0 of the list's 4 chapters added; 4 were there already; the chapter file now holds 6;",
                      self.assertImported(listed, recording, target))
        with open(target, "rb") as f:
            self.assertEqual(first, f.read())

    def test_positions_past_the_recordings_size_are_refused_whole(self):
        recording = self.recording()
        listed = self.write("list.txt", "00:00:03.333\tA\n00:20:34.567\tB\n00:01:00.000\tC\n")
        target = self.write("録画.ini", chapter_file(self.KNOWN))
        with open(target, "rb") as f:
            before = f.read()
        status, out, err = self.imported(listed, recording, target)
        self.assertEqual((1, ""), (status, out), err)
        self.assertIn("00:20:34.567", err)
        with open(target, "rb") as f:
            self.assertEqual(before, f.read())

    def test_with_no_chapter_in_the_file_it_is_refused(self):
        listed = self.write("list.txt", "00:00:01.000\tA\n")
        recording = self.write("録画.mkv", b"\0" * 5000)
        status, out, err = self.imported(listed, recording, self.path("録画.ini"))
        self.assertEqual((1, ""), (status, out))
        self.assertEqual('Tavrel_ChapterImport: cannot import chapter list "%s": no clock in the recording "%s" '
                         'and no chapter of known position to interpolate through\n'
                         % (windows_path(listed), windows_path(recording)), err)
        self.assertFalse(os.path.exists(self.path("録画.ini")))

    def test_a_missing_recording_is_refused_by_name(self):
        listed = self.write("list.txt", "00:00:01.000\tA\n")
        target = self.write("録画.ini", chapter_file(self.KNOWN))
        with open(target, "rb") as f:
            before = f.read()
        missing = self.path("missing.ts")
        status, out, err = self.imported(listed, missing, target)
        self.assertEqual((1, ""), (status, out), err)
        self.assertEqual('Tavrel_ChapterImport: cannot import chapter list "%s": cannot open the recording "%s": '
                         'the file does not exist (error 2)\n' % (windows_path(listed), windows_path(missing)), err)
        with open(target, "rb") as f:
            self.assertEqual(before, f.read())


class RoundTripTest(Folder):
    """A chapter file exported and imported back into itself, for every export
    format: each chapter is there already, at its time, whatever its position,
    so the file stays byte for byte as it was."""
    # As 追加 leaves them, 2,096,952 bytes before the driver's position: at no
    # packet of their time. Titles with characters the formats escape.
    ADDED = [(0, 0, "冒頭"), (1234, 5555, "本編 Aパート"), (15000, 3000001, "CM明け \U0001F600"),
             (29999, 2999999, ""), (44321, 8000000, "a=b;c#d\\e &<>\"'")]

    def test_nothing_is_added_and_the_file_stays_as_it_was(self):
        # Without a clock the chapters in the file are the known points; the
        # recording is large enough to hold every one of them.
        flat = self.path("flat.mkv")
        with open(flat, "wb") as f:
            f.truncate(16 * 1024 * 1024)
        for recording in (os.path.join(STREAMS, "vbr.ts"), flat):
            for fmt in ("ogm", "ffmetadata", "matroska", "text"):
                with self.subTest(recording=os.path.basename(recording), format=fmt):
                    target = self.write("rec.ini", chapter_file(self.ADDED))
                    with open(target, "rb") as f:
                        before = f.read()
                    exported = self.path("rec." + fmt)
                    checked([WINE_RUN, EXPORTER, fmt, windows_path(target), windows_path(exported)])
                    status, out, err = self.imported(exported, recording, target)
                    self.assertEqual((0, ""), (status, err), out)
                    with open(target, "rb") as f:
                        self.assertEqual(before, f.read(), out)


def clock(ms):
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


class RefusedTest(Folder):
    """Exit 1 or 2, the reason, and no chapter file written or changed."""

    def setUp(self):
        super().setUp()
        self.existing = self.write("existing.ini", chapter_file([(5000, 123456, "既存")]))
        self.stream = os.path.join(STREAMS, "vbr.ts")
        self.good = self.write("good.txt", "00:00:01.000\tA\n")

    def assertUntouched(self, names):
        with open(self.existing, "rb") as f:
            self.assertEqual(chapter_file([(5000, 123456, "既存")]), f.read())
        self.assertEqual(sorted(names + ["existing.ini", "good.txt"]), sorted(os.listdir(self.folder)))

    def test_lists_that_cannot_be_imported(self):
        bomb = ('<?xml version="1.0"?>\n<!DOCTYPE lolz [<!ENTITY lol "lol">' +
                "".join('<!ENTITY lol%d "%s">' % (i, ("&lol%d;" % (i - 1) if i > 1 else "&lol;") * 10)
                        for i in range(1, 10)) +
                ']>\n<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:01.000000000'
                '</ChapterTimeStart><ChapterDisplay><ChapterString>&lol9;</ChapterString>'
                '</ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n')
        cases = [
            ("random bytes", "random.bin", bytes(random.Random(5).randrange(256) for _ in range(4096)), [], None),
            ("entity bomb", "bomb.xml", bomb, [], "DTD"),
            ("not the format given", "list.txt", "00:00:01.000\tA\n", ["--format", "ogm"], "OGM"),
            # Lines as a user counts them, whatever ends them.
            ("a bad time on the third of CR LF lines", "crlf.txt", "00:00:01.000\tA\r\n\r\nx\tC\r\n", [],
             "line 3: "),
            ("a bad time on the third of CR lines", "cr.txt", "00:00:01.000\tA\r\rx\tC\r", [], "line 3: "),
            # The first time past the end in the list's order is named.
            ("past the end", "late.txt", "00:00:10.000\tA\n00:20:00.000\tB\n00:10:00.000\tC\n", [],
             'the chapter time 00:20:00.000 lies past the end of the recording "%s"' % windows_path(self.stream)),
        ]
        names = []
        for label, name, data, options, said in cases:
            listed = self.write(name, data)
            names.append(name)
            for target in (self.existing, self.path("new.ini")):
                with self.subTest(label, target=os.path.basename(target)):
                    status, out, err = self.imported(*options, listed, self.stream, target)
                    self.assertEqual((1, ""), (status, out), err)
                    self.assertIn('Tavrel_ChapterImport: cannot import chapter list "%s": ' % windows_path(listed),
                                  err)
                    self.assertIn(said or "", err)
                    self.assertNotIn("00:10:00.000", err)
                    self.assertUntouched(names)

    def test_chapter_files_that_cannot_be_read_whole(self):
        with open(self.existing, "ab") as f:
            f.truncate(32 * 1024 * 1024 + 1)
        with open(self.existing, "rb") as f:
            big = f.read()
        os.mkdir(self.path("folder.ini"))
        cases = [("over 32 MiB", self.existing, "larger than 33554432 bytes"),
                 ("a folder", self.path("folder.ini"), "a folder, not a file")]
        for label, target, reason in cases:
            with self.subTest(label):
                status, out, err = self.imported(self.good, self.stream, target)
                self.assertEqual((1, ""), (status, out), err)
                self.assertIn('cannot read chapter file "%s": ' % windows_path(target), err)
                self.assertIn(reason, err)
        with open(self.existing, "rb") as f:
            self.assertEqual(big, f.read())
        self.assertTrue(os.path.isdir(self.path("folder.ini")))

    def test_a_chapter_file_that_cannot_be_written(self):
        target = self.path("missing/new.ini")
        status, out, err = self.imported(self.good, self.stream, target)
        self.assertEqual((1, ""), (status, out), err)
        self.assertIn('cannot write chapter file "%s": ' % windows_path(target), err)
        self.assertIn("(error 3)", err)
        self.assertUntouched([])

    def test_wrong_arguments_give_2_and_the_usage_line(self):
        g, s, e = self.good, self.stream, self.existing
        cases = [(), (g,), (g, s), (g, s, e, e), ("--format",), ("--format", "ogm", g, s),
                 ("--format", "xml", g, s, e), ("--list", g, s, e), ("--help", g, s, e),
                 ("--format", "ogm", "--format", "ogm", g, s, e)]
        for args in cases:
            with self.subTest(args=args):
                status, out, err = self.imported(*args)
                self.assertEqual((2, ""), (status, out))
                self.assertIn(USAGE, err)
                self.assertUntouched([])
        self.assertIn('unknown format "xml"', self.imported("--format", "xml", g, s, e)[2])

    def test_help_prints_the_usage_on_standard_output(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                status, out, err = self.imported(flag)
                self.assertEqual((0, ""), (status, err))
                self.assertTrue(out.startswith(USAGE + "\n"), out)
                self.assertUntouched([])

    def test_format_names_in_any_letter_case(self):
        for name in ("TEXT", "Text"):
            with self.subTest(name):
                target = self.path("new.ini")
                status, out, err = self.imported("--format", name, self.good, self.stream, target)
                self.assertEqual((0, ""), (status, err), out)
                self.assertIn("1 of the list's 1 chapters added; 0 were there already; the chapter file now holds 1;", out)
                os.remove(target)

    def test_a_chapter_file_that_is_no_chapter_file_is_refused(self):
        for name, data in [("swapped.ini", (b"\x47\x40\x11\x10" + b"\xff" * 184) * 20),
                           ("list.ini", b"CHAPTER01=00:00:01.000\n")]:
            with self.subTest(name):
                target = self.write(name, data)
                status, out, err = self.imported(self.good, self.stream, target)
                self.assertEqual((1, ""), (status, out), err)
                self.assertEqual('Tavrel_ChapterImport: cannot read chapter file "%s": not a chapter file '
                                 '(no [Settings] section with a Count)\n' % windows_path(target), err)
                with open(target, "rb") as f:
                    self.assertEqual(data, f.read())
                os.remove(target)
        self.assertUntouched([])


if __name__ == "__main__":
    start_wine(WINE_RUN)
    unittest.main(argv=sys.argv[:1], verbosity=2)
