#!/usr/bin/env python3
"""Draws the interface sprites in content/sprites/ as small RGBA PNGs.

Shapes are signed distance fields sampled 4x4 per pixel, so edges are smooth at any size.
Sprites are white or near white where the interface tints them by an image's colour.
Run from the repository root: python3 scripts/make-sprites.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "content", "sprites")


def png(path, size, pixels):
    w, h = size
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def capsule(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx, qy = abs(px - cx) - hw + r, abs(py - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def render(size, shade):
    """shade(x, y) -> (r, g, b, a) floats 0..1 at a point in 0..size."""
    w, h = size
    out = []
    n = 4
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shade(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            rgb = [c / acc[3] if acc[3] > 0 else 1.0 for c in acc[:3]]
            out += [round(min(1, c) * 255) for c in rgb] + [round(a * 255)]
    return out


def layers(*parts):
    """Paints (distance, colour) layers over each other, first at the bottom."""
    r = g = b = a = 0.0
    for d, colour in parts:
        cover = max(0.0, min(1.0, 0.5 - d))
        if cover <= 0:
            continue
        cr, cg, cb = colour
        na = cover + a * (1 - cover)
        r = (cr * cover + r * a * (1 - cover)) / na
        g = (cg * cover + g * a * (1 - cover)) / na
        b = (cb * cover + b * a * (1 - cover)) / na
        a = na
    return r, g, b, a


def hand(x, y):
    # A hand pointing up with its index finger, as a touch hint: 96 x 128.
    parts = [
        capsule(x, y, 40, 20, 40, 70, 10),   # index finger
        capsule(x, y, 58, 58, 58, 78, 9),    # folded fingers
        capsule(x, y, 74, 62, 74, 82, 8.5),
        capsule(x, y, 88, 68, 86, 86, 7.5),
        capsule(x, y, 22, 92, 12, 70, 9),    # thumb
        rounded_box(x, y, 56, 96, 32, 24, 16),  # palm
        rounded_box(x, y, 58, 118, 22, 10, 6),  # wrist
    ]
    d = min(parts)
    nail = rounded_box(x, y, 40, 22, 5.5, 7, 5)
    return layers((d - 3.5, (0.25, 0.25, 0.3)), (d, (1, 1, 1)), (nail, (0.86, 0.86, 0.9)))


def coin(x, y):
    # A gold coin seen face on, with a rim and a raised square: 64 x 64.
    d = math.hypot(x - 32, y - 32)
    light = 0.5 + 0.5 * ((32 - x) + (32 - y)) / 64
    gold = (1.0, 0.78 + 0.1 * light, 0.18 + 0.15 * light)
    deep = (0.85, 0.55, 0.08)
    mark = rounded_box(x, y, 32, 32, 9, 9, 3)
    return layers((d - 30, (0.6, 0.38, 0.05)), (d - 27, gold), (d - 21, deep), (d - 19, gold),
                  (mark, (1.0, 0.93, 0.55)))


def panel(x, y):
    # A rounded frame, drawn with nine slices (16 pixel corners): 64 x 64.
    d = rounded_box(x, y, 32, 32, 31, 31, 15)
    return layers((d, (0.78, 0.78, 0.8)), (d + 3, (1, 1, 1)))


def ring(x, y):
    # The cursor marker: a ring with a dot: 64 x 64.
    d = abs(math.hypot(x - 32, y - 32) - 24) - 4
    dot = math.hypot(x - 32, y - 32) - 7
    return layers((d, (1, 1, 1)), (dot, (1, 1, 1)))


SPRITES = {
    "Hand.png": ((96, 128), hand),
    "Coin.png": ((64, 64), coin),
    "Panel.png": ((64, 64), panel),
    "Ring.png": ((64, 64), ring),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, (size, shade) in SPRITES.items():
        png(os.path.join(OUT, name), size, render(size, shade))
        print("wrote", os.path.normpath(os.path.join(OUT, name)))
