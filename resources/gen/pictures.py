# SPDX-License-Identifier: MIT
"""The program's pictures: pause button, knights, turn marker, heart and the chess-clock icon."""

import math
import shutil
import subprocess

RED = (255, 0, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


# --- Pause button (16 x 16, 8 bits): two bars, columns 4-6 and 8-10, rows 3-13.

def pause_button(k=1):
    """The pause button at k times its 16 x 16 pixels (k = 1 the original, k = 1.5 for 144 dpi): the bars are
    the same rectangles, each pixel inked when its middle is inside one, so both bars keep one width."""
    grey, dark = (192, 192, 192), (4, 4, 4)
    size = int(16 * k)

    def inked(x, y):
        u, v = (x + 0.5) / k, (y + 0.5) / k
        return 3 <= v < 14 and (4 <= u < 7 or 8 <= u < 11)

    rows = [[1 if inked(x, y) else 0 for x in range(size)] for y in range(size)]
    return [grey, dark], rows


# --- Turn marker (14 x 14, 4 bits): a white 5 x 7 capital P on dark red.

P_GLYPH = ["####.",
           "#...#",
           "#...#",
           "####.",
           "#....",
           "#....",
           "#...."]


def turn_marker():
    left, top = 5, 3
    rows = [[0] * 14 for _ in range(14)]
    for gy, line in enumerate(P_GLYPH):
        for gx, c in enumerate(line):
            if c == "#":
                rows[top + gy][left + gx] = 1
    return [(128, 0, 0), WHITE], rows


def turn_marker_1_5x():
    """The marker at 21 x 21 pixels for 144 dpi. A letter of single pixels cannot be cut into one and a half
    pixels evenly, so the P is drawn anew with strokes two pixels wide: 7 x 11 from (7, 4), its corners left out
    as in the small one."""
    rows = [[0] * 21 for _ in range(21)]

    def ink(x0, y0, x1, y1):
        for y in range(y0, y1):
            for x in range(x0, x1):
                rows[4 + y][7 + x] = 1

    ink(0, 0, 2, 11)  # the stem
    ink(2, 0, 5, 2)   # the bowl's top
    ink(5, 2, 7, 5)   # its right side
    ink(2, 5, 5, 7)   # its foot, on the stem
    return [(128, 0, 0), WHITE], rows


# --- Heart (14 x 14, 8 bits): shaded red-orange with a darker rim, on pure white.

def _in_heart(x, y):
    # The classic implicit heart, (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, y pointing up.
    a = x * x + y * y - 1
    return a * a * a - x * x * y * y * y <= 0


def heart(k=1):
    """The heart at k times its 14 x 14 pixels, for screens of k times 96 dpi (k = 1.5 for 144): the same shape
    sampled finer, its rim and shading in the same colours, so k = 1 is the original."""
    size, n = int(14 * k), 8
    inside = [[False] * size for _ in range(size)]
    for py in range(size):
        for px in range(size):
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    x = ((px + (sx + 0.5) / n) / k - 7.0) / 5.5
                    y = (7.6 - (py + (sy + 0.5) / n) / k) / 5.5
                    hits += _in_heart(x, y)
            inside[py][px] = hits * 2 >= n * n
    colours = []
    rim = [(dx, dy) for d in range(1, int(k) + 1) for dx, dy in ((d, 0), (-d, 0), (0, d), (0, -d))]
    for py in range(size):
        for px in range(size):
            if not inside[py][px]:
                colours.append(WHITE)
                continue
            edge = any(not (0 <= px + dx < size and 0 <= py + dy < size and inside[py + dy][px + dx])
                       for dx, dy in rim)
            # Light from the upper left: orange near the light, deep red away from it. The shade follows the
            # 14 x 14 cells, so that the larger hearts keep the palette of the small one.
            d = math.hypot(int(px // k) - 4.5, int(py // k) - 4.0) / 10.0
            t = max(0.0, min(1.0, d))
            r = 255 - int(75 * t)
            g = int(150 * (1 - t) ** 1.5) + 20
            b = int(60 * (1 - t) ** 2) + 10
            if edge:
                r, g, b = int(r * 0.62), int(g * 0.45), int(b * 0.45)
            if (int(px // k), int(py // k)) in ((4, 3), (5, 3), (3, 4), (4, 4)):
                r, g, b = 255, 214, 170  # highlight, never pure white
            colours.append((r, g, b))
    palette = sorted(set(colours))
    lookup = {c: i for i, c in enumerate(palette)}
    rows = [[lookup[colours[y * size + x]] for x in range(size)] for y in range(size)]
    return palette, rows


# --- Knights (61 x 112, 4 bits): the knight head of DejaVu Sans on a turned base, as one solid silhouette.

KNIGHT_CHAR = "\u265E"
# The foot ends three rows above the bottom of the bitmap, so that the turn marker drawn just below a knight's
# half does not touch it.
KNIGHT_FOOT = 109.0


def _glyph_mask():
    """The knight glyph at high resolution as rows of booleans, rendered by ImageMagick."""
    if not shutil.which("convert"):
        raise SystemExit("make_resources: ImageMagick 'convert' is needed to draw the knights")
    pgm = subprocess.run(
        ["convert", "-size", "1400x1400", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "1000",
         "-fill", "black", "-gravity", "center", "-annotate", "+0+0", KNIGHT_CHAR, "-trim", "+repage",
         "-threshold", "50%", "-depth", "8", "pgm:-"], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval
        while pgm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not pgm[pos:pos + 1].isspace():
            pos += 1
        fields.append(pgm[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = pgm[pos:pos + width * height]
    return [[pixels[y * width + x] < 128 for x in range(width)] for y in range(height)]


def _knight_shape():
    glyph = _glyph_mask()
    gh, gw = len(glyph), len(glyph[0])
    # Where the neck meets the base: the extent of the glyph's bottom row. The head is placed so that the
    # neck stands over the middle of the bitmap, where the base is.
    bottom = [x for x in range(gw) if glyph[gh - 1][x]]
    neck_mid = (bottom[0] + bottom[-1] + 1) / 2 / gw
    head_w = min(56.0, 30.0 / neck_mid)
    scale = gw / head_w  # glyph pixels per bitmap pixel
    head_h = gh / scale
    head_x = 30.5 - neck_mid * head_w
    cx = 30.5
    neck_half = (bottom[-1] + 1 - bottom[0]) / scale / 2
    top_base = head_h + 1.5  # a thin notch separates the head from the collar

    def tier(y, y0, y1, half0, half1):
        # Widths between tiers follow a concave curve, like a turned piece.
        if not (y0 <= y < y1):
            return None
        t = (y - y0) / (y1 - y0)
        return half0 + (half1 - half0) * t * t

    def inside(x, y):
        if y < head_h:
            gx, gy = int((x - head_x) * scale), int(y * scale)
            return 0 <= gx < gw and 0 <= gy < gh and glyph[gy][gx]
        dx = abs(x - cx)
        foot_top = KNIGHT_FOOT - 7.0
        ring_top = foot_top - 7.0
        tiers = [
            (top_base, top_base + 5.0, neck_half + 2.5, neck_half + 2.5),  # collar
            (top_base + 6.0, ring_top, neck_half - 2.5, neck_half + 4.5),   # body, flaring out
            (ring_top, foot_top - 1.0, neck_half + 6.0, neck_half + 6.0),   # ring
            (foot_top, KNIGHT_FOOT, 29.5, 29.5),                          # foot
        ]
        for y0, y1, h0, h1 in tiers:
            half = tier(y, y0, y1, h0, h1)
            if half is not None:
                # Round the ends of each tier a little.
                depth = min(y - y0, y1 - y) + 0.5
                return dx <= half - max(0.0, 1.5 - depth)
        return False

    return inside


def knight(light, k=1):
    """A knight at k times its 61 x 112 pixels (k = 1 the original, k = 1.5 for 144 dpi), the same silhouette
    sampled finer; a fractional size is cut to whole pixels, as the board lays the knight out."""
    inside = _knight_shape()
    width, height, n = int(61 * k), int(112 * k), max(2, int(6 // k))
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = sum(inside((px + (sx + 0.5) / n) / k, (py + (sy + 0.5) / n) / k)
                       for sy in range(n) for sx in range(n))
            row.append(1 if hits * 2 >= n * n else 0)
        rows.append(row)
    # Palette: key red, the knight's colour; padded to 16 entries of black by the writer.
    return [RED, WHITE if light else BLACK], rows


# --- Icon: a chess clock with two dials, drawn as shapes at any size.

def _round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def _segment_distance(x, y, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy)


# The shapes in unit coordinates, shared by the pixel renderings and the scalable drawing.
CLOCK_OUTLINE = (48, 26, 12)
CLOCK_DIALS = [(0.285, 0.625, 0.0), (0.715, 0.625, 62.0)]  # centre x, y, hand angle (degrees from 12)
CLOCK_DIAL_RADIUS = 0.205
CLOCK_BODY = (0.03, 0.35, 0.97, 0.93, 0.11)  # x0, y0, x1, y1, corner radius
CLOCK_BUTTONS = [(0.17, 0.40, 0.18, (226, 60, 48)), (0.60, 0.83, 0.285, (178, 40, 32))]  # x0, x1, top, colour
CLOCK_BUTTON_BOTTOM, CLOCK_BUTTON_RADIUS = 0.37, 0.045
CLOCK_SHIFT = 0.05  # the whole picture sits this far up, so the buttons and the case fill it evenly


def _clock_scene(size):
    """Returns colour(x, y) in unit coordinates (None outside the picture) for a picture of `size` pixels."""
    px = 1.0 / size
    stroke = max(1.0, size * 0.035) * px
    outline = CLOCK_OUTLINE
    dials = CLOCK_DIALS
    radius = CLOCK_DIAL_RADIUS
    hand_w = max(2.0 if size >= 32 else 1.0, size * 0.045) * px
    detail = size >= 32

    def colour(x, y):
        # Dials, in front of the body.
        for cx, cy, angle in dials:
            d = math.hypot(x - cx, y - cy)
            if d <= radius:
                if d > radius - stroke:
                    return outline
                if d > radius - stroke - max(1.0, size * 0.03) * px and size >= 48:
                    return (196, 198, 206)  # bezel
                face_r = radius - stroke
                a = math.radians(angle)
                hx, hy = cx + math.sin(a) * face_r * 0.78, cy - math.cos(a) * face_r * 0.78
                if _segment_distance(x, y, cx, cy, hx, hy) <= hand_w / 2:
                    return (20, 20, 24)
                if detail:
                    for k in range(12):
                        ta = math.radians(k * 30)
                        long_tick = k % 3 == 0
                        if not long_tick and size < 64:
                            continue
                        r0 = face_r * (0.72 if long_tick else 0.80)
                        r1 = face_r * 0.88
                        if _segment_distance(x, y, cx + math.sin(ta) * r0, cy - math.cos(ta) * r0,
                                             cx + math.sin(ta) * r1, cy - math.cos(ta) * r1) <= px * 0.6 * max(1.0, size / 48):
                            return (70, 70, 76)
                    if math.hypot(x - cx, y - cy) <= hand_w * 0.9:
                        return (20, 20, 24)
                if cx < 0.5 and detail and size >= 48:
                    # The red flag that falls when this clock runs out.
                    fx, fy = cx + face_r * 0.30, cy - face_r * 0.70
                    if 0 <= x - fx <= face_r * 0.22 and 0 <= y - fy <= face_r * 0.30 - (x - fx) * 0.6:
                        return (210, 30, 30)
                # Face with a slight shade toward the bottom right.
                shade = int(18 * max(0.0, (x - cx + y - cy) / (2 * radius)))
                return (252 - shade, 250 - shade, 240 - shade)
        # Body: a wooden case with rounded corners.
        bx0, by0, bx1, by1, br = CLOCK_BODY
        if _round_rect(x, y, bx0, by0, bx1, by1, br):
            if not _round_rect(x, y, bx0 + stroke, by0 + stroke, bx1 - stroke, by1 - stroke, br - stroke):
                return outline
            t = (y - by0) / (by1 - by0)
            if y < by0 + stroke + max(1.0, size * 0.04) * px:
                return (214, 150, 86)  # lit top edge
            return (int(186 - 70 * t), int(112 - 48 * t), int(54 - 26 * t))
        # Buttons on top: the left one up, the right one pressed down.
        for x0, x1, y0, fill in CLOCK_BUTTONS:
            bottom, r = CLOCK_BUTTON_BOTTOM, CLOCK_BUTTON_RADIUS
            if _round_rect(x, y, x0, y0, x1, bottom, r):
                if not _round_rect(x, y, x0 + stroke, y0 + stroke, x1 - stroke, bottom, max(0.0, r - stroke)):
                    return outline
                return fill
        return None

    return colour


# At 16 pixels shapes turn to mush, so that size is drawn by hand in the same colours.
CLOCK_16 = ["................",
            "..KKKK..........",
            "..KRRK..........",
            "..KRRK....KKKK..",
            "..KRRK....KrrK..",
            ".KKKKKKKKKKKKKK.",
            "KLLLLLLLLLLLLLLK",
            "KWWGGGWWWWGGGWWK",
            "KWGFHFGWWGFFFGWK",
            "KGFFHFFGGFFFHFGK",
            "KGFFHFFGGFFHFFGK",
            "KGFFFFFGGFFFFFGK",
            "KWGFFFGWWGFFFGWK",
            "KDDGGGDDDDGGGDDK",
            "KDDDDDDDDDDDDDDK",
            ".KKKKKKKKKKKKKK."]
CLOCK_16_COLOURS = {"K": (48, 26, 12), "G": (70, 62, 58), "L": (214, 150, 86), "W": (170, 100, 48), "D": (124, 68, 32),
                    "F": (250, 248, 238), "H": (20, 20, 24), "R": (226, 60, 48), "r": (178, 40, 32)}


def render_clock(size):
    """The clock picture as rows of ((r, g, b), coverage 0..1)."""
    if size == 16:
        return [[(CLOCK_16_COLOURS[c], 1.0) if c != "." else ((0, 0, 0), 0.0) for c in line] for line in CLOCK_16]
    colour = _clock_scene(size)
    n = 8 if size <= 32 else (4 if size <= 64 else 3)
    rows = []
    for py in range(size):
        row = []
        for px_ in range(size):
            sr = sg = sb = hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour((px_ + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size + CLOCK_SHIFT)
                    if c is not None:
                        sr += c[0]
                        sg += c[1]
                        sb += c[2]
                        hits += 1
            if hits:
                row.append(((sr // hits, sg // hits, sb // hits), hits / (n * n)))
            else:
                row.append(((0, 0, 0), 0.0))
        rows.append(row)
    return rows


def clock_svg():
    """The icon as a scalable SVG drawing of the same shapes, at the sizes the large renderings use."""
    unit = 256.0
    stroke = 0.035
    hand_w = 0.045

    def n(v):
        return ("%.2f" % (v * unit)).rstrip("0").rstrip(".")

    def rgb(c):
        return "#%02x%02x%02x" % c

    def round_rect(x0, y0, x1, y1, r, **attrs):
        extra = "".join(' %s="%s"' % (k.replace("_", "-"), v) for k, v in attrs.items())
        return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s"%s/>' % (
            n(x0), n(y0), n(x1 - x0), n(y1 - y0), n(r), extra)

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Pendrall\'s icon, a chess clock; made by resources/gen/make_resources.py. -->',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '<defs>',
           '<linearGradient id="case" x1="0" y1="0" x2="0" y2="1">'
           '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
           % (rgb((186, 112, 54)), rgb((116, 64, 28))),
           '<linearGradient id="face" x1="0.5" y1="0.5" x2="1" y2="1">'
           '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
           % (rgb((252, 250, 240)), rgb((234, 232, 222)))]
    bx0, by0, bx1, by1, br = CLOCK_BODY
    half = stroke / 2
    out.append('<clipPath id="inside">%s</clipPath>' % round_rect(bx0 + stroke, by0 + stroke, bx1 - stroke,
                                                                 by1 - stroke, br - stroke))
    out.append('</defs>')
    out.append('<g transform="translate(0 %s)">' % n(-CLOCK_SHIFT))
    outline = rgb(CLOCK_OUTLINE)
    # Buttons first: the case covers their lower ends. Strokes are centred on the path, so every outlined shape
    # is drawn half a stroke inside its edge.
    for x0, x1, y0, fill in CLOCK_BUTTONS:
        out.append(round_rect(x0 + half, y0 + half, x1 - half, CLOCK_BUTTON_BOTTOM + CLOCK_BUTTON_RADIUS,
                              CLOCK_BUTTON_RADIUS - half, fill=rgb(fill), stroke=outline, stroke_width=n(stroke)))
    out.append(round_rect(bx0, by0, bx1, by1, br, fill="url(#case)"))
    out.append('<rect x="0" y="%s" width="256" height="%s" fill="%s" clip-path="url(#inside)"/>'
               % (n(by0), n(stroke + 0.04), rgb((214, 150, 86))))
    out.append(round_rect(bx0 + half, by0 + half, bx1 - half, by1 - half, br - half, fill="none",
                          stroke=outline, stroke_width=n(stroke)))
    radius = CLOCK_DIAL_RADIUS
    face_r = radius - stroke
    for cx, cy, angle in CLOCK_DIALS:
        out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#face)"/>' % (n(cx), n(cy), n(face_r)))
        if cx < 0.5:
            # The red flag that falls when this clock runs out.
            fx, fy = cx + face_r * 0.30, cy - face_r * 0.70
            w, h = face_r * 0.22, face_r * 0.30
            out.append('<polygon points="%s,%s %s,%s %s,%s %s,%s" fill="%s"/>' % (
                n(fx), n(fy), n(fx + w), n(fy), n(fx + w), n(fy + h - w * 0.6), n(fx), n(fy + h),
                rgb((210, 30, 30))))
        for k in range(12):
            ta = math.radians(k * 30)
            r0 = face_r * (0.72 if k % 3 == 0 else 0.80)
            r1 = face_r * 0.88
            out.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" '
                       'stroke-linecap="round"/>' % (
                           n(cx + math.sin(ta) * r0), n(cy - math.cos(ta) * r0), n(cx + math.sin(ta) * r1),
                           n(cy - math.cos(ta) * r1), rgb((70, 70, 76)), n(0.025)))
        a = math.radians(angle)
        out.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>'
                   % (n(cx), n(cy), n(cx + math.sin(a) * face_r * 0.78), n(cy - math.cos(a) * face_r * 0.78),
                      rgb((20, 20, 24)), n(hand_w)))
        out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(cx), n(cy), n(hand_w * 0.9), rgb((20, 20, 24))))
        bezel = 0.03
        out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"/>'
                   % (n(cx), n(cy), n(face_r - bezel / 2), rgb((196, 198, 206)), n(bezel)))
        out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"/>'
                   % (n(cx), n(cy), n(radius - half), outline, n(stroke)))
    out.append('</g>')
    out.append('</svg>')
    return "\n".join(out) + "\n"
