#!/usr/bin/env python3
"""Writes the bundled catalog's pattern line art: mandalas and tilings.

Every drawing is black outlines on a white 2048 x 2048 page, ready for
`hueleaf-catalog import`, which finds the regions between the outlines and
gives them a palette. The output is the same, byte for byte, on every run.

    tools/catalog/patterns.py assets/catalog_src/lineart
"""

import math
import os
import sys

SIZE = 2048
CENTRE = SIZE / 2
STROKE = 10


def num(v):
    """A coordinate with at most one decimal, without a trailing '.0'."""
    text = f"{v:.1f}"
    if text.endswith(".0"):
        text = text[:-2]
    return "0" if text == "-0" else text


def polar(r, a, cx=CENTRE, cy=CENTRE):
    return cx + r * math.sin(a), cy - r * math.cos(a)


def pt(p):
    return f"{num(p[0])} {num(p[1])}"


def polygon(points):
    return "M" + " L".join(pt(p) for p in points) + " Z"


def circle(r, cx=CENTRE, cy=CENTRE):
    return f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}"/>'


def path(d):
    return f'<path d="{d}"/>'


def petal(r0, r1, a, half_width):
    """A pointed petal from radius r0 to r1 along angle a, as wide as half_width at its middle."""
    base = polar(r0, a)
    tip = polar(r1, a)
    mid = (r0 + r1) / 2
    left = polar(mid, a - half_width / mid)
    right = polar(mid, a + half_width / mid)
    return f"M{pt(base)} Q{pt(left)} {pt(tip)} Q{pt(right)} {pt(base)} Z"


def round_petal(r0, r1, a, half_angle):
    """A rounded petal: two arcs from the inner circle out to a round tip."""
    b0 = polar(r0, a - half_angle)
    b1 = polar(r0, a + half_angle)
    c0 = polar(r1, a - half_angle * 1.1)
    c1 = polar(r1, a + half_angle * 1.1)
    tip = polar(r1 + (r1 - r0) * 0.25, a)
    return f"M{pt(b0)} C{pt(c0)} {pt(tip)} {pt(tip)} C{pt(tip)} {pt(c1)} {pt(b1)} Z"


def ring_of(n, shape, offset=0.0):
    """n copies of shape(angle) around the centre, as paths."""
    return [path(shape(2 * math.pi * i / n + offset)) for i in range(n)]


def star(n, r_out, r_in, offset=0.0):
    points = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        points.append(polar(r, math.pi * i / n + offset))
    return polygon(points)


def regular(n, r, offset=0.0, cx=CENTRE, cy=CENTRE):
    return polygon([polar(r, 2 * math.pi * i / n + offset, cx, cy) for i in range(n)])


def frame():
    """The page's own edge closes the outer regions: nothing to draw."""
    return '<rect width="2048" height="2048"/>'


def page(corner, *radii):
    """The page with its corner quarter circles and the mandala's circles of the given radii."""
    return [frame()] + corners(corner) + [circle(r) for r in radii]


def corners(r):
    """Quarter circles in the page's corners, so a round mandala's background is not one part."""
    out = []
    for cx, cy in ((0, 0), (SIZE, 0), (0, SIZE), (SIZE, SIZE)):
        out.append(circle(r, cx, cy))
        out.append(circle(r * 0.6, cx, cy))
    return out


# --- mandalas -----------------------------------------------------------------------------


def mandala_lotus():
    e = [frame()] + corners(420)
    e.append(circle(120))
    e.append(path(star(8, 120, 60)))
    e += ring_of(8, lambda a: petal(120, 400, a, 90))
    e += ring_of(8, lambda a: petal(140, 360, a, 70), math.pi / 8)
    e.append(circle(430))
    e += ring_of(16, lambda a: round_petal(430, 600, a, math.pi / 18))
    e.append(circle(680))
    e += ring_of(16, lambda a: petal(680, 900, a, 80), math.pi / 16)
    return "a lotus mandala: pointed petals in four rings", e


def mandala_star():
    e = [frame()] + corners(380)
    e.append(circle(90))
    e.append(path(star(6, 260, 130)))
    e.append(circle(300))
    e.append(path(star(12, 560, 330)))
    e.append(path(regular(12, 560)))
    e.append(circle(620))
    e.append(path(star(12, 900, 660, math.pi / 12)))
    e.append(circle(940))
    return "a star mandala: six- and twelve-pointed stars in circles", e


def mandala_sun():
    e = page(360, 80, 150, 360, 700, 930)
    e += ring_of(12, lambda a: petal(150, 330, a, 50))
    for i in range(24):
        a = 2 * math.pi * i / 24
        r1 = 620 if i % 2 == 0 else 520
        e.append(path(polygon([polar(360, a - math.pi / 24), polar(r1, a), polar(360, a + math.pi / 24)])))
    e += ring_of(24, lambda a: round_petal(700, 840, a, math.pi / 30))
    return "a sun mandala: rays and a ring of scallops", e


def mandala_flower():
    e = page(400, 100, 340, 620, 920)
    e += ring_of(6, lambda a: round_petal(100, 300, a, math.pi / 7))
    e += ring_of(12, lambda a: round_petal(340, 560, a, math.pi / 14))
    e += ring_of(12, lambda a: petal(340, 520, a, 40), math.pi / 12)
    e += ring_of(18, lambda a: round_petal(620, 820, a, math.pi / 22))
    return "a flower mandala: rounded petals in three rings", e


def mandala_snowflake():
    e = [frame()] + corners(400)
    e.append(path(regular(6, 120)))
    e.append(circle(220))

    def diamond(p, a, length, half_width):
        """A diamond from p along angle a (0 up, clockwise)."""
        dx, dy = math.sin(a), -math.cos(a)
        mid = (p[0] + dx * length / 2, p[1] + dy * length / 2)
        end = (p[0] + dx * length, p[1] + dy * length)
        side0 = (mid[0] - dy * half_width, mid[1] + dx * half_width)
        side1 = (mid[0] + dy * half_width, mid[1] - dx * half_width)
        return path(polygon([p, side0, end, side1]))

    for i in range(6):
        a = 2 * math.pi * i / 6
        # an arm of the flake: a long diamond, two branches and a hexagon at its tip
        e.append(diamond(polar(220, a), a, 560, 60))
        e.append(diamond(polar(620, a), a - 0.75, 220, 45))
        e.append(diamond(polar(620, a), a + 0.75, 220, 45))
        e.append(path(regular(6, 70, 0, *polar(860, a))))
        e.append(path(regular(6, 60, math.pi / 6, *polar(560, a + math.pi / 6))))
    e.append(circle(940))
    return "a snowflake mandala: six arms of diamonds, hexagons between them", e


def mandala_heart():
    e = [frame()] + corners(380)

    def heart(a, r0, r1):
        base = polar(r0, a)
        top = polar(r1 - (r1 - r0) * 0.2, a)
        w = (r1 - r0) * 0.7
        l1 = polar(r0 + (r1 - r0) * 0.4, a - w / r1 * 1.4)
        l2 = polar(r1 + (r1 - r0) * 0.15, a - w / r1 * 0.9)
        r1p = polar(r1 + (r1 - r0) * 0.15, a + w / r1 * 0.9)
        r2 = polar(r0 + (r1 - r0) * 0.4, a + w / r1 * 1.4)
        return f"M{pt(base)} C{pt(l1)} {pt(l2)} {pt(top)} C{pt(r1p)} {pt(r2)} {pt(base)} Z"

    e.append(circle(110))
    e += ring_of(8, lambda a: heart(a, 130, 380))
    e.append(circle(440))
    e += ring_of(12, lambda a: heart(a, 460, 700), math.pi / 12)
    e.append(circle(780))
    e += ring_of(24, lambda a: round_petal(780, 900, a, math.pi / 30))
    return "a heart mandala: rings of hearts and scallops", e


# --- tilings ------------------------------------------------------------------------------


def tiles_hex():
    e = [frame()]
    w = SIZE / 6
    r = w / math.sqrt(3)
    row = 0
    y = 0.0
    while y < SIZE + r:
        x0 = w / 2 if row % 2 else 0
        x = x0 - w
        while x < SIZE + w:
            e.append(path(regular(6, r, 0, x, y)))
            e.append(path(regular(6, r * 0.5, math.pi / 6, x, y)))
            x += w
        y += 1.5 * r
        row += 1
    return "hexagons, each with a smaller one turned inside", e


def tiles_scales():
    e = [frame()]
    r = SIZE / 12
    row = 0
    y = r
    while y < SIZE + r:
        x = r if row % 2 else 0.0
        while x < SIZE + r:
            cx, cy = x, y
            e.append(f'<path d="M{num(cx - r)} {num(cy)} A{r} {r} 0 0 1 {num(cx + r)} {num(cy)}"/>')
            e.append(f'<path d="M{num(cx - r * 0.55)} {num(cy)} A{num(r * 0.55)} {num(r * 0.55)} 0 0 1 {num(cx + r * 0.55)} {num(cy)}"/>')
            x += 2 * r
        y += r
        row += 1
    return "fish scales: rows of half circles", e


def tiles_argyle():
    e = [frame()]
    s = SIZE / 8  # half a diamond's width and height
    lo, hi = 0.0, float(SIZE)
    n = 5
    for i in range(-2 * n, 2 * n):
        # diagonals going down and up, a diamond lattice through the page
        x = lo + i * 2 * s
        e.append(path(f"M{num(x)} {num(lo)} L{num(x + (hi - lo))} {num(hi)}"))
        e.append(path(f"M{num(x)} {num(hi)} L{num(x + (hi - lo))} {num(lo)}"))
    for i in range(0, 9):
        for j in range(0, 9):
            cx, cy = lo + i * s, lo + j * s
            if (i + j) % 2 == 1:
                e.append(circle(70, cx, cy))
    return "argyle: a lattice of diamonds, a dot in each", e


def tiles_waves():
    e = [frame()]
    lo, hi = 0.0, float(SIZE)
    band = SIZE / 10
    amp = 70
    period = SIZE / 4
    y = lo + band
    while y < hi - 40:
        d = f"M{num(lo)} {num(y)}"
        x = lo
        step = period / 2
        up = True
        while x < hi:
            nx = min(x + step, hi)
            cy = y + (-amp if up else amp)
            d += f" Q{num((x + nx) / 2)} {num(cy)} {num(nx)} {num(y)}"
            x = nx
            up = not up
        e.append(path(d))
        y += band
    # little circles between the waves
    for j in range(9):
        for i in range(4):
            cx = lo + period / 4 + i * period + (period / 2 if j % 2 else 0)
            cy = lo + band / 2 + j * band
            if cx < hi - 80:
                e.append(circle(40, cx, cy))
    return "waves: wavy bands with bubbles between them", e


def tiles_quilt():
    e = [frame()]
    lo = 0.0
    cell = SIZE / 5
    n = 5
    for i in range(n):
        for j in range(n):
            x, y = lo + i * cell, lo + j * cell
            e.append(f'<rect x="{num(x)}" y="{num(y)}" width="{num(cell)}" height="{num(cell)}"/>')
            kind = (i * 3 + j * 2) % 4
            cx, cy = x + cell / 2, y + cell / 2
            if kind == 0:  # a diamond in the square
                e.append(path(polygon([(cx, y), (x + cell, cy), (cx, y + cell), (x, cy)])))
            elif kind == 1:  # two diagonals: four triangles
                e.append(path(f"M{pt((x, y))} L{pt((x + cell, y + cell))} M{pt((x + cell, y))} L{pt((x, y + cell))}"))
            elif kind == 2:  # a square in the square and a circle in that
                e.append(f'<rect x="{num(x + 80)}" y="{num(y + 80)}" width="{num(cell - 160)}" height="{num(cell - 160)}"/>')
                e.append(circle(90, cx, cy))
            else:  # a pinwheel
                e.append(path(f"M{pt((x, y))} L{pt((cx, cy))} L{pt((x + cell, y))}"))
                e.append(path(f"M{pt((x + cell, y))} L{pt((x + cell, y + cell))}"))
                e.append(path(f"M{pt((x, y + cell))} L{pt((cx, cy))} L{pt((x + cell, y + cell))}"))
                e.append(path(f"M{pt((x, cy))} L{pt((cx, cy))}"))
    return "a patchwork quilt: squares cut into diamonds, triangles and pinwheels", e


def tiles_stars():
    e = [frame()]
    lo = 0.0
    cell = SIZE / 5
    for i in range(6):
        for j in range(6):
            cx, cy = lo + i * cell, lo + j * cell
            # an eight-pointed star at every lattice point, an octagon between four of them
            e.append(path(star_at(cx, cy, 150, 70)))
    for i in range(5):
        for j in range(5):
            cx, cy = lo + cell / 2 + i * cell, lo + cell / 2 + j * cell
            e.append(path(regular(8, 110, math.pi / 8, cx, cy)))
    return "stars and octagons on a square lattice", e


def star_at(cx, cy, r_out, r_in):
    points = []
    for i in range(16):
        r = r_out if i % 2 == 0 else r_in
        points.append(polar(r, math.pi * i / 8, cx, cy))
    return polygon(points)


PATTERNS = {
    "mandala_lotus": mandala_lotus,
    "mandala_star": mandala_star,
    "mandala_sun": mandala_sun,
    "mandala_flower": mandala_flower,
    "mandala_snowflake": mandala_snowflake,
    "mandala_heart": mandala_heart,
    "tiles_hex": tiles_hex,
    "tiles_scales": tiles_scales,
    "tiles_argyle": tiles_argyle,
    "tiles_waves": tiles_waves,
    "tiles_quilt": tiles_quilt,
    "tiles_stars": tiles_stars,
}


def write(folder, name, make):
    what, elements = make()
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f"<!-- Hueleaf line art: {what}. Written by tools/catalog/patterns.py. -->",
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {SIZE} {SIZE}">',
        f'  <rect width="{SIZE}" height="{SIZE}" fill="#ffffff"/>',
        f'  <g fill="none" stroke="#000000" stroke-width="{STROKE}" stroke-linejoin="round" stroke-linecap="round">',
    ]
    lines += ["    " + el for el in elements]
    lines += ["  </g>", "</svg>", ""]
    with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    names = argv[2:] or list(PATTERNS)
    for name in names:
        if name not in PATTERNS:
            print(f"patterns.py: no pattern named {name}", file=sys.stderr)
            return 2
        write(folder, name, PATTERNS[name])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
