#!/usr/bin/env python3
"""Draws the client's small images: default avatars, the card close sprite, check and radio
indicators, menu marks, arrows, the two loading animations, and the login window's title-bar
sprites and the picture beside its QR code.

Run from this folder: python3 make_images.py. Standard library only; the output is kept in the
tree so the build needs no drawing step.
"""
import math
import os
import struct
import zlib

BLUE = (30, 131, 233)
LIGHT_BLUE = (110, 175, 240)
PINK = (236, 112, 150)
TEAL = (38, 166, 154)
GREY = (153, 153, 153)
DARK = (68, 68, 68)
BORDER = (179, 179, 179)
DISABLED = (221, 221, 221)
WHITE = (255, 255, 255)


# Device pixels per drawing unit: 2 while an "@2x" picture is drawn (Qt picks it on screens
# scaled above 1), so shapes are described once in the 1x units.
SCALE = 1


def cover(d):
    """Coverage of a pixel whose centre lies d units inside (>0) or outside (<0) a shape."""
    return max(0.0, min(1.0, d * SCALE + 0.5))


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def disc(cx, cy, r):
    return lambda x, y: cover(r - math.hypot(x - cx, y - cy))


def ring(cx, cy, r, width):
    return lambda x, y: cover(width / 2 - abs(math.hypot(x - cx, y - cy) - r))


def box(x0, y0, x1, y1):
    return lambda x, y: min(cover(x - x0), cover(x1 - x), cover(y - y0), cover(y1 - y))


def stroke(points, width):
    def fn(x, y):
        d = min(seg_dist(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))
        return cover(width / 2 - d)
    return fn


def offset(fn, dx, dy):
    return lambda x, y: fn(x - dx, y - dy)


def render(w, h, layers):
    """layers: (colour, coverage function of (x, y)) painted in order over transparency; w x h
    units, SCALE device pixels each."""
    px = []
    for y in range(h * SCALE):
        row = []
        for x in range(w * SCALE):
            r = g = b = a = 0.0
            for colour, fn in layers:
                ca = fn((x + 0.5) / SCALE, (y + 0.5) / SCALE)
                if ca <= 0:
                    continue
                na = ca + a * (1 - ca)
                r = (colour[0] * ca + r * a * (1 - ca)) / na
                g = (colour[1] * ca + g * a * (1 - ca)) / na
                b = (colour[2] * ca + b * a * (1 - ca)) / na
                a = na
            row.append((int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a * 255 + 0.5)))
        px.append(row)
    return px


def png(pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def gif(frames, colours, delay_cs):
    """frames: rows of palette indices (0 is transparent); colours: up to 255 RGB tuples."""
    h, w = len(frames[0]), len(frames[0][0])
    palette = [(0, 0, 0)] + list(colours)
    palette += [(0, 0, 0)] * (256 - len(palette))
    out = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + bytes(c for p in palette for c in p)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay_cs, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        # 9-bit codes with a clear code before the table would grow: no real compression needed.
        codes, run = [], 0
        for row in frame:
            for index in row:
                if run == 0:
                    codes.append(256)
                codes.append(index)
                run = (run + 1) % 254
        codes.append(257)
        bits, nbits, data = 0, 0, bytearray()
        for code in codes:
            bits |= code << nbits
            nbits += 9
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            data.append(bits & 0xFF)
        out += b"\x08"
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + bytes(block)
        out += b"\x00"
    return out + b"\x3B"


def save(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def person(size, colour):
    s = size / 120.0
    return [(colour, box(0, 0, size, size)),
            (WHITE, disc(60 * s, 46 * s, 20 * s)),
            (WHITE, disc(60 * s, 112 * s, 40 * s))]


def group(size):
    s = size / 120.0
    return [(TEAL, box(0, 0, size, size)),
            (LIGHT_BLUE, disc(80 * s, 44 * s, 15 * s)), (LIGHT_BLUE, disc(80 * s, 100 * s, 28 * s)),
            (WHITE, disc(48 * s, 50 * s, 18 * s)), (WHITE, disc(48 * s, 112 * s, 34 * s))]


for size, suffix in ((120, ""), (60, "c")):
    save(f"images/common_res/200_001{suffix}.png", png(render(size, size, person(size, BLUE))))
    save(f"images/common_res/200_004{suffix}.png", png(render(size, size, person(size, PINK))))
save("images/common_res/200_025.png", png(render(120, 120, group(120))))


def cross(cx, cy, half, width):
    return [stroke([(cx - half, cy - half), (cx + half, cy + half)], width),
            stroke([(cx + half, cy - half), (cx - half, cy + half)], width)]


# Close sprite: three 30-pixel bands (normal, hover, pressed) in the right-hand 30 columns, the
# part the card style sheets cut out.
close_layers = []
for band, (back, ink) in enumerate(((None, GREY), ((232, 232, 232), DARK), ((210, 210, 210), DARK))):
    top = band * 30
    if back:
        close_layers.append((back, disc(75, top + 15, 11)))
    close_layers += [(ink, fn) for fn in cross(75, top + 15, 5, 1.5)]
save("images/common_res/20000_006_1x.png", png(render(90, 90, close_layers)))

save("images/im_wnd/ic.png", png(render(30, 30, [
    (BLUE, disc(15, 15, 13)), (WHITE, stroke([(15, 8), (15, 17)], 3)), (WHITE, disc(15, 22, 1.8))])))
save("images/orgselectwnd/20000_017.png", png(render(10, 10, [(GREY, stroke([(1.5, 3), (5, 6.5), (8.5, 3)], 1.4))])))
save("images/commonwidget/20000_023.png", png(render(12, 6, [(BLUE, stroke([(1, 2.5), (4, 5), (11, 0.5)], 1.3))])))
save("images/commonwidget/17000_074.png", png(render(6, 8, [(DARK, stroke([(1.5, 1), (4.5, 4), (1.5, 7)], 1.3))])))


# Check and radio indicators at double size: three 32-pixel bands (normal, hover, disabled).
def indicator_sprite(shape, checked):
    layers = []
    for band, (edge, fill) in enumerate(((BORDER, BLUE), (BLUE, (52, 151, 251)), (DISABLED, (179, 217, 255)))):
        top = band * 32
        if shape == "box":
            outer = box(3, top + 3, 29, top + 29)
            inner = box(5, top + 5, 27, top + 27)
        else:
            outer = disc(16, top + 16, 13)
            inner = disc(16, top + 16, 11)
        if checked:
            layers.append((fill, outer))
            if shape == "box":
                layers.append((WHITE, stroke([(9, top + 16), (14, top + 21), (23, top + 11)], 3)))
            else:
                layers.append((WHITE, disc(16, top + 16, 5)))
        else:
            layers += [(edge, outer), (WHITE, inner)]
    return png(render(32, 96, layers))


save("images/commonwidget/hd/20000_010.png", indicator_sprite("round", False))
save("images/commonwidget/hd/20000_011.png", indicator_sprite("round", True))
save("images/commonwidget/hd/20000_012.png", indicator_sprite("box", False))
save("images/commonwidget/hd/20000_013.png", indicator_sprite("box", True))


def spinner_frames(size, count):
    """A ring of dots, one of them dark, turning one step per frame; palette 1 light, 2 dark."""
    frames = []
    c, r, dot = size / 2, size / 2 - size / 7, size / 9
    for k in range(count):
        layers = []
        for i in range(count):
            a = 2 * math.pi * i / count
            layers.append((1 if i != k else 2, disc(c + r * math.cos(a), c + r * math.sin(a), dot)))
        frame = []
        for y in range(size):
            row = []
            for x in range(size):
                index = 0
                for colour_index, fn in layers:
                    if fn(x + 0.5, y + 0.5) >= 0.5:
                        index = colour_index
                row.append(index)
            frame.append(row)
        frames.append(frame)
    return frames


save("images/im_wnd/20000_005_s16.gif", gif(spinner_frames(16, 8), [LIGHT_BLUE, BLUE], 10))
save("images/about_wnd/20000_001.gif", gif(spinner_frames(30, 8), [LIGHT_BLUE, BLUE], 10))


# Login window title-bar sprites: three 40-pixel bands (normal, hover, pressed).
def gear(cx, cy):
    layers = [ring(cx, cy, 5.5, 2.2)]
    for i in range(8):
        a = 2 * math.pi * i / 8
        layers.append(stroke([(cx + 6.5 * math.cos(a), cy + 6.5 * math.sin(a)),
                              (cx + 8.5 * math.cos(a), cy + 8.5 * math.sin(a))], 2.6))
    return layers


def title_sprite(glyph, hover_back, press_back, hover_ink):
    layers = []
    for band, (back, ink) in enumerate(((None, GREY), (hover_back, hover_ink), (press_back, hover_ink))):
        top = band * 40
        if back:
            layers.append((back, box(0, top, 40, top + 40)))
        layers += [(ink, fn) for fn in glyph(20, top + 20)]
    return png(render(40, 120, layers))


# Each also at twice the size ("@2x"), for scaled screens.
for SCALE, suffix in ((1, ""), (2, "@2x")):
    save(f"images/login_wnd/11000_011{suffix}.png", title_sprite(gear, (232, 232, 232), (210, 210, 210), DARK))
    save(f"images/login_wnd/11000_012{suffix}.png",
         title_sprite(lambda cx, cy: cross(cx, cy, 6, 1.6), (232, 72, 72), (200, 50, 50), WHITE))
SCALE = 1


# The picture beside the login window's QR code (277 x 300, one per interface language): a phone
# scanning a code. It has no words, so the three languages share the drawing.
def rounded(x0, y0, x1, y1, r):
    def fn(x, y):
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        if dx > 0 and dy > 0:
            return cover(r - math.hypot(dx, dy))
        return min(cover(x - x0), cover(x1 - x), cover(y - y0), cover(y1 - y))
    return fn


def code_modules(size, seed):
    """A code-like pattern of size x size modules: three finder squares and a fixed scatter."""
    grid = [[False] * size for _ in range(size)]
    state = seed
    for y in range(size):
        for x in range(size):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            grid[y][x] = (state >> 16) % 5 < 2
    for fx, fy in ((0, 0), (size - 7, 0), (0, size - 7)):
        for y in range(-1, 8):
            for x in range(-1, 8):
                if 0 <= fx + x < size and 0 <= fy + y < size:
                    ring_cell = x in (0, 6) or y in (0, 6)
                    core = 2 <= x <= 4 and 2 <= y <= 4
                    inside = 0 <= x <= 6 and 0 <= y <= 6
                    grid[fy + y][fx + x] = inside and (ring_cell or core)
    return grid


def modules(x0, y0, cell, grid):
    size = len(grid)

    def fn(x, y):
        cx, cy = int((x - x0) // cell), int((y - y0) // cell)
        if 0 <= cx < size and 0 <= cy < size and grid[cy][cx]:
            return 1.0
        return 0.0
    return fn


def qr_side_tip():
    w, h = 277, 300
    grid = code_modules(21, 20000)
    qx, qy, cell = 96.5, 101, 4
    layers = [((227, 227, 227), rounded(4, 4, w - 4, h - 4, 10)),
              (WHITE, rounded(5, 5, w - 5, h - 5, 9)),
              (DARK, rounded(78, 36, 199, 262, 16)),
              (WHITE, box(85, 58, 192, 232)),
              (GREY, rounded(123, 45, 154, 49, 2)),
              (GREY, ring(138.5, 247, 6, 1.6)),
              (DARK, modules(qx, qy, cell, grid))]
    # Scan brackets round the code and the scanning line across it.
    left, top, right, bottom, arm = qx - 7, qy - 7, qx + 21 * cell + 7, qy + 21 * cell + 7, 14
    for cx, cy, sx, sy in ((left, top, 1, 1), (right, top, -1, 1), (left, bottom, 1, -1), (right, bottom, -1, -1)):
        layers.append((BLUE, stroke([(cx, cy + sy * arm), (cx, cy), (cx + sx * arm, cy)], 2.4)))
    layers.append(((30, 131, 233), box(left + 3, qy + 48, right - 3, qy + 50)))
    return png(render(w, h, layers))


side_tip = qr_side_tip()
for suffix in ("", "_en", "_hk"):
    save(f"images/login_wnd/20000_007{suffix}.png", side_tip)
