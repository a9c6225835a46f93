#!/usr/bin/env python3
"""Draws the three list icons of the site templates (entry folder, text page,
picture) as 32x32 JPEG files on the list's background colour.

Usage: export/site/data/draw_icons.py [OUT_DIR=export/site/data/Templates/image]
Needs cjpeg (Debian package libjpeg-turbo-progs)."""
import os
import subprocess
import sys

SIZE = 32
SAMPLES = 4
BACKGROUND = (0xEF, 0xE7, 0xD8)


def rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def folder(x, y):
    # Tab, back and front of an amber folder with a darker outline.
    if rounded_rect(x, y, 3, 9, 29, 27, 2.2):
        inner = rounded_rect(x, y, 4.2, 12.5, 27.8, 25.8, 1.6)
        if inner:
            shade = 0.88 + 0.12 * (1 - (y - 12) / 14)
            return tuple(int(c * shade) for c in (0xE8, 0xA8, 0x4C))
        return (0x9C, 0x62, 0x1E)
    if rounded_rect(x, y, 3, 6, 14, 11, 1.6):
        if rounded_rect(x, y, 4.2, 7.2, 12.8, 11, 1.0):
            return (0xD0, 0x8E, 0x38)
        return (0x9C, 0x62, 0x1E)
    return None


def text_page(x, y):
    # A white sheet with a folded corner and four lines of writing.
    left, top, right, bottom, fold = 7, 3, 25, 29, 6
    if not (left <= x <= right and top <= y <= bottom):
        return None
    if x - (right - fold) > y - top:
        return None
    edge = x < left + 1.1 or x > right - 1.1 or y < top + 1.1 or y > bottom - 1.1
    on_fold_edge = abs((x - (right - fold)) - (y - top)) < 0.8
    if edge or on_fold_edge:
        return (0x7A, 0x68, 0x52)
    if x > right - fold and y < top + fold and (right - fold <= x) and (x - (right - fold)) <= (y - top):
        return (0xE4, 0xDA, 0xC8)
    for line_y, length in ((11, 13), (15, 13), (19, 13), (23, 8)):
        if line_y <= y <= line_y + 1.4 and left + 3 <= x <= left + 3 + length:
            return (0x5B, 0x7F, 0xA8)
    return (0xFF, 0xFE, 0xFA)


def picture(x, y):
    # A framed landscape: sky, sun, two hills.
    left, top, right, bottom = 3, 6, 29, 26
    if not (left <= x <= right and top <= y <= bottom):
        return None
    if x < left + 1.6 or x > right - 1.6 or y < top + 1.6 or y > bottom - 1.6:
        return (0x6E, 0x55, 0x3A)
    if (x - 21.5) ** 2 + (y - 11.5) ** 2 <= 2.6 ** 2:
        return (0xF6, 0xC2, 0x3C)
    hill_far = 18 + 4.5 * ((x - 20) / 9) ** 2
    hill_near = 19.5 + 3.5 * ((x - 9) / 8) ** 2
    if y >= hill_near:
        return (0x4E, 0x8A, 0x3E)
    if y >= hill_far:
        return (0x7C, 0xAE, 0x5A)
    t = (y - top) / (bottom - top)
    return (int(0x9C + 0x40 * t), int(0xC8 + 0x28 * t), 0xEE)


def draw(shape):
    pixels = bytearray()
    for py in range(SIZE):
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = shape(x, y) or BACKGROUND
                    for i in range(3):
                        total[i] += colour[i]
            pixels.extend(int(round(t / SAMPLES ** 2)) for t in total)
    return bytes(pixels)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "Templates", "image")
    os.makedirs(out_dir, exist_ok=True)
    for name, shape in (("dir.jpg", folder), ("text.jpg", text_page), ("image.jpg", picture)):
        ppm = b"P6\n%d %d\n255\n" % (SIZE, SIZE) + draw(shape)
        jpeg = subprocess.run(["cjpeg", "-quality", "95", "-sample", "1x1"], input=ppm,
                              stdout=subprocess.PIPE, check=True).stdout
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(jpeg)


if __name__ == "__main__":
    main()
