// SPDX-License-Identifier: MIT
// What the controls, frames and menus share: the platform's own fonts, solid fills, image copies, device
// contexts that reach outside a client area, and a few window-tree helpers.
#include "user/controls.h"

#include "gdi/dc.h"
#include "gdi/gdi_object.h"

#include <vector>

namespace plat {

namespace {

// Supplies the controls with cached fonts, drawing routines, device contexts that reach beyond a
// client area, and window-tree helpers. Fills go through GDI brushes, while DottedFrame and
// BlitImage write pixels straight to the surface, so they clip for themselves and report the
// changed area with DcTouched. FrameDc and WindowRectDc acquire a context and then replace its
// origin and clip, both of which are in surface coordinates.
struct CachedFont {
    int points;
    int weight;
    bool italic;
    HFONT font;
};
// Searched by points, weight and slant. An entry counts only while its handle still names a live
// font; dead ones are dropped at the next miss.
std::vector<CachedFont> g_fonts;

// Mixes each colour channel by `a` out of 255, with 127 added to round. Over black, 255 at a = 128
// gives (32640 + 127) / 255 = 128. The top byte of the result is zero.
uint32_t Blend(uint32_t under, uint32_t over, unsigned a) {
    auto mix = [&](int shift) {
        unsigned u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        return ((o * a + u * (255 - a) + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

}  // namespace

HFONT UiFont(int points, int weight, bool italic) {
    for (const CachedFont& f : g_fonts)
        if (f.points == points && f.weight == weight && f.italic == italic && GdiGet(f.font, OBJ_FONT)) return f.font;
    std::erase_if(g_fonts, [](const CachedFont& f) { return !GdiGet(f.font, OBJ_FONT); });
    // The negative height asks for character height rather than cell height: 8 points at 96 dpi
    // give (768 + 36) / 72 = 11 pixels.
    LOGFONTW lf{};
    // Points to pixels at the screen's dpi, rounded, as the platform maps dialog fonts.
    lf.lfHeight = -((points * ScreenDpi() + 36) / 72);
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    lf.lfQuality = ANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectW(&lf);
    GdiObject* object = GdiGet(font, OBJ_FONT);
    // A failure is not cached, so the next call tries again.
    if (!object) return nullptr;
    // The platform's own font: not one of the program's objects, and kept for the whole run.
    object->stock = true;
    g_fonts.push_back(CachedFont{points, weight, italic, font});
    return font;
}

HFONT ControlFont(HWND window) {
    Window* w = WindowGet(window);
    // A font deleted while the control still holds its handle fails this test, and the default
    // takes over.
    if (w && w->font && GdiGet(w->font, OBJ_FONT)) return w->font;
    return UiFont(8);
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
    // An empty rectangle returns before a brush is made; otherwise the brush lives only for this
    // call.
    if (RectEmpty(r)) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& r, COLORREF color) {
    if (RectEmpty(r)) return;
    FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
    FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
    FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
    FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

void DottedFrame(HDC dc, const RECT& r, COLORREF color) {
    Dc* d = DcGet(dc);
    if (!d || !d->surface || RectEmpty(r)) return;
    // The clip is cut to the surface as well, because the dots are written to memory without a
    // further check.
    RECT limit = RectIntersect(d->clip, RECT{0, 0, d->surface->width, d->surface->height});
    uint32_t pixel = ToPixel(color);
    auto dot = [&](int x, int y) {
        int sx = d->origin.x + x, sy = d->origin.y + y;
        // Parity comes from the caller's coordinates, so the pattern does not shift with the
        // window's position, and a corner reached by both loops gets the same answer. From (4, 4)
        // the top edge has dots at x = 4, 6, 8.
        if (((x + y) & 1) == 0 && RectContains(limit, sx, sy)) d->surface->row(sy)[sx] = pixel;
    };
    for (int x = r.left; x < r.right; ++x) dot(x, r.top), dot(x, r.bottom - 1);
    for (int y = r.top; y < r.bottom; ++y) dot(r.left, y), dot(r.right - 1, y);
    RECT touched = RectIntersect(RectOffset(r, d->origin.x, d->origin.y), limit);
    if (!RectEmpty(touched)) DcTouched(*d, touched);
}

void BlitImage(HDC dc, int x, int y, const Surface& image, const uint8_t* alpha) {
    Dc* d = DcGet(dc);
    if (!d || !d->surface) return;
    // Kept unclipped, since image positions are counted from it: with target.left at -5, the first
    // visible column 0 reads image column 5.
    RECT target{d->origin.x + x, d->origin.y + y, d->origin.x + x + image.width, d->origin.y + y + image.height};
    RECT r = RectIntersect(RectIntersect(target, d->clip), RECT{0, 0, d->surface->width, d->surface->height});
    if (RectEmpty(r)) return;
    for (int sy = r.top; sy < r.bottom; ++sy) {
        int iy = sy - target.top;
        uint32_t* out = d->surface->row(sy);
        for (int sx = r.left; sx < r.right; ++sx) {
            int ix = sx - target.left;
            uint32_t p = image.row(iy)[ix];
            // The alpha bytes are packed, image.width to a row with no padding. 255 copies the
            // pixel and 0 leaves the destination untouched.
            unsigned a = alpha ? alpha[size_t(iy) * image.width + ix] : 255;
            if (a == 255)
                out[sx] = p;
            else if (a)
                out[sx] = Blend(out[sx], p, a);
        }
    }
    DcTouched(*d, r);
}

HDC FrameDc(Window& topLevel) {
    if (!topLevel.surface) return nullptr;
    HDC dc = DcAcquire(topLevel.handle, RECT{0, 0, 0, 0});
    Dc* d = DcGet(dc);
    if (!d) return nullptr;
    // Moving the origin from the client area to the surface's corner is what lets the caption and
    // border be drawn.
    d->origin = POINT{0, 0};
    d->clip = RECT{0, 0, topLevel.surface->width, topLevel.surface->height};
    return dc;
}

HDC WindowRectDc(Window& w) {
    Window* top = WindowTopLevel(&w);
    if (!top || !top->surface) return nullptr;
    HDC dc = DcAcquire(w.handle, RECT{0, 0, 0, 0});
    Dc* d = DcGet(dc);
    if (!d) return nullptr;
    // Turns screen into surface coordinates: a window at (120, 80) in a top-level one at (100, 50)
    // starts at (20, 30).
    RECT own = RectOffset(w.rect, -top->rect.left, -top->rect.top);
    d->origin = POINT{own.left, own.top};
    RECT allowed{0, 0, top->surface->width, top->surface->height};
    // A child draws only inside its parent's client area.
    for (Window* p = (w.style & WS_CHILD) ? WindowGet(w.parent) : nullptr; p;
         p = (p->style & WS_CHILD) ? WindowGet(p->parent) : nullptr)
        allowed = RectIntersect(allowed, ClientInSurface(*p));
    // The loop above cuts by the client area of each ancestor up to and including the top-level
    // window; a window that is not a child skips it and keeps the whole surface.
    d->clip = RectIntersect(own, allowed);
    return dc;
}

void EraseControl(HWND window, HDC dc) {
    RECT all;
    GetClientRect(window, &all);
    HWND parent = GetParent(window);
    auto brush = reinterpret_cast<HBRUSH>(
        parent ? SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window))
               : 0);
    // The parent's answer is used only if it is a live brush, and is not deleted here because it
    // belongs to the parent.
    if (brush && GdiGet(brush, OBJ_BRUSH))
        FillRect(dc, &all, brush);
    else
        FillSolid(dc, all, GetSysColor(COLOR_WINDOW));
}

int TextWidth(HDC dc, const std::u16string& text) {
    if (text.empty()) return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
}

int LineHeight(HDC dc) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Layout code uses this as a row height, so a failed query must not yield zero.
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

// The walk stops at the first window that is not a child, so an owned popup is no descendant of
// its owner, nor is a window its own.
bool IsDescendant(HWND ancestor, HWND window) {
    for (Window* w = WindowGet(window); w && (w->style & WS_CHILD); w = WindowGet(w->parent))
        if (w->parent == ancestor) return true;
    return false;
}

void NotifyParent(HWND child, WORD code) {
    Window* w = WindowGet(child);
    if (!w || !(w->style & WS_CHILD)) return;
    // Sent, not posted: the parent's handler runs before this returns and may destroy the child.
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), code), reinterpret_cast<LPARAM>(child));
}

}  // namespace plat
