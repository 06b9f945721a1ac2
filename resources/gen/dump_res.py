#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the contents of a compiled .res file: every entry, and the dialogs, menus, strings, accelerators,
icon groups and raw data decoded word by word. For checking what the resource compiler made of pendrall.rc.
Usage: dump_res.py pendrall.res"""

import struct
import sys

TYPES = {1: "CURSOR", 2: "BITMAP", 3: "ICON", 4: "MENU", 5: "DIALOG", 6: "STRING", 9: "ACCELERATOR",
         10: "RCDATA", 14: "GROUP_ICON"}
CLASSES = {0x80: "button", 0x81: "edit", 0x82: "static", 0x83: "listbox", 0x84: "scrollbar", 0x85: "combobox"}


def sz_or_ord(data, pos):
    """A name field: 0xFFFF and an ordinal, or a zero-terminated UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def align4(pos):
    return (pos + 3) & ~3


def dump_dialog(data):
    style, exstyle, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", data, 0)
    print("    style 0x%08X exstyle 0x%08X controls %d at (%d,%d) size %dx%d" % (style, exstyle, count, x, y, cx, cy))
    pos = 18
    menu, pos = sz_or_ord(data, pos)
    cls, pos = sz_or_ord(data, pos)
    title, pos = sz_or_ord(data, pos)
    print("    menu %r class %r caption %r" % (menu, cls, title))
    if style & 0x40:
        (points,) = struct.unpack_from("<H", data, pos)
        face, pos = sz_or_ord(data, pos + 2)
        print("    font %d %r" % (points, face))
    for _ in range(count):
        pos = align4(pos)
        style, exstyle, x, y, cx, cy, ident = struct.unpack_from("<IIhhhhH", data, pos)
        pos += 18
        cls, pos = sz_or_ord(data, pos)
        text, pos = sz_or_ord(data, pos)
        (extra,) = struct.unpack_from("<H", data, pos)
        pos += 2 + extra
        print("    control id %d class %r text %r style 0x%08X exstyle 0x%08X at (%d,%d) size %dx%d extra %d" %
              (ident if ident != 0xFFFF else -1, CLASSES.get(cls, cls), text, style, exstyle, x, y, cx, cy, extra))


def dump_menu(data):
    version, header = struct.unpack_from("<HH", data, 0)

    def items(pos, depth):
        while True:
            (flags,) = struct.unpack_from("<H", data, pos)
            pos += 2
            ident = None
            if not flags & 0x10:
                (ident,) = struct.unpack_from("<H", data, pos)
                pos += 2
            text, pos = sz_or_ord(data, pos)
            print("    %sflags 0x%04X id %s %r" % ("  " * depth, flags, ident, text))
            if flags & 0x10:
                pos = items(pos, depth + 1)
            if flags & 0x80:
                return pos

    items(4 + header, 0)


def dump_strings(block, data):
    pos = 0
    for i in range(16):
        (length,) = struct.unpack_from("<H", data, pos)
        text = data[pos + 2:pos + 2 + 2 * length].decode("utf-16-le")
        pos += 2 + 2 * length
        if length:
            print("    %d: %r" % ((block - 1) * 16 + i, text))


def dump_words(data):
    words = struct.unpack_from("<%dH" % (len(data) // 2), data, 0)
    print("    %d bytes: %s" % (len(data), " ".join("0x%04X" % w for w in words)))


def dump_group_icon(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    print("    reserved %d type %d count %d" % (reserved, kind, count))
    for i in range(count):
        w, h, colours, res, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        print("    image id %d %dx%d colours %d planes %d bits %d bytes %d" % (ident, w, h, colours, planes, bits, size))


def dump_dib(data):
    size, w, h, planes, bits, compression, image, _, _, used, _ = struct.unpack_from("<IiiHHIIiiII", data, 0)
    print("    header %d, %dx%d, planes %d, %d bits, compression %d, colours used %d" %
          (size, w, h, planes, bits, compression, used))


def main(path):
    data = open(path, "rb").read()
    pos = 0
    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, p = sz_or_ord(data, pos + 8)
        name, p = sz_or_ord(data, p)
        p = align4(p)
        _, flags, language, _, _ = struct.unpack_from("<IHHII", data, p)
        body = data[pos + header:pos + header + size]
        print("%s %r: %d bytes, language 0x%04X, flags 0x%04X" % (TYPES.get(kind, kind), name, size, language, flags))
        if kind == 5:
            dump_dialog(body)
        elif kind == 4:
            dump_menu(body)
        elif kind == 6:
            dump_strings(name, body)
        elif kind in (9, 10):
            dump_words(body)
        elif kind == 14:
            dump_group_icon(body)
        elif kind in (2, 3):
            dump_dib(body)
        pos = align4(pos + header + size)


if __name__ == "__main__":
    main(sys.argv[1])
