// SPDX-License-Identifier: MIT
// The screen's pixels as wl_shm buffers, each in a sealed memory file of its own that the compositor maps too:
// shared by the program's own Wayland window and the presentation over SDL's.
#pragma once

#include "formats/surface.h"

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace plat {

// Screen rectangles a buffer does not show yet: a few apart, and the box around them beyond that.
struct Stale {
    bool all = true;  // all of it (a new buffer, a new size or place)
    FewRects<8> rects;

    void Add(const RECT& r) {
        if (!all) rects.Add(r);
    }
    void Clear() {
        all = false;
        rects.Clear();
    }
};

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;  // attached, and not let go by the compositor yet
    Stale stale;

    void Release();
};

// Makes `b` w x h XRGB pixels from `shm`, not busy and all stale; false (errno set by the call that failed)
// when the system has no memory file or mapping for it. `b` must stay where it is while the buffer lives.
bool MakeShmBuffer(wl_shm* shm, ShmBuffer& b, int w, int h);

// The buffer of a pair to draw: the one shown when the compositor let it go, else a free one, else the older one
// (what the compositor may read while it is written is corrected by the commit).
ShmBuffer& ChooseShmBuffer(std::array<ShmBuffer, 2>& buffers, ShmBuffer* shown);

}  // namespace plat
