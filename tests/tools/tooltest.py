"""What the console programs' tests against the real tools share: running a
program, Windows paths for Wine, and chapter files as the plug-in writes them."""
import os
import subprocess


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
