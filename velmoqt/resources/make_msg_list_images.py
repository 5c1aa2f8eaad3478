#!/usr/bin/env python3
"""Draws the message list's images: file-type icons, the poll and folder icons, the downloaded
badge, the small download / cancel / failed sprites, the history divider lines and the picture
overlays. Uses the drawing helpers of make_images.py (which redraws its own images on import).

Run from this folder: python3 make_msg_list_images.py.
"""
import make_images as m

RED = (230, 72, 72)
GREEN = (52, 168, 83)


def document(colour, mark=None):
    """A page with a folded corner and a coloured band."""
    w = h = 40
    layers = [((214, 219, 226), m.rounded(6, 2, 34, 38, 3)),
              (m.WHITE, m.rounded(7, 3, 33, 37, 2)),
              ((214, 219, 226), m.stroke([(26, 3), (26, 10), (33, 10)], 1.2)),
              (colour, m.rounded(7, 22, 33, 33, 1))]
    for y in (14, 18):
        layers.append(((200, 205, 212), m.box(11, y, 24, y + 1.4)))
    if mark:
        layers.append((m.WHITE, mark))
    return m.png(m.render(w, h, layers))


def folder():
    layers = [((240, 180, 50), m.rounded(3, 8, 20, 16, 2)),
              ((250, 200, 70), m.rounded(3, 12, 37, 34, 3)),
              ((255, 220, 110), m.box(3, 16, 37, 18))]
    return m.png(m.render(40, 40, layers))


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


icons = {"022": (43, 120, 228), "023": (235, 120, 50), "024": (40, 160, 90), "025": (220, 60, 60),
         "026": (150, 160, 172), "027": (100, 110, 200), "029": (0, 150, 170), "030": (170, 90, 200),
         "031": (120, 190, 60), "032": (80, 90, 110), "033": (120, 130, 140), "035": (38, 166, 154),
         "037": (170, 178, 190)}
for code, colour in icons.items():
    m.save(f"images/im_wnd/400_{code}_40.png", document(colour))
m.save("images/im_wnd/400_043_40.png", folder())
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
