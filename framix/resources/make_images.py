#!/usr/bin/env python3
"""Draws the library's small images (message icons, title-bar glyphs, window icon).

Run from this folder: python3 make_images.py. Uses the standard library only; the output is
kept in images/ so the build needs no drawing step.
"""
import math
import struct
import zlib

BLUE = (30, 131, 233)
RED = (229, 57, 53)
GREEN = (67, 160, 71)
YELLOW = (251, 192, 45)


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def cover(d):
    """Coverage of a pixel whose centre is d pixels inside (>0) or outside (<0) a shape."""
    return max(0.0, min(1.0, d + 0.5))


def render(size, layers):
    """layers: list of (colour, alpha function of (x, y) -> 0..1), painted in order."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            r, g, b, a = 0.0, 0.0, 0.0, 0.0
            for colour, fn in layers:
                ca = fn(x + 0.5, y + 0.5)
                if ca <= 0:
                    continue
                na = ca + a * (1 - ca)
                r = (colour[0] * ca + r * a * (1 - ca)) / na
                g = (colour[1] * ca + g * a * (1 - ca)) / na
                b = (colour[2] * ca + b * a * (1 - ca)) / na
                a = na
            px[y][x] = (int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a * 255 + 0.5))
    return px


def png(pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pixels):
    """A 32-bit BMP icon entry (bottom-up BGRA rows, then an all-zero AND mask)."""
    h, w = len(pixels), len(pixels[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(c for p in row for c in (p[2], p[1], p[0], p[3])) for row in reversed(pixels))
    mask = b"\0" * (((w + 31) // 32) * 4 * h)
    image = header + rows + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22) + image


def disc(cx, cy, r):
    return lambda x, y: cover(r - math.hypot(x - cx, y - cy))


def stroke(points, width):
    def fn(x, y):
        d = min(seg_dist(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))
        return cover(width / 2 - d)
    return fn


def triangle(cx, top, bottom, half):
    def fn(x, y):
        if y > bottom:
            return cover(bottom - y)
        edge = half * (y - top) / (bottom - top)
        return min(cover(y - top), cover(edge - abs(x - cx)))
    return fn


def arc(cx, cy, r, start, end, width):
    def fn(x, y):
        ang = math.degrees(math.atan2(y - cy, x - cx)) % 360
        inside = (start <= ang <= end) if start <= end else (ang >= start or ang <= end)
        if inside:
            d = abs(math.hypot(x - cx, y - cy) - r)
        else:
            ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, end)]
            d = min(math.hypot(x - ex, y - ey) for ex, ey in ends)
        return cover(width / 2 - d)
    return fn


WHITE = (255, 255, 255)
S = 48
icons = {
    "errorRed_48.png": [(RED, disc(24, 24, 22)), (WHITE, stroke([(16, 16), (32, 32)], 4.5)),
                        (WHITE, stroke([(32, 16), (16, 32)], 4.5))],
    "informationBlue_48.png": [(BLUE, disc(24, 24, 22)), (WHITE, disc(24, 14, 3)),
                               (WHITE, stroke([(24, 21), (24, 35)], 5))],
    "questionBlue_48.png": [(BLUE, disc(24, 24, 22)), (WHITE, arc(24, 19, 7, 180, 90, 4.5)),
                            (WHITE, stroke([(24, 26), (24, 29)], 4.5)), (WHITE, disc(24, 35, 2.8))],
    "successGreen_48.png": [(GREEN, disc(24, 24, 22)), (WHITE, stroke([(14, 25), (21, 32), (34, 17)], 4.5))],
    "warningYellow_48.png": [(YELLOW, triangle(24, 3, 44, 23)), (WHITE, stroke([(24, 16), (24, 30)], 4.5)),
                             (WHITE, disc(24, 37, 2.8))],
}
for name, layers in icons.items():
    with open(f"images/{name}", "wb") as f:
        f.write(png(render(S, layers)))

BLACK = (51, 51, 51)
glyphs = {
    "minimizeBtn": [stroke([(3, 8.5), (13, 8.5)], 1.2)],
    "maximizeBtn": [stroke([(3.5, 3.5), (12.5, 3.5), (12.5, 12.5), (3.5, 12.5), (3.5, 3.5)], 1.2)],
    "restore": [stroke([(3.5, 5.5), (10.5, 5.5), (10.5, 12.5), (3.5, 12.5), (3.5, 5.5)], 1.2),
                stroke([(5.5, 5.5), (5.5, 3.5), (12.5, 3.5), (12.5, 10.5), (10.5, 10.5)], 1.2)],
    "closeBtn": [stroke([(3.5, 3.5), (12.5, 12.5)], 1.3), stroke([(12.5, 3.5), (3.5, 12.5)], 1.3)],
}
for name, strokes in glyphs.items():
    for colour, suffix in ((BLACK, "Black"), (WHITE, "White")):
        with open(f"images/{name}{suffix}_16.png", "wb") as f:
            f.write(png(render(16, [(colour, s) for s in strokes])))

logo = [(BLUE, lambda x, y: cover(min(x - 1, 31 - x, y - 1, 31 - y))),
        (WHITE, stroke([(9, 9), (16, 23), (23, 9)], 3.5))]
with open("images/300_050.ico", "wb") as f:
    f.write(ico(render(32, logo)))
