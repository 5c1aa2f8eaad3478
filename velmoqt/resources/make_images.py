#!/usr/bin/env python3
"""Draws the client's small images: default avatars, the card close sprite, check and radio
indicators, menu marks, arrows, the two loading animations, and the login window's title-bar
sprites and the picture beside its QR code; the presence icons and badges, list and tree marks,
search pictures and the pickers' check-box strip; the default group picture, the marked-read
tip's tick, a message box's warning, the app menu's arrow, the main panel's loading spinner and
the organisation refresh marks.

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


def group(size, back=TEAL):
    s = size / 120.0
    return [(back, box(0, 0, size, size)),
            (LIGHT_BLUE, disc(80 * s, 44 * s, 15 * s)), (LIGHT_BLUE, disc(80 * s, 100 * s, 28 * s)),
            (WHITE, disc(48 * s, 50 * s, 18 * s)), (WHITE, disc(48 * s, 112 * s, 34 * s))]


for size, suffix in ((120, ""), (60, "c")):
    save(f"images/common_res/200_001{suffix}.png", png(render(size, size, person(size, BLUE))))
    save(f"images/common_res/200_004{suffix}.png", png(render(size, size, person(size, PINK))))
save("images/common_res/200_025.png", png(render(120, 120, group(120))))
# A group session's own default picture (the chat's settings and avatar picker), told apart from
# the contact lists' group picture by its blue.
save("images/common_res/200_023.png", png(render(120, 120, group(120, BLUE))))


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


# Chat window: the emoticons the table in ../data/sys_face_table.cpp names, as round faces whose
# eyes and mouth vary with the file's number; the ".gif" ones blink.
YELLOW = (255, 204, 51)
ORANGE = (245, 150, 40)
GREEN = (60, 180, 90)
RED = (230, 70, 70)


def face_layers(seed, size=24, blink=False, mood=None):
    c, r = size / 2, size / 2 - 1
    layers = [(ORANGE, disc(c, c, r)), (YELLOW, disc(c, c, r - 1.2))]
    eye_y, eye_dx = c - 3, 3.6 + (seed % 3) * 0.4
    if blink:
        layers += [(DARK, stroke([(c - eye_dx - 1.5, eye_y), (c - eye_dx + 1.5, eye_y)], 1.2)),
                   (DARK, stroke([(c + eye_dx - 1.5, eye_y), (c + eye_dx + 1.5, eye_y)], 1.2))]
    else:
        eye = 1.2 + (seed % 2) * 0.5
        layers += [(DARK, disc(c - eye_dx, eye_y, eye)), (DARK, disc(c + eye_dx, eye_y, eye))]
    mood = seed % 4 if mood is None else mood
    if mood == 0:  # smile
        layers.append((DARK, stroke([(c - 5, c + 3), (c - 2, c + 6), (c + 2, c + 6), (c + 5, c + 3)], 1.4)))
    elif mood == 1:  # frown
        layers.append((DARK, stroke([(c - 5, c + 6), (c - 2, c + 3.5), (c + 2, c + 3.5), (c + 5, c + 6)], 1.4)))
    elif mood == 2:  # open mouth
        layers.append((RED, disc(c, c + 5, 2.6)))
    else:  # flat
        layers.append((DARK, stroke([(c - 4, c + 5), (c + 4, c + 5)], 1.4)))
    if seed % 5 == 0:  # blush
        layers += [(PINK, disc(c - 7, c + 2, 1.8)), (PINK, disc(c + 7, c + 2, 1.8))]
    return layers


def quantise(pixels, palette):
    """Palette indices of an RGBA image: 0 where mostly transparent, else the nearest colour."""
    rows = []
    for row in pixels:
        out = []
        for (r, g, b, a) in row:
            if a < 128:
                out.append(0)
                continue
            best = min(range(len(palette)), key=lambda i: sum((p - q) ** 2 for p, q in zip(palette[i], (r, g, b))))
            out.append(best + 1)
        rows.append(out)
    return rows


def sysface_files():
    """(display name, file) of each row of the table that has a picture."""
    import re
    with open(os.path.join("..", "data", "sys_face_table.cpp"), encoding="utf-8") as f:
        return re.findall(r'"QObject", "([^"]+)"\), "([^"]+\.(?:png|gif))"', f.read())


# A face's mouth follows its display name, so "Smile" smiles and "Sob" frowns; names of no
# clear mood keep a flat mouth rather than a random one.
MOODS = ((0, ("smile", "happy", "awesome", "yeah", "congrat", "cheers", "grin", "chuckle", "joy", "laugh", "lol",
              "smug", "cool", "tongue", "drool", "shy", "kiss", "love", "hug", "clap", "celebrat", "thank", "up",
              "heart", "peace", "ok", "respect", "roger", "please", "sly", "trick", "excite", "acting")),
         (1, ("cry", "sob", "frown", "scowl", "angry", "puke", "grimace", "wilt", "broken", "scold", "whimper",
              "tearing", "poor", "down", "jealous", "pooh", "awkward", "sweat", "toasted", "baldness",
              "helpless", "face", "dark", "no", "shame", "embarrass", "snort", "slight", "surrender")),
         (2, ("astonish", "scream", "shock", "surprise", "what", "puzzl", "dizzy", "yawn", "panic", "scare",
              "oh", "aaagh", "hunger", "speechless", "bah", "crazy", "tremble", "shrunken")))


def face_mood(name):
    """0 smile, 1 frown, 2 open mouth, 3 flat: the first word of the name ("LaughAndCry": laugh)
    that names a mood; a short key matches only a whole word."""
    import re
    words = [name.lower()] + [w.lower() for w in re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+", name)]
    for word in words:
        for mood, keys in MOODS:
            if any(word == key or (len(key) > 2 and word.startswith(key)) for key in keys):
                return mood
    return 3


face_palette = [ORANGE, YELLOW, DARK, RED, PINK]
for number, (title, name) in enumerate(sysface_files()):
    seed = sum(ord(ch) for ch in name) + number
    mood = face_mood(title)
    if name.endswith(".gif"):
        frames = [quantise(render(24, 24, face_layers(seed, blink=b, mood=mood)), face_palette)
                  for b in (False, False, True)]
        save(f"images/sysface/{name}", gif(frames, face_palette, 25))
    else:
        save(f"images/sysface/{name}", png(render(24, 24, face_layers(seed, mood=mood))))


# Three-letter labels in a 3 x 5 pixel font, for the document icons.
GLYPHS = {"C": ("111", "100", "100", "100", "111"), "D": ("110", "101", "101", "101", "110"),
          "F": ("111", "100", "111", "100", "100"), "L": ("100", "100", "100", "100", "111"),
          "O": ("111", "101", "101", "101", "111"), "P": ("111", "101", "111", "100", "100"),
          "S": ("111", "100", "111", "001", "111"), "T": ("111", "010", "010", "010", "010"),
          "X": ("101", "101", "010", "101", "101")}


def label_text(text, x0, y0, cell, gap):
    """Coverage of text set at (x0, y0) in GLYPHS, each font pixel cell x cell units."""
    cells = []
    for i, ch in enumerate(text):
        left = x0 + i * (3 * cell + gap)
        for row, bits in enumerate(GLYPHS[ch]):
            cells += [box(left + col * cell, y0 + row * cell, left + (col + 1) * cell, y0 + (row + 1) * cell)
                      for col, bit in enumerate(bits) if bit == "1"]
    return lambda x, y: max(fn(x, y) for fn in cells)


# File cards: a folder and documents of one colour per kind (40 x 40); a labelled document
# carries its kind ("DOC") in a taller band instead of the plain bar.
def document(colour, label=None):
    page = [((210, 210, 210), rounded(7, 2, 33, 38, 2.5)), (WHITE, rounded(8, 3, 32, 37, 2)),
            (colour, box(13, 9, 27, 11)), (colour, box(13, 14, 27, 16))]
    if label is None:
        return page + [(colour, box(8, 24, 32, 37)), (WHITE, box(12, 29, 28, 31))]
    return page + [(colour, box(8, 22, 32, 37)), (WHITE, label_text(label, 10, 25, 2, 1))]


for number, colour in (("022", (43, 110, 217)), ("023", (222, 92, 46)), ("024", (33, 150, 83)),
                       ("025", (214, 48, 49)), ("026", (120, 120, 120)), ("027", (142, 68, 173)),
                       ("029", (230, 126, 34)), ("030", (22, 160, 133)), ("031", (139, 195, 74)),
                       ("032", (52, 73, 94)), ("033", (149, 165, 166)), ("035", (241, 196, 15)),
                       ("037", (127, 140, 141))):
    save(f"images/im_wnd/400_{number}_40.png", png(render(40, 40, document(colour))))
save("images/im_wnd/400_043_40.png", png(render(40, 40, [
    ((230, 170, 30), rounded(3, 8, 18, 16, 2)), ((240, 185, 40), rounded(3, 11, 37, 34, 2.5)),
    ((255, 210, 80), rounded(3, 15, 37, 34, 2.5))])))
# Remote help: a screen with a hand cursor.
save("images/im_wnd/60000_001.png", png(render(40, 40, [
    (BLUE, rounded(3, 6, 37, 29, 2.5)), (WHITE, box(6, 9, 34, 26)), (BLUE, box(17, 29, 23, 34)),
    (BLUE, box(12, 33, 28, 35.5)), (TEAL, stroke([(17, 13), (17, 22), (21, 19), (25, 22)], 2.2))])))
# Announcement title: a loudspeaker on blue.
save("images/im_wnd/ic2.png", png(render(23, 23, [
    (BLUE, disc(11.5, 11.5, 11)), (WHITE, box(5, 9, 9, 14)),
    (WHITE, stroke([(9, 10), (15, 6), (15, 17), (9, 13)], 1.6)), (WHITE, box(9, 9, 15, 14))])))


# Member badges (14 x 14): the owner's orange person, an administrator's green one.
def badge(colour):
    return [(colour, disc(7, 7, 7)), (WHITE, disc(7, 5.2, 2.3)),
            (WHITE, lambda x, y: min(disc(7, 12.5, 4.2)(x, y), cover(11.8 - y)))]


save("images/common_res/17000_023.png", png(render(14, 14, badge(ORANGE))))
save("images/common_res/17000_080.png", png(render(14, 14, badge(GREEN))))

# Picker check circles (16 x 16 each, top to bottom): unchecked, unchecked disabled, partial,
# checked, checked disabled.
check_layers = []
for band, (edge, fill, mark) in enumerate(((BORDER, WHITE, None), (DISABLED, (245, 245, 245), None),
                                           (BLUE, BLUE, "dash"), (BLUE, BLUE, "tick"),
                                           ((179, 217, 255), (179, 217, 255), "tick"))):
    top = band * 16
    check_layers += [(edge, disc(8, top + 8, 7.5)), (fill, disc(8, top + 8, 6.5))]
    if mark == "tick":
        check_layers.append((WHITE, stroke([(4.5, top + 8), (7, top + 10.5), (11.5, top + 5.5)], 1.6)))
    elif mark == "dash":
        check_layers.append((WHITE, box(4.5, top + 7.2, 11.5, top + 8.8)))
save("images/orgselectwnd/20000_016.png", png(render(16, 80, check_layers)))
# Remove button: light and dark grey circles with a cross.
remove_layers = []
for band, back in enumerate(((204, 204, 204), (140, 140, 140))):
    top = band * 16
    remove_layers.append((back, disc(8, top + 8, 7.5)))
    remove_layers += [(WHITE, fn) for fn in cross(8, top + 8, 3, 1.4)]
save("images/orgselectwnd/20000_001.png", png(render(16, 32, remove_layers)))

# The tips' chevrons (14 x 14): up for older messages, down for newer ones.
for name, sign in (("20000_020", -1), ("20000_026", 1)):
    layers = [(BLUE, disc(7, 7, 7))]
    for dy in (-2, 2):
        y0 = 7 + dy - sign * 1.5
        layers.append((WHITE, stroke([(4, y0), (7, y0 + sign * 3), (10, y0)], 1.3)))
    save(f"images/im_wnd/notice/{name}.png", png(render(14, 14, layers)))

# The emoticon window's tabs (double size): a face for the default stickers, a heart for custom ones.
save("images/im_wnd/17000_028_2x.png", png(render(40, 40, [
    (GREY, ring(20, 20, 11, 2.4)), (GREY, disc(16, 17, 1.8)), (GREY, disc(24, 17, 1.8)),
    (GREY, stroke([(14.5, 23), (17.5, 26), (22.5, 26), (25.5, 23)], 2.2))])))
save("images/im_wnd/17000_029_2x.png", png(render(40, 40, [
    (GREY, disc(15.5, 17, 5.5)), (GREY, disc(24.5, 17, 5.5)),
    (GREY, lambda x, y: cover(min(y - 17, 29 - y - abs(x - 20)) if y >= 17 else -1))])))
# The session list, organisation tree and search: presence icons (18) and badges (15), the
# session badge, the mute mark, tree arrows, folder and company marks, group and session icons,
# the search box's magnifier and clear sprite, the expander sprite, the info spot, the
# advanced-search picture and the tiles of the search popup.
GREEN = (67, 181, 84)
ORANGE = (240, 160, 40)
PURPLE = (140, 100, 220)
RED = (230, 60, 60)
OFFLINE = (170, 170, 170)


def presence_icon(size, colour, mark, highlighted):
    c = size / 2
    layers = [(WHITE, disc(c, c, c - 0.5)) if highlighted else (colour, disc(c, c, c - 1.5)),
              (colour, disc(c, c, c - 1.5)) if highlighted else (colour, disc(c, c, c - 1.5))]
    if highlighted:
        layers.append((WHITE, ring(c, c, c - 3, 1)))
    if mark == "check":
        layers.append((WHITE, stroke([(c - 3.5, c), (c - 1, c + 2.5), (c + 3.5, c - 2.5)], 1.6)))
    elif mark == "web":
        layers += [(WHITE, ring(c, c, c - 5, 1.2)), (WHITE, box(c - 0.6, c - 4.5, c + 0.6, c + 4.5))]
    elif mark == "phone":
        layers += [(WHITE, rounded(c - 2.5, c - 4.5, c + 2.5, c + 4.5, 1)), (colour, box(c - 1.5, c - 3, c + 1.5, c + 2))]
    elif mark == "clock":
        layers += [(WHITE, stroke([(c, c - 4), (c, c), (c + 3, c + 2)], 1.4))]
    elif mark == "mac":
        layers += [(WHITE, rounded(c - 4, c - 3.5, c + 4, c + 2.5, 1)), (WHITE, box(c - 2, c + 3, c + 2, c + 4))]
    elif mark == "v":
        layers += [(WHITE, stroke([(c - 3.5, c - 3), (c, c + 3.5), (c + 3.5, c - 3)], 1.6))]
    elif mark == "dash":
        layers += [(WHITE, box(c - 4, c - 0.8, c + 4, c + 0.8))]
    return png(render(size, size, layers))


STATES = {  # file: (colour, mark, highlighted, size)
    "10000_005.png": (GREEN, "check", False, 18), "10000_006.png": (GREEN, "check", True, 18),
    "10000_009.png": (OFFLINE, "dash", False, 18),
    "10000_014.png": (BLUE, "web", False, 18), "10000_015.png": (BLUE, "web", True, 18),
    "10000_016.png": (PURPLE, "v", False, 18), "10000_017.png": (PURPLE, "v", True, 18),
    "10000_010.png": (TEAL, "phone", False, 18), "10000_011.png": (TEAL, "phone", True, 18),
    "10000_007.png": (ORANGE, "clock", False, 18), "10000_008.png": (ORANGE, "clock", True, 18),
    "10000_012.png": (DARK, "mac", False, 18), "10000_013.png": (DARK, "mac", True, 18),
    "10000_020.png": (GREEN, "check", True, 15), "10000_022.png": (OFFLINE, "dash", True, 15),
    "10000_025.png": (BLUE, "web", True, 15), "10000_026.png": (PURPLE, "v", True, 15),
    "10000_023.png": (TEAL, "phone", True, 15), "10000_021.png": (ORANGE, "clock", True, 15),
    "10000_033.png": (DARK, "mac", True, 15),
}
for name, (colour, mark, lit, size) in STATES.items():
    save(f"images/common_res/status/{name}", presence_icon(size, colour, mark, lit))


def people(size, colour):
    s = size / 18.0
    return [(colour, rounded(0.5, 0.5, size - 0.5, size - 0.5, 3 * s)),
            (WHITE, disc(6.5 * s, 6.5 * s, 2.3 * s)), (WHITE, disc(11.5 * s, 6.5 * s, 2.3 * s)),
            (WHITE, rounded(2.5 * s, 10 * s, 10.5 * s, 15 * s, 2 * s)),
            (WHITE, rounded(7.5 * s, 10 * s, 15.5 * s, 15 * s, 2 * s))]


def bubble(size, colour):
    s = size / 18.0
    return [(colour, rounded(0.5, 0.5, size - 0.5, size - 0.5, 3 * s)),
            (WHITE, rounded(3.5 * s, 4 * s, 14.5 * s, 11.5 * s, 2.5 * s)),
            (WHITE, stroke([(6 * s, 11 * s), (5 * s, 14 * s), (9 * s, 11 * s)], 1.5 * s))]


save("images/common_res/status/10000_038.png", png(render(15, 15, people(15, BLUE))))
save("images/common_res/22000_042.png", png(render(18, 18, people(18, BLUE))))
save("images/common_res/22000_043.png", png(render(18, 18, bubble(18, TEAL))))
save("images/common_res/10000_038.png", png(render(40, 40, [(TEAL, disc(20, 20, 19.5)),
                                                          (WHITE, rounded(12, 9, 28, 31, 2)),
                                                          (TEAL, stroke([(20, 13), (20, 25)], 2.2)),
                                                          (TEAL, stroke([(15.5, 20.5), (20, 25), (24.5, 20.5)], 2.2))])))
save("images/sessionattribute/17000_038.png", png(render(12, 12, [
    (GREY, box(1.5, 4, 4, 8)), (GREY, stroke([(4, 4), (7, 1.5), (7, 10.5), (4, 8)], 1.2)),
    (GREY, stroke([(8.5, 4), (11, 8)], 1.1)), (GREY, stroke([(11, 4), (8.5, 8)], 1.1))])))
save("images/main_wnd/0.png", png(render(14, 14, [(GREY, stroke([(5, 3.5), (9, 7), (5, 10.5)], 1.5))])))
save("images/main_wnd/90.png", png(render(14, 14, [(GREY, stroke([(3.5, 5), (7, 9), (10.5, 5)], 1.5))])))
save("images/main_wnd/10000_004.png", png(render(16, 16, [
    (ORANGE, rounded(1, 3, 7.5, 6.5, 1)), (ORANGE, rounded(1, 4.5, 15, 14, 1.5)),
    ((250, 200, 90), rounded(1.8, 6.5, 14.2, 13.2, 1))])))
save("images/main_wnd/20000b_059.png", png(render(14, 14, [
    (BLUE, box(2, 3, 9, 13)), (BLUE, box(9, 6, 12.5, 13)),
    (WHITE, box(3.5, 4.5, 5, 6)), (WHITE, box(6, 4.5, 7.5, 6)), (WHITE, box(3.5, 7.5, 5, 9)),
    (WHITE, box(6, 7.5, 7.5, 9)), (WHITE, box(4.5, 10.5, 6.5, 13))])))
save("images/searchwnd/17000_035.png", png(render(18, 14, [
    (BLUE, rounded(2, 0.5, 16, 13.5, 2)), (WHITE, disc(6.5, 5.5, 2)),
    (WHITE, rounded(3.5, 8, 9.5, 11.5, 1.5)), (WHITE, box(11, 4, 14.5, 5.2)), (WHITE, box(11, 7.5, 14.5, 8.7))])))
# The expander: an arrow down (collapsed, upper half) over an arrow up (open, lower half).
save("images/searchwnd/more.png", png(render(14, 24, [
    ((0, 127, 255), stroke([(3.5, 4), (7, 7.5), (10.5, 4)], 1.5)),
    ((0, 127, 255), stroke([(3.5, 19.5), (7, 16), (10.5, 19.5)], 1.5))])))
save("images/searchwnd/contact.png", png(render(22, 22, [(BLUE, disc(11, 11, 10.5)),
                                                        (WHITE, disc(11, 8.5, 3.5)),
                                                        (WHITE, rounded(5, 13, 17, 18, 2.5))])))
save("images/searchwnd/group.png", png(render(22, 22, people(22, TEAL))))
save("images/searchwnd/app.png", png(render(22, 22, [
    (ORANGE, rounded(1, 1, 21, 21, 4)), (WHITE, rounded(5, 5, 10, 10, 1)), (WHITE, rounded(12, 5, 17, 10, 1)),
    (WHITE, rounded(5, 12, 10, 17, 1)), (WHITE, rounded(12, 12, 17, 17, 1))])))
save("images/im_wnd/20000_034.png", png(render(64, 64, [
    (BLUE, rounded(0, 0, 64, 64, 10)), (WHITE, ring(28, 28, 13, 5)), (WHITE, stroke([(38, 38), (50, 50)], 6))])))


def magnifier(size, colour):
    s = size / 28.0
    return [(colour, ring(12 * s, 12 * s, 8 * s, 2.6 * s)), (colour, stroke([(18 * s, 18 * s), (24.5 * s, 24.5 * s)], 3 * s))]


save("images/common/searchbar/02_004@2x.png", png(render(28, 28, magnifier(28, GREY))))
# Normal, hover and pressed states of the clear button, one above the other (28 x 28 each).
clear_layers = []
for i, back in enumerate(((200, 200, 200), (160, 160, 160), (120, 120, 120))):
    clear_layers += [(back, disc(14, 14 + 28 * i, 12)),
                     (WHITE, stroke([(9, 9 + 28 * i), (19, 19 + 28 * i)], 2.6)),
                     (WHITE, stroke([(19, 9 + 28 * i), (9, 19 + 28 * i)], 2.6))]
save("images/common/searchbar/20000_027@2x.png", png(render(28, 84, clear_layers)))


# The main window's tool column (double size, drawn 26 wide): messages, document, contacts,
# workbench, todo and the menu, each normal, hover and checked in whiter shades of the column's
# blue; the Org tab's drop-down marks, the create-session button and the empty page's picture.
COLUMN_SHADES = ((150, 185, 222), (205, 222, 240), WHITE)


def tool_icon(kind, ink):
    if kind == "chat":
        return [(ink, rounded(8, 10, 44, 36, 8)), (ink, stroke([(16, 34), (13, 43), (25, 35)], 3)),
                ((0, 84, 168), disc(18, 23, 2.5)), ((0, 84, 168), disc(26, 23, 2.5)), ((0, 84, 168), disc(34, 23, 2.5))]
    if kind == "doc":
        return [(ink, rounded(12, 6, 40, 46, 4)), ((0, 84, 168), box(18, 16, 34, 19)),
                ((0, 84, 168), box(18, 24, 34, 27)), ((0, 84, 168), box(18, 32, 28, 35))]
    if kind == "contact":
        return [(ink, disc(26, 18, 9)), (ink, lambda x, y: cover(min(18 - abs(x - 26), y - 30, 45 - y)))]
    if kind == "work":
        return [(ink, rounded(8, 8, 23, 23, 3)), (ink, rounded(29, 8, 44, 23, 3)),
                (ink, rounded(8, 29, 23, 44, 3)), (ink, rounded(29, 29, 44, 44, 3))]
    if kind == "todo":
        return [(ink, rounded(10, 6, 42, 46, 4)), ((0, 84, 168), stroke([(16, 18), (20, 22), (27, 14)], 3)),
                ((0, 84, 168), box(18, 30, 35, 33)), ((0, 84, 168), box(18, 37, 35, 40))]
    return [(ink, rounded(10, 13, 42, 17, 2)), (ink, rounded(10, 24, 42, 28, 2)), (ink, rounded(10, 35, 42, 39, 2))]


for kind, names in (("chat", ("17000_092", "17000_106", "17000_093")), ("doc", ("17000_116", "17000_118", "17000_117")),
                    ("contact", ("17000_094", "17000_107", "17000_095")),
                    ("work", ("17000_096", "17000_108", "17000_097")), ("todo", ("70000_02", "70000_04", "70000_03")),
                    ("menu", ("17000_099", "17000_101", None))):
    for name, ink in zip(names, COLUMN_SHADES):
        if name:
            save(f"images/main_wnd/new/{name}.png", png(render(52, 52, tool_icon(kind, ink))))
save("images/main_wnd/org_dropdown_triangle_normal.png",
     png(render(16, 16, [(GREY, lambda x, y: cover(min(y - 6, 11 - y - abs(x - 8) * 0.9)))])))
save("images/main_wnd/org_dropdown_triangle_selected.png",
     png(render(16, 16, [((0, 127, 255), lambda x, y: cover(min(y - 6, 11 - y - abs(x - 8) * 0.9)))])))
for name, back in (("17000_103@2x", (220, 221, 222)), ("17000_104@2x", (200, 202, 205))):
    save(f"images/im_wnd/{name}.png", png(render(48, 48, [
        (back, rounded(0, 0, 48, 48, 8)), (DARK, box(14, 22.5, 34, 25.5)), (DARK, box(22.5, 14, 25.5, 34))])))
save("images/im_wnd/17000_032_2x.png", png(render(160, 140, [
    ((226, 229, 233), rounded(14, 14, 146, 104, 22)), ((226, 229, 233), stroke([(44, 100), (36, 128), (76, 102)], 10)),
    ((245, 246, 247), disc(50, 59, 8)), ((245, 246, 247), disc(80, 59, 8)), ((245, 246, 247), disc(110, 59, 8))])))
# The window's title-bar buttons: 30-pixel frames, normal, hover and pressed side by side.
for name, glyph in (("100b_001", "min"), ("100b_002", "max"), ("100b_003", "restore"), ("100b_004", "close")):
    layers = []
    for i, (back, ink) in enumerate((((245, 246, 247), DARK), ((225, 228, 232), DARK),
                                     ((232, 17, 35) if glyph == "close" else (205, 210, 216), WHITE if glyph == "close" else DARK))):
        x0 = 30 * i
        layers.append((back, box(x0, 0, x0 + 30, 30)))
        if glyph == "min":
            layers.append((ink, box(x0 + 10, 14.5, x0 + 20, 15.5)))
        elif glyph == "max":
            layers.append((ink, lambda x, y, x0=x0: cover(min(0.5 - abs(max(abs(x - x0 - 15), abs(y - 15)) - 5), 1))))
        elif glyph == "restore":
            layers.append((ink, lambda x, y, x0=x0: cover(0.5 - abs(max(abs(x - x0 - 14), abs(y - 16)) - 4))))
            layers.append((ink, lambda x, y, x0=x0: cover(min(0.5 - abs(max(abs(x - x0 - 16), abs(y - 14)) - 4),
                                                              max(x - x0 - 18.5, 11.5 - y)))))
        else:
            layers.append((ink, stroke([(x0 + 10.5, 10.5), (x0 + 19.5, 19.5)], 1.1)))
            layers.append((ink, stroke([(x0 + 19.5, 10.5), (x0 + 10.5, 19.5)], 1.1)))
    save(f"images/common_res/{name}.png", png(render(90, 30, layers)))


# Own presence (double size): the state button's online, away and other icons, and the state
# menu's online, leave and offline marks.
def presence_disc(colour, mark):
    layers = [(WHITE, disc(18, 18, 17)), (colour, disc(18, 18, 14))]
    if mark == "check":
        layers.append((WHITE, stroke([(11, 18.5), (16, 23.5), (25, 13)], 3.2)))
    elif mark == "clock":
        layers.append((WHITE, stroke([(18, 9.5), (18, 18.5), (24, 22)], 3)))
    else:
        layers.append((WHITE, box(10, 16.5, 26, 19.5)))
    return layers


for name, colour, mark in (("10000_020", GREEN, "check"), ("10000_021", ORANGE, "clock"), ("10000_022", GREY, "dash"),
                           ("10000_035", GREEN, "check"), ("10000_036", GREY, "dash")):
    save(f"images/common_res/status/hd/{name}.png", png(render(36, 36, presence_disc(colour, mark))))


# The contact pages' favourite (star) and online-reminder (bell) buttons, off and on (double size).
def star(filled, colour):
    points = []
    for i in range(10):
        r = 13 if i % 2 == 0 else 5.5
        a = math.pi / 2 + i * math.pi / 5
        points.append((16 + r * math.cos(a), 17 - r * math.sin(a)))
    inside = lambda x, y: all((bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0 for (ax, ay), (bx, by) in
                              ((points[i], points[(i + 2) % 10]) for i in range(0, 10, 2)))
    outline = stroke(points + [points[0]], 2)
    if filled:
        return [(colour, lambda x, y: max(outline(x, y), 1.0 if inside(x, y) else 0.0))]
    return [(colour, outline)]


def bell(filled, colour):
    body = lambda x, y: cover(min(y - 7, 24 - y, 9 + (y - 7) * 0.25 - abs(x - 16)))
    layers = [(colour, stroke([(16, 4), (16, 7)], 2.2)), (colour, box(5, 23, 27, 25.5)), (colour, disc(16, 28, 2.6))]
    if filled:
        return layers + [(colour, body)]
    return layers + [(colour, lambda x, y: min(body(x, y), 1 - cover(min(y - 9.5, 23 - y, 6.8 + (y - 9.5) * 0.25 - abs(x - 16)))))]


GOLD = (250, 173, 20)
for name, layers in (("18000_003", star(False, GREY)), ("18000_004", star(True, GOLD)),
                     ("18000_008", star(False, GREY)), ("18000_010", star(True, GOLD)),
                     ("18000_009", bell(False, GREY)), ("18000_011", bell(True, BLUE))):
    save(f"images/orguserinfotip/{name}.png", png(render(32, 32, layers)))
# The chat window's header and tool-bar icons, 26 x 26 (and @2x), grey strokes; the buttons'
# hover and pressed backgrounds come from the window's style sheet.
def chat_icon(name):
    ink = (120, 124, 130)
    c = 13
    shapes = {
        "face": [(ink, ring(c, c, 8, 1.6)), (ink, disc(10, 11, 1.2)), (ink, disc(16, 11, 1.2)),
                 (ink, stroke([(9.5, 15), (11.5, 17), (14.5, 17), (16.5, 15)], 1.5))],
        "picture": [(ink, stroke([(5, 7), (21, 7), (21, 19), (5, 19), (5, 7)], 1.5)),
                    (ink, stroke([(7, 17), (11, 12), (14, 15), (16.5, 12.5), (19, 17)], 1.4)), (ink, disc(17, 10, 1.4))],
        "screenshot": [(ink, ring(8.5, 17.5, 2.6, 1.4)), (ink, ring(17.5, 17.5, 2.6, 1.4)),
                       (ink, stroke([(10.5, 15.5), (18, 5)], 1.4)), (ink, stroke([(15.5, 15.5), (8, 5)], 1.4))],
        "file": [(ink, stroke([(7, 5), (15, 5), (19, 9), (19, 21), (7, 21), (7, 5)], 1.5)),
                 (ink, stroke([(15, 5), (15, 9), (19, 9)], 1.3)), (ink, stroke([(10, 14), (16, 14)], 1.3)),
                 (ink, stroke([(10, 17), (16, 17)], 1.3))],
        "vote": [(ink, box(6, 13, 9, 20)), (ink, box(11.5, 8, 14.5, 20)), (ink, box(17, 11, 20, 20)),
                 (ink, stroke([(5, 21), (21, 21)], 1.2))],
        "shake": [(ink, stroke([(5, 13), (8, 8), (11, 18), (14, 8), (17, 18), (20, 13)], 1.5))],
        "receipt": [(ink, ring(c, c, 8, 1.5)), (ink, stroke([(9, 13), (12, 16), (17, 10)], 1.6))],
        "font": [(ink, stroke([(7, 20), (13, 6), (19, 20)], 1.6)), (ink, stroke([(9.5, 15), (16.5, 15)], 1.4))],
        "invite": [(ink, ring(11, 10, 3.5, 1.4)), (ink, stroke([(5, 20), (6.5, 16), (15.5, 16), (17, 20)], 1.4)),
                   (ink, stroke([(20, 9), (20, 15)], 1.4)), (ink, stroke([(17, 12), (23, 12)], 1.4))],
        "group_files": [(ink, stroke([(5, 8), (10, 8), (12, 10), (21, 10), (21, 19), (5, 19), (5, 8)], 1.5))],
        "history": [(ink, ring(c, c, 8, 1.5)), (ink, stroke([(13, 8.5), (13, 13), (16.5, 15)], 1.5))],
        "setting": [(ink, ring(c, c, 6.5, 1.6)), (ink, disc(c, c, 2))]
                   + [(ink, stroke([(c + 7 * math.cos(a), c + 7 * math.sin(a)), (c + 9.5 * math.cos(a), c + 9.5 * math.sin(a))], 2.2))
                      for a in (i * math.pi / 4 for i in range(8))],
        "remote": [(ink, stroke([(5, 6), (21, 6), (21, 17), (5, 17), (5, 6)], 1.5)),
                   (ink, stroke([(13, 17), (13, 20)], 1.5)), (ink, stroke([(9, 20.5), (17, 20.5)], 1.5))],
        "apps": [(ink, box(6, 6, 11, 11)), (ink, box(15, 6, 20, 11)), (ink, box(6, 15, 11, 20)), (ink, box(15, 15, 20, 20))],
    }
    return shapes[name]


for icon in ("face", "picture", "screenshot", "file", "vote", "shake", "receipt", "font", "invite",
             "group_files", "history", "setting", "remote", "apps"):
    SCALE = 1
    save(f"images/im_wnd/imwnd_{icon}.png", png(render(26, 26, chat_icon(icon))))
    SCALE = 2
    save(f"images/im_wnd/imwnd_{icon}@2x.png", png(render(26, 26, chat_icon(icon))))
SCALE = 1


# The member picker: the collapsed department's arrow (right), the picture of an empty search page
# and the "create new chat" button's icon, normal and hovered.
save("images/orgselectwnd/20000_018.png", png(render(10, 10, [(GREY, stroke([(3, 1.5), (6.5, 5), (3, 8.5)], 1.4))])))
save("images/orgselectwnd/22000_041.png", png(render(96, 96, magnifier(96, (205, 218, 235)))))
for suffix, ink in (("n", GREY), ("h", (0, 80, 160))):
    save(f"images/commonwidget/20000_025_{suffix}.png", png(render(17, 17, [
        (ink, disc(7, 5.5, 3.2)), (ink, rounded(1.5, 10, 12.5, 16, 2.5)),
        (ink, stroke([(14, 3), (14, 9)], 1.6)), (ink, stroke([(11, 6), (17, 6)], 1.6))])))


# The chat window's multi-select bar: forward one by one, combine and forward, delete, the custom
# actions' default icon (32 x 32 and @2x, on a round light back), and the page switcher's arrows.
def bar_icon(name):
    back = [((232, 240, 250), disc(16, 16, 15))]
    if name == "17000_109":
        ink = [stroke([(9, 21), (9, 16), (22, 16)], 2), stroke([(18, 12), (22, 16), (18, 20)], 2)]
    elif name == "17000_111":
        ink = [stroke([(8, 10), (18, 10)], 2), stroke([(8, 15), (18, 15)], 2), stroke([(8, 20), (14, 20)], 2),
               stroke([(17, 22), (24, 22)], 2), stroke([(21, 19), (24, 22), (21, 25)], 2)]
    elif name == "17000_113":
        ink = [stroke([(9, 11), (23, 11)], 2), stroke([(13, 11), (13, 8.5), (19, 8.5), (19, 11)], 1.6),
               stroke([(11, 13), (12, 24), (20, 24), (21, 13)], 1.8), stroke([(16, 15), (16, 21)], 1.4)]
    else:
        ink = [box(9, 9, 15, 15), box(17, 9, 23, 15), box(9, 17, 15, 23), box(17, 17, 23, 23)]
    return back + [(BLUE, fn) for fn in ink]


for SCALE, suffix in ((1, ""), (2, "@2x")):
    for name in ("17000_109", "17000_111", "17000_113", "17000_075_normal"):
        save(f"images/multiselectforwardmsg/{name}{suffix}.png", png(render(32, 32, bar_icon(name))))
    save(f"images/multiselectforwardmsg/page_pre{suffix}.png",
         png(render(15, 15, [(GREY, stroke([(9.5, 3), (5, 7.5), (9.5, 12)], 1.6))])))
    save(f"images/multiselectforwardmsg/page_next{suffix}.png",
         png(render(15, 15, [(GREY, stroke([(5.5, 3), (10, 7.5), (5.5, 12)], 1.6))])))
SCALE = 1


# The notice mark of the chat window's dark tips: an exclamation in a ring, white (the tip sizes
# its label by the picture, so it has no @2x form).
save("images/common_res/10000_001.png", png(render(16, 16, [
    (WHITE, ring(8, 8, 6.6, 1.4)), (WHITE, stroke([(8, 4.6), (8, 8.8)], 1.7)), (WHITE, disc(8, 11.2, 1.0))])))


# The work signature's pencil, beside the signature in the chat list (with an @2x form).
for SCALE, suffix in ((1, ""), (2, "@2x")):
    save(f"images/main_wnd/sign_pen{suffix}.png", png(render(14, 14, [
        (GREY, stroke([(3.5, 10.5), (10, 4)], 2.6)), (WHITE, stroke([(4.2, 9.8), (9.3, 4.7)], 0.8)),
        (GREY, stroke([(2, 12), (3.2, 10.8)], 1.2))])))
SCALE = 1


# The tip of messages marked read: a white tick in a ring on the tip's green, 16 x 16 (the tip
# sizes its label by the picture, so no @2x form).
save("images/specialsession/17000_067.png", png(render(16, 16, [
    (WHITE, ring(8, 8, 6.6, 1.4)), (WHITE, stroke([(4.8, 8.2), (7, 10.4), (11.2, 5.8)], 1.6))])))
# The warning of a message box (a file the user may not read): an exclamation on an orange
# disc, 32 x 32.
save("images/messagebox/23000_007.png", png(render(32, 32, [
    (ORANGE, disc(16, 16, 15)), (WHITE, stroke([(16, 8), (16, 18.5)], 3.4)), (WHITE, disc(16, 23.5, 2.1))])))
# The chat window's app-menu buttons: the menu indicator, a small grey arrow pointing down.
save("images/workspace_wnd/19000_011.png", png(render(10, 6, [(GREY, stroke([(1.5, 1.5), (5, 4.8), (8.5, 1.5)], 1.4))])))
# The main window panel's loading picture: the spinner at 24 pixels.
save("images/im_wnd/22000_031.gif", gif(spinner_frames(24, 8), [LIGHT_BLUE, BLUE], 10))


# The organisation tree's refresh action (16 x 16, the menu's normal and disabled modes): two
# arcs chasing each other clockwise, each ending in an arrowhead.
def sync_arrows(ink):
    c, r = 8, 5.2

    def arc(start, end):
        ring_fn = ring(c, c, r, 1.6)
        return lambda x, y: ring_fn(x, y) if start <= math.degrees(math.atan2(y - c, x - c)) % 360 <= end else 0.0

    def head(angle):
        a = math.radians(angle)
        px, py = c + r * math.cos(a), c + r * math.sin(a)
        tx, ty, nx, ny = -math.sin(a), math.cos(a), math.cos(a), math.sin(a)
        corners = [(px + 2.4 * tx, py + 2.4 * ty), (px + 2.3 * nx, py + 2.3 * ny), (px - 2.3 * nx, py - 2.3 * ny)]
        (ax, ay), (bx, by), (qx, qy) = corners
        turn = 1 if (bx - ax) * (qy - ay) - (by - ay) * (qx - ax) > 0 else -1

        def fn(x, y):
            # How far (x, y) lies inside the nearest edge of the triangle.
            inside = min(turn * ((ex - sx) * (y - sy) - (ey - sy) * (x - sx)) / math.hypot(ex - sx, ey - sy)
                         for (sx, sy), (ex, ey) in zip(corners, corners[1:] + corners[:1]))
            return cover(inside)
        return fn

    return [(ink, arc(200, 330)), (ink, head(330)), (ink, arc(20, 150)), (ink, head(150))]


save("images/main_wnd/sync_org_normal.png", png(render(16, 16, sync_arrows((102, 102, 102)))))
save("images/main_wnd/sync_org_disabled.png", png(render(16, 16, sync_arrows((200, 200, 200)))))
