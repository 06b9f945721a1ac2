// SPDX-License-Identifier: MIT
// Device contexts: a window's drawing target with its selected objects and text state.
#pragma once

#include "formats/surface.h"

#include <win/gdi.h>

namespace plat {

struct Dc {
    bool inUse = false;
    uint32_t generation = 0;
    HWND window = nullptr;
    HWND top = nullptr;         // top-level window whose surface is drawn on
    Surface* surface = nullptr;
    POINT origin{};  // client (0,0) in surface coordinates
    RECT clip{};     // surface coordinates; everything drawn is clipped to it
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    HGDIOBJ font = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ bitmap = nullptr;
    // A context of its own pixels (a turned area's, gdi/turned_dc.cpp): drawn on in place of a window's surface,
    // with what it changed gathered in `ownTouched` rather than reported to a window.
    Surface* own = nullptr;
    RECT ownTouched{};
    // SaveDC's stack.
    struct Saved {
        RECT clip{};
        COLORREF textColor = 0, bkColor = 0;
        int bkMode = OPAQUE;
        HGDIOBJ font = nullptr, brush = nullptr, bitmap = nullptr;
    };
    static constexpr int kSavedLevels = 4;
    std::array<Saved, kSavedLevels> saved{};
    int savedCount = 0;
};

// What a window's context draws on, as the window manager answers for it: the surface of its top-level window,
// its client area in that surface's coordinates, and the part of the surface its holders' client areas leave it.
struct DcTarget {
    HWND top = nullptr;
    Surface* surface = nullptr;
    RECT client{};
    RECT holders{};
};
// The window manager's part of the contexts, registered by it (user/window.cpp) before any window exists:
// `target` is false for a handle that is no window; `surface` is the surface `window` draws on now (null when
// it is gone), with its top-level window; `surfaceChanged` notes what was drawn on a top-level window.
struct DcWindowHooks {
    bool (*target)(HWND window, DcTarget* out);
    Surface* (*surface)(HWND window, HWND* topLevel);
    void (*surfaceChanged)(HWND topLevel, const RECT& surfaceRect);
};
void DcSetWindowHooks(const DcWindowHooks& hooks);

// Takes a context from the fixed pool (no allocation) for `window`, clipped to `clipClient` (client coordinates,
// further clipped to the client area). A null window gives the screen's context, which measures text and draws
// nothing, since the screen is composed from the windows. Null when the pool is exhausted or the window is invalid.
HDC DcAcquire(HWND window, const RECT& clipClient);
void DcRelease(HDC dc);
// Takes a context from the pool that draws on `pixels` alone, its (0, 0) their top-left; null when the pool is out.
HDC DcAcquireOwn(Surface* pixels);
Dc* DcGet(HDC dc);
int DcLiveCount();
// Marks the surface rectangle `r` of the context's window as changed on screen (already clipped by the caller).
void DcTouched(Dc& dc, const RECT& surfaceRect);
// The default GUI font, a stock object.
HGDIOBJ DefaultFont();

}  // namespace plat
