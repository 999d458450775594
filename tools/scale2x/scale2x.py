#!/usr/bin/env python3
"""Draws an XPM picture at twice its size for screens that scale by two.

Each pixel becomes four by the Scale2x rule: a corner takes the colour of
its two neighbours when they agree and the other two do not, so slopes and
curves come out as finer steps instead of doubled blocks, and no new
colours appear. A strip of glyphs is scaled cell by cell, so no glyph
borrows from the next.

    scale2x.py exit.xpm exit@2x.xpm --cells 2
"""

import argparse
import re
import sys


def read_xpm(path):
    text = open(path).read()
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    colors = strings[1:1 + ncolors]
    rows = strings[1 + ncolors:1 + ncolors + height]
    pixels = [[row[i * cpp:(i + 1) * cpp] for i in range(width)] for row in rows]
    if len(pixels) != height or any(len(r) != width for r in pixels):
        raise SystemExit(f"{path}: the rows do not match the size {width}x{height}")
    comments = re.findall(r"/\*.*?\*/", text, re.S)
    name = re.search(r"\*\s*(?:const\s+)?(\w+)\s*\[\]", text).group(1)
    return name, comments, colors, cpp, pixels


def scale2x(pixels, cells):
    height, width = len(pixels), len(pixels[0])
    cell = width // cells
    out = [[None] * (2 * width) for _ in range(2 * height)]
    for y in range(height):
        for x in range(width):
            left_edge, right_edge = (x // cell) * cell, (x // cell) * cell + cell - 1
            p = pixels[y][x]
            a = pixels[max(y - 1, 0)][x]           # above
            b = pixels[y][min(x + 1, right_edge)]  # right
            c = pixels[y][max(x - 1, left_edge)]   # left
            d = pixels[min(y + 1, height - 1)][x]  # below
            e0 = a if c == a and c != d and a != b else p
            e1 = b if a == b and a != c and b != d else p
            e2 = c if d == c and d != b and c != a else p
            e3 = d if b == d and b != a and d != c else p
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = e0, e1
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = e2, e3
    return out


def write_xpm(path, name, comments, colors, cpp, pixels):
    lines = ["/* XPM */"] + [c for c in comments if c != "/* XPM */"]
    lines.append("/* drawn at twice the size by tools/scale2x */")
    lines.append(f"static const char *const {name}_2x[] = {{")
    body = [f"{len(pixels[0])} {len(pixels)} {len(colors)} {cpp}"] + colors + ["".join(r) for r in pixels]
    lines += [f'"{s}",' for s in body[:-1]] + [f'"{body[-1]}"', "};"]
    open(path, "w").write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("source")
    ap.add_argument("target")
    ap.add_argument("--cells", type=int, default=1, help="glyphs side by side in the strip")
    args = ap.parse_args()
    name, comments, colors, cpp, pixels = read_xpm(args.source)
    if len(pixels[0]) % args.cells:
        sys.exit(f"{args.source}: a width of {len(pixels[0])} does not split into {args.cells} cells")
    write_xpm(args.target, name, comments, colors, cpp, scale2x(pixels, args.cells))


if __name__ == "__main__":
    main()
