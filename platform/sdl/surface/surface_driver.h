// SPDX-License-Identifier: MIT
// SDL's own window surface and event wait, the fall-back driver, for the other drivers to fall back on in part.
#pragma once

#include "window_driver.h"

namespace plat {

// The fall-back's table: SDL's window surface, SDL's wait, no idle countdown of its own.
extern const WindowDriver kSurfaceDriver;

// The window's size as SDL has it.
void SurfaceWindowSize(SDL_Window* window, int* w, int* h);
// The part of SDL's window surface the unmagnified screen fills, where it has the screen's layout.
ScreenMemory SurfaceScreenMemory(SDL_Window* window, int w, int h, const Placement& at);
// Copies the rectangles into SDL's window surface, magnified, and updates them on the desktop.
bool SurfacePresent(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, const Placement& at,
                    bool moved);
// SDL's own event wait, with a helper watching the list's descriptors and the wake-up pipe.
void SurfaceWait(WaitList& list);
// The idle time-out assumed on a desktop that keeps its own to itself; false where the video driver draws
// nowhere (tests) or no window is open.
bool SurfaceIdleTimeout(uint32_t* seconds);

}  // namespace plat
