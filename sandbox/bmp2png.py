"""Turns the tour's 24-bit BMP screenshots into PNG files beside them and
removes the BMPs. Standard library only: the build machine needs no image
tools for the tour."""

import os
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _planes, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24 or width <= 0 or height == 0:
        raise ValueError(f"{path}: not a 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        # Positive heights are stored bottom row first.
        source = abs(height) - 1 - y if height > 0 else y
        start = offset + source * stride
        bgr = data[start:start + width * 3]
        if len(bgr) != width * 3:
            raise ValueError(f"{path}: cut short")
        rgb = bytearray(bgr)
        rgb[0::3], rgb[2::3] = bgr[2::3], bgr[0::3]
        rows.append(bytes(rgb))
    return width, abs(height), rows


def png_bytes(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(paths):
    for path in paths:
        width, height, rows = read_bmp(path)
        target = path[:-4] + ".png" if path.lower().endswith(".bmp") else path + ".png"
        with open(target, "wb") as f:
            f.write(png_bytes(width, height, rows))
    for path in paths:
        os.remove(path)


if __name__ == "__main__":
    main(sys.argv[1:])
