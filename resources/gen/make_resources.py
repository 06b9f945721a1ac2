#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the pictures and makes the sounds of resources/ (the files pendrall.rc names), and the larger
renderings of the icon in resources/icons/, with its scalable drawing. Run it from anywhere; the outputs are committed, so the build
does not need it. Drawing the knights needs ImageMagick and the DejaVu Sans font."""

import os
import sys

sys.dont_write_bytecode = True  # leave no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import formats  # noqa: E402
import pictures  # noqa: E402
import sounds  # noqa: E402

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def out(name):
    return os.path.join(OUT, name)


def icon_entry(size):
    rows = pictures.render_clock(size)
    opaque = [[a >= 0.5 for _, a in row] for row in rows]
    colours = [c for row, mask in zip(rows, opaque) for (c, _), o in zip(row, mask) if o]
    # Index 0 stays black: transparent pixels are black under a set mask bit.
    palette, indices = formats.quantize(colours, 255)
    palette = [(0, 0, 0)] + palette
    it = iter(indices)
    pixels = [[next(it) + 1 if o else 0 for o in mask] for mask in opaque]
    mask = [[0 if o else 1 for o in row] for row in opaque]
    return size, size, formats.icon_image(size, size, palette, pixels, mask)


# The scales the program offers pictures for beside 96 dpi, and the name each set's files carry.
LARGER_SCALES = ((1.5, "1.5x"), (2, "2x"), (3, "3x"), (4, "4x"))


def write_larger_pictures():
    """The knights, the heart and the pause button at one and a half, two, three and four times their size, for
    screens of 144, 192, 288 and 384 dpi; each file's header says the dpi it is drawn for."""
    for k, suffix in LARGER_SCALES:
        dpi = int(96 * k)
        for name, light in (("knight_light", True), ("knight_dark", False)):
            palette, rows = pictures.knight(light, k)
            formats.write_bmp(out("%s_%s.bmp" % (name, suffix)), len(rows[0]), len(rows), 4, palette, rows, 16,
                              dpi)
        palette, rows = pictures.heart(k)
        formats.write_bmp(out("heart_%s.bmp" % suffix), len(rows[0]), len(rows), 8, palette, rows, dpi=dpi)
        if k == 1.5:
            # At the whole multiples the marker's pixel letter is enlarged evenly; at 1.5 it is drawn anew.
            palette, rows = pictures.turn_marker_1_5x()
            formats.write_bmp(out("turn_marker_1.5x.bmp"), 21, 21, 4, palette, rows, 16, dpi)
        palette, rows = pictures.pause_button(k)
        formats.write_bmp(out("pause_%s.bmp" % suffix), len(rows[0]), len(rows), 8, palette, rows, dpi=dpi)


def main():
    palette, rows = pictures.pause_button()
    formats.write_bmp(out("pause.bmp"), 16, 16, 8, palette, rows)
    for name, light in (("knight_light.bmp", True), ("knight_dark.bmp", False)):
        palette, rows = pictures.knight(light)
        formats.write_bmp(out(name), 61, 112, 4, palette, rows, 16)
    palette, rows = pictures.turn_marker()
    formats.write_bmp(out("turn_marker.bmp"), 14, 14, 4, palette, rows, 16)
    palette, rows = pictures.heart()
    formats.write_bmp(out("heart.bmp"), 14, 14, 8, palette, rows)
    write_larger_pictures()

    formats.write_ico(out("pendrall.ico"), [icon_entry(16), icon_entry(32)])
    # For the About box at 144, 192, 288 and 384 dpi.
    formats.write_ico(out("pendrall_large.ico"), [icon_entry(size) for size in (48, 64, 96, 128)])
    os.makedirs(out("icons"), exist_ok=True)
    for size in (48, 64, 128, 256):
        rgba = [[(c[0], c[1], c[2], int(round(a * 255))) for c, a in row] for row in pictures.render_clock(size)]
        formats.write_png(out(os.path.join("icons", "pendrall-%d.png" % size)), size, size, rgba)
    with open(out(os.path.join("icons", "pendrall.svg")), "w", encoding="utf-8", newline="\n") as svg:
        svg.write(pictures.clock_svg())

    for name, make in (("push.wav", sounds.push_click), ("pop.wav", sounds.pop_click),
                       ("gameover.wav", sounds.game_over_alarm), ("lowtime.wav", sounds.low_time_beep)):
        rate, samples = make()
        formats.write_wav(out(name), rate, samples)


if __name__ == "__main__":
    main()
