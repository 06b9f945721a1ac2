// SPDX-License-Identifier: MIT
// The own window's toplevel: one surface with libdecor's frame around it (drawn by libdecor's plugin where
// the compositor draws no title bar, left to the compositor where it does), and the screen in two
// shared-memory buffers that take turns on it, each exactly the size the compositor configured, in the
// output's pixels. Every configure is acknowledged with the frame's commit and answered by a buffer of the new
// size; the frame's sub-surfaces, committed in step with ours, apply with our next commit, which libdecor asks
// for when it needs one. Whole output scales go through the buffer scale, fractional ones through the
// fractional-scale protocol and a viewport.
#include "wayland/own_wayland.h"
#include "wayland/shm_buffer.h"

#include "sdl_video.h"
#include "window_driver.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

#include <libdecor.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

// The desktop entry's id, by which docks and task switchers match the window to its entry and icon.
constexpr char kAppId[] = "io.github.pendrall.Pendrall";
constexpr int kWholeScale = 120;  // the fractional-scale protocol's unit
constexpr uint32_t kFill = 0x010101u * kFillGrey;  // around the screen

struct Window {
    libdecor* decor = nullptr;
    libdecor_frame* frame = nullptr;
    wl_surface* surface = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    std::vector<wl_output*> entered;  // the outputs the surface is on
    int fractionalScale = 0;          // the compositor's preferred scale in 120ths; 0 before it says
    int floatW = 0, floatH = 0;       // the window's own size in window pixels, when the desktop leaves it be
    int logicalW = 0, logicalH = 0;   // the configured size, in surface units
    int committedScale = 0;           // the buffer scale or viewport size last committed
    int committedW = 0, committedH = 0;
    bool configured = false, mapped = false, fullScreen = false, maximized = false;
    // Full screen asked before the first configure: libdecor makes the toplevel only once its own start on the
    // connection is over, and asks it nothing before.
    bool fullScreenPending = false, fullScreenWanted = false;
    std::array<ShmBuffer, 2> buffers;
    ShmBuffer* shown = nullptr;
    // The buffer the screen is composed straight into (OwnWindowScreenMemory), at memX, memY; null while the
    // screen keeps pixels of its own and is copied in. drawingAll: it went whole (new, or brought in whole).
    ShmBuffer* drawing = nullptr;
    bool drawingAll = false, memValid = false;
    int memX = 0, memY = 0;
    bool failed = false;  // a buffer could not be made; said once
    xdg_activation_token_v1* token = nullptr;
};
Window g_window;

bool Open() { return g_window.frame != nullptr; }

// Window pixels per surface unit, in 120ths: the preferred fractional scale, or the largest whole scale of the
// outputs the surface is on (of all outputs before it is on one).
int Scale120() {
    const Window& w = g_window;
    if (w.fractional && w.fractionalScale > 0) return w.fractionalScale;
    int scale = 0;
    for (wl_output* o : w.entered) scale = std::max(scale, OwnOutputScale(o));
    return (scale > 0 ? scale : OwnDisplayScale()) * kWholeScale;
}

int ToPixels(int units, int scale120) { return (units * scale120 + kWholeScale / 2) / kWholeScale; }
int ToUnits(int pixels, int scale120) { return std::max(1, (pixels * kWholeScale + scale120 / 2) / scale120); }

// The outputs or the preferred scale changed from `before120`: the window's pixels are counted anew. Its own
// size stays what it is on the desktop, in surface units, so its pixels follow the scale: the preferred scale that
// comes before the first configure (laid out at the outputs' whole scale until then) gives the first frame its
// size at that scale.
void ScaleChanged(int before120) {
    Window& w = g_window;
    const int now120 = Scale120();
    if (now120 == before120) return;
    w.floatW = ToPixels(ToUnits(w.floatW, before120), now120);
    w.floatH = ToPixels(ToUnits(w.floatH, before120), now120);
    if (w.configured) SdlWindowResized();
}

const wl_surface_listener kSurfaceListener{
    [](void*, wl_surface*, wl_output* output) {
        const int before = Scale120();
        g_window.entered.push_back(output);
        ScaleChanged(before);
    },
    [](void*, wl_surface*, wl_output* output) {
        const int before = Scale120();
        auto& e = g_window.entered;
        e.erase(std::remove(e.begin(), e.end(), output), e.end());
        ScaleChanged(before);
    },
};

const wp_fractional_scale_v1_listener kFractionalListener{
    [](void*, wp_fractional_scale_v1*, uint32_t scale) {
        const int before = Scale120();
        g_window.fractionalScale = int(scale);
        ScaleChanged(before);
    },
};

void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void*) {
    Window& w = g_window;
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (!libdecor_configuration_get_window_state(configuration, &state)) state = LIBDECOR_WINDOW_STATE_NONE;
    w.fullScreen = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    w.maximized = (state & LIBDECOR_WINDOW_STATE_MAXIMIZED) != 0;
    const bool floating = !(state & (LIBDECOR_WINDOW_STATE_FULLSCREEN | LIBDECOR_WINDOW_STATE_MAXIMIZED |
                                     LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                                     LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM));
    const int scale120 = Scale120();
    int lw = 0, lh = 0;
    const bool sized = libdecor_configuration_get_content_size(configuration, frame, &lw, &lh) && lw > 0 && lh > 0;
    if (!sized) {
        // The size is ours to choose: the window's own.
        lw = ToUnits(w.floatW, scale120);
        lh = ToUnits(w.floatH, scale120);
    }
    libdecor_state* applied = libdecor_state_new(lw, lh);
    libdecor_frame_commit(frame, applied, configuration);
    libdecor_state_free(applied);
    // libdecor 0.1.1 takes its frame's border from what the frame shows when asked, not from the configure's
    // state: nothing before its first commit, nor after full screen, so a window maximised or tiled from there
    // would come out a title bar taller than configured. Asked again now that the frame shows this configure's
    // state, it answers right; the size goes again before our surface commits any of it.
    int again_w = 0, again_h = 0;
    if (sized && libdecor_configuration_get_content_size(configuration, frame, &again_w, &again_h) && again_w > 0 &&
        again_h > 0 && (again_w != lw || again_h != lh)) {
        lw = again_w;
        lh = again_h;
        applied = libdecor_state_new(lw, lh);
        libdecor_frame_commit(frame, applied, nullptr);
        libdecor_state_free(applied);
    }
    if (sized && floating) {
        // The user resized the window: that is its own size from now on.
        w.floatW = ToPixels(lw, scale120);
        w.floatH = ToPixels(lh, scale120);
    }
    w.logicalW = lw;
    w.logicalH = lh;
    w.configured = true;
    if (std::exchange(w.fullScreenPending, false) && w.fullScreenWanted) libdecor_frame_set_fullscreen(frame, nullptr);
    SdlWindowResized();  // the next present draws the new size whole and commits it
}

void Close(libdecor_frame*, void*) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SdlHandleEvent(e);
}

// libdecor committed its frame's sub-surfaces, which apply with the window surface's next commit.
void Commit(libdecor_frame*, void*) {
    if (g_window.surface) wl_surface_commit(g_window.surface);
}

void DismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface kFrameInterface{Configure, Close, Commit, DismissPopup, nullptr, nullptr, nullptr,
                                         nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void DecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "pendrall: the window's frame failed: %s\n", message);
}

libdecor_interface kDecorInterface{DecorError, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr,    nullptr, nullptr, nullptr, nullptr};

// Sets the surface's scale for the buffer about to be attached: the viewport's size for a fractional scale,
// the buffer scale for a whole one.
void SetSurfaceScale(int bufferW, int bufferH, int scale120) {
    Window& w = g_window;
    if (w.viewport && w.fractional && w.fractionalScale > 0) {
        if (w.committedW != w.logicalW || w.committedH != w.logicalH || w.committedScale != 1) {
            wp_viewport_set_destination(w.viewport, w.logicalW, w.logicalH);
            wl_surface_set_buffer_scale(w.surface, 1);
            w.committedW = w.logicalW;
            w.committedH = w.logicalH;
            w.committedScale = 1;
        }
        return;
    }
    int scale = std::max(1, scale120 / kWholeScale);
    // A buffer scale must divide the buffer's size; otherwise the buffer goes at scale 1.
    if (bufferW % scale || bufferH % scale) scale = 1;
    if (scale != w.committedScale && OwnDisplayGet()->compositorVersion >= 3) {
        wl_surface_set_buffer_scale(w.surface, scale);
        w.committedScale = scale;
    }
}

void Activate(const char* token) {
    if (OwnDisplay* d = OwnDisplayGet(); d && d->activation && g_window.surface)
        xdg_activation_v1_activate(d->activation, token, g_window.surface);
}

const xdg_activation_token_v1_listener kTokenListener{
    [](void*, xdg_activation_token_v1* token, const char* name) {
        Activate(name);
        xdg_activation_token_v1_destroy(token);
        if (g_window.token == token) g_window.token = nullptr;
    },
};

// libdecor says on stderr when it finds no plugin to draw a title bar with, and then goes on without one: that
// is a choice of the installed packages (the README says which), not something for every start to print.
libdecor* QuietLibdecorNew(wl_display* display) {
    std::fflush(stderr);
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    libdecor* decor = libdecor_new(display, &kDecorInterface);
    std::fflush(stderr);
    if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
    return decor;
}

// The buffers of the window's size; those of another size go (the compositor keeps what it holds of them).
void KeepBuffersOf(int width, int height) {
    Window& win = g_window;
    for (ShmBuffer& b : win.buffers) {
        if (!b.buffer || (b.width == width && b.height == height)) continue;
        b.Release();
        if (win.shown == &b) win.shown = nullptr;
        if (win.drawing == &b) win.drawing = nullptr;
    }
}

// `r` of `from` into `to`, both buffers of one size; `r` in buffer pixels.
void CopyRect(const ShmBuffer& from, ShmBuffer& to, const RECT& r) {
    if (RectEmpty(r)) return;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const size_t at = size_t(y) * size_t(to.width) + size_t(r.left);
        std::memcpy(to.pixels + at, from.pixels + at, size_t(r.right - r.left) * sizeof(uint32_t));
    }
}

void FillRect(ShmBuffer& b, const RECT& r) {
    if (RectEmpty(r)) return;
    for (LONG y = r.top; y < r.bottom; ++y)
        FillPixels(b.pixels + size_t(y) * size_t(b.width) + size_t(r.left), size_t(r.right - r.left), kFill);
}

// What lies around the w x h screen at x, y.
void FillAround(ShmBuffer& b, int x, int y, int w, int h) {
    FillRect(b, RECT{0, 0, b.width, y});
    FillRect(b, RECT{0, y + h, b.width, b.height});
    FillRect(b, RECT{0, y, x, y + h});
    FillRect(b, RECT{x + w, y, b.width, y + h});
}

// Attaches `b` and commits it, telling the compositor the screen's rectangles at x, y magnified `scale` times
// that changed, or that all of it did.
void CommitBuffer(ShmBuffer& b, const RECT* rects, int count, const RECT& shown, int x, int y, int scale, bool all) {
    Window& win = g_window;
    SetSurfaceScale(b.width, b.height, Scale120());
    wl_surface_attach(win.surface, b.buffer, 0, 0);
    const bool damageBuffer = OwnDisplayGet()->compositorVersion >= 4;
    if (all || !win.shown || !damageBuffer) {
        wl_surface_damage(win.surface, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (int i = 0; i < count; ++i) {
            RECT r = RectIntersect(rects[i], shown);
            if (RectEmpty(r)) continue;
            wl_surface_damage_buffer(win.surface, x + int(r.left) * scale, y + int(r.top) * scale,
                                     int(r.right - r.left) * scale, int(r.bottom - r.top) * scale);
        }
    }
    wl_surface_commit(win.surface);
    b.busy = true;
    win.shown = &b;
}

}  // namespace

bool OwnWindowOpen(int w, int h) {
    OwnDisplay* d = OwnDisplayGet();
    if (!d || Open()) return false;
    Window& win = g_window;
    win.floatW = w;
    win.floatH = h;
    win.decor = QuietLibdecorNew(d->display);
    if (!win.decor) return false;
    // libdecor's plugin binds its globals only as their events come; unref'd before (a second start that hands
    // over and ends at once), it destroys the proxies it never got and crashes. They come now.
    if (wl_display_roundtrip(d->display) < 0) return false;
    win.surface = wl_compositor_create_surface(d->compositor);
    wl_surface_add_listener(win.surface, &kSurfaceListener, nullptr);
    if (d->fractionalScale && d->viewporter) {
        win.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(d->fractionalScale, win.surface);
        wp_fractional_scale_v1_add_listener(win.fractional, &kFractionalListener, nullptr);
        win.viewport = wp_viewporter_get_viewport(d->viewporter, win.surface);
    }
    win.frame = libdecor_decorate(win.decor, win.surface, &kFrameInterface, nullptr);
    if (!win.frame) {
        OwnWindowClose();
        return false;
    }
    libdecor_frame_set_app_id(win.frame, kAppId);
    libdecor_frame_set_title(win.frame, "Pendrall");
    // The window's own size stays the screen at its scale, as on X11; the desktop may still maximise or tile it.
    const int scale120 = Scale120();
    libdecor_frame_set_min_content_size(win.frame, ToUnits(w, scale120), ToUnits(h, scale120));
    return true;
}

void OwnWindowClose() {
    Window& w = g_window;
    if (w.token) xdg_activation_token_v1_destroy(w.token);
    if (w.frame) libdecor_frame_unref(w.frame);
    if (w.viewport) wp_viewport_destroy(w.viewport);
    if (w.fractional) wp_fractional_scale_v1_destroy(w.fractional);
    if (w.surface) wl_surface_destroy(w.surface);
    for (ShmBuffer& b : w.buffers) b.Release();
    if (w.decor) libdecor_unref(w.decor);
    w = Window{};
}

void OwnWindowShow() {
    if (!Open() || g_window.mapped) return;
    g_window.mapped = true;
    libdecor_frame_map(g_window.frame);
    wl_display_flush(OwnDisplayGet()->display);
}

void OwnWindowSetTitle(const char* utf8) {
    if (Open()) libdecor_frame_set_title(g_window.frame, utf8);
}

void OwnWindowSetFullScreen(bool on, int w, int h) {
    if (!Open()) return;
    Window& win = g_window;
    if (!win.configured) {
        win.fullScreenPending = true;
        win.fullScreenWanted = on;
        if (!on) {
            win.floatW = w;
            win.floatH = h;
        }
        return;
    }
    if (on) {
        libdecor_frame_set_fullscreen(win.frame, nullptr);
        return;
    }
    // Back in its own window at its own size, also from a maximised one, as on X11.
    win.floatW = w;
    win.floatH = h;
    if (win.maximized) libdecor_frame_unset_maximized(win.frame);
    libdecor_frame_unset_fullscreen(win.frame);
}

bool OwnWindowFullScreen() {
    const Window& w = g_window;
    return Open() && (w.fullScreenPending ? w.fullScreenWanted : w.fullScreen || w.maximized);
}

void OwnWindowActivate(const char* token) {
    OwnDisplay* d = OwnDisplayGet();
    if (!Open() || !d || !d->activation) return;
    if (token && *token) {
        Activate(token);
        return;
    }
    // Without a launcher's token, one of our own, from the last input the window had.
    if (g_window.token) return;  // one is on its way
    g_window.token = xdg_activation_v1_get_activation_token(d->activation);
    xdg_activation_token_v1_add_listener(g_window.token, &kTokenListener, nullptr);
    if (uint32_t serial = OwnInputLastSerial(); serial && d->seat)
        xdg_activation_token_v1_set_serial(g_window.token, serial, d->seat);
    xdg_activation_token_v1_set_app_id(g_window.token, kAppId);
    xdg_activation_token_v1_set_surface(g_window.token, g_window.surface);
    xdg_activation_token_v1_commit(g_window.token);
}

void OwnWindowSize(int* w, int* h) {
    const Window& win = g_window;
    if (!win.configured) {
        *w = win.floatW;
        *h = win.floatH;
        return;
    }
    const int scale120 = Scale120();
    *w = ToPixels(win.logicalW, scale120);
    *h = ToPixels(win.logicalH, scale120);
}

wl_surface* OwnWindowSurface() { return g_window.surface; }

int OwnWindowScale120() { return Scale120(); }

ScreenMemory OwnWindowScreenMemory(int w, int h, int x, int y, int scale) {
    Window& win = g_window;
    win.drawing = nullptr;
    int width = 0, height = 0;
    if (Open() && win.configured) OwnWindowSize(&width, &height);
    // Magnified, or a screen the window does not hold whole: the screen keeps its own pixels, copied in.
    if (width <= 0 || height <= 0 || scale != 1 || x < 0 || y < 0 || x + w > width || y + h > height) {
        win.memValid = false;
        return {};
    }
    KeepBuffersOf(width, height);
    ShmBuffer& b = ChooseShmBuffer(win.buffers, win.shown);
    bool known = true;  // whether it holds what the screen last was
    win.drawingAll = false;
    if (!b.buffer) {
        if (!MakeShmBuffer(OwnDisplayGet()->shm, b, width, height)) {
            win.memValid = false;
            return {};  // the present says why
        }
        FillPixels(b.pixels, b.bytes / sizeof(uint32_t), kFill);
        win.drawingAll = true;
        known = false;
    }
    if (&b != win.shown) {
        // The one the compositor shows is the screen as it last was: what this one lacks of it comes from there.
        if (const ShmBuffer* from = win.shown) {
            if (b.stale.all) {
                std::memcpy(b.pixels, from->pixels, b.bytes);
                win.drawingAll = true;
            } else {
                for (const RECT& r : b.stale.rects)
                    CopyRect(*from, b, RECT{r.left + x, r.top + y, r.right + x, r.bottom + y});
            }
            known = true;
        } else {
            known = false;
        }
    }
    b.stale.Clear();
    const bool anew = !known || !win.memValid || win.memX != x || win.memY != y;
    win.memValid = true;
    win.memX = x;
    win.memY = y;
    win.drawing = &b;
    return ScreenMemory{PixelRows(b.pixels + size_t(y) * size_t(width) + size_t(x), size_t(width), w, h),
                        SdlWindowPixelsGeneration(anew), true};
}

bool OwnWindowPresent(const PixelRows& screen, const RECT* rects, int count, int x, int y, int scale, bool whole) {
    Window& win = g_window;
    if (!Open() || !win.configured || scale < 1) return false;
    int width = 0, height = 0;
    OwnWindowSize(&width, &height);
    if (width <= 0 || height <= 0) return false;
    KeepBuffersOf(width, height);
    const RECT all{0, 0, screen.width, screen.height};
    if (ShmBuffer* d = win.drawing;
        d && scale == 1 && screen.first == d->pixels + size_t(y) * size_t(d->width) + size_t(x)) {
        // Composed straight into this buffer: the other lacks these rectangles now.
        ShmBuffer& b = *d;
        if (whole) FillAround(b, x, y, screen.width, screen.height);
        for (ShmBuffer& o : win.buffers) {
            if (&o == &b) continue;
            if (whole) o.stale.all = true;
            for (int i = 0; i < count && !o.stale.all; ++i) o.stale.Add(RectIntersect(rects[i], all));
        }
        CommitBuffer(b, rects, count, all, x, y, 1, whole || std::exchange(win.drawingAll, false));
        return true;
    }
    // The part of the screen the window shows, should the compositor make it smaller than the screen.
    const RECT shown = RectIntersect(all, RECT{0, 0, (width - x) / scale, (height - y) / scale});
    for (ShmBuffer& b : win.buffers) {
        if (whole) b.stale.all = true;
        for (int i = 0; i < count && !b.stale.all; ++i) b.stale.rects.Add(RectIntersect(rects[i], shown));
    }
    ShmBuffer& b = ChooseShmBuffer(win.buffers, win.shown);
    if (!b.buffer && !MakeShmBuffer(OwnDisplayGet()->shm, b, width, height)) {
        if (!win.failed)
            std::fprintf(stderr, "pendrall: no shared memory for the window's pixels: %s\n", std::strerror(errno));
        win.failed = true;
        return false;
    }
    const PixelRows out(b.pixels, size_t(width), width, height);
    const bool allStale = b.stale.all;
    if (allStale) {
        FillPixels(b.pixels, b.bytes / sizeof(uint32_t), kFill);
        if (!RectEmpty(shown)) CopyMagnified(screen, shown, out, x, y, scale);
    } else {
        for (const RECT& r : b.stale.rects) CopyMagnified(screen, r, out, x, y, scale);
    }
    b.stale.Clear();
    CommitBuffer(b, rects, count, shown, x, y, scale, allStale || whole);
    return true;
}

}  // namespace plat
