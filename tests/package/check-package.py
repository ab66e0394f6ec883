#!/usr/bin/env python3
"""The zip that users install from, unpacked and checked against the build.

check-package.py --zip ZIP --version X.Y.Z --source SOURCE_DIR BUILD_LIST...

Each BUILD_LIST (package-images.txt in a build folder) names one build's
architecture (x86 or x64), the objdump that reads its images and the images
(the plug-in and each console program, as built). Every image must be in the
zip's folder for its architecture byte for byte, be an image for that
machine, import only Windows system DLLs and carry the version in its
version block; beside the two folders only the readme and the licence.
"""
import argparse
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

README = "Tavrel_Chapter.txt"
LICENSE = "LICENSE.txt"
RT_VERSION = 16
VFT_APP, VFT_DLL = 1, 2
FIXED_SIGNATURE = 0xFEEF04BD
STRING_TABLE = "041104b0"  # Japanese, UTF-16
# Per architecture: the COFF machine and the optional header's magic.
MACHINES = {"x86": (0x14C, 0x10B), "x64": (0x8664, 0x20B)}
ARCHES = sorted(MACHINES)

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


# --- the version block, read from the PE resource section --------------------


def machine(image):
    """(COFF machine, optional header magic) of a PE image."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    (coff_machine,) = struct.unpack_from("<H", image, pe + 4)
    (magic,) = struct.unpack_from("<H", image, pe + 24)
    return coff_machine, magic


def resource_version_block(image):
    """The bytes of the RT_VERSION resource with identifier 1, or None."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    if magic not in (0x10B, 0x20B):
        raise ValueError("neither a PE32 nor a PE32+ image")
    # The data directories follow the fields that PE32+ widens to 64 bits.
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, _ = struct.unpack_from("<II", image, directories + 2 * 8)
    table = []
    for i in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", image, optional + optional_size + 40 * i + 8)
        table.append((va, max(vsize, raw_size), raw))

    def offset(rva):
        for va, size, raw in table:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA 0x%x outside every section" % rva)

    base = offset(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            yield name, target

    def child(directory, wanted):
        for name, target in entries(directory):
            if wanted is None or name == wanted:
                return target
        return None

    level = 0
    for wanted in (RT_VERSION, 1, None):  # type, name, first language
        target = child(level, wanted)
        if target is None:
            return None
        level = target & 0x7FFFFFFF
        if not target & 0x80000000:
            break
    data_rva, size = struct.unpack_from("<II", image, base + level)
    start = offset(data_rva)
    return image[start:start + size]


def align4(n):
    return (n + 3) & ~3


def parse_node(block, start):
    """One VS_VERSIONINFO node: (key, value bytes, is_text, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", block, start)
    end = start + length
    key_end = start + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[start + 6:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = block[value_start:min(value_start + value_bytes, end)]
    children = []
    at = align4(value_start + value_bytes)
    while at + 6 <= end:
        node = parse_node(block, at)
        children.append(node)
        at = align4(node[4])
    return key, value, kind == 1, children, end


def read_version(image):
    """(file type, fixed file version, fixed product version, strings)."""
    block = resource_version_block(image)
    if block is None:
        return None
    key, value, _, children, _ = parse_node(block, 0)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        raise ValueError("malformed VS_VERSIONINFO")
    fields = struct.unpack_from("<13I", value)
    if fields[0] != FIXED_SIGNATURE:
        raise ValueError("no VS_FIXEDFILEINFO signature")

    def quad(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for name, _, _, tables, _ in children:
        if name != "StringFileInfo":
            continue
        for table_key, _, _, rows, _ in tables:
            for row_key, row_value, _, _, _ in rows:
                text = row_value.decode("utf-16-le")
                strings[(table_key, row_key)] = text.split("\0", 1)[0]
    return fields[9], quad(fields[2], fields[3]), quad(fields[4], fields[5]), strings


# --- the checks ---------------------------------------------------------------


def system_dlls(source):
    lines = (source / "tests" / "system-dlls.txt").read_text().splitlines()
    return {line.strip().lower() for line in lines if line.strip() and not line.startswith("#")}


def check_image(name, data, built, arch, version, allowed, objdump, folder):
    label = "%s/%s" % (arch, name)
    if data != built.read_bytes():
        fail("%s in the zip is not the one built (%s); make the package again with "
             "cmake --build BUILD --target package" % (label, built))
    coff_machine, magic = machine(data)
    if (coff_machine, magic) != MACHINES[arch]:
        fail("%s: machine 0x%x, magic 0x%x, not an %s image (0x%x, 0x%x)"
             % (label, coff_machine, magic, arch, *MACHINES[arch]))
    path = folder / name
    headers = subprocess.run([objdump, "-p", str(path)], check=True, capture_output=True, text=True).stdout
    for dll in re.findall(r"^\s*DLL Name: (\S+)", headers, re.M):
        if dll.lower() not in allowed:
            fail("%s imports %s, which is not a Windows system DLL" % (label, dll))

    found = read_version(data)
    if found is None:
        fail("%s has no version block" % label)
        return
    file_type, file_version, product_version, strings = found
    numbers = tuple(int(part) for part in version.split(".")) + (0,)
    expected_type = VFT_DLL if name.endswith(".tvtp") else VFT_APP
    if file_type != expected_type:
        fail("%s: file type %d, not %d" % (label, file_type, expected_type))
    if file_version != numbers or product_version != numbers:
        fail("%s: fixed versions %s and %s, not %s" % (label, file_version, product_version, numbers))
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": "Tavrel_Chapter",
        "OriginalFilename": name,
        "InternalName": pathlib.PurePath(name).stem,
    }
    for key, value in expected.items():
        got = strings.get((STRING_TABLE, key))
        if got != value:
            fail("%s: %s is %r, not %r" % (label, key, got, value))
    for key in ("CompanyName", "LegalCopyright", "FileDescription"):
        if not strings.get((STRING_TABLE, key)):
            fail("%s: no %s" % (label, key))


def ui_texts(source):
    """The command names and the plug-in's failure messages, which the readme
    must give as the plug-in shows them."""
    texts = []
    commands = (source / "commands" / "ChapterCommands.cpp").read_text(encoding="utf-8")
    for english, japanese in re.findall(r'\{\s*COMMAND_\w+\s*,\s*L"(\w+)"\s*,\s*L"([^"]+)"\s*,', commands):
        texts += [english, japanese]
    if not texts:
        fail("no command table found in commands/ChapterCommands.cpp")
    shown_by = [source / "dialogs", source / "commands"]
    for source_file in sorted(f for folder in shown_by for f in folder.glob("*.[ch]*")):
        code = source_file.read_text(encoding="utf-8")
        texts += [m.replace("\\r\\n", "") for m in re.findall(r'L"([^"]*できませんでした。[^"]*)"', code)]
    return texts


def check_readme(data, version, source, images):
    if not data.startswith(b"\xef\xbb\xbf"):
        fail("the readme does not start with a UTF-8 byte-order mark")
    try:
        text = data[3:].decode("utf-8")
    except UnicodeDecodeError as error:
        fail("the readme is not UTF-8: %s" % error)
        return
    if re.search(r"\r(?!\n)|(?<!\r)\n", text) or not text.endswith("\r\n"):
        fail("the readme's lines do not all end in CR LF")
    if not re.search(r"[\u3040-\u30ff]", text):
        fail("the readme is not in Japanese")
    if version not in text.split("\r\n", 1)[0]:
        fail("the readme's first line does not name version %s" % version)
    left = re.findall(r"@\w+@", text)
    if left:
        fail("the readme keeps unconfigured names: %s" % " ".join(left))
    for needed in ui_texts(source) + images:
        if needed not in text:
            fail("the readme never says %r" % needed)


def check_license(data):
    text = data.decode("utf-8")
    for needed in ("MIT License", "Copyright (c)", "Tavrel_Chapter project",
                   "Permission is hereby granted, free of charge"):
        if needed not in text:
            fail("the licence lacks %r" % needed)


def read_build_list(path):
    """(architecture, objdump, images) from a build's package-images.txt."""
    arch, objdump, images = None, None, []
    for line in path.read_text().splitlines():
        key, _, value = line.partition(" ")
        if key == "arch":
            arch = value
        elif key == "objdump":
            objdump = value
        elif key == "image":
            images.append(pathlib.Path(value))
    if arch not in MACHINES or not objdump or not images:
        raise ValueError("%s names no architecture, objdump or images" % path)
    return arch, objdump, images


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("builds", nargs="+", type=pathlib.Path)
    args = parser.parse_args()

    builds = {}
    for path in args.builds:
        if not path.is_file():
            fail("no list of images at %s: build that folder first" % path)
            return 1
        arch, objdump, images = read_build_list(path)
        builds[arch] = (objdump, images)
    if sorted(builds) != ARCHES:
        fail("the builds are for %s, not for %s" % (sorted(builds), ARCHES))

    if args.zip.name != "Tavrel_Chapter-%s.zip" % args.version:
        fail("the package is named %s" % args.zip.name)
    if not args.zip.is_file():
        fail("no package at %s: make it with cmake --build BUILD --target package" % args.zip)
        return 1
    with zipfile.ZipFile(args.zip) as archive, tempfile.TemporaryDirectory() as temp:
        names = [info.filename for info in archive.infolist() if not info.is_dir()]
        expected = [README, LICENSE]
        for arch, (_, images) in builds.items():
            expected += ["%s/%s" % (arch, image.name) for image in images]
        if sorted(names) != sorted(expected):
            fail("the zip holds %s, not %s" % (sorted(names), sorted(expected)))
        archive.extractall(temp)
        folder = pathlib.Path(temp)
        allowed = system_dlls(args.source)
        for arch, (objdump, images) in sorted(builds.items()):
            for image in images:
                name = "%s/%s" % (arch, image.name)
                if name in names:
                    check_image(image.name, (folder / name).read_bytes(), image, arch, args.version,
                                allowed, objdump, folder / arch)
        if README in names:
            shipped = sorted({image.name for _, images in builds.values() for image in images})
            check_readme((folder / README).read_bytes(), args.version, args.source, shipped)
        if LICENSE in names:
            check_license((folder / LICENSE).read_bytes())
    if failures:
        return 1
    print("PASS: %s holds %s" % (args.zip.name, ", ".join(sorted(names))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
