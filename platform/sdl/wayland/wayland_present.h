// SPDX-License-Identifier: MIT
// The Wayland present path: the screen goes into shared-memory buffers on a sub-surface of SDL's window, as a
// software client's pixels go to the compositor. Nothing is drawn with GL and no thread is started for it.
#pragma once

#include "formats/surface.h"

#include <cstdint>

struct SDL_Window;

namespace plat {

// Where the screen lies in the window, in window pixels, and what surrounds it.
struct ShmPlacement {
    int windowW = 0, windowH = 0;  // the window's size, which its backdrop has
    int x = 0, y = 0, scale = 1;   // the screen's top-left corner and its magnification
    uint8_t fillLevel = 0;         // the grey around the screen
};

// Binds the compositor's globals on a queue of our own and makes the sub-surface over SDL's Wayland `window`;
// false where the window is not a Wayland one or the compositor offers no shared memory or sub-surfaces.
bool WaylandShmOpen(SDL_Window* window);
// Frees the buffers and what was bound (before the window or its connection goes).
void WaylandShmClose();
// True between a successful open and the close.
bool WaylandShmActive();
// Shows the screen: the given rectangles of it (screen coordinates) change, and with `whole` so does everything
// (a new placement or window size, when the window's backdrop and the sub-surface's place are set again). They
// are copied into a buffer the compositor has let go, together with what that buffer missed while the other was
// shown, and the buffer is attached, damaged and committed. The requests wait in libwayland's buffer for the
// flush before the next wait.
// Commits SDL's surface as it is, so that what libdecor last committed on its frame's sub-surfaces, which wait
// for their parent's commit, applies.
void WaylandShmCommitWindow();
void WaylandShmPresent(const PixelRows& screen, const RECT* rects, int count, const ShmPlacement& at, bool whole);

}  // namespace plat
