// SPDX-License-Identifier: MIT
// Shared-memory buffers on a sub-surface of SDL's Wayland window. SDL asks for a frame callback on its own surface
// and damages all of it at every callback, so the screen lives on a surface of ours above it: each commit there
// repaints what changed and wakes nothing of SDL's. SDL's surface holds a grey backdrop of the window's size, made
// anew only when that size changes. Two buffers take turns on ours: the compositor may read the one it was given
// until it lets it go (wl_buffer.release), so each present writes the other and brings it up to date with what it
// missed. Our objects live on an event queue of our own, dispatched here, so SDL's pump never sees them.
#include "wayland/wayland_present.h"
#include "wayland/shm_buffer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>


namespace plat {
namespace {

struct ShmTarget {
    wl_display* display = nullptr;
    wl_surface* window = nullptr;  // SDL's
    wl_event_queue* queue = nullptr;
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_surface* surface = nullptr;  // ours, above SDL's, showing the screen
    wl_subsurface* subsurface = nullptr;
    std::array<ShmBuffer, 2> buffers;
    int width = 0, height = 0;   // the buffers' size: the part of the screen the window shows, magnified
    ShmBuffer* shown = nullptr;  // attached last
    ShmBuffer backdrop;          // on SDL's surface, the window's size
    int backdropW = 0, backdropH = 0;
    bool failed = false;  // a buffer could not be made; said once

    void ReleaseBuffers() {
        for (ShmBuffer& b : buffers) b.Release();
        shown = nullptr;
    }
};
ShmTarget g_target;

// The globals the sub-surface needs, each bound at its first version.
const wl_registry_listener kRegistryListener{
    [](void* data, wl_registry* registry, uint32_t id, const char* name, uint32_t) {
        auto& t = *static_cast<ShmTarget*>(data);
        auto bind = [&](auto** global, const wl_interface& interface) {
            if (!*global && std::strcmp(name, interface.name) == 0)
                *global = static_cast<std::remove_reference_t<decltype(**global)>*>(
                    wl_registry_bind(registry, id, &interface, 1));
        };
        bind(&t.shm, wl_shm_interface);
        bind(&t.compositor, wl_compositor_interface);
        bind(&t.subcompositor, wl_subcompositor_interface);
    },
    [](void*, wl_registry*, uint32_t) {}};

// Says once that a buffer could not be made (the window then shows what it showed before, or nothing yet).
void NoteNoMemory() {
    if (!g_target.failed)
        std::fprintf(stderr, "pendrall: no shared memory for the window's pixels: %s\n", std::strerror(errno));
    g_target.failed = true;
}

}  // namespace

bool WaylandShmOpen(SDL_Window* window) {
    WaylandShmClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    ShmTarget& t = g_target;
    t.display = info.info.wl.display;
    t.window = info.info.wl.surface;
    t.queue = wl_display_create_queue(t.display);
    if (!t.queue) return false;
    // The globals are bound through a wrapper on our queue, so that they and everything made from them stay there.
    if (auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(t.display))) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), t.queue);
        if (wl_registry* registry = wl_display_get_registry(wrapper)) {
            wl_registry_add_listener(registry, &kRegistryListener, &t);
            wl_display_roundtrip_queue(t.display, t.queue);
            wl_registry_destroy(registry);
        }
        wl_proxy_wrapper_destroy(wrapper);
    }
    if (t.shm && t.compositor && t.subcompositor) t.surface = wl_compositor_create_surface(t.compositor);
    if (t.surface) t.subsurface = wl_subcompositor_get_subsurface(t.subcompositor, t.surface, t.window);
    if (!t.subsurface) {
        WaylandShmClose();
        return false;
    }
    // Its own commits show at once, and the pointer and touches go through it to SDL's surface below.
    wl_subsurface_set_desync(t.subsurface);
    wl_region* none = wl_compositor_create_region(t.compositor);
    wl_surface_set_input_region(t.surface, none);
    wl_region_destroy(none);
    return true;
}

void WaylandShmClose() {
    ShmTarget& t = g_target;
    if (t.subsurface) wl_subsurface_destroy(t.subsurface);
    if (t.surface) wl_surface_destroy(t.surface);
    t.ReleaseBuffers();
    t.backdrop.Release();
    if (t.subcompositor) wl_subcompositor_destroy(t.subcompositor);
    if (t.compositor) wl_compositor_destroy(t.compositor);
    if (t.shm) wl_shm_destroy(t.shm);
    if (t.queue) wl_event_queue_destroy(t.queue);
    t = ShmTarget{};
}

bool WaylandShmActive() { return g_target.subsurface != nullptr; }

namespace {

// Gives SDL's surface its backdrop at the window's size (the window shows once that surface has a buffer) and
// moves our surface to the screen's place, which takes effect with that commit.
void PlaceOnWindow(const ShmPlacement& at) {
    ShmTarget& t = g_target;
    if (!t.backdrop.buffer || at.windowW != t.backdropW || at.windowH != t.backdropH) {
        t.backdrop.Release();
        t.backdropW = t.backdropH = 0;
        if (!MakeShmBuffer(t.shm, t.backdrop, at.windowW, at.windowH)) {
            NoteNoMemory();
            return;
        }
        t.backdropW = at.windowW;
        t.backdropH = at.windowH;
        FillPixels(t.backdrop.pixels, t.backdrop.bytes / sizeof(uint32_t),
                   uint32_t(at.fillLevel) << 16 | uint32_t(at.fillLevel) << 8 | at.fillLevel);
    }
    wl_surface_attach(t.window, t.backdrop.buffer, 0, 0);
    wl_surface_damage(t.window, 0, 0, at.windowW, at.windowH);
    wl_subsurface_set_position(t.subsurface, at.x, at.y);
    wl_surface_commit(t.window);
}

}  // namespace

void WaylandShmCommitWindow() {
    // Before the backdrop's first attach the window is not mapped yet: its first commit with a buffer maps it.
    if (g_target.subsurface && g_target.backdrop.buffer) wl_surface_commit(g_target.window);
}

void WaylandShmPresent(const PixelRows& screen, const RECT* rects, int count, const ShmPlacement& at, bool whole) {
    ShmTarget& t = g_target;
    if (!t.subsurface || at.windowW <= 0 || at.windowH <= 0 || at.scale < 1) return;
    // The releases read from the connection since the last present.
    wl_display_dispatch_queue_pending(t.display, t.queue);
    // The part of the screen the window shows, should the compositor have made it smaller.
    const RECT shown = RectIntersect(RECT{0, 0, screen.width, screen.height},
                                     RECT{0, 0, (at.windowW - at.x) / at.scale, (at.windowH - at.y) / at.scale});
    if (RectEmpty(shown)) return;
    const int width = int(shown.right) * at.scale, height = int(shown.bottom) * at.scale;
    if (width != t.width || height != t.height) {
        // Buffers are made anew at the new size; the compositor keeps what it holds of the old ones.
        t.ReleaseBuffers();
        t.width = width;
        t.height = height;
        whole = true;
    }
    for (ShmBuffer& b : t.buffers) {
        if (whole) b.stale.all = true;
        for (int i = 0; i < count && !whole; ++i) b.stale.Add(RectIntersect(rects[i], shown));
    }
    ShmBuffer& b = ChooseShmBuffer(t.buffers, t.shown);
    if (!b.buffer && !MakeShmBuffer(t.shm, b, width, height)) {
        NoteNoMemory();
        return;
    }
    const PixelRows out(b.pixels, size_t(width), width, height);
    if (b.stale.all) {
        CopyMagnified(screen, shown, out, 0, 0, at.scale);
    } else {
        for (const RECT& r : b.stale.rects) CopyMagnified(screen, r, out, 0, 0, at.scale);
    }
    b.stale.Clear();
    // The damage is what differs from the buffer committed before: this present's rectangles.
    if (whole || !t.shown) {
        wl_surface_damage(t.surface, 0, 0, width, height);
    } else {
        for (int i = 0; i < count; ++i) {
            RECT r = RectIntersect(rects[i], shown);
            if (RectEmpty(r)) continue;
            wl_surface_damage(t.surface, int(r.left) * at.scale, int(r.top) * at.scale,
                              int(r.right - r.left) * at.scale, int(r.bottom - r.top) * at.scale);
        }
    }
    wl_surface_attach(t.surface, b.buffer, 0, 0);
    wl_surface_commit(t.surface);
    b.busy = true;
    t.shown = &b;
    if (whole) PlaceOnWindow(at);
}

}  // namespace plat
