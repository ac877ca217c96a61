#!/usr/bin/env python3
"""Draws the program's icon, MAINICON: 32 x 32 pixels in the 16 standard colours.

Writes ui/icons/MAINICON.png (for Qt and the desktop entry) and ui/icons/MAINICON.ico
(for the Windows resource script). Both are committed; run this only to change them.
"""
import pathlib
import struct
import zlib

# The 16 colours of the classic Windows palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, SILVER, WHITE, NAVY, YELLOW, TEAL = 0, 8, 7, 15, 4, 11, 6
CLEAR = None
UNUSED = 13  # a colour the picture does not use stands for clear pixels in the PNG


def draw():
    """Three small pages on the left flow into one page of stacked blocks on the right."""
    px = [[CLEAR] * 32 for _ in range(32)]

    def box(x0, y0, x1, y1, fill, edge=BLACK):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                on_edge = x in (x0, x1) or y in (y0, y1)
                px[y][x] = edge if on_edge and edge is not None else fill

    for i in range(3):  # the AMA files
        box(1 + i * 2, 3 + i * 8, 10 + i * 2, 10 + i * 8, WHITE)
        for y in (5 + i * 8, 7 + i * 8):
            for x in range(3 + i * 2, 9 + i * 2):
                px[y][x] = GREY
    for x in range(14, 18):  # the arrow
        px[15][x] = px[16][x] = NAVY
    for d in range(4):
        for y in range(15 - d, 17 + d):
            px[y][18 + 3 - d] = NAVY
    box(21, 1, 30, 30, WHITE)  # the 800 file, its blocks
    for b in range(4):
        y0 = 3 + b * 7
        box(23, y0, 28, y0 + 5, YELLOW if b < 3 else SILVER, edge=TEAL)
    return px


def png(px):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b""
    for row in px:
        nibbles = [UNUSED if p is CLEAR else p for p in row]
        rows += b"\0" + bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, 32, 2))
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = bytes(0 if i == UNUSED else 255 for i in range(16))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"tRNS", trns) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def ico(px):
    xor = b""
    and_mask = b""
    for row in reversed(px):  # bottom-up
        nibbles = [0 if p is CLEAR else p for p in row]
        xor += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, 32, 2))
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is CLEAR else 0)
        and_mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(and_mask), 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    image = header + palette + xor + and_mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22) + image


if __name__ == "__main__":
    out = pathlib.Path(__file__).resolve().parent.parent / "ui" / "icons"
    pixels = draw()
    (out / "MAINICON.png").write_bytes(png(pixels))
    (out / "MAINICON.ico").write_bytes(ico(pixels))
