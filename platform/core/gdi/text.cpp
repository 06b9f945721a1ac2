// SPDX-License-Identifier: MIT
// Text: ExtTextOutW, DrawTextW, measuring, and the record of drawn texts that tests read.
#include "gdi/draw.h"
#include "gdi/font.h"

#include "gdi/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace plat {

TextObserver g_textObserver = nullptr;
void TextSetObserver(TextObserver observer) { g_textObserver = observer; }

namespace {

// ---- Glyph runs.

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The code point at s[i], moving i past it.
char32_t NextCodePoint(const char16_t* s, int n, int& i) {
    char16_t c = s[i++];
    if (IsHighSurrogate(c) && i < n && IsLowSurrogate(s[i]))
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return c;
}

struct RunOptions {
    bool expandTabs = false;
    int tabStop = 0;           // pixels between tab stops
    const int* dx = nullptr;   // per-character advances (ExtTextOutW)
    const uint8_t* marks = nullptr;  // per-character underline marks (DrawTextW prefixes)
};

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

uint32_t Mix(uint32_t dst, uint32_t src, unsigned a) {
    if (a >= 255) return src;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned s = (src >> shift) & 0xFF, t = (dst >> shift) & 0xFF;
        out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Mix of one text colour over one background pixel for every coverage: nearly all ink of an opaque text lands
// on its own background, and a look-up is much cheaper than the blend.
struct BlendTable {
    uint32_t under = 0, color = 0;
    bool valid = false;
    std::array<uint32_t, 256> out{};
};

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

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One piece of a run's ink: a glyph whose coverage starts at (left, top), or with no glyph a line filling its
// box; the box is already clipped and never empty.
struct InkPiece {
    const Glyph* glyph = nullptr;
    int left = 0, top = 0;
    RECT box{};
    bool operator==(const InkPiece& o) const {
        return glyph == o.glyph && left == o.left && top == o.top && SameRect(box, o.box);
    }
};

void AddPiece(std::vector<InkPiece>& out, const Glyph* g, int left, int top, RECT box, const RECT& clip,
              RECT& ink) {
    box = RectIntersect(box, clip);
    if (RectEmpty(box)) return;
    out.push_back(InkPiece{g, left, top, box});
    ink = RectUnion(ink, box);
}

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
              bool plain, size_t from = 0) {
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

// A run composed over its background, kept with what it was composed from: the clock draws the same texts
// again on most ticks. The face is held so that the glyphs the pieces point to stay.
struct ComposedRun {
    std::shared_ptr<FontFace> face;
    uint32_t background = 0, color = 0;
    std::vector<InkPiece> pieces;  // relative to the composed area
    Surface pixels;
};

// Fills `area` (surface coordinates, already clipped) with the background colour and draws the run over it, as
// one change: the result is composed aside and only the rows that differ are written and marked, so a text
// drawn again unchanged, as on most clock ticks, changes and presents nothing. False, with nothing drawn, when
// the run would draw outside the area (the caller then fills and draws in turn).
bool DrawRunOver(Dc& d, const RECT& area, const FontObject& font, const char16_t* s, int n, int x, int y,
                 const RunOptions& o, const RECT& clip) {
    if (!d.surface || RectEmpty(area)) return false;
    std::vector<InkPiece>& pieces = RunPieces();
    RECT ink = LayoutRun(font, s, n, x, y, o, clip, pieces);
    if (!RectEmpty(ink) && !Within(ink, area)) return false;
    for (InkPiece& p : pieces) {
        p.left -= area.left;
        p.top -= area.top;
        p.box = RectOffset(p.box, -area.left, -area.top);
    }
    int width = area.right - area.left, height = area.bottom - area.top;
    uint32_t background = ToPixel(d.bkColor), color = ToPixel(d.textColor);
    // Two runs: the running time and the status line of a tick.
    static std::array<ComposedRun, 2> kept;
    static size_t nextKept = 0;
    const BlendTable& table = TableFor(background, color);
    // The run composed from the same pieces, or else one composed over the same background, which needs only the
    // pieces that differ.
    ComposedRun* run = nullptr;
    bool same = false;
    for (ComposedRun& k : kept) {
        if (k.face != font.face || k.pixels.width != width || k.pixels.height != height ||
            k.background != background || k.color != color)
            continue;
        same = k.pieces == pieces;
        run = &k;
        if (same) break;
    }
    if (run && !same) {
        // The pieces after the first difference are painted again once the old ones are wiped back to the
        // background; that gives the same pixels only when no old one touches a piece that stays.
        size_t common = 0;
        while (common < run->pieces.size() && common < pieces.size() && run->pieces[common] == pieces[common])
            ++common;
        bool apart = true;
        for (size_t i = common; i < run->pieces.size() && apart; ++i)
            for (size_t j = 0; j < common && apart; ++j) apart = !Overlap(run->pieces[i].box, pieces[j].box);
        if (apart) {
            for (size_t i = common; i < run->pieces.size(); ++i)
                FillSurface(run->pixels, run->pieces[i].box, background);
            run->pieces = pieces;
            PaintInk(run->pixels, pieces, color, &table, true, common);
            same = true;
        }
    }
    if (!same) {
        if (!run) {
            // Room for any area of this surface and a long text in every slot at once, so that drawing texts of
            // the sizes drawn before allocates nothing, whichever slot they land in.
            size_t pieceRoom = std::max<size_t>(pieces.size(), 128);
            for (ComposedRun& k : kept) {
                k.pixels.pixels.reserve(std::max(k.pixels.pixels.capacity(), d.surface->pixels.size()));
                k.pieces.reserve(std::max(k.pieces.capacity(), pieceRoom));
            }
            run = &kept[nextKept];
            nextKept = (nextKept + 1) % kept.size();
        }
        run->face = font.face;
        run->background = background;
        run->color = color;
        run->pieces = pieces;
        Surface& out = run->pixels;
        out.width = width;
        out.height = height;
        size_t count = size_t(width) * size_t(height);
        if (out.pixels.size() < count) out.pixels.resize(count);
        FillPixels(out.pixels.data(), count, background);
        PaintInk(out, pieces, color, &table, true);
    }
    size_t rowBytes = size_t(width) * sizeof(uint32_t);
    int firstChanged = area.bottom, lastChanged = area.top - 1;
    for (int row = 0; row < height; ++row) {
        uint32_t* dst = d.surface->row(area.top + row) + area.left;
        const uint32_t* src = run->pixels.row(row);
        if (std::memcmp(dst, src, rowBytes) == 0) continue;
        std::memcpy(dst, src, rowBytes);
        firstChanged = std::min(firstChanged, area.top + row);
        lastChanged = area.top + row;
    }
    if (lastChanged >= firstChanged) DcTouched(d, RECT{area.left, firstChanged, area.right, lastChanged + 1});
    return true;
}

int CellHeight(const FontFace& face) { return face.ascent + face.descent; }

// ---- DrawTextW's characters after prefix processing: a fixed buffer for the usual short texts.

class DisplayText {
public:
    DisplayText(const char16_t* text, int count, bool prefixes) {
        if (count > int(kLocal)) {
            heapChars_.resize(size_t(count));
            heapMarks_.resize(size_t(count));
            chars_ = heapChars_.data();
            marks_ = heapMarks_.data();
        }
        for (int i = 0; i < count; ++i) {
            char16_t c = text[i];
            bool mark = false;
            if (prefixes && c == u'&') {
                // "&&" draws one ampersand; "&x" underlines x; a final "&" draws nothing.
                if (++i == count) break;
                c = text[i];
                mark = c != u'&';
            }
            chars_[length_] = c;
            marks_[length_] = mark ? 1 : 0;
            ++length_;
        }
    }
    DisplayText(const DisplayText&) = delete;
    DisplayText& operator=(const DisplayText&) = delete;
    const char16_t* chars() const { return chars_; }
    const uint8_t* marks() const { return marks_; }
    int length() const { return length_; }

private:
    static constexpr size_t kLocal = 256;
    std::array<char16_t, kLocal> localChars_;
    std::array<uint8_t, kLocal> localMarks_;
    std::vector<char16_t> heapChars_;
    std::vector<uint8_t> heapMarks_;
    char16_t* chars_ = localChars_.data();
    uint8_t* marks_ = localMarks_.data();
    int length_ = 0;
};

struct LineSpan {
    int start, end, next;
};

// The next line of a DrawTextW text from `pos`: up to a line break, or with DT_WORDBREAK up to the last space
// that keeps it within `width`. A word wider than the line stays whole on a line of its own, as the platform
// does not split words.
LineSpan NextLine(FontFace& face, const DisplayText& t, int pos, int width, UINT format, const RunOptions& o) {
    const char16_t* s = t.chars();
    int n = t.length();
    if (format & DT_SINGLELINE) return LineSpan{pos, n, n};
    int hard = pos;
    while (hard < n && s[hard] != u'\r' && s[hard] != u'\n') ++hard;
    int after = hard;
    if (after < n) after += (s[after] == u'\r' && after + 1 < n && s[after + 1] == u'\n') ? 2 : 1;
    if (!(format & DT_WORDBREAK)) return LineSpan{pos, hard, after};
    auto skipSpaces = [&](int j) {
        while (j < hard && s[j] == u' ') ++j;
        return j == hard ? after : j;
    };
    int breakEnd = -1, breakNext = -1;
    int pen = 0;
    for (int i = pos; i < hard;) {
        int at = i;
        char32_t ch = NextCodePoint(s, hard, i);
        int advance = AdvanceOf(face, ch, pen, o);
        if (ch == u' ') {
            if (at > pos) {
                breakEnd = at;
                breakNext = skipSpaces(at);
            }
        } else if (pen + advance > width && at > pos) {
            if (breakEnd >= 0) return LineSpan{pos, breakEnd, breakNext};
            int j = at;
            while (j < hard && s[j] != u' ') ++j;
            return LineSpan{pos, j, skipSpaces(j)};
        }
        pen += advance;
    }
    return LineSpan{pos, hard, after};
}

}  // namespace
}  // namespace plat

using namespace plat;

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                        const int* dx) {
    Dc* d = DcGet(dc);
    if (!d || (count > 0 && !text)) return FALSE;
    int n = int(std::min<UINT>(count, 0x7FFFFFFF));
    const FontObject& font = DcFont(*d);
    FontFace& face = *font.face;
    RECT drawable = DcDrawable(*d);
    RECT clip = drawable;
    if (rect && (options & ETO_CLIPPED)) clip = RectIntersect(clip, ClientToSurface(*d, *rect));
    RunOptions o;
    o.dx = dx;
    if (n > 0) {
        int width = MeasureRun(face, text, n, o);
        RECT cellClient{x, y, x + width, y + CellHeight(face)};
        // Both fills are of the background colour: one area when the cell's lies within the rectangle's.
        RECT fill = rect && (options & ETO_OPAQUE) ? RectIntersect(ClientToSurface(*d, *rect), drawable) : RECT{};
        RECT cell = d->bkMode == OPAQUE ? RectIntersect(ClientToSurface(*d, cellClient), clip) : RECT{};
        RECT area = RectEmpty(cell) ? fill : RectEmpty(fill) ? cell : Within(cell, fill) ? fill : RECT{};
        int penX = x + d->origin.x, penY = y + d->origin.y;
        if (!DrawRunOver(*d, area, font, text, n, penX, penY, o, clip)) {
            if (rect && (options & ETO_OPAQUE)) FillClientRect(*d, *rect, d->bkColor);
            if (d->bkMode == OPAQUE) FillClientRect(*d, cellClient, d->bkColor, clip);
            DcTouched(*d, DrawRunDirect(*d, font, text, n, penX, penY, o, clip));
        }
    } else if (rect && (options & ETO_OPAQUE)) {
        FillClientRect(*d, *rect, d->bkColor);
    }
    if (g_textObserver) g_textObserver(*d, text, size_t(n), int(count), rect ? *rect : RECT{}, x, y, options, false);
    return TRUE;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    Dc* d = DcGet(dc);
    if (!d || !rect || (!text && count != 0)) return 0;
    int n = count;
    if (n < 0)
        for (n = 0; text[n];) ++n;
    const FontObject& font = DcFont(*d);
    FontFace& face = *font.face;
    DisplayText t(text, n, !(format & DT_NOPREFIX));
    RunOptions o;
    o.expandTabs = (format & DT_EXPANDTABS) != 0;
    o.tabStop = 8 * face.GetGlyph(u'x').advance;
    o.marks = t.marks();
    int lineHeight = CellHeight(face);
    int width = rect->right - rect->left;

    if (format & DT_CALCRECT) {
        int widest = 0, lines = 0;
        for (int pos = 0; pos < t.length(); ++lines) {
            LineSpan line = NextLine(face, t, pos, width, format, o);
            widest = std::max(widest, MeasureRun(face, t.chars() + line.start, line.end - line.start, o));
            pos = line.next;
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + lines * lineHeight;
        return lines * lineHeight;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    RECT clip = DcDrawable(*d);
    if (!(format & DT_NOCLIP)) clip = RectIntersect(clip, ClientToSurface(*d, *rect));
    int firstX = rect->left, firstY = y;
    RECT touched{};
    for (int pos = 0; pos < t.length(); y += lineHeight) {
        LineSpan line = NextLine(face, t, pos, width, format, o);
        const char16_t* chars = t.chars() + line.start;
        int length = line.end - line.start;
        RunOptions lineOptions = o;
        lineOptions.marks = t.marks() + line.start;
        int lineWidth = MeasureRun(face, chars, length, lineOptions);
        int x = rect->left;
        if (format & DT_RIGHT) x = rect->right - lineWidth;
        else if (format & DT_CENTER) x = rect->left + (width - lineWidth) / 2;
        if (pos == 0) firstX = x;
        // The opaque background covers each line's own box.
        RECT box{x, y, x + lineWidth, y + lineHeight};
        int penX = x + d->origin.x, penY = y + d->origin.y;
        bool opaque = d->bkMode == OPAQUE;
        RECT area = opaque ? RectIntersect(RectIntersect(ClientToSurface(*d, box), DcDrawable(*d)), clip) : RECT{};
        if (!DrawRunOver(*d, area, font, chars, length, penX, penY, lineOptions, clip)) {
            if (opaque) FillClientRect(*d, box, d->bkColor, clip);
            touched = RectUnion(touched, DrawRunDirect(*d, font, chars, length, penX, penY, lineOptions, clip));
        }
        pos = line.next;
    }
    DcTouched(*d, touched);
    if (g_textObserver) g_textObserver(*d, t.chars(), size_t(t.length()), count, *rect, firstX, firstY, format, true);
    return y - rect->top;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
    Dc* d = DcGet(dc);
    if (!d || !size || count < 0 || (count > 0 && !text)) return FALSE;
    FontFace& face = *DcFont(*d).face;
    size->cx = MeasureRun(face, text, count, RunOptions{});
    size->cy = CellHeight(face);
    return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    Dc* d = DcGet(dc);
    if (!d || !metrics) return FALSE;
    const FontObject& font = DcFont(*d);
    FontFace& face = *font.face;
    const LOGFONTW& lf = font.logfont;
    TEXTMETRICW m{};
    m.tmHeight = CellHeight(face);
    m.tmAscent = face.ascent;
    m.tmDescent = face.descent;
    m.tmInternalLeading = std::max(0, m.tmHeight - face.emPixels);
    m.tmExternalLeading = face.lineGap;
    m.tmAveCharWidth = face.GetGlyph(u'x').advance;
    for (char32_t wide : {U'W', U'M', U'@'}) m.tmMaxCharWidth = std::max<LONG>(m.tmMaxCharWidth, face.GetGlyph(wide).advance);
    m.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = ScreenDpi();
    m.tmFirstChar = u' ';
    m.tmLastChar = 0xFFFC;
    m.tmDefaultChar = u'?';
    m.tmBreakChar = u' ';
    m.tmItalic = lf.lfItalic;
    m.tmUnderlined = lf.lfUnderline;
    m.tmStruckOut = lf.lfStrikeOut;
    // As on the platform, the low bit set means a variable pitch; 0x06 marks a scalable TrueType face.
    m.tmPitchAndFamily = BYTE((face.fixedPitch ? 0 : 1) | 0x06 | (lf.lfPitchAndFamily & 0xF0));
    m.tmCharSet = lf.lfCharSet;
    *metrics = m;
    return TRUE;
}
