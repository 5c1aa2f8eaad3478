#!/usr/bin/env python3
"""Draws the program's window icon (an ICO) and its two tray images: the speech-bubble icon and
the blank 16 x 16 phase of the flashing.

Run from this folder: python3 make_images.py. Standard library only; the output is kept in the
tree so the build needs no drawing step.
"""
import struct
import zlib

BLUE = (30, 131, 233)
WHITE = (255, 255, 255)


def bubble(size):
    """RGBA rows of a round blue bubble with three white dots."""
    rows = []
    c = (size - 1) / 2.0
    r = size * 0.45
    for y in range(size):
        row = []
        for x in range(size):
            d = ((x - c) ** 2 + (y - c * 0.9) ** 2) ** 0.5
            a = max(0.0, min(1.0, r - d + 0.5))
            # the bubble's tail, bottom left
            if y > c and x < c and (x - size * 0.15) + (size - 1 - y) * 0.6 < size * 0.35 and y < size - 0.5:
                a = max(a, 1.0 if x >= size * 0.12 else 0.0)
            colour = BLUE
            for dx in (-0.25, 0.0, 0.25):
                if ((x - (c + dx * size)) ** 2 + (y - c * 0.9) ** 2) ** 0.5 < size * 0.07:
                    colour = WHITE
            row.append(colour + (int(round(a * 255)),))
        rows.append(row)
    return rows


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    h, w = len(rows), len(rows[0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO of 32-bit BMP entries (read by Qt's own ico plugin)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for rows in images:
        size = len(rows)
        pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
        mask_row = ((size + 31) // 32) * 4
        blob = (struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels), 0, 0, 0, 0) + pixels +
                b"\x00" * (mask_row * size))
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


with open("images/tray/300_050_016.png", "wb") as f:
    f.write(png(bubble(16)))
with open("images/tray/300_000.png", "wb") as f:
    f.write(png([[(0, 0, 0, 0)] * 16 for _ in range(16)]))
with open("images/300_050.ico", "wb") as f:
    f.write(ico([bubble(16), bubble(32), bubble(48)]))
