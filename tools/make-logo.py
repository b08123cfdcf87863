#!/usr/bin/env python3
"""Draws the VELQO logo and writes it as an icon file holding one 256x106 image,
32 bits a pixel with alpha (assets/public/logo-velqo.ico).

Run once by hand when the logo changes; the icon file is kept in the repository."""
import math
import struct
import sys

W, H = 256, 106
GREEN = (0x00, 0xA9, 0x00)
DARK = (0x26, 0x32, 0x2B)
STROKE = 11.0           # letter stroke width
TOP, BOTTOM = 16.0, 76.0
SAMPLES = 4             # per axis, for anti-aliasing


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def strokes(*segments):
    def inside(x, y):
        return any(seg_dist(x, y, *s) <= STROKE / 2 for s in segments)
    return inside


def ring(cx, cy, rx, ry):
    def inside(x, y):
        # distance to an ellipse, approximated by scaling to the mean radius
        r = (rx + ry) / 2
        d = math.hypot((x - cx) * r / rx, (y - cy) * r / ry)
        return abs(d - r) <= STROKE / 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def letters():
    t, b = TOP + STROKE / 2, BOTTOM - STROKE / 2
    mid = (t + b) / 2
    h = STROKE / 2
    ry = (b - t) / 2
    gap = 7.0
    # (ink width without the stroke, builder at the stroke's left centre line)
    glyphs = [
        (36, lambda x: strokes((x, t, x + 18, b), (x + 36, t, x + 18, b))),
        (24, lambda x: strokes((x, t, x, b), (x, t, x + 24, t), (x, mid, x + 19, mid), (x, b, x + 24, b))),
        (22, lambda x: strokes((x, t, x, b), (x, b, x + 22, b))),
        (40, lambda x: union(ring(x + 20, mid, 20, ry), strokes((x + 27, mid + 11, x + 41, b + 3)))),
        (40, lambda x: ring(x + 20, mid, 20, ry)),
    ]
    total = sum(w + STROKE for w, _ in glyphs) + gap * (len(glyphs) - 1)
    x = (W - total) / 2 + h
    shapes = []
    for w, make in glyphs:
        shapes.append(make(x))
        x += w + STROKE + gap
    return union(*shapes)


def bar(x, y):
    return 14.0 <= x <= 242.0 and 86.0 <= y <= 92.0 and seg_dist(x, y, 17, 89, 239, 89) <= 3.0


def render():
    text = letters()
    pixels = []
    for py in range(H):
        row = []
        for px in range(W):
            n_text = n_bar = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if text(x, y):
                        n_text += 1
                    elif bar(x, y):
                        n_bar += 1
            total = SAMPLES * SAMPLES
            a = (n_text + n_bar) / total
            if a == 0:
                row.append((0, 0, 0, 0))
                continue
            c = [(GREEN[i] * n_text + DARK[i] * n_bar) / (n_text + n_bar) for i in range(3)]
            row.append((round(c[0]), round(c[1]), round(c[2]), round(a * 255)))
        pixels.append(row)
    return pixels


def ico(pixels):
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_row = ((W + 31) // 32) * 4
    andmask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for i, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        andmask += bits
    header = struct.pack('<IiiHHIIiiII', 40, W, H * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = header + xor + andmask
    entry = struct.pack('<BBBBHHII', W % 256, H % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack('<HHH', 0, 1, 1) + entry + image


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'assets/public/logo-velqo.ico'
    with open(out, 'wb') as f:
        f.write(ico(render()))
