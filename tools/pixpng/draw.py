#!/usr/bin/env python3
"""Draws our pictures and writes them as ui/pictures/*.pix.

The .pix files are what the program uses and what reviewers read; this
script is only how they were drawn. Run it from anywhere:
    python3 tools/pixpng/draw.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "pictures")

COLOURS = {  # palette character -> RRGGBB
    ".": "808000",  # olive: the transparent background of button glyphs
    "#": "000000",
    "w": "ffffff",
    "g": "808080",
    "s": "c0c0c0",
    "m": "800000",
    "r": "c00000",
    "t": "008080",
    "c": "00c0c0",
    "y": "ffff00",
    "o": "c08000",
    "n": "000080",
    "b": "0000ff",
    "G": "008000",
    "L": "00c000",
}


class Canvas:
    def __init__(self, w, h, bg="."):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def poly(self, pts, c):
        """Fills the pixels whose centres lie inside the polygon."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(pts, x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def line(self, p0, p1, c):
        (x0, y0), (x1, y1) = p0, p1
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.set(int(math.floor(x0 + (x1 - x0) * t)), int(math.floor(y0 + (y1 - y0) * t)), c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def outline(self, inner, edge):
        """Rims the region of colour `inner` with `edge` on its own border pixels."""
        border = [(x, y) for y in range(self.h) for x in range(self.w) if self.px[y][x] == inner and any(
            not (0 <= x + dx < self.w and 0 <= y + dy < self.h) or self.px[y + dy][x + dx] != inner
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))]
        for x, y in border:
            self.px[y][x] = edge

    def stamp(self, x0, y0, rows, mapping=None):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != " ":
                    self.set(x0 + dx, y0 + dy, mapping.get(ch, ch) if mapping else ch)


def inside(pts, x, y):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        (xi, yi), (xj, yj) = pts[i], pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def luminance(ch):
    v = int(COLOURS[ch], 16)
    return (0.299 * (v >> 16) + 0.587 * (v >> 8 & 255) + 0.114 * (v & 255)) / 255


def disabled(src, bg="."):
    """The classic disabled look: the glyph's dark parts in grey over a
    white copy moved one pixel down and right. Light parts drop out."""
    shape = [[src.get(x, y) != bg and luminance(src.get(x, y)) < 0.6 for x in range(src.w)] for y in range(src.h)]
    out = Canvas(src.w, src.h, bg)
    for y in range(src.h):
        for x in range(src.w):
            if shape[y][x]:
                out.set(x + 1, y + 1, "w")
    for y in range(src.h):
        for x in range(src.w):
            if shape[y][x]:
                out.set(x, y, "g")
    return out


def side_by_side(a, b):
    out = Canvas(a.w + b.w, a.h)
    for y in range(a.h):
        out.px[y] = a.px[y] + b.px[y]
    return out


def write(name, comment, canvas):
    used = sorted({c for row in canvas.px for c in row}, key=lambda c: list(COLOURS).index(c))
    bottom_left = canvas.px[-1][0]
    # The transparent colour first, so it is palette entry 0 in every file.
    used.remove(bottom_left)
    used.insert(0, bottom_left)
    lines = ["# " + comment, "pix %d %d" % (canvas.w, canvas.h)]
    lines += ["%s %s" % (c, COLOURS[c]) for c in used]
    lines.append("pixels")
    lines += ["".join(row) for row in canvas.px]
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(lines) + "\n")


# --- the pictures ----------------------------------------------------------

def exit_door():
    c = Canvas(20, 20)
    # A door frame with daylight beyond; the door has swung inward on its
    # left hinge, so its free edge is further away and shorter.
    c.rect(4, 1, 15, 18, "#")
    c.rect(5, 2, 14, 18, "y")
    c.poly([(5, 2), (11, 4), (11, 17), (5, 19)], "m")
    c.outline("m", "#")
    c.rect(9, 10, 9, 11, "y")  # door knob
    c.rect(2, 18, 17, 18, "#")  # threshold
    return c


def help_mark():
    c = Canvas(20, 20)
    mark = [
        "   #######   ",
        "  #bbbbbbb#  ",
        " #bbwwwbbbb# ",
        "#bbw###bbbbb#",
        "#bbb#  #bbbb#",
        " ###   #bbbb#",
        "      #bbbb# ",
        "     #bbbb#  ",
        "    #bbbb#   ",
        "    #bbbb#   ",
        "    #bbbb#   ",
        "     ####    ",
        "             ",
        "     ####    ",
        "    #bbbb#   ",
        "    #bbbb#   ",
        "    #bbbb#   ",
        "     ####    ",
    ]
    c.stamp(3, 1, mark)
    return c


def about_sign():
    c = Canvas(20, 20)
    c.disc(10, 10, 9.5, "#")
    c.disc(10, 10, 8.5, "w")
    sign = [
        "  ##  ",
        " #bb# ",
        " #bb# ",
        "  ##  ",
        "      ",
        "####  ",
        "#bbb# ",
        " #bb# ",
        " #bb# ",
        " #bb# ",
        " #bb# ",
        "##bb##",
        "#bbbb#",
        "######",
    ]
    c.stamp(7, 3, sign)
    return c


def d10(c, x0, y0, w, h, face="m", lit="r", edge="w", rim="t"):
    """A ten-sided die seen face on: a kite with the faces around it."""
    X = lambda u: x0 + u * w
    Y = lambda v: y0 + v * h
    top, bottom = (X(0.5), Y(0.0)), (X(0.5), Y(1.0))
    left, right = (X(0.0), Y(0.56)), (X(1.0), Y(0.56))
    il, ir, mid = (X(0.2), Y(0.62)), (X(0.8), Y(0.62)), (X(0.5), Y(0.78))
    c.poly([top, left, bottom, right], face)
    c.poly([top, il, mid, ir], lit)  # the face towards the light
    for a, b in [(top, il), (il, mid), (mid, ir), (ir, top), (il, left), (ir, right), (mid, bottom)]:
        c.line(a, b, edge)
    for a, b in [(top, left), (left, bottom), (bottom, right), (right, top)]:
        c.line(a, b, rim)


def roll_emblem():
    c = Canvas(20, 20, "#")
    d10(c, 2, 1, 15.8, 17.8)
    return c


def icon():
    c = Canvas(32, 32)
    d10(c, 2, 1, 27.8, 29.8)
    c.stamp(14, 8, [" ww ", "w  w", "w  w", "w  w", "w  w", " ww "])  # a face of the die shows 0
    return c


def star(c, cx, cy, r_out, r_in, colour, rim):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.poly(pts, colour)
    for i in range(10):
        c.line(pts[i], pts[(i + 1) % 10], rim)


def emblem():
    c = Canvas(35, 23)
    d10(c, 1, 1, 18.8, 20.8)
    star(c, 26.5, 10.5, 8.2, 3.4, "y", "o")
    return c


def triangle(up):
    c = Canvas(9, 6)
    rows = ["    #    ", "   ###   ", "  #####  ", " ####### "]
    if not up:
        rows.reverse()
    c.stamp(0, 1, rows)
    return c


def check_mark():
    c = Canvas(18, 18)
    c.poly([(1.5, 9.5), (4.5, 6.5), (7.5, 9.5), (14, 3), (17, 6), (7.5, 15.5)], "G")
    c.outline("G", "#")
    c.line((4.6, 8.2), (7.4, 11), "L")  # light along the upper edges
    c.line((7.6, 10.9), (14, 4.6), "L")
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    pairs = [
        ("exit.pix", "exit: an open door, normal and disabled side by side", exit_door()),
        ("help.pix", "help: a question mark, normal and disabled side by side", help_mark()),
        ("about.pix", "about: the information sign, normal and disabled side by side", about_sign()),
        ("ok.pix", "ok: a check mark, normal and disabled side by side", check_mark()),
    ]
    for name, comment, normal in pairs:
        write(name, comment, side_by_side(normal, disabled(normal)))
    write("roll.pix", "roll: the ten-sided die on a dark ground (black is transparent)", roll_emblem())
    write("up.pix", "up: a triangle pointing up", triangle(True))
    write("down.pix", "down: a triangle pointing down", triangle(False))
    write("icon.pix", "icon: the ten-sided die, the program's window and tray icon", icon())
    write("emblem.pix", "emblem: the maker's die and star for the About box", emblem())


if __name__ == "__main__":
    main()
