// SPDX-License-Identifier: MIT
// Device contexts: a window's drawing target with its selected objects and text state.
#pragma once

#include "gdi/surface.h"
#include "user/window.h"

#include <win/gdi.h>

namespace plat {

struct Dc {
    bool inUse = false;
    uint32_t generation = 0;
    HWND window = nullptr;
    Window* top = nullptr;      // top-level window whose surface is drawn on
    Surface* surface = nullptr;
    POINT origin{};  // client (0,0) in surface coordinates
    RECT clip{};     // surface coordinates; everything drawn is clipped to it
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    HGDIOBJ font = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ bitmap = nullptr;
};

// Takes a context from the fixed pool (no allocation) for `window`, clipped to `clipClient` (client coordinates,
// further clipped to the client area). A null window gives the screen's context, which measures text and draws
// nothing, since the screen is composed from the windows. Null when the pool is exhausted or the window is invalid.
HDC DcAcquire(HWND window, const RECT& clipClient);
void DcRelease(HDC dc);
Dc* DcGet(HDC dc);
int DcLiveCount();
// Marks the surface rectangle `r` of the context's window as changed on screen (already clipped by the caller).
void DcTouched(Dc& dc, const RECT& surfaceRect);
// The default GUI font, a stock object.
HGDIOBJ DefaultFont();

}  // namespace plat
