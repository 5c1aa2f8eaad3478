#!/usr/bin/env python3
"""Draws the message list's images: the poll icon, the downloaded
badge, the small download / cancel / failed sprites, the history divider lines, the picture
overlays and the online-document, news and net-disk cards' icons. Uses the drawing helpers of make_images.py (which redraws its own images on import).

Run from this folder: python3 make_msg_list_images.py.
"""
import make_images as m

RED = (230, 72, 72)
GREEN = (52, 168, 83)


def poll():
    layers = [((125, 95, 220), m.rounded(4, 4, 36, 36, 5))]
    for x, top in ((11, 20), (18, 12), (25, 16)):
        layers.append((m.WHITE, m.box(x, top, x + 4, 29)))
    return m.png(m.render(40, 40, layers))


def badge():
    layers = [(GREEN, m.disc(16, 16, 15)), (m.WHITE, m.stroke([(9, 16.5), (14, 21.5), (23, 11)], 3))]
    return m.png(m.render(32, 32, layers))


def sprite(glyph, size):
    """Two states stacked: normal on top, hover below (a blue disc behind the glyph)."""
    top = [((150, 160, 172), glyph(0))]
    bottom = [(m.BLUE, m.disc(size / 2, size * 1.5, size / 2)), (m.WHITE, glyph(size))]
    return m.png(m.render(size, size * 2, top + bottom))


def arrow(dy):
    return lambda x, y: max(m.stroke([(8, 3 + dy), (8, 12 + dy)], 1.8)(x, y),
                            m.stroke([(4.5, 8.5 + dy), (8, 12 + dy), (11.5, 8.5 + dy)], 1.8)(x, y))


def cross(dy):
    return lambda x, y: max(m.stroke([(4.5, 4.5 + dy), (11.5, 11.5 + dy)], 1.8)(x, y),
                            m.stroke([(11.5, 4.5 + dy), (4.5, 11.5 + dy)], 1.8)(x, y))


def failed():
    def state(dy, colour):
        return [(colour, m.disc(16, 16 + dy, 14)),
                (m.WHITE, m.box(14.5, 8 + dy, 17.5, 19 + dy)),
                (m.WHITE, m.disc(16, 23.5 + dy, 2))]
    return m.png(m.render(32, 64, state(0, RED) + state(32, (200, 50, 50))))


def line(to_right):
    def fade(x, y):
        t = x / 65.0 if to_right else 1 - x / 65.0
        return t * m.box(0, 0.5, 65, 1.5)(x, y)
    return m.png(m.render(65, 2, [((200, 205, 212), fade)]))


m.save("images/im_wnd/400_028_40.png", poll())
m.save("images/commonwidget/hd/20000_004@2x.png", badge())
m.save("images/im_wnd/20000_003@1x.png", sprite(arrow, 16))
m.save("images/im_wnd/20000_001@1x.png", sprite(cross, 16))
m.save("images/im_wnd/20000_002_2x.png", failed())
m.save("images/im_wnd/22000_045.png", line(True))
m.save("images/im_wnd/22000_046.png", line(False))
m.save("images/im_wnd/17000_040.png",
       m.png(m.render(14, 14, [((0, 0, 0, ), m.rounded(0, 0, 14, 14, 3)),
                               (m.WHITE, m.stroke([(4, 7), (7, 10), (11, 4)], 1.6))])))
m.save("images/im_wnd/17000_063.png",
       m.png(m.render(14, 8, [(m.WHITE, m.rounded(0, 0, 10, 8, 1.5)),
                              (m.WHITE, lambda x, y: 1.0 if x >= 10 and abs(y - 4) <= (x - 10) + 0.5 else 0.0)])))


# Voice bubbles: a sound wave of a dot and two arcs opening to the right (10 x 12), still and
# moving (the arcs appear one by one); the own side's moving wave opens to the left.
def wave_layers(count, mirror):
    def arc(r):
        ring = m.ring(1.5, 6, r, 1.4)
        return lambda x, y: ring(x, y) if x >= 1.5 + r * 0.45 else 0.0
    parts = [m.disc(1.5, 6, 1.4), arc(4.5), arc(8.5)][:count]
    if mirror:
        parts = [m.offset(lambda x, y, f=f: f(10 - x, y), 0, 0) for f in parts]
    return [(1, p) for p in parts]


def wave_frames(mirror):
    frames = []
    for count in (1, 2, 3):
        layers = wave_layers(count, mirror)
        frames.append([[1 if any(fn(x + 0.5, y + 0.5) >= 0.5 for _, fn in layers) else 0 for x in range(10)]
                       for y in range(12)])
    return frames


GREY = (95, 95, 95)
m.save("images/im_wnd/17000_078.png", m.png(m.render(10, 12, [(GREY, fn) for _, fn in wave_layers(3, False)])))
m.save("images/im_wnd/17000_078.gif", m.gif(wave_frames(False), [GREY], 30))
m.save("images/im_wnd/17000_078_2.gif", m.gif(wave_frames(True), [GREY], 30))

# Video thumbnails: the play mark and the unavailable mark of the round button (44 x 44), and the
# broken-picture placeholder.
SHADE = (40, 40, 40)
m.save("images/im_wnd/17000_071.png",
       m.png(m.render(44, 44, [(SHADE, m.disc(22, 22, 21)),
                               (m.WHITE, lambda x, y: 1.0 if 17 <= x <= 31 and abs(y - 22) <= (31 - x) * 0.6 else 0.0)])))
m.save("images/im_wnd/17000_081.png",
       m.png(m.render(44, 44, [(SHADE, m.disc(22, 22, 21)), (m.WHITE, m.box(20, 11, 24, 27)),
                               (m.WHITE, m.disc(22, 32, 2.4))])))
m.save("images/im_wnd/17000_030_1x_.png",
       m.png(m.render(48, 40, [((200, 205, 212), m.rounded(2, 2, 46, 38, 4)), (m.WHITE, m.rounded(5, 5, 43, 35, 2)),
                               ((200, 205, 212), lambda x, y: 1.0 if y > 30 - abs(x - 18) * 0.9 and 6 < y < 34 and 6 < x < 42 else 0.0),
                               (RED, m.stroke([(30, 8), (42, 20)], 2))])))

# Broadcast and system messages: an envelope, read (grey) and unread (blue with a dot), 17 x 14.
def envelope(colour, dot):
    layers = [(colour, m.rounded(0.5, 1.5, 16.5, 13.5, 1.5)), (m.WHITE, m.rounded(1.8, 2.8, 15.2, 12.2, 0.8)),
              (colour, m.stroke([(1.5, 3), (8.5, 8.5), (15.5, 3)], 1.3))]
    if dot:
        layers.append((RED, m.disc(14.5, 3, 2.5)))
    return m.png(m.render(17, 14, layers))


m.save("images/specialsession/17000_059.png", envelope((160, 160, 160), False))
m.save("images/specialsession/17000_060.png", envelope(m.BLUE, True))

# Online-document cards (40 x 40): one document drawing per kind, told apart by colour and label.
for name, colour, label in (("19000_032", (43, 110, 217), "DOC"), ("19000_033", (33, 150, 83), "XLS"),
                            ("19000_034", (222, 92, 46), "PPT"), ("19000_045", (120, 120, 120), "TXT"),
                            ("19000_046", (214, 48, 49), "PDF")):
    m.save(f"images/im_wnd/{name}.png", m.png(m.render(40, 40, m.document(colour, label))))
# The news card's "view details" arrow (16 x 16).
m.save("images/im_wnd/20000_035.png", m.png(m.render(16, 16, [((127, 127, 127), m.stroke([(6, 3.5), (10.5, 8), (6, 12.5)], 1.6))])))
# The net-disk card's footer mark beside "Network disk" (10 x 11): a cloud over a tray, in the
# footer text's grey.
FOOTER = (127, 127, 127)
m.save("images/im_wnd/17000_115.png", m.png(m.render(10, 11, [
    (FOOTER, m.disc(3.2, 4.6, 2.2)), (FOOTER, m.disc(6, 3.6, 2.8)), (FOOTER, m.rounded(1, 4.6, 9, 6.8, 1.1)),
    (FOOTER, m.box(1, 8.6, 9, 10))])))
