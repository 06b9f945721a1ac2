# SPDX-License-Identifier: MIT
"""Writers for the file formats the resource compiler takes in: BMP, ICO, PNG and WAV (8-bit PCM)."""

import struct
import wave
import zlib


def _row_stride(width, bpp):
    return ((width * bpp + 31) // 32) * 4


def _pack_indices(row, bpp):
    """Packs one row of palette indices at 1, 4 or 8 bits per pixel, padded to a 32-bit boundary."""
    out = bytearray()
    if bpp == 8:
        out.extend(row)
    else:
        per_byte = 8 // bpp
        for i in range(0, len(row), per_byte):
            byte = 0
            for j in range(per_byte):
                value = row[i + j] if i + j < len(row) else 0
                byte |= value << (8 - bpp * (j + 1))
            out.append(byte)
    out.extend(b"\0" * (_row_stride(len(row), bpp) - len(out)))
    return bytes(out)


def _info_header(width, height, bpp, image_size, colours_used, dpi=None):
    # Without a dpi the header keeps the 72-dpi resolution the first pictures were written with, which readers
    # take as "not drawn for any screen"; a picture drawn for a dpi says it, in pixels per metre.
    ppm = 2835 if dpi is None else int(round(dpi / 0.0254))
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, image_size, ppm, ppm, colours_used, 0)


def _palette_bytes(palette, count):
    padded = list(palette) + [(0, 0, 0)] * (count - len(palette))
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in padded)


def write_bmp(path, width, height, bpp, palette, indices, palette_entries=None, dpi=None):
    """A bottom-up BI_RGB bitmap; `indices` are rows top-down; the palette is padded to `palette_entries`;
    `dpi`, when given, is the screen's dpi the picture is drawn for."""
    count = palette_entries or len(palette)
    assert len(palette) <= count <= (1 << bpp)
    bits = b"".join(_pack_indices(indices[y], bpp) for y in reversed(range(height)))
    info = _info_header(width, height, bpp, len(bits), count, dpi) + _palette_bytes(palette, count)
    offset = 14 + len(info)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(file_header + info + bits)


def icon_image(width, height, palette, indices, mask):
    """One 8-bit icon image: header with doubled height, 256-entry palette, colour rows, then the AND mask.
    `mask` rows are top-down, 1 where the pixel is transparent."""
    xor = b"".join(_pack_indices(indices[y], 8) for y in reversed(range(height)))
    andm = b"".join(_pack_indices(mask[y], 1) for y in reversed(range(height)))
    header = _info_header(width, height * 2, 8, len(xor) + len(andm), 0)
    return header + _palette_bytes(palette, 256) + xor + andm


def write_ico(path, images):
    """`images`: list of (width, height, image bytes from icon_image)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for width, height, data in images:
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(directory + entries + b"".join(data for _, _, data in images))


def write_png(path, width, height, rgba):
    """`rgba`: rows top-down of (r, g, b, a) tuples."""
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rgba)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def write_wav(path, rate, samples):
    """Mono unsigned 8-bit PCM; `samples` are floats in [-1, 1]."""
    data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(data)


def quantize(colours, limit):
    """Median cut: at most `limit` palette colours for a list of (r, g, b); returns (palette, index per colour)."""
    unique = sorted(set(colours))
    if len(unique) <= limit:
        lookup = {c: i for i, c in enumerate(unique)}
        return unique, [lookup[c] for c in colours]
    boxes = [unique]
    while len(boxes) < limit:
        boxes.sort(key=lambda b: max(max(c[k] for c in b) - min(c[k] for c in b) for k in range(3)))
        box = boxes.pop()
        if len(box) < 2:
            boxes.append(box)
            break
        axis = max(range(3), key=lambda k: max(c[k] for c in box) - min(c[k] for c in box))
        box.sort(key=lambda c: c[axis])
        half = len(box) // 2
        boxes += [box[:half], box[half:]]
    palette = [tuple(sum(c[k] for c in b) // len(b) for k in range(3)) for b in boxes]

    def nearest(c):
        return min(range(len(palette)), key=lambda i: sum((palette[i][k] - c[k]) ** 2 for k in range(3)))

    cache = {}
    return palette, [cache.setdefault(c, nearest(c)) for c in colours]
