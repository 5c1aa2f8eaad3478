#!/usr/bin/env python3
"""Draws the message list's images: the poll icon, the downloaded
badge, the small download / cancel / failed sprites, the history divider lines and the picture
overlays. Uses the drawing helpers of make_images.py (which redraws its own images on import).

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
