// SPDX-License-Identifier: MIT
// Text: ExtTextOutW, DrawTextW, measuring and metrics. Runs are laid out in glyph_run.cpp; opaque runs are
// composed in text_compose.cpp.
#include "gdi/text.h"

#include "gdi/draw.h"
#include "gdi/font.h"
#include "gdi/glyph_run.h"
#include "gdi/screen.h"
#include "gdi/text_compose.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace plat {

// Draws and measures UTF-16 text on a device context. ExtTextOutW and DrawTextW first offer each
// opaque run to DrawRunOver, which puts background and ink on the surface as one change. When it
// declines, they fill the background, draw with DrawRunDirect and report the touched rectangle
// through DcTouched. DrawTextW first resolves prefixes in a DisplayText and cuts lines with
// NextLine, for measuring and drawing alike, so both break in the same places. The observer is
// called last, after the drawing.
TextObserver g_textObserver = nullptr;
void TextSetObserver(TextObserver observer) { g_textObserver = observer; }

namespace {

int CellHeight(const FontFace& face) { return face.ascent + face.descent; }

// ---- DrawTextW's characters after prefix processing: a fixed buffer for the usual short texts.

class DisplayText {
public:
    // Processing only drops characters, so room for `count` is enough. "A&&B&C" becomes "A&BC",
    // length 4, with the mark on C alone.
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
    // chars_ and marks_ may point into the object's own arrays; a memberwise copy would still
    // point into the source.
    DisplayText(const DisplayText&) = delete;
    DisplayText& operator=(const DisplayText&) = delete;
    const char16_t* chars() const { return chars_; }
    const uint8_t* marks() const { return marks_; }
    int length() const { return length_; }

private:
    static constexpr size_t kLocal = 256;
    // Left uninitialised: only the first length_ entries of either buffer hold anything, and no
    // terminator follows them.
    std::array<char16_t, kLocal> localChars_;
    std::array<uint8_t, kLocal> localMarks_;
    std::vector<char16_t> heapChars_;
    std::vector<uint8_t> heapMarks_;
    char16_t* chars_ = localChars_.data();
    uint8_t* marks_ = localMarks_.data();
    int length_ = 0;
};

// Indices into the DisplayText: the line is [start, end), and `next` is where the following line
// starts, past the break or the spaces swallowed there. While `pos` is before the end of the text,
// NextLine returns a `next` beyond it, which is what ends DrawTextW's loops.
struct LineSpan {
    int start, end, next;
};

// The next line of a DrawTextW text from `pos`: up to a line break, or with DT_WORDBREAK up to the last space
// that keeps it within `width`. A word wider than the line stays whole on a line of its own, as the platform
// does not split words.
LineSpan NextLine(FontFace& face, const DisplayText& t, int pos, int width, UINT format, const RunOptions& o) {
    const char16_t* s = t.chars();
    int n = t.length();
    // Takes precedence over DT_WORDBREAK; line break characters stay in the run.
    if (format & DT_SINGLELINE) return LineSpan{pos, n, n};
    int hard = pos;
    while (hard < n && s[hard] != u'\r' && s[hard] != u'\n') ++hard;
    int after = hard;
    // A CR LF pair is one break: in "a\r\nb" the line ends at 1 and the next starts at 3.
    if (after < n) after += (s[after] == u'\r' && after + 1 < n && s[after + 1] == u'\n') ? 2 : 1;
    if (!(format & DT_WORDBREAK)) return LineSpan{pos, hard, after};
    // Spaces that reach the hard break take the break with them; otherwise the rest of the line
    // would come out as an extra empty line.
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
            // A space at the very start is no place to break, as the line would be empty. A space
            // never forces a wrap either, even when it passes the width.
            if (at > pos) {
                breakEnd = at;
                breakNext = skipSpaces(at);
            }
        } else if (pen + advance > width && at > pos) {
            // With 10-pixel characters and width 50, "one two" overflows at "w": the line is [0,
            // 3) and the next starts at 4.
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
    // Only ETO_CLIPPED confines the text to the rectangle; the ETO_OPAQUE fill below is bounded by
    // the drawable area alone.
    if (rect && (options & ETO_CLIPPED)) clip = RectIntersect(clip, ClientToSurface(*d, *rect));
    RunOptions o;
    o.dx = dx;
    if (n > 0) {
        int width = MeasureRun(face, text, n, o);
        RECT cellClient{x, y, x + width, y + CellHeight(face)};
        // Both fills are of the background colour: one area when the cell's lies within the rectangle's.
        RECT fill = rect && (options & ETO_OPAQUE) ? RectIntersect(ClientToSurface(*d, *rect), drawable) : RECT{};
        RECT cell = d->bkMode == OPAQUE ? RectIntersect(ClientToSurface(*d, cellClient), clip) : RECT{};
        // With one fill empty, the other is the area. A cell reaching outside the rectangle leaves
        // the area empty, so DrawRunOver declines and the two fills are made separately.
        RECT area = RectEmpty(cell) ? fill : RectEmpty(fill) ? cell : Within(cell, fill) ? fill : RECT{};
        int penX = x + d->origin.x, penY = y + d->origin.y;
        if (!DrawRunOver(*d, area, font, text, n, penX, penY, o, clip)) {
            // The order matters: rectangle, then cell, then ink, each covering the one before.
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
    // Null text with a negative count was turned away above, so there is a string to scan for its
    // terminator.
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

    // Only right and bottom change, and nothing is drawn or observed. The incoming width still
    // decides the wrapping; empty text gives height 0.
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
        // A 16-pixel line in a 40-pixel rectangle starts 12 below its top. A line taller than the
        // rectangle starts above it.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    RECT clip = DcDrawable(*d);
    if (!(format & DT_NOCLIP)) clip = RectIntersect(clip, ClientToSurface(*d, *rect));
    int firstX = rect->left, firstY = y;
    // Gathers only what DrawRunDirect drew; DrawRunOver reports its own writes.
    RECT touched{};
    for (int pos = 0; pos < t.length(); y += lineHeight) {
        LineSpan line = NextLine(face, t, pos, width, format, o);
        const char16_t* chars = t.chars() + line.start;
        int length = line.end - line.start;
        RunOptions lineOptions = o;
        // Marks run parallel to the characters, so both pointers must advance to the line's start
        // together.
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
        // In transparent mode the area stays empty, so DrawRunOver declines and the ink goes
        // straight over the existing pixels.
        RECT area = opaque ? RectIntersect(RectIntersect(ClientToSurface(*d, box), DcDrawable(*d)), clip) : RECT{};
        if (!DrawRunOver(*d, area, font, chars, length, penX, penY, lineOptions, clip)) {
            if (opaque) FillClientRect(*d, box, d->bkColor, clip);
            touched = RectUnion(touched, DrawRunDirect(*d, font, chars, length, penX, penY, lineOptions, clip));
        }
        pos = line.next;
    }
    DcTouched(*d, touched);
    if (g_textObserver) g_textObserver(*d, t.chars(), size_t(t.length()), count, *rect, firstX, firstY, format, true);
    // Includes the vertical offset: the centred 16-pixel line above returns 12 + 16 = 28.
    return y - rect->top;
}

// Measures the text as a single run: "&" counts as a character, line breaks add no height, and
// empty text still has the cell's height.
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
    // The part of the cell beyond the em size, held at 0 for a face whose cell is smaller.
    m.tmInternalLeading = std::max(0, m.tmHeight - face.emPixels);
    m.tmExternalLeading = face.lineGap;
    m.tmAveCharWidth = face.GetGlyph(u'x').advance;
    for (char32_t wide : {U'W', U'M', U'@'}) m.tmMaxCharWidth = std::max<LONG>(m.tmMaxCharWidth, face.GetGlyph(wide).advance);
    // A weight of 0 in a LOGFONTW means no preference, so the normal weight is reported.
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
