// SPDX-License-Identifier: MIT
// The X11 present path for an unmagnified screen: its rows are put into SDL's window straight from the screen's
// own pixels. A put copies the pixels into the request, so nothing waits for the X server to take them: no
// shared image to hold, and no round trip at each frame (SDL's window surface syncs after every update).
#pragma once

#include "gdi/surface.h"

#include <cstdint>

struct SDL_Window;

namespace plat {

// Whether `window` is an X11 window whose visual holds the screen's 0x00RRGGBB pixels as they are. Asked of the
// X server once per window.
bool X11PutUsable(SDL_Window* window);
// Puts the rectangles of `screen` (screen coordinates) into the window with the screen's top-left corner at
// (x, y) of the window, then flushes. Nothing when the window is not usable.
void X11PutScreen(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, int x, int y);
// Fills the part of a window of windowW x windowH outside a w x h screen at (x, y) with grey `level`; nothing
// when the window is not usable.
void X11FillAround(SDL_Window* window, int windowW, int windowH, int x, int y, int w, int h, uint8_t level);
// Frees what was made for the window (before it or its connection goes).
void X11PutClose();

}  // namespace plat
