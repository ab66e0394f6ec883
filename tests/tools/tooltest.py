"""What the console programs' tests against the real tools share: running a
program, Windows paths for Wine, chapter files as the plug-in writes them, and
a test case with a folder of its own."""
import os
import shutil
import subprocess
import tempfile
import unittest


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def checked(args):
    result = run(args)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (args[0], result.returncode,
                                                    result.stderr.decode(errors="replace")))
    return result


def chapter_file(chapters):
    """A chapter file of (time in ms, position, title) as the plug-in writes it:
    UTF-16LE with a byte-order mark."""
    lines = ["[Settings]", "Count=%d" % len(chapters)]
    for i, (ms, position, title) in enumerate(chapters):
        lines += ["Time_%d=%d" % (i, ms), "PosLow_%d=%d" % (i, position & 0xFFFFFFFF),
                  "PosHigh_%d=%d" % (i, position >> 32), "Text_%d=%s" % (i, title)]
    return ("\ufeff" + "\r\n".join(lines) + "\r\n").encode("utf-16-le")


def start_wine(wine_run):
    """Wine's own services start with the first program and keep the pipes
    they inherit open; started here, they hold none of the pipes a test reads."""
    subprocess.run([wine_run, "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class FolderTest(unittest.TestCase):
    """A test case with a fresh folder for each test, gone after it; PREFIX
    names the folder."""
    PREFIX = "tavrel-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.PREFIX)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return self.path(name)
