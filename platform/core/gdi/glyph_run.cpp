// SPDX-License-Identifier: MIT
// Glyph runs: laying a run of text out into pieces of ink, and painting them.
#include "gdi/glyph_run.h"

#include "gdi/draw.h"

#include <algorithm>
#include <array>

namespace plat {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

// The code point at s[i], moving i past it.
char32_t NextCodePoint(const char16_t* s, int n, int& i) {
    char16_t c = s[i++];
    if (IsHighSurrogate(c) && i < n && IsLowSurrogate(s[i]))
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return c;
}

// Line breaks are never drawn.
bool IsLineBreak(char32_t ch) { return ch == u'\r' || ch == u'\n'; }

int AdvanceOf(FontFace& face, char32_t ch, int pen, const RunOptions& o) {
    if (IsLineBreak(ch)) return 0;
    if (ch == u'\t') {
        if (o.expandTabs && o.tabStop > 0) return o.tabStop - pen % o.tabStop;
        ch = u' ';
    }
    return face.GetGlyph(ch).advance;
}

int MeasureRun(FontFace& face, const char16_t* s, int n, const RunOptions& o) {
    int pen = 0;
    for (int i = 0; i < n;) {
        int at = i;
        char32_t ch = NextCodePoint(s, n, i);
        if (o.dx) {
            for (int k = at; k < i; ++k) pen += o.dx[k];
        } else {
            pen += AdvanceOf(face, ch, pen, o);
        }
    }
    return pen;
}

namespace {

uint32_t Mix(uint32_t dst, uint32_t src, unsigned a) {
    if (a >= 255) return src;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned s = (src >> shift) & 0xFF, t = (dst >> shift) & 0xFF;
        out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// The table for `color` over `under`, kept for the last few pairs (a tick draws over the two sides' colours).
const BlendTable& TableFor(uint32_t under, uint32_t color) {
    static std::array<BlendTable, 4> tables;
    static size_t next = 0;
    for (const BlendTable& t : tables)
        if (t.valid && t.under == under && t.color == color) return t;
    BlendTable& t = tables[next];
    next = (next + 1) % tables.size();
    t.under = under;
    t.color = color;
    t.valid = true;
    for (unsigned a = 0; a < 256; ++a) t.out[a] = Mix(under, color, a);
    return t;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}


namespace {

void AddPiece(std::vector<InkPiece>& out, const Glyph* g, int left, int top, RECT box, const RECT& clip,
              RECT& ink) {
    box = RectIntersect(box, clip);
    if (RectEmpty(box)) return;
    out.push_back(InkPiece{g, left, top, box});
    ink = RectUnion(ink, box);
}

}  // namespace

// Lays out a run with the pen starting at (x, y), the top-left of the cell; appends its pieces, clipped, to
// `out` in drawing order and returns the rectangle they cover.
RECT LayoutRun(const FontObject& font, const char16_t* s, int n, int x, int y, const RunOptions& o, const RECT& clip,
               std::vector<InkPiece>& out) {
    RECT ink{};
    if (RectEmpty(clip)) return ink;
    FontFace& face = *font.face;
    int thickness = std::max(1, face.emPixels / 16);
    int underlineY = y + face.ascent + std::max(1, face.descent / 3);
    int strikeY = y + face.ascent - std::max(1, face.emPixels * 3 / 10);
    int pen = 0;
    for (int i = 0; i < n;) {
        int at = i;
        char32_t ch = NextCodePoint(s, n, i);
        int advance = 0;
        if (o.dx) {
            for (int k = at; k < i; ++k) advance += o.dx[k];
        } else {
            advance = AdvanceOf(face, ch, pen, o);
        }
        if (!IsLineBreak(ch) && ch != u'\t' && ch != u' ') {
            const Glyph& g = face.GetGlyph(ch);
            int left = x + pen + g.left, top = y + g.top;
            AddPiece(out, &g, left, top, RECT{left, top, left + g.width, top + g.height}, clip, ink);
        }
        bool underline = font.underline || (o.marks && o.marks[at]);
        if (underline && advance > 0)
            AddPiece(out, nullptr, 0, 0, RECT{x + pen, underlineY, x + pen + advance, underlineY + thickness}, clip,
                     ink);
        if (font.strikeOut && advance > 0)
            AddPiece(out, nullptr, 0, 0, RECT{x + pen, strikeY, x + pen + advance, strikeY + thickness}, clip, ink);
        pen += advance;
    }
    return ink;
}

// Paints the pieces from `from` on into `surface` in order, the ones before being there already. `table`, when
// given, holds the results over the pixel most of the ink is expected to land on; `plain` says the surface held
// only that pixel outside the pieces before `from`, so that a piece clear of the ones before it lands on nothing
// else.
void PaintInk(Surface& surface, const std::vector<InkPiece>& pieces, uint32_t color, const BlendTable* table,
              bool plain, size_t from) {
    RECT painted{};
    for (size_t i = 0; i < from; ++i) painted = RectUnion(painted, pieces[i].box);
    for (size_t i = from; i < pieces.size(); ++i) {
        const InkPiece& p = pieces[i];
        const RECT& box = p.box;
        bool fresh = table && plain && !Overlap(box, painted);
        painted = RectUnion(painted, box);
        if (!p.glyph) {
            FillSurface(surface, box, color);
            continue;
        }
        const Glyph& g = *p.glyph;
        int width = box.right - box.left;
        for (int y = box.top; y < box.bottom; ++y) {
            const uint8_t* cov = g.coverage.data() + size_t(y - p.top) * g.width + (box.left - p.left);
            uint32_t* dst = surface.row(y) + box.left;
            if (fresh) {
                // No coverage gives back the pixel itself, so every pixel of the box is a plain look-up.
                for (int x = 0; x < width; ++x) dst[x] = table->out[cov[x]];
            } else if (table) {
                for (int x = 0; x < width; ++x) {
                    unsigned a = cov[x];
                    if (!a) continue;
                    uint32_t t = dst[x];
                    dst[x] = t == table->under ? table->out[a] : Mix(t, color, a);
                }
            } else {
                for (int x = 0; x < width; ++x)
                    if (cov[x]) dst[x] = Mix(dst[x], color, cov[x]);
            }
        }
    }
}

// The pieces of the run being drawn; kept, so that laying out allocates only for a longer text than before.
std::vector<InkPiece>& RunPieces() {
    static std::vector<InkPiece> pieces;
    pieces.clear();
    return pieces;
}

// Draws a run straight into the context's surface (surface coordinates); returns the rectangle that changed.
RECT DrawRunDirect(Dc& d, const FontObject& font, const char16_t* s, int n, int x, int y, const RunOptions& o,
                   const RECT& clip) {
    if (!d.surface) return RECT{};
    std::vector<InkPiece>& pieces = RunPieces();
    RECT ink = LayoutRun(font, s, n, x, y, o, clip, pieces);
    PaintInk(*d.surface, pieces, ToPixel(d.textColor), nullptr, false);
    return ink;
}

}  // namespace plat
