// Text: ExtTextOutW, DrawTextW, measuring, and the record of drawn texts that tests read.
#include "draw.h"
#include "font.h"

#include <win/testing.h>

#include <algorithm>
#include <array>
#include <vector>

namespace plat {
namespace {

// ---- The record of drawn texts: a fixed ring, so that recording allocates nothing.

constexpr size_t kRecordSlots = 128;
constexpr size_t kRecordChars = 128;  // longer texts are recorded cut short

// Positions and rectangles are kept in the caller's client coordinates, before the DC's origin is
// added.
struct RecordSlot {
    HWND window;
    std::array<char16_t, kRecordChars> text;
    size_t length;
    // The caller's own count, so a DrawTextW call with -1 is recorded as -1 while `length` holds
    // the characters kept.
    int count;
    RECT rect;
    int x, y;
    COLORREF textColor, bkColor;
    int bkMode;
    UINT flags;
    bool viaDrawText;
};
std::array<RecordSlot, kRecordSlots> g_record;
// The slot written next. Once the ring is full, this is also the oldest entry.
size_t g_recordNext = 0;
size_t g_recordSize = 0;

void Record(const Dc& d, const char16_t* text, size_t length, int count, const RECT& rect, int x, int y, UINT flags,
            bool viaDrawText) {
    RecordSlot& s = g_record[g_recordNext];
    g_recordNext = (g_recordNext + 1) % kRecordSlots;
    // Stops growing at kRecordSlots; from then on each new text replaces the oldest.
    g_recordSize = std::min(g_recordSize + 1, kRecordSlots);
    s.window = d.window;
    s.length = std::min(length, kRecordChars);
    std::copy(text, text + s.length, s.text.begin());
    s.count = count;
    s.rect = rect;
    s.x = x;
    s.y = y;
    s.textColor = d.textColor;
    s.bkColor = d.bkColor;
    s.bkMode = d.bkMode;
    s.flags = flags;
    s.viaDrawText = viaDrawText;
}

// ---- Glyph runs.

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The code point at s[i], moving i past it.
char32_t NextCodePoint(const char16_t* s, int n, int& i) {
    char16_t c = s[i++];
    // Both halves must lie inside the n units; a lone surrogate is returned as it is. D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (IsHighSurrogate(c) && i < n && IsLowSurrogate(s[i]))
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return c;
}

struct RunOptions {
    bool expandTabs = false;
    int tabStop = 0;           // pixels between tab stops
    // One entry per UTF-16 unit. When set, it replaces the font's advances, those of tabs and line
    // breaks included.
    const int* dx = nullptr;   // per-character advances (ExtTextOutW)
    const uint8_t* marks = nullptr;  // per-character underline marks (DrawTextW prefixes)
};

// Line breaks are never drawn.
bool IsLineBreak(char32_t ch) { return ch == u'\r' || ch == u'\n'; }

int AdvanceOf(FontFace& face, char32_t ch, int pen, const RunOptions& o) {
    if (IsLineBreak(ch)) return 0;
    if (ch == u'\t') {
        // The pen counts from the start of the run. With stops 56 pixels apart, a tab at 50
        // advances 6, and one at 56 advances a full 56 to the next stop.
        if (o.expandTabs && o.tabStop > 0) return o.tabStop - pen % o.tabStop;
        ch = u' ';
    }
    return face.GetGlyph(ch).advance;
}

// Advances the pen by the same rules as DrawRun. The two must stay in step, because backgrounds
// and alignment are worked out from this width before the run is drawn.
int MeasureRun(FontFace& face, const char16_t* s, int n, const RunOptions& o) {
    int pen = 0;
    for (int i = 0; i < n;) {
        int at = i;
        char32_t ch = NextCodePoint(s, n, i);
        if (o.dx) {
            // A surrogate pair uses up both of its entries, so later characters keep their own.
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
        // Adding 127 rounds to the nearest value: source 1 over 0 at coverage 128 gives 255 / 255
        // = 1, where plain division would give 0.
        out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Writes pixels without checking them against the surface, so `clip` must lie within it. `touched`
// grows by the clipped glyph box, whether or not every pixel in it had coverage.
void BlendGlyph(Surface& surface, const Glyph& g, int left, int top, const RECT& clip, uint32_t color, RECT& touched) {
    RECT box = RectIntersect(RECT{left, top, left + g.width, top + g.height}, clip);
    if (RectEmpty(box)) return;
    for (int y = box.top; y < box.bottom; ++y) {
        // Coverage rows are g.width bytes apart. The offsets skip what the clip cut off: with left
        // at -2 and a clip starting at 0, reading begins at column 2.
        const uint8_t* cov = g.coverage.data() + size_t(y - top) * g.width + (box.left - left);
        uint32_t* dst = surface.row(y) + box.left;
        for (int x = 0; x < box.right - box.left; ++x)
            if (cov[x]) dst[x] = Mix(dst[x], color, cov[x]);
    }
    touched = RectUnion(touched, box);
}

void FillLine(Surface& surface, RECT r, const RECT& clip, uint32_t color, RECT& touched) {
    // FillSurface limits a fill to the surface but knows nothing of the clip, so that is applied
    // here.
    r = RectIntersect(r, clip);
    if (RectEmpty(r)) return;
    FillSurface(surface, r, color);
    touched = RectUnion(touched, r);
}

// Draws a run with the pen starting at (x, y), the top-left of the cell in surface coordinates; returns the
// surface rectangle that changed.
RECT DrawRun(Dc& d, const FontObject& font, const char16_t* s, int n, int x, int y, const RunOptions& o,
             const RECT& clip) {
    RECT touched{};
    if (!d.surface || RectEmpty(clip)) return touched;
    FontFace& face = *font.face;
    uint32_t color = ToPixel(d.textColor);
    // Line thickness follows the font size but stays at least one pixel: 1 up to an em of 31
    // pixels, 2 from 32.
    int thickness = std::max(1, face.emPixels / 16);
    int underlineY = y + face.ascent + std::max(1, face.descent / 3);
    // Strike-out sits three tenths of the em above the baseline, 6 pixels up for an em of 20.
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
        // Blanks need no glyph drawn, but they still move the pen and carry underline and
        // strike-out below.
        if (!IsLineBreak(ch) && ch != u'\t' && ch != u' ') {
            const Glyph& g = face.GetGlyph(ch);
            BlendGlyph(*d.surface, g, x + pen + g.left, y + g.top, clip, color, touched);
        }
        // Lines are drawn one advance at a time and so join up across a run. `at` is the first
        // unit of a surrogate pair, which is where DisplayText puts the pair's mark.
        bool underline = font.underline || (o.marks && o.marks[at]);
        // Advances taken from `dx` can be zero or negative; those get no line.
        if (underline && advance > 0)
            FillLine(*d.surface, RECT{x + pen, underlineY, x + pen + advance, underlineY + thickness}, clip, color,
                     touched);
        if (font.strikeOut && advance > 0)
            FillLine(*d.surface, RECT{x + pen, strikeY, x + pen + advance, strikeY + thickness}, clip, color, touched);
        pen += advance;
    }
    return touched;
}

// The line spacing of DrawTextW as well. The face's line gap is left out and reported apart, as
// external leading.
int CellHeight(const FontFace& face) { return face.ascent + face.descent; }

// ---- DrawTextW's characters after prefix processing: a fixed buffer for the usual short texts.

class DisplayText {
public:
    // Prefix processing can only shorten the text, so buffers of `count` entries are enough.
    // "A&&B&C" becomes "A&BC" with the mark on C.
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
    // chars_ and marks_ may point into this object's own arrays, so a member-wise copy would point
    // into the source object.
    DisplayText(const DisplayText&) = delete;
    DisplayText& operator=(const DisplayText&) = delete;
    const char16_t* chars() const { return chars_; }
    const uint8_t* marks() const { return marks_; }
    // In UTF-16 units; the characters have no terminator after them.
    int length() const { return length_; }

private:
    static constexpr size_t kLocal = 256;
    // Left uninitialised: only the first length_ entries hold text.
    std::array<char16_t, kLocal> localChars_;
    std::array<uint8_t, kLocal> localMarks_;
    std::vector<char16_t> heapChars_;
    std::vector<uint8_t> heapMarks_;
    char16_t* chars_ = localChars_.data();
    uint8_t* marks_ = localMarks_.data();
    int length_ = 0;
};

// Characters from `start` up to `end` are drawn, and those from `end` up to `next` are dropped:
// the break or the spaces at a wrap. `next` lies past `start` while text remains, which lets the
// callers' loops finish.
struct LineSpan {
    int start, end, next;
};

// The next line of a DrawTextW text from `pos`: up to a line break, or with DT_WORDBREAK up to the last space
// that keeps it within `width`. A word wider than the line stays whole on a line of its own, as the platform
// does not split words.
LineSpan NextLine(FontFace& face, const DisplayText& t, int pos, int width, UINT format, const RunOptions& o) {
    const char16_t* s = t.chars();
    int n = t.length();
    // Break characters stay inside the single line, where they have no width and draw nothing.
    if (format & DT_SINGLELINE) return LineSpan{pos, n, n};
    int hard = pos;
    while (hard < n && s[hard] != u'\r' && s[hard] != u'\n') ++hard;
    int after = hard;
    // CR LF counts as one break, a lone CR or LF as one too. A break at the very end adds no empty
    // line, since callers stop once `next` reaches the length.
    if (after < n) after += (s[after] == u'\r' && after + 1 < n && s[after + 1] == u'\n') ? 2 : 1;
    if (!(format & DT_WORDBREAK)) return LineSpan{pos, hard, after};
    auto skipSpaces = [&](int j) {
        while (j < hard && s[j] == u' ') ++j;
        // When only spaces remain before the hard break, the break is taken with them; otherwise
        // the next line would come out empty.
        return j == hard ? after : j;
    };
    int breakEnd = -1, breakNext = -1;
    int pen = 0;
    for (int i = pos; i < hard;) {
        int at = i;
        char32_t ch = NextCodePoint(s, hard, i);
        int advance = AdvanceOf(face, ch, pen, o);
        if (ch == u' ') {
            // A space at the line's start is no place to wrap, as the line would be empty. Spaces
            // themselves do not trigger a wrap, so they may run past the width.
            if (at > pos) {
                breakEnd = at;
                breakNext = skipSpaces(at);
            }
        } else if (pen + advance > width && at > pos) {
            // With 10-pixel characters and a width of 50, "one two" overflows at "w" (50 + 10 >
            // 50) and goes back to the space: the line is 0 to 3 and the next starts at 4.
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
    // The run functions index with int, so a larger count is cut to the greatest int.
    int n = int(std::min<UINT>(count, 0x7FFFFFFF));
    const FontObject& font = DcFont(*d);
    FontFace& face = *font.face;
    RECT drawable = DcDrawable(*d);
    RECT clip = drawable;
    if (rect && (options & ETO_CLIPPED)) clip = RectIntersect(clip, ClientToSurface(*d, *rect));
    // Done before the text and even when `count` is 0, so a call without characters can paint a
    // plain rectangle. The background mode plays no part here.
    if (rect && (options & ETO_OPAQUE)) FillClientRect(*d, *rect, d->bkColor);
    RunOptions o;
    o.dx = dx;
    if (n > 0) {
        int width = MeasureRun(face, text, n, o);
        // The cell is given in client coordinates but `clip` is in surface coordinates. It must be
        // filled before DrawRun, or it would cover the glyphs.
        if (d->bkMode == OPAQUE) FillClientRect(*d, RECT{x, y, x + width, y + CellHeight(face)}, d->bkColor, clip);
        DcTouched(*d, DrawRun(*d, font, text, n, x + d->origin.x, y + d->origin.y, o, clip));
    }
    Record(*d, text, size_t(n), int(count), rect ? *rect : RECT{}, x, y, options, false);
    return TRUE;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    Dc* d = DcGet(dc);
    if (!d || !rect || (!text && count != 0)) return 0;
    int n = count;
    // Any negative count means a null-terminated text; the check above has already refused a null
    // pointer here.
    if (n < 0)
        for (n = 0; text[n];) ++n;
    const FontObject& font = DcFont(*d);
    FontFace& face = *font.face;
    DisplayText t(text, n, !(format & DT_NOPREFIX));
    RunOptions o;
    o.expandTabs = (format & DT_EXPANDTABS) != 0;
    // Tab stops are eight widths of "x" apart: an advance of 7 puts them every 56 pixels.
    o.tabStop = 8 * face.GetGlyph(u'x').advance;
    o.marks = t.marks();
    int lineHeight = CellHeight(face);
    int width = rect->right - rect->left;

    // Measures without drawing or recording. Left and top stay, and the incoming width still
    // decides the wrapping; the new width may exceed it when one word is too wide. Empty text
    // gives a height of 0.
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
        // A 16-pixel line in a 30-pixel rectangle starts 7 pixels down. If the line is the taller
        // one, the offset is negative and the text sticks out above the top.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    RECT clip = DcDrawable(*d);
    if (!(format & DT_NOCLIP)) clip = RectIntersect(clip, ClientToSurface(*d, *rect));
    // With empty text the loop does not run, and this starting point is what gets recorded.
    int firstX = rect->left, firstY = y;
    RECT touched{};
    for (int pos = 0; pos < t.length(); y += lineHeight) {
        LineSpan line = NextLine(face, t, pos, width, format, o);
        const char16_t* chars = t.chars() + line.start;
        int length = line.end - line.start;
        RunOptions lineOptions = o;
        // DrawRun indexes marks from the start of its run, so they must be shifted along with the
        // characters.
        lineOptions.marks = t.marks() + line.start;
        int lineWidth = MeasureRun(face, chars, length, lineOptions);
        int x = rect->left;
        // DT_RIGHT wins when both alignment flags are set.
        if (format & DT_RIGHT) x = rect->right - lineWidth;
        else if (format & DT_CENTER) x = rect->left + (width - lineWidth) / 2;
        if (pos == 0) firstX = x;
        // The opaque background covers each line's own box.
        if (d->bkMode == OPAQUE) FillClientRect(*d, RECT{x, y, x + lineWidth, y + lineHeight}, d->bkColor, clip);
        touched = RectUnion(touched, DrawRun(*d, font, chars, length, x + d->origin.x, y + d->origin.y, lineOptions,
                                             clip));
        pos = line.next;
    }
    // Reported once, as the union of what the lines' glyph runs changed.
    DcTouched(*d, touched);
    // The recorded text is the processed one, without its prefix ampersands, and the position is
    // that of the first line.
    Record(*d, t.chars(), size_t(t.length()), count, *rect, firstX, firstY, format, true);
    // The distance from the rectangle's top to the bottom of the last line, so a vertical offset
    // is included: the centred line above, 7 down and 16 high, returns 23.
    return y - rect->top;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
    Dc* d = DcGet(dc);
    // A negative count is an error here, unlike in DrawTextW.
    if (!d || !size || count < 0 || (count > 0 && !text)) return FALSE;
    FontFace& face = *DcFont(*d).face;
    // Default options leave tabs unexpanded, so a tab measures as a space, and line breaks as
    // nothing.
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
    // Zeroed first, since the search for the widest character starts from tmMaxCharWidth.
    TEXTMETRICW m{};
    m.tmHeight = CellHeight(face);
    m.tmAscent = face.ascent;
    m.tmDescent = face.descent;
    // The part of the cell beyond the em: a height of 19 with an em of 16 gives 3.
    m.tmInternalLeading = std::max(0, m.tmHeight - face.emPixels);
    m.tmExternalLeading = face.lineGap;
    m.tmAveCharWidth = face.GetGlyph(u'x').advance;
    // Takes the widest of three typically wide glyphs instead of scanning the whole face.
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

namespace platform_test {

std::vector<DrawnText> TextRecord() {
    std::vector<DrawnText> out;
    // The oldest entry. With 3 recorded and the next slot 3, (3 + 128 - 3) % 128 = 0; with a full
    // ring it is the next slot itself. The result therefore runs from oldest to newest.
    size_t first = (g_recordNext + kRecordSlots - g_recordSize) % kRecordSlots;
    for (size_t k = 0; k < g_recordSize; ++k) {
        const RecordSlot& s = g_record[(first + k) % kRecordSlots];
        out.push_back(DrawnText{s.window, std::u16string(s.text.data(), s.length), s.count, s.rect, s.x, s.y,
                                s.textColor, s.bkColor, s.bkMode, s.flags, s.viaDrawText});
    }
    return out;
}

void ClearTextRecord() {
    // The slots keep their old contents, but a size of 0 hides them until they are overwritten.
    g_recordNext = 0;
    g_recordSize = 0;
}

}  // namespace platform_test
