#!/usr/bin/env python3
"""The console exporter against the tools its files are meant for.

Runs build/Tavrel_ChapterExport.exe under Wine on a chapter file of a small
table of chapters, muxes each export into a Matroska file of a second that
ffmpeg generates (mkvmerge for ogm and Matroska XML, ffmpeg for its metadata
file), reads the chapters back with mkvextract, which shows what the file
holds, and compares start and title of every chapter. Then the program's exit
status and messages for the ways it can fail.

Usage: check-export-tools.py WINE_RUN EXPORTER_EXE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import tooltest
from tooltest import checked, run, windows_path

WINE_RUN, EXPORTER = sys.argv[1], sys.argv[2]

# (time in ms, title) in list order: out of time order, two at one time,
# Japanese titles, characters outside the Basic Multilingual Plane, every
# character that one of the formats escapes, an empty title, hours past 99.
CHAPTERS = [
    (600000, "本編 Aパート"),
    (0, "オープニング"),
    (120000, "\U0001F600 \U00020BB7野家"),
    (120000, ""),
    (360000001, "a=b;c#d\\e &<>\"' ;end#"),
    (30000, "タブ\tの後"),
    (4294967295, "最後"),
]


def export_order():
    """Ascending time, equal times in list order: what every export lists."""
    return sorted(CHAPTERS, key=lambda c: c[0])


def chapter_file(chapters):
    """A chapter file of (time, title), positions 1000 bytes apart."""
    return tooltest.chapter_file([(ms, 1000 * i, title) for i, (ms, title) in enumerate(chapters)])


# The English messages, whatever the machine's own locale.
ENGLISH = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
USAGE = "usage: Tavrel_ChapterExport [-y] FORMAT CHAPTER_FILE OUTPUT_FILE"


def export(fmt, source, target):
    env = ENGLISH
    return run([WINE_RUN, EXPORTER, fmt, windows_path(source), windows_path(target)],
               env=env, stdin=subprocess.DEVNULL)


def ms_of(clock):
    """mkvextract's "HH:MM:SS.nnnnnnnnn"; the nanoseconds must be whole ms."""
    m = re.fullmatch(r"(\d+):(\d\d):(\d\d)\.(\d{9})", clock)
    if not m:
        raise AssertionError("time %r" % clock)
    hours, minutes, seconds, nanos = (int(g) for g in m.groups())
    if nanos % 1000000:
        raise AssertionError("time %r is not whole milliseconds" % clock)
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + nanos // 1000000


def chapters_in(mkv, folder):
    """(start in ms, title) of every chapter atom, in file order."""
    xml = os.path.join(folder, "readback.xml")
    checked(["mkvextract", mkv, "chapters", xml])
    atoms = ET.parse(xml).getroot().iter("ChapterAtom")
    return [(ms_of(a.findtext("ChapterTimeStart")), a.findtext("ChapterDisplay/ChapterString") or "")
            for a in atoms]


class ExportToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tavrel-export-")
        cls.source = os.path.join(cls.folder, "録画 チャプター.ini")
        with open(cls.source, "wb") as f:
            f.write(chapter_file(CHAPTERS))
        cls.video = os.path.join(cls.folder, "video.mkv")
        checked(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 "color=c=black:s=16x16:r=1:d=1", "-c:v", "ffv1", cls.video])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def exported(self, fmt, name):
        target = os.path.join(self.folder, name)
        result = export(fmt, self.source, target)
        self.assertEqual(0, result.returncode, result.stderr.decode(errors="replace"))
        self.assertEqual(b"", result.stderr)
        return target

    def muxed(self, name, args):
        out = os.path.join(self.folder, name)
        checked(args + [out] if args[0] == "ffmpeg" else ["mkvmerge", "-q", "-o", out] + args)
        return out

    def test_ogm_through_mkvmerge(self):
        ogm = self.exported("ogm", "chapters.ogm.txt")
        expected = export_order()
        # mkvmerge names a chapter whose name is empty after its number in
        # the file, unless its name template says otherwise.
        named = [(ms, title or "Chapter %02d" % (i + 1)) for i, (ms, title) in enumerate(expected)]
        cases = [
            ("default", [], named),
            ("empty name template", ["--generate-chapters-name-template", ""], expected),
        ]
        for label, options, want in cases:
            with self.subTest(label):
                mkv = self.muxed("ogm-%d.mkv" % len(options), options + ["--chapters", ogm, self.video])
                self.assertEqual(want, chapters_in(mkv, self.folder))

    def test_matroska_xml_through_mkvmerge(self):
        xml = self.exported("matroska", "chapters.xml")
        mkv = self.muxed("matroska.mkv", ["--chapters", xml, self.video])
        self.assertEqual(export_order(), chapters_in(mkv, self.folder))
        languages = {e.text for e in ET.parse(xml).getroot().iter("ChapterLanguage")}
        self.assertEqual({"jpn"}, languages)

    def test_ffmetadata_through_ffmpeg(self):
        meta = self.exported("ffmetadata", "chapters.ffmetadata.txt")
        mkv = self.muxed("ffmetadata.mkv", ["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", self.video,
                                            "-i", meta, "-map", "0", "-map_chapters", "1", "-c", "copy"])
        self.assertEqual(export_order(), chapters_in(mkv, self.folder))

    def test_ffprobe_reads_each_start_once(self):
        # ffmpeg's Matroska reader drops a chapter whose start is not later
        # than the one before it; every other chapter comes back whole.
        meta = self.exported("ffmetadata", "probe.ffmetadata.txt")
        mkv = self.muxed("probe.mkv", ["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", self.video,
                                       "-i", meta, "-map", "0", "-map_chapters", "1", "-c", "copy"])
        probe = checked(["ffprobe", "-v", "error", "-show_entries", "chapter=time_base,start:chapter_tags=title",
                         "-of", "csv=p=0:nk=1", mkv]).stdout.decode("utf-8")
        got = []
        for line in probe.splitlines():
            time_base, start, title = line.split(",", 2)
            num, den = (int(n) for n in time_base.split("/"))
            got.append((int(start) * num * 1000 // den, title))
        want, last = [], -1
        for ms, title in export_order():
            if ms > last:
                want.append((ms, title))
            last = ms
        # ffprobe's CSV writer quotes a field with a separator or a quote in it.
        self.assertEqual([ms for ms, _ in want], [ms for ms, _ in got])
        for (ms, title), (_, seen) in zip(want, got):
            if not re.search(r'[,"\n]', title):
                self.assertEqual(title, seen, ms)

    def test_text_lists_the_times_as_the_dialogs_show_them(self):
        text = self.exported("text", "chapters.text.txt")
        with open(text, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        lines = data[3:].decode("utf-8").split("\r\n")
        self.assertEqual("", lines.pop())

        def clock(ms):
            return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
        want = ["%s\t%s" % (clock(ms), title.replace("\t", " ")) for ms, title in export_order()]
        self.assertEqual(want, lines)


class ConsoleProgramTest(tooltest.FolderTest):
    """Exit status 0, 1 or 2, and what standard error says."""
    PREFIX = "tavrel-console-"

    def setUp(self):
        super().setUp()
        self.source = os.path.join(self.folder, "チャプター.ini")
        with open(self.source, "wb") as f:
            f.write(chapter_file(CHAPTERS[:2]))

    def wine(self, *args):
        result = self.wine_all(*args)
        return result.returncode, result.stderr.decode("utf-8", errors="replace")

    def wine_all(self, *args):
        return run([WINE_RUN, EXPORTER] + list(args), env=ENGLISH, stdin=subprocess.DEVNULL)

    def test_wrong_arguments_give_2_and_the_usage_line(self):
        out = windows_path(self.path("out.txt"))
        src = windows_path(self.source)
        for args in [(), ("ogm",), ("ogm", src), ("ogm", src, out, "extra"), ("xml", src, out),
                     ("", src, out), ("--help", src, out), ("-h", "x"), ("-y",), ("-y", "ogm", src),
                     ("-f", "ogm", src, out), ("ogm", src, out, "-y")]:
            with self.subTest(args=args):
                status, err = self.wine(*args)
                self.assertEqual(2, status)
                self.assertIn(USAGE, err)
                self.assertFalse(os.path.exists(self.path("out.txt")))
        self.assertIn('unknown format "xml"', self.wine("xml", src, out)[1])
        self.assertIn('unknown option "-f"', self.wine("-f", "ogm", src, out)[1])

    def test_files_that_cannot_be_read_or_written_give_1_and_name_the_file(self):
        big = self.path("big.ini")
        with open(big, "wb") as f:
            f.write(chapter_file(CHAPTERS[:1]))
            f.truncate(32 * 1024 * 1024 + 1)
        existing = self.path("existing.txt")
        with open(existing, "wb") as f:
            f.write(b"left alone")
        os.mkdir(self.path("folder.txt"))
        cases = [
            ("missing input", self.path("なし.ini"), existing, "cannot read chapter file", "(error 2)"),
            ("input is a folder", self.folder, existing, "cannot read chapter file", "a folder, not a file"),
            ("input over 32 MiB", big, existing, "cannot read chapter file", "larger than 33554432 bytes"),
            ("output folder missing", self.source, self.path("missing/out.txt"), "cannot write output file",
             "(error 3)"),
            ("output is a folder", self.source, self.path("folder.txt"), "cannot write output file",
             "a folder, not a file"),
        ]
        for label, source, target, what, reason in cases:
            with self.subTest(label):
                status, err = self.wine("ogm", windows_path(source), windows_path(target))
                self.assertEqual(1, status, err)
                self.assertIn('Tavrel_ChapterExport: %s "%s": ' % (what, windows_path(
                    source if "read" in what else target)), err)
                self.assertIn(reason, err)
                with open(existing, "rb") as f:
                    self.assertEqual(b"left alone", f.read())
        self.assertTrue(os.path.isdir(self.path("folder.txt")))
        self.assertEqual(["big.ini", "existing.txt", "folder.txt", "チャプター.ini"], sorted(os.listdir(self.folder)))

    def test_help_prints_the_usage_on_standard_output(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                result = self.wine_all(flag)
                self.assertEqual((0, b""), (result.returncode, result.stderr))
                out = result.stdout.decode("utf-8")
                self.assertTrue(out.startswith(USAGE + "\n"), out)
        self.assertEqual(["チャプター.ini"], os.listdir(self.folder))

    def test_format_names_in_any_letter_case(self):
        want = "\ufeff00:00:00.000\tオープニング\r\n00:10:00.000\t本編 Aパート\r\n"
        for name in ("TEXT", "Text", "tExT"):
            with self.subTest(name):
                target = self.path("out.txt")
                self.assertEqual((0, ""), self.wine(name, windows_path(self.source), windows_path(target)))
                with open(target, "rb") as f:
                    self.assertEqual(want, f.read().decode("utf-8"))

    def test_a_dash_writes_to_standard_output(self):
        for fmt in ("text", "ogm", "ffmetadata", "matroska"):
            with self.subTest(fmt):
                target = self.path("file." + fmt)
                self.assertEqual((0, ""), self.wine(fmt, windows_path(self.source), windows_path(target)))
                result = self.wine_all(fmt, windows_path(self.source), "-")
                self.assertEqual((0, b""), (result.returncode, result.stderr))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), result.stdout)
        self.assertNotIn("-", os.listdir(self.folder))

    def test_a_dash_never_writes_into_the_chapter_file(self):
        """Standard output sent to the chapter file being exported, as cmd's
        ">>" sends it, is refused as that file by name is; to another file,
        it is written. (Wine gives a program that a Unix shell started with
        its output on a file a handle that hides the file's volume, so the
        test takes cmd's way, the user's.)"""
        def appended(fmt, target):
            # A batch file, so that cmd sees the quotes as they are written.
            script = self.write("export.cmd",
                                '@"%s" %s news.ini - >> %s\r\n' % (windows_path(EXPORTER), fmt, target))
            result = run([WINE_RUN, "cmd.exe", "/c", windows_path(script)], env=ENGLISH, cwd=self.folder,
                         stdin=subprocess.DEVNULL)
            os.remove(script)
            return result.returncode, result.stderr.decode("utf-8")
        shutil.copyfile(self.source, self.path("news.ini"))
        self.source = self.path("news.ini")
        with open(self.source, "rb") as f:
            before = f.read()
        for fmt in ("text", "matroska"):
            with self.subTest(fmt):
                self.assertEqual((1, 'Tavrel_ChapterExport: will not replace output file "-": '
                                     'it is the chapter file being exported\n'), appended(fmt, "news.ini"))
                with open(self.source, "rb") as f:
                    self.assertEqual(before, f.read())
        other = self.write("other.txt", b"")
        self.assertEqual((0, ""), appended("text", "other.txt"))
        with open(other, "rb") as f:
            self.assertTrue(f.read().startswith("\ufeff00:00:00.000\t".encode("utf-8")))

    def test_a_file_that_is_no_chapter_file_is_refused_and_nothing_written(self):
        recording = self.path("rec.ts")
        with open(recording, "wb") as f:
            f.write((b"\x47\x40\x11\x10" + b"\xff" * 184) * 50)
        copy = self.path("copy.ini")
        with open(copy, "wb") as f:
            f.write(chapter_file(CHAPTERS[:2]))
        with open(copy, "rb") as f:
            before = f.read()
        cases = [("swapped arguments", recording, copy),
                 ("a list of another tool", self.path("list.txt"), self.path("out.txt"))]
        with open(self.path("list.txt"), "wb") as f:
            f.write(b"CHAPTER01=00:00:01.000\nCHAPTER01NAME=a\n")
        for label, source, target in cases:
            for target in (target, "-"):
                with self.subTest(label, target=target):
                    result = self.wine_all("ogm", windows_path(source), target if target == "-" else windows_path(target))
                    err = result.stderr.decode("utf-8")
                    self.assertEqual((1, b""), (result.returncode, result.stdout), err)
                    self.assertEqual('Tavrel_ChapterExport: cannot read chapter file "%s": not a chapter file '
                                     '(no [Settings] section with a Count)\n' % windows_path(source), err)
        with open(copy, "rb") as f:
            self.assertEqual(before, f.read())
        self.assertEqual(["copy.ini", "list.txt", "rec.ts", "チャプター.ini"], sorted(os.listdir(self.folder)))

    def test_success_gives_0_and_replaces_a_list_or_an_empty_file(self):
        want = "\ufeff00:00:00.000\tオープニング\r\n00:10:00.000\t本編 Aパート\r\n"
        target = self.path("出力.txt")
        cases = [("empty", [], b""), ("an export before", [], "\ufeff00:00:01.000\t前\r\n".encode("utf-8")),
                 ("a list of another tool", [], b"CHAPTER01=00:00:01.000\nCHAPTER01NAME=a\n"),
                 ("anything, with -y", ["-y"], b"x" * 10000), ("anything, with --overwrite", ["--overwrite"], b"x" * 10000)]
        for label, options, before in cases:
            with self.subTest(label):
                with open(target, "wb") as f:
                    f.write(before)
                status, err = self.wine(*options, "text", windows_path(self.source), windows_path(target))
                self.assertEqual((0, ""), (status, err))
                with open(target, "rb") as f:
                    self.assertEqual(want, f.read().decode("utf-8"))
                self.assertEqual(["チャプター.ini", "出力.txt"], sorted(os.listdir(self.folder)))

    def test_a_recording_a_chapter_file_or_anything_else_at_the_output_stays(self):
        """The importer's arguments given to the exporter, the chapter file
        twice, and other files: exit 1, the file named and what it looks
        like, nothing written."""
        recording = self.write("news.ts", (b"\x47\x01\x00\x10" + b"\xff" * 184) * 5000)
        other = self.write("other.ini", chapter_file(CHAPTERS[2:4]))
        notes = self.write("notes.txt", "メモ\n" * 1000)
        page = self.write("notes.html", "<!DOCTYPE html>\n<html><body>メモ</body></html>\n")
        src = windows_path(self.source)
        upper = "Z:" + os.path.abspath(self.source).replace("/", "\\").replace("チャプター.ini", "チャプター.INI")
        slashes = "Z:" + os.path.abspath(self.source)
        cases = [
            ("a recording", [], recording, "it looks like a recording (give -y to replace it)"),
            ("another chapter file", [], other, "it looks like a chapter file (give -y to replace it)"),
            ("something else", [], notes, "it is neither a chapter list nor empty (give -y to replace it)"),
            ("a web page", [], page, "it is neither a chapter list nor empty (give -y to replace it)"),
            ("the chapter file itself", [], src, "it is the chapter file being exported"),
            ("the chapter file itself, with -y", ["-y"], src, "it is the chapter file being exported"),
            ("the chapter file in capitals, with -y", ["-y"], upper, "it is the chapter file being exported"),
            ("the chapter file with slashes", [], slashes, "it is the chapter file being exported"),
        ]
        def content(name):
            with open(self.path(name), "rb") as f:
                return f.read()
        files = sorted(os.listdir(self.folder))
        contents = {name: content(name) for name in files}
        for label, options, target, why in cases:
            for fmt in ("matroska", "ogm"):
                with self.subTest(label, format=fmt):
                    shown = target if target.startswith("Z:") else windows_path(target)
                    result = self.wine_all(*options, fmt, src, shown)
                    err = result.stderr.decode("utf-8")
                    self.assertEqual((1, b""), (result.returncode, result.stdout), err)
                    self.assertEqual('Tavrel_ChapterExport: will not replace output file "%s": %s\n' % (shown, why),
                                     err)
                    self.assertEqual(files, sorted(os.listdir(self.folder)))
                    for name in files:
                        self.assertEqual(contents[name], content(name), name)
        # Told, it replaces the recording.
        self.assertEqual((0, ""), self.wine("-y", "matroska", src, windows_path(recording)))
        with open(recording, "rb") as f:
            self.assertTrue(f.read().startswith(b"<?xml"))

    def test_a_file_without_chapters_exports_an_empty_list(self):
        empty = self.path("empty.ini")
        with open(empty, "wb") as f:
            f.write("\ufeff[Settings]\r\nCount=0\r\n".encode("utf-16-le"))
        for fmt, want in [("ogm", b"\xef\xbb\xbf"), ("ffmetadata", b";FFMETADATA1\n"), ("text", b"\xef\xbb\xbf")]:
            with self.subTest(fmt):
                target = self.path("empty." + fmt)
                self.assertEqual((0, ""), self.wine(fmt, windows_path(empty), windows_path(target)))
                with open(target, "rb") as f:
                    self.assertEqual(want, f.read())


if __name__ == "__main__":
    tooltest.start_wine(WINE_RUN)
    unittest.main(argv=sys.argv[:1], verbosity=2)
