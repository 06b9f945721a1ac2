// SPDX-License-Identifier: MIT
// The pool of device contexts and their state: selected objects, colours, background mode, device caps.
#include "gdi/dc.h"

#include "gdi/draw.h"
#include "gdi/font.h"
#include "gdi/screen.h"
#include "gdi/text_compose.h"



#include <array>

namespace plat {
namespace {

// Fixed, so that taking a context on the clock's tick allocates nothing.
constexpr size_t kPoolSize = 32;
// A slot's `generation` outlives each reset of the slot; everything else in it goes back to the
// defaults.
std::array<Dc, kPoolSize> g_pool;
HGDIOBJ g_defaultFont = nullptr;
// The hooks are null until DcSetWindowHooks runs, so each one is tested before it is called.
DcWindowHooks g_windows{};

bool Target(HWND window, DcTarget* out) { return window && g_windows.target && g_windows.target(window, out); }

// A handle carries its slot and the low bits of the slot's generation, so a released handle stops working.
constexpr uintptr_t kDcBase = 0x44000000;
// Slot 3 at generation 5 gives 0x44000000 | 0x500 | 0xC = 0x4400050C. The slot has bits 2 to 7, so
// the pool could grow to 64 slots before it ran into the generation in bits 8 to 23.
HDC MakeHandle(size_t slot, uint32_t generation) {
    return reinterpret_cast<HDC>(kDcBase | (uintptr_t(generation & 0xFFFF) << 8) | (slot << 2));
}

Dc* Lookup(HDC handle) {
    auto value = reinterpret_cast<uintptr_t>(handle);
    if ((value & ~uintptr_t(0xFFFFFF)) != kDcBase || (value & 3)) return nullptr;
    size_t slot = (value >> 2) & 0x3F;
    // Six bits can name 64 slots but the pool has 32, so this check must come before the indexing.
    if (slot >= kPoolSize) return nullptr;
    Dc& d = g_pool[slot];
    if (!d.inUse || (d.generation & 0xFFFF) != ((value >> 8) & 0xFFFF)) return nullptr;
    return &d;
}

}  // namespace

void DcSetWindowHooks(const DcWindowHooks& hooks) { g_windows = hooks; }

// The window is resolved before the scan, so an invalid one takes no slot. The first free slot is
// used.
HDC DcAcquire(HWND window, const RECT& clipClient) {
    DcTarget target;
    if (window && !Target(window, &target)) return nullptr;
    for (size_t i = 0; i < kPoolSize; ++i) {
        Dc& d = g_pool[i];
        if (d.inUse) continue;
        // Read before the reset, which would put it back to 0 and let handles from the slot's
        // earlier uses match again.
        uint32_t generation = d.generation + 1;
        d = Dc{};
        d.inUse = true;
        d.generation = generation;
        d.window = window;
        d.font = DefaultFont();
        d.brush = GetStockObject(WHITE_BRUSH);
        // `surface` and `top` stay null and `clip` empty, so DcDrawable gives an empty rectangle
        // and DcTouched reports nothing.
        if (!window) return MakeHandle(i, generation);  // the screen's context: it measures and draws nowhere
        d.top = target.top;
        d.surface = target.surface;
        const RECT& client = target.client;
        d.origin = POINT{client.left, client.top};
        // A child cannot draw outside the client areas of the windows that hold it.
        d.clip = RectIntersect(RectIntersect(RectOffset(clipClient, client.left, client.top), client), target.holders);
        return MakeHandle(i, generation);
    }
    return nullptr;
}

// `pixels` must not be null and must outlive the context, which keeps the bare pointer. No window
// is involved: `origin` stays (0, 0) and `own` tells DcGet and DcTouched to leave the window hooks
// alone.
HDC DcAcquireOwn(Surface* pixels) {
    for (size_t i = 0; i < kPoolSize; ++i) {
        Dc& d = g_pool[i];
        if (d.inUse) continue;
        uint32_t generation = d.generation + 1;
        d = Dc{};
        d.inUse = true;
        d.generation = generation;
        d.font = DefaultFont();
        d.brush = GetStockObject(WHITE_BRUSH);
        d.own = pixels;
        d.surface = pixels;
        d.clip = RECT{0, 0, pixels->width, pixels->height};
        return MakeHandle(i, generation);
    }
    return nullptr;
}

// A stale or unknown handle is ignored. Clearing `inUse` is what stops the handle now, and the
// kept generation stops it once the slot is taken again. Selected objects are forgotten, not
// deleted.
void DcRelease(HDC handle) {
    if (Dc* d = Lookup(handle)) {
        uint32_t generation = d->generation;
        *d = Dc{};
        d->generation = generation;
    }
}

Dc* DcGet(HDC handle) {
    Dc* d = Lookup(handle);
    if (!d) return nullptr;
    if (d->own) return d;
    // The window may have gone or been resized since the context was taken; draw only where it still is.
    d->top = nullptr;
    // The hook fills in `top` as well. Only these two are refreshed; `origin` and `clip` stay as
    // they were when the context was taken. Without a surface the context remains valid but has
    // nothing to draw on.
    d->surface = d->window && g_windows.surface ? g_windows.surface(d->window, &d->top) : nullptr;
    return d;
}

int DcLiveCount() {
    int n = 0;
    for (const Dc& d : g_pool) n += d.inUse ? 1 : 0;
    return n;
}

// Changes to a context's own pixels grow one bounding box in `ownTouched`; changes to a window's
// surface go to the window manager's hook. An empty rectangle is dropped in both cases.
void DcTouched(Dc& dc, const RECT& surfaceRect) {
    if (dc.own && !RectEmpty(surfaceRect)) {
        TextCompositionTouched(dc.surface, surfaceRect);
        dc.ownTouched = RectUnion(dc.ownTouched, surfaceRect);
        return;
    }
    if (!dc.top || RectEmpty(surfaceRect)) return;
    TextCompositionTouched(dc.surface, surfaceRect);
    if (g_windows.surfaceChanged) g_windows.surfaceChanged(dc.top, surfaceRect);
}

// The clip can reach past a surface that has shrunk since it was set, so it is cut to the present
// size on each call. GetPixel and SetPixel rely on this to keep their row indexing inside the
// pixels, and on the empty result to avoid a null surface.
RECT DcDrawable(const Dc& dc) {
    if (!dc.surface) return RECT{};
    return RectIntersect(dc.clip, RECT{0, 0, dc.surface->width, dc.surface->height});
}

// Every handle given out so far stops working, and the generations are kept so that none revives
// when its slot is reused.
void DcResetAll() {
    for (Dc& d : g_pool) {
        uint32_t generation = d.generation;
        d = Dc{};
        d.generation = generation;
    }
}

HGDIOBJ DefaultFont() {
    // The cached handle is looked up each time, and the font is created again if the handle no
    // longer names one.
    if (g_defaultFont && GdiGet(g_defaultFont, OBJ_FONT)) return g_defaultFont;
    // The platform's system font: an 8-point sans face.
    LOGFONTW lf{};
    // A negative height asks for the character height rather than the cell height. Adding 36, half
    // of 72, rounds to nearest: at 96 dpi, (768 + 36) / 72 gives 11, so -11.
    lf.lfHeight = -((8 * ScreenDpi() + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    lf.lfQuality = ANTIALIASED_QUALITY;
    g_defaultFont = CreateFontIndirectW(&lf);
    if (GdiObject* o = GdiGet(g_defaultFont)) o->stock = true;
    return g_defaultFont;
}

}  // namespace plat

using namespace plat;

int WINAPI GetDeviceCaps(HDC dc, int index) {
    // A null context stands for the screen.
    if (dc && !DcGet(dc)) return 0;
    ScreenConfigure();  // the screen's size and dpi are known before the desktop window opens
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenDpi();
    case HORZRES: return ScreenWidthPixels();
    case VERTRES: return ScreenHeightPixels();
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

// The object's kind picks the field to replace. A null return is not always a failure: a new
// context has no bitmap, so the first one selected also returns null.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    Dc* d = DcGet(dc);
    GdiObject* o = GdiGet(object);
    if (!d || !o) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case OBJ_FONT: slot = &d->font; break;
    case OBJ_BRUSH: slot = &d->brush; break;
    case OBJ_BITMAP: slot = &d->bitmap; break;
    default: return nullptr;
    }
    HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}

// Returns the new level, from 1 to 4, or 0 once all four are in use. The origin and the surface
// are not part of what is saved.
int WINAPI SaveDC(HDC dc) {
    Dc* d = DcGet(dc);
    if (!d || d->savedCount == Dc::kSavedLevels) return 0;
    d->saved[size_t(d->savedCount++)] =
        Dc::Saved{d->clip, d->textColor, d->bkColor, d->bkMode, d->font, d->brush, d->bitmap};
    return d->savedCount;
}

BOOL WINAPI RestoreDC(HDC dc, int savedDc) {
    Dc* d = DcGet(dc);
    if (!d) return FALSE;
    // A negative value counts back from the newest level: with three saved, -1 means 3 and -3
    // means 1, while -4 gives 0 and is refused below.
    int level = savedDc < 0 ? d->savedCount + 1 + savedDc : savedDc;
    if (level < 1 || level > d->savedCount) return FALSE;
    const Dc::Saved& s = d->saved[size_t(level - 1)];
    d->clip = s.clip;
    d->textColor = s.textColor;
    d->bkColor = s.bkColor;
    d->bkMode = s.bkMode;
    d->font = s.font;
    d->brush = s.brush;
    d->bitmap = s.bitmap;
    // The restored level and all above it are dropped, so restoring level 2 of 3 leaves one saved.
    d->savedCount = level - 1;
    return TRUE;
}

// The clip can only shrink here; RestoreDC is the way back to a wider one. The result is judged by
// DcDrawable, so a context without a surface reports NULLREGION whatever its clip.
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    Dc* d = DcGet(dc);
    if (!d) return 0;
    d->clip = RectIntersect(d->clip, ClientToSurface(*d, RECT{left, top, right, bottom}));
    return RectEmpty(DcDrawable(*d)) ? NULLREGION : SIMPLEREGION;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
    Dc* d = DcGet(dc);
    if (!d) return CLR_INVALID;
    COLORREF previous = d->bkColor;
    // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, which callers
    // get for a bad context.
    d->bkColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC dc) {
    Dc* d = DcGet(dc);
    return d ? d->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC dc, int mode) {
    Dc* d = DcGet(dc);
    // An unknown mode leaves the old one in place. 0 is neither of the two modes, so it can stand
    // for failure.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC dc) {
    Dc* d = DcGet(dc);
    return d ? d->bkMode : 0;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
    Dc* d = DcGet(dc);
    if (!d) return CLR_INVALID;
    COLORREF previous = d->textColor;
    d->textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC dc) {
    Dc* d = DcGet(dc);
    return d ? d->textColor : CLR_INVALID;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    Dc* d = DcGet(dc);
    if (!d) return CLR_INVALID;
    int sx = x + d->origin.x, sy = y + d->origin.y;
    if (!RectContains(DcDrawable(*d), sx, sy)) return CLR_INVALID;
    return ToColorref(d->surface->row(sy)[sx]);
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
    Dc* d = DcGet(dc);
    if (!d) return CLR_INVALID;
    int sx = x + d->origin.x, sy = y + d->origin.y;
    if (!RectContains(DcDrawable(*d), sx, sy)) return CLR_INVALID;
    d->surface->row(sy)[sx] = ToPixel(color);
    // Right and bottom are exclusive, so the pixel at (5, 7) is reported as {5, 7, 6, 8}.
    DcTouched(*d, RECT{sx, sy, sx + 1, sy + 1});
    return color & 0xFFFFFF;
}
