// SPDX-License-Identifier: MIT
// The X11 present path: an unmagnified screen's rows are put into SDL's window straight from the screen's own
// pixels, a magnified screen's from a magnified copy of the program's own (SDL's window surface would share its
// pixels with every user of the machine). A put copies the pixels into the request, so nothing waits for the X
// server to take them: no shared image to hold, and no round trip at each frame (SDL's window surface syncs
// after every update).
#pragma once

#include "formats/surface.h"

#include <cstdint>

struct SDL_Window;

namespace plat {

// Whether `window` is an X11 window whose visual holds the screen's 0x00RRGGBB pixels as they are. Asked of the
// X server once per window.
bool X11PutUsable(SDL_Window* window);
// Puts the rectangles of `screen` (screen coordinates) into the window with the screen's top-left corner at
// (x, y) of the window. The requests stay in Xlib's buffer for the wait that follows every present, which
// flushes them. Nothing when the window is not usable.
void X11PutScreen(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, int x, int y);
// Puts the rectangles of `screen` magnified `scale` times into the window, the screen's top-left corner at (x, y)
// of the window: magnified into a segment of the program's own shared with the X server (the user's alone) and
// put from there, or from the program's memory in core puts where the server shares none. Nothing when the
// window is not usable.
void X11PutMagnified(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, int x, int y,
                     int scale);
// The screen's w x h pixels in memory shared with the X server, in which the screen is composed so that large
// puts need not copy it through the socket; made at the first call for a size (*madeNow then true). Empty rows
// when the window is not usable or the server or system shares no memory with us (a forwarded display).
PixelRows X11SharedScreen(SDL_Window* window, int w, int h, bool* madeNow);
// Lets the shared pixels go (the screen is composed elsewhere, magnified).
void X11SharedScreenRelease(SDL_Window* window);
// Fills the part of a window of windowW x windowH outside a w x h screen at (x, y) with grey `level`; nothing
// when the window is not usable.
void X11FillAround(SDL_Window* window, int windowW, int windowH, int x, int y, int w, int h, uint8_t level);
// Frees what was made for the window (before it or its connection goes).
void X11PutClose();

}  // namespace plat
