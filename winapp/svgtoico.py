#!/usr/bin/env python3
"""Renders an SVG into a Windows icon of one size (16 x 16 by default), 32-bit with alpha, for the
Win32 window's resources. The same SVG sources as the Qt window's; rsvg-convert draws them.
   svgtoico.py INPUT.svg OUTPUT.ico [SIZE] [--disabled]
With --disabled the glyph is drawn grey and faint, as a disabled button shows it."""
import struct
import subprocess
import sys
import zlib


def png_rgba(data):
    """The pixels of an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes), as rows."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("svgtoico: not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                sys.exit("svgtoico: expected 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main():
    source, target = sys.argv[1], sys.argv[2]
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    disabled = "--disabled" in sys.argv[4:]
    png = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png", source],
                         check=True, capture_output=True).stdout
    width, height, rows = png_rgba(png)
    if disabled:
        faded = []
        for row in rows:
            line = bytearray(row)
            for i in range(0, len(line), 4):
                grey = (line[i] * 30 + line[i + 1] * 59 + line[i + 2] * 11) // 100
                grey = 128 + grey // 2
                line[i:i + 4] = bytes((grey, grey, grey, line[i + 3] // 2))
            faded.append(bytes(line))
        rows = faded
    # The icon's image: a bottom-up BGRA bitmap, then an AND mask (unused with alpha: all 0).
    pixels = b"".join(bytes(b for i in range(0, len(row), 4)
                            for b in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                      for row in reversed(rows))
    mask = b"\0" * (((width + 31) // 32) * 4 * height)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(target, "wb") as out:
        out.write(directory + image)


if __name__ == "__main__":
    main()
