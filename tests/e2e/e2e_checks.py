# SPDX-License-Identifier: MIT
"""Checks, waits and pictures: what every scenario reads the program's screen with."""

import argparse
import fcntl
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))


import xvfb  # noqa: E402  the shared Xvfb starter


SKIP = 77


# The board's colours and geometry, as the program draws them at the default 240 x 320 screen.
SIDE_A = (218, 200, 126)


SIDE_B = (172, 133, 54)


CAPTION = (0, 0, 128)         # title bars of dialogs and message boxes


TASKBAR_HEIGHT = 26


MENU_BAR_HEIGHT = 26


STRIP = 26                    # rows below side B's half that belong to neither half


MIX_RATE = 48000              # the rate the program plays every sound at


TOOLS = ["Xvfb", "xdotool", "xwininfo", "import"]


class CheckFailed(Exception):
    pass


class Skipped(Exception):
    pass


def log(*parts):
    print("[%8.2f]" % (time.monotonic() - START), *parts, flush=True)


START = time.monotonic()


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls `predicate` until it returns a true value, which is returned; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Image:
    """An RGB picture; `pixel` and `crop` take coordinates of this picture."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        # P6 header: magic, width, height, maxval, each separated by whitespace (comments are not produced).
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise CheckFailed("unexpected screenshot format %r" % fields[:4])
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, blob[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, left, top, right, bottom):
        rows = [self.data[(y * self.width + left) * 3:(y * self.width + right) * 3] for y in range(top, bottom)]
        return Image(right - left, bottom - top, b"".join(rows))

    def downscale(self, factor):
        """Every factor-th pixel: the program magnifies by whole factors, so this gives its own pixels back."""
        if factor == 1:
            return self
        rows = []
        for y in range(0, self.height, factor):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            rows.append(b"".join(row[x * 3:x * 3 + 3] for x in range(0, self.width, factor)))
        return Image(self.width // factor, self.height // factor, b"".join(rows))

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)

    def ink_mask(self, threshold=80):
        """Rows of booleans: dark pixels (black text drawn over a side's colour)."""
        mask = []
        for y in range(self.height):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            mask.append([sum(row[x * 3:x * 3 + 3]) < threshold * 3 for x in range(self.width)])
        return mask


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def glyphs(mask):
    """The characters of a line of black text: runs of columns holding ink, each cropped to its ink."""
    width = len(mask[0]) if mask else 0
    columns = [any(row[x] for row in mask) for x in range(width)]
    out, x = [], 0
    while x < width:
        if not columns[x]:
            x += 1
            continue
        start = x
        while x < width and columns[x]:
            x += 1
        rows = [tuple(row[start:x]) for row in mask]
        while rows and not any(rows[0]):
            rows.pop(0)
        while rows and not any(rows[-1]):
            rows.pop()
        out.append(tuple(rows))
    return out


def same_glyph(a, b):
    if len(a) != len(b) or (a and len(a[0]) != len(b[0])):
        return False
    total = sum(len(r) for r in a) or 1
    differ = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb)
    return differ <= total * 0.03
