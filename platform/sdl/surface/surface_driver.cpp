// SPDX-License-Identifier: MIT
// The fall-back driver: SDL's window surface, updated only where the screen changed (no GL context, no
// renderer), and SDL's own event wait. It goes past SDL only to watch descriptors SDL's wait knows nothing of,
// from a helper thread (sdl_fd_watch.cpp). It serves every video driver that has no driver of its own here.
#include "surface/surface_driver.h"

#include "sdl_fd_watch.h"
#include "sdl_video.h"
#include "sdl_wake.h"

#include <win/types.h>

#include <array>
#include <cstring>

namespace plat {
namespace {

// Fills the window surface's rows outside the screen's placement with the fill colour.
void FillAround(SDL_Surface* target, const Placement& at, int screenW, int screenH) {
    Uint32 fill = SDL_MapRGB(target->format, kFillGrey, kFillGrey, kFillGrey);
    int sw = screenW * at.scale, sh = screenH * at.scale;
    SDL_Rect parts[4] = {{0, 0, target->w, at.y},
                         {0, at.y + sh, target->w, target->h - at.y - sh},
                         {0, at.y, at.x, sh},
                         {at.x + sw, at.y, target->w - at.x - sw, sh}};
    for (const SDL_Rect& r : parts)
        if (r.w > 0 && r.h > 0) SDL_FillRect(target, &r, fill);
}

bool DirectLayout(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

SDL_Surface* g_lastTarget = nullptr;
Placement g_lastPlacement;

// Drivers that show nothing (tests) have no desktop to keep awake.
bool OnADesktop() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !SdlMainWindow()) return false;
    for (const char* none : {"x11", "dummy", "offscreen", "evdev"})
        if (std::strcmp(driver, none) == 0) return false;
    return true;
}

const char* HoldDescription(bool) { return "this video driver has no idle inhibit"; }

    // The desktop keeps its own time-out to itself: short, so the first reset, and with it the inhibit, comes
    // before any desktop's shortest blanking time.

bool Open(SDL_Window*, int, int, int, WindowDriver* driver, std::string*) {
    *driver = kSurfaceDriver;
    return true;
}

}  // namespace

void SurfaceWindowSize(SDL_Window* window, int* w, int* h) { SDL_GetWindowSize(window, w, h); }

ScreenMemory SurfaceScreenMemory(SDL_Window* window, int w, int h, const Placement& at) {
    if (at.scale != 1) return {};
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target || !target->pixels || !DirectLayout(target->format) || SDL_MUSTLOCK(target) ||
        target->w < at.x + w || target->h < at.y + h || target->pitch % 4 != 0)
        return {};
    const bool moved = target != g_lastTarget || at.x != g_lastPlacement.x || at.y != g_lastPlacement.y;
    g_lastTarget = target;
    g_lastPlacement = at;
    auto* first = static_cast<uint32_t*>(target->pixels) + size_t(at.y) * size_t(target->pitch / 4) + size_t(at.x);
    return ScreenMemory{PixelRows(first, size_t(target->pitch / 4), w, h), SdlWindowPixelsGeneration(moved)};
}

bool SurfacePresent(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, const Placement& at,
                    bool moved) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return false;
    RECT whole{0, 0, screen.width, screen.height};
    if (moved) {
        // A new size or scale: the fill around and the whole screen go again.
        FillAround(target, at, screen.width, screen.height);
        rects = &whole;
        count = 1;
    }
    if (SDL_LockSurface(target) != 0) return true;
    const int scale = at.scale;
    std::array<SDL_Rect, 16> out;
    int n = 0;
    const bool direct = DirectLayout(target->format) && target->pitch % 4 == 0;
    // Composed in place: the pixels are there already.
    const bool inPlace = scale == 1 && screen.first == static_cast<uint32_t*>(target->pixels) +
                                                            size_t(at.y) * size_t(target->pitch / 4) + size_t(at.x);
    const int bpp = target->format->BytesPerPixel;
    const PixelRows windowRows(static_cast<uint32_t*>(target->pixels), size_t(target->pitch / 4), target->w,
                               target->h);
    for (int i = 0; i < count && n < int(out.size()); ++i) {
        RECT r = RectIntersect(rects[i], RECT{0, 0, screen.width, screen.height});
        r = RectIntersect(r, RECT{0, 0, (target->w - at.x) / scale, (target->h - at.y) / scale});
        if (RectEmpty(r)) continue;
        const int width = int(r.right - r.left);
        if (direct && !inPlace) CopyMagnified(screen, r, windowRows, at.x, at.y, scale);
        const size_t rowBytes = size_t(width) * size_t(scale) * size_t(bpp);
        for (int y = r.top; y < r.bottom && !direct; ++y) {
            const uint32_t* src = screen.row(y) + r.left;
            auto* first = reinterpret_cast<uint8_t*>(target->pixels) + size_t(at.y + y * scale) * target->pitch +
                          size_t(at.x + r.left * scale) * size_t(bpp);
            for (int x = 0; x < width; ++x) {
                Uint32 p = SDL_MapRGB(target->format, Uint8(src[x] >> 16), Uint8(src[x] >> 8), Uint8(src[x]));
                uint8_t* d = first + size_t(x) * size_t(scale) * size_t(bpp);
                for (int sx = 0; sx < scale; ++sx) SDL_memcpy(d + size_t(sx) * size_t(bpp), &p, size_t(bpp));
            }
            for (int sy = 1; sy < scale; ++sy) std::memcpy(first + size_t(sy) * target->pitch, first, rowBytes);
        }
        out[n++] = SDL_Rect{at.x + int(r.left) * scale, at.y + int(r.top) * scale, width * scale,
                            int(r.bottom - r.top) * scale};
    }
    SDL_UnlockSurface(target);
    if (moved)
        SDL_UpdateWindowSurface(window);  // the fill around the screen as well
    else if (n)
        SDL_UpdateWindowSurfaceRects(window, out.data(), n);
    return true;
}

void SurfaceWait(WaitList& list) {
    int wake = WakeReadFd() >= 0 ? list.Add(WakeReadFd()) : -1;
    SdlFdWatchBegin(list, WakeSdlEvent());
    SDL_Event e;
    int timeoutMs = list.timeoutMs();
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    SdlFdWatchEnd(list);
    if (wake >= 0 && list.at(wake).readable) WakeDrain();
    // A wait that timed out (a timer is due) found nothing to read: pumping again would only ask the display
    // once more, at every clock tick. Events that come meanwhile are read by the next wait.
    if (!got) return;
    SdlHandleEvent(e);
    SdlPumpEvents();
}

bool SurfaceIdleTimeout(uint32_t* seconds) {
    if (!OnADesktop()) return false;
    // The desktop keeps its own time-out to itself: short, so the first reset, and with it the inhibit, comes
    // before any desktop's shortest blanking time.
    *seconds = 30;
    return true;
}

const WindowDriver kSurfaceDriver{
    .name = "surface",
    .windowSize = SurfaceWindowSize,
    .screenMemory = SurfaceScreenMemory,
    .present = SurfacePresent,
    .wait = SurfaceWait,
    .wake = WakeBySdlEvent,
    .idleTimeout = SurfaceIdleTimeout,
    .holdDescription = HoldDescription,
};

const WindowDriverBootstrap kSurfaceBootstrap{nullptr, &kSurfaceDriver, nullptr, nullptr, Open, nullptr, nullptr};

}  // namespace plat
