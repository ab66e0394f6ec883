#!/usr/bin/env python3
"""Each line the console programs write is wholly in one language.

Runs the exporter's and the importer's failure paths (and their usage and
summaries) under Wine with a Japanese and an English locale, from which Wine
takes the user's UI language, and checks every line of standard output and
standard error: Japanese lines hold Japanese and no word in Latin letters
outside quotes but the names both languages use; English lines hold nothing
but ASCII outside quotes.

Usage: check-console-language.py WINE_RUN EXPORTER_EXE IMPORTER_EXE STREAM_FOLDER
"""
import os
import subprocess
import re
import sys
import unittest

from tooltest import FolderTest, chapter_file, run, start_wine, windows_path

WINE_RUN, EXPORTER, IMPORTER, STREAMS = sys.argv[1:5]

LOCALES = {"Japanese": "ja_JP.UTF-8", "English": "en_US.UTF-8"}
SHARED = {"Tavrel_ChapterExport", "Tavrel_ChapterImport", "--format", "--help", "-h", "-y", "--overwrite",
          "FORMAT", "CHAPTER_FILE", "OUTPUT_FILE", "CHAPTER_LIST", "RECORDING", "ogm", "ffmetadata",
          "matroska", "text", "OGM", "XML", "DTD", "MiB"}


def unquoted(line, open_mark, close_mark):
    return re.sub(re.escape(open_mark) + ".*?" + re.escape(close_mark), "", line)


def wholly_english(line):
    return all(ord(c) < 0x80 for c in unquoted(line, '"', '"'))


def wholly_japanese(line):
    text = unquoted(unquoted(line, "「", "」"), '"', '"')
    japanese = any("\u3040" <= c <= "\u30ff" or "\u4e00" <= c <= "\u9fff" for c in text)
    words = [w for w in re.findall(r"-*[A-Za-z_][A-Za-z_0-9]*", text) if w not in SHARED]
    return japanese and not words


class LanguageTest(FolderTest):
    PREFIX = "tavrel-language-"

    def setUp(self):
        super().setUp()
        self.chapters = self.write("録画.ini", chapter_file([(5000, 123456, "既存")]))
        self.empty_target = self.path("新規.ini")
        self.stream = os.path.join(STREAMS, "vbr.ts")
        self.lists = {
            "good": self.write("good.txt", "00:00:01.000\tA\n"),
            "bad time": self.write("bad.txt", "00:00:01.000\tA\nx\tB\n"),
            "bad xml": self.write("bad.xml", "<Chapters>\n<EditionEntry>\n</Chapters>\n"),
            "late": self.write("late.txt", "00:20:00.000\tB\n"),
            "ogm name alone": self.write("name.ogm", "CHAPTER01=00:00:01.000\nCHAPTER02NAME=x\n"),
        }
        self.not_chapter_file = self.write("rec.ts", b"\x47\x40\x11\x10" + b"\xff" * 184)
        self.folder_named = {}
        for name in ("フォルダー.ini", "フォルダー.txt", "フォルダー.ts"):
            os.mkdir(self.path(name))
            self.folder_named[os.path.splitext(name)[1]] = self.path(name)
        self.no_clock = self.write("録画.mkv", b"\0" * 5000)

    def runs(self):
        """Each program's ways to fail, and its usage and summaries."""
        w = windows_path
        out = w(self.path("out.txt"))
        lists = self.lists
        yield EXPORTER, []
        yield EXPORTER, ["--help"]
        yield EXPORTER, ["xml", w(self.chapters), out]
        yield EXPORTER, ["ogm", w(self.path("なし.ini")), out]
        yield EXPORTER, ["ogm", w(self.not_chapter_file), out]
        yield EXPORTER, ["ogm", w(self.chapters), w(self.path("missing/out.txt"))]
        yield EXPORTER, ["-x", "ogm", w(self.chapters), out]
        recording = self.write("録画.ts", (b"\x47\x01\x00\x10" + b"\xff" * 184) * 20)
        other = self.write("他.ini", chapter_file([(1000, 0, "他")]))
        for target in (recording, other, self.no_clock, self.chapters):
            yield EXPORTER, ["ogm", w(self.chapters), w(target)]
        yield IMPORTER, []
        yield IMPORTER, ["-h"]
        yield IMPORTER, ["--format", "xml", w(lists["good"]), w(self.stream), w(self.empty_target)]
        yield IMPORTER, ["--list", w(lists["good"]), w(self.stream), w(self.empty_target)]
        yield IMPORTER, [w(self.path("なし.txt")), w(self.stream), w(self.empty_target)]
        for name in ("bad time", "bad xml", "late", "ogm name alone"):
            yield IMPORTER, [w(lists[name]), w(self.stream), w(self.empty_target)]
        yield IMPORTER, [w(lists["good"]), w(self.no_clock), w(self.empty_target)]
        yield IMPORTER, [w(lists["good"]), w(self.path("missing.ts")), w(self.empty_target)]
        yield IMPORTER, [w(lists["good"]), w(self.stream), w(self.not_chapter_file)]
        yield IMPORTER, [w(lists["good"]), w(self.stream), w(self.path("missing/new.ini"))]
        yield IMPORTER, [w(lists["good"]), w(self.stream), w(self.path("clock.ini"))]
        yield IMPORTER, [w(lists["good"]), w(self.no_clock), w(self.chapters)]
        yield from self.folder_runs()

    def folder_runs(self):
        """A folder given for each file that the programs read or write."""
        w = windows_path
        folder = {kind: w(path) for kind, path in self.folder_named.items()}
        good, out = w(self.lists["good"]), w(self.path("out.txt"))
        yield EXPORTER, ["ogm", folder[".ini"], out]
        yield EXPORTER, ["ogm", w(self.chapters), folder[".txt"]]
        yield IMPORTER, [folder[".txt"], w(self.stream), w(self.empty_target)]
        yield IMPORTER, [good, folder[".ts"], w(self.empty_target)]
        yield IMPORTER, [good, w(self.stream), folder[".ini"]]

    def test_every_line_in_one_language(self):
        for language, locale in LOCALES.items():
            env = dict(os.environ, LANG=locale, LC_ALL=locale)
            for program, args in self.runs():
                result = run([WINE_RUN, program] + args, env=env, stdin=subprocess.DEVNULL)
                lines = (result.stdout + result.stderr).decode("utf-8").splitlines()
                with self.subTest(language, program=os.path.basename(program), args=args):
                    self.assertTrue(lines, "something is said")
                    for line in lines:
                        wholly = wholly_japanese if language == "Japanese" else wholly_english
                        self.assertTrue(wholly(line), line)

    def test_a_folder_given_as_a_file_is_called_a_folder(self):
        words = {"Japanese": "フォルダーです", "English": "folder, not a file"}
        for language, locale in LOCALES.items():
            env = dict(os.environ, LANG=locale, LC_ALL=locale)
            for program, args in self.folder_runs():
                result = run([WINE_RUN, program] + args, env=env, stdin=subprocess.DEVNULL)
                said = (result.stdout + result.stderr).decode("utf-8")
                with self.subTest(language, program=os.path.basename(program), args=args):
                    self.assertEqual(1, result.returncode)
                    self.assertIn(words[language], said)
                    self.assertNotIn("(error 5)", said)
                    self.assertNotIn("(エラー 5)", said)

    def test_the_check_tells_a_mixed_line(self):
        self.assertFalse(wholly_japanese('Tavrel_ChapterImport: cannot import chapter list "a": ファイルを開けません。'))
        self.assertFalse(wholly_english('Tavrel_ChapterImport: cannot import chapter list "a": ファイルを開けません。'))
        self.assertFalse(wholly_japanese("usage: Tavrel_ChapterExport FORMAT"))
        self.assertTrue(wholly_japanese("使い方: Tavrel_ChapterImport [--format 形式] チャプターリスト"))


if __name__ == "__main__":
    start_wine(WINE_RUN)
    unittest.main(argv=sys.argv[:1], verbosity=2)
