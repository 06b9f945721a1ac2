// SPDX-License-Identifier: MIT
// The drawing primitives: FillRect, DrawEdge, TransparentImage and DrawIcon.
#include "gdi/draw.h"

#include "gdi/icon.h"
#include "gdi/text_compose.h"

#include <algorithm>

namespace plat {

void FillClientRect(Dc& dc, const RECT& clientRect, COLORREF color, const RECT& clipSurface) {
    RECT r = RectIntersect(RectIntersect(ClientToSurface(dc, clientRect), DcDrawable(dc)), clipSurface);
    if (RectEmpty(r)) return;
    // Only the rows that change go to the screen: the edges and erases that every clock tick repeats change
    // nothing, and left marked they would make the whole board be presented four times a second.
    uint32_t pixel = ToPixel(color);
    // A window's surface reports every change (DcTouched), so a fill it still holds untouched is left unread.
    const bool window = dc.top && !dc.own;
    const DrawnWhat what{0, nullptr, {int(pixel)}};
    if (window && DrawingStillHeld(dc.surface, r, what)) return;
    int firstChanged = r.bottom, lastChanged = r.top - 1;
    size_t width = size_t(r.right - r.left), stride = size_t(dc.surface->width);
    uint32_t* row = dc.surface->row(r.top) + r.left;
    for (int y = r.top; y < r.bottom; ++y, row += stride) {
        if (width == 1) {
            // The side lines of an edge: a pixel a row.
            if (*row == pixel) continue;
            *row = pixel;
        } else {
            if (PixelsAre(row, width, pixel)) continue;
            FillPixels(row, width, pixel);
        }
        firstChanged = std::min(firstChanged, y);
        lastChanged = y;
    }
    if (lastChanged >= firstChanged) DcTouched(dc, RECT{r.left, firstChanged, r.right, lastChanged + 1});
    if (window) DrawingHeldNow(dc.surface, r, what);
}

void FillClientRect(Dc& dc, const RECT& clientRect, COLORREF color) {
    FillClientRect(dc, clientRect, color, DcDrawable(dc));
}

namespace {

// The lighter lines go along the top and left, the darker ones along the bottom and right; the darker ones
// own the top-right and bottom-left corners, as the platform draws them.
void DrawBevelLevel(Dc& dc, const RECT& r, UINT sides, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left lines stop short of the corners the bottom and right lines own, so that redrawing an
    // unchanged edge changes no pixel (and presents nothing).
    LONG topRight = (sides & BF_RIGHT) ? r.right - 1 : r.right;
    LONG leftBottom = (sides & BF_BOTTOM) ? r.bottom - 1 : r.bottom;
    if (sides & BF_TOP) FillClientRect(dc, RECT{r.left, r.top, topRight, r.top + 1}, topLeft);
    if (sides & BF_LEFT) FillClientRect(dc, RECT{r.left, r.top, r.left + 1, leftBottom}, topLeft);
    if (sides & BF_BOTTOM) FillClientRect(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    if (sides & BF_RIGHT) FillClientRect(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Deflate(RECT r, UINT sides) {
    if (sides & BF_LEFT) ++r.left;
    if (sides & BF_TOP) ++r.top;
    if (sides & BF_RIGHT) --r.right;
    if (sides & BF_BOTTOM) --r.bottom;
    return r;
}

}  // namespace
}  // namespace plat

using namespace plat;

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Dc* d = DcGet(dc);
    COLORREF color = 0;
    if (!d || !rect) return 0;
    if (!BrushColor(brush, &color)) return GdiGet(brush, OBJ_BRUSH) ? 1 : 0;  // the hollow brush paints nothing
    FillClientRect(*d, *rect, color);
    return 1;
}

BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    Dc* d = DcGet(dc);
    if (!d || !rect) return FALSE;
    UINT sides = flags & BF_RECT;
    RECT r = *rect;
    // Each level is one pixel wide: the outer one along the rectangle's edge, the inner one just inside it.
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (edge & BDR_RAISEDOUTER)
            DrawBevelLevel(*d, r, sides, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        else
            DrawBevelLevel(*d, r, sides, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        r = Deflate(r, sides);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (edge & BDR_RAISEDINNER)
            DrawBevelLevel(*d, r, sides, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        else
            DrawBevelLevel(*d, r, sides, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    return TRUE;
}

BOOL WINAPI TransparentImage(HDC dc, int x, int y, int width, int height, HANDLE source, int sourceX, int sourceY,
                             int sourceWidth, int sourceHeight, COLORREF key) {
    Dc* d = DcGet(dc);
    // The source is a bitmap, or a context with a bitmap selected into it.
    auto* bitmap = GdiGetAs<BitmapObject>(source, OBJ_BITMAP);
    HANDLE bitmapHandle = source;  // never given to another object within a run
    if (!bitmap)
        if (Dc* s = DcGet(static_cast<HDC>(source))) {
            bitmap = GdiGetAs<BitmapObject>(s->bitmap, OBJ_BITMAP);
            bitmapHandle = s->bitmap;
        }
    if (!d || !bitmap || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return FALSE;
    const Surface& image = bitmap->image;
    RECT target = RectIntersect(ClientToSurface(*d, RECT{x, y, x + width, y + height}), DcDrawable(*d));
    if (RectEmpty(target)) return TRUE;
    int originX = x + d->origin.x, originY = y + d->origin.y;
    uint32_t keyPixel = ToPixel(key);
    // The same picture drawn again where nothing touched it since (the turn marker at every tick) changes nothing.
    const bool window = d->top && !d->own;
    const DrawnWhat what{reinterpret_cast<uintptr_t>(bitmapHandle), image.pixels.data(),
                         {sourceX, sourceY, sourceWidth, sourceHeight, int(keyPixel), originX, originY, width, height}};
    if (window && DrawingStillHeld(d->surface, target, what)) return TRUE;
    RECT changed{};
    for (int sy = target.top; sy < target.bottom; ++sy) {
        // Nearest neighbour when the sizes differ; a plain copy when they match.
        int iy = sourceY + (sourceHeight == height ? sy - originY : int(int64_t(sy - originY) * sourceHeight / height));
        if (iy < 0 || iy >= image.height) continue;
        const uint32_t* src = image.row(iy);
        uint32_t* dst = d->surface->row(sy);
        bool rowChanged = false;
        for (int sx = target.left; sx < target.right; ++sx) {
            int ix = sourceX + (sourceWidth == width ? sx - originX : int(int64_t(sx - originX) * sourceWidth / width));
            if (ix < 0 || ix >= image.width) continue;
            uint32_t p = src[ix] & 0xFFFFFF;
            if (p == keyPixel || dst[sx] == p) continue;
            dst[sx] = p;
            rowChanged = true;
        }
        // The turn marker drawn again on every tick changes nothing.
        if (rowChanged) changed = RectUnion(changed, RECT{target.left, sy, target.right, sy + 1});
    }
    DcTouched(*d, changed);
    if (window) DrawingHeldNow(d->surface, target, what);
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    Dc* d = DcGet(dc);
    constexpr int kIconSize = 32;  // the platform's standard icon size
    const IconImage* image = IconImageNearest(icon, kIconSize);
    if (!d || !image) return FALSE;
    const Surface& s = image->image;
    RECT target = RectIntersect(ClientToSurface(*d, RECT{x, y, x + s.width, y + s.height}), DcDrawable(*d));
    int originX = x + d->origin.x, originY = y + d->origin.y;
    for (int sy = target.top; sy < target.bottom; ++sy) {
        int iy = sy - originY;
        uint32_t* dst = d->surface->row(sy);
        for (int sx = target.left; sx < target.right; ++sx) {
            int ix = sx - originX;
            size_t at = size_t(iy) * s.width + ix;
            unsigned a = at < image->alpha.size() ? image->alpha[at] : 255;
            if (a == 0) continue;
            uint32_t src = s.row(iy)[ix], out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                unsigned sc = (src >> shift) & 0xFF, dc8 = (dst[sx] >> shift) & 0xFF;
                out |= ((sc * a + dc8 * (255 - a) + 127) / 255) << shift;
            }
            dst[sx] = out;
        }
    }
    DcTouched(*d, target);
    return TRUE;
}
