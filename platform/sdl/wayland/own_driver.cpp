// SPDX-License-Identifier: MIT
// The own Wayland window as a driver: its table for the window's common part, and the wait, one poll() on the
// compositor's connection, the wake-up pipe and the list's descriptors, with the read prepared as libwayland
// requires (prepare, flush, poll, then read or cancel), so that no event is lost between the two. SDL's video
// never starts beside it, so no GL library is loaded and no desktop portal is asked anything before the first
// frame.
#include "wayland/own_driver.h"

#include "gdi/screen.h"
#include "kernel/host.h"
#include "sdl_video.h"
#include "sdl_wake.h"
#include "user/input.h"
#include "wayland/own_wayland.h"

#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <poll.h>

namespace plat {
namespace {

void WindowSize(SDL_Window*, int* w, int* h) { OwnWindowSize(w, h); }

ScreenMemory ScreenMemoryOf(SDL_Window*, int w, int h, const Placement& at) {
    return OwnWindowScreenMemory(w, h, at.x, at.y, at.scale);
}

bool Present(SDL_Window*, const PixelRows& screen, const RECT* rects, int count, const Placement& at, bool moved) {
    if (!OwnWindowPresent(screen, rects, count, at.x, at.y, at.scale, moved)) return false;
    static bool first = true;
    if (std::exchange(first, false) && HostTraceEnabled()) {
        // What the desktop sees first: a frame laid out at a scale the compositor did not want would show here.
        int w = 0, h = 0;
        OwnWindowSize(&w, &h);
        const int scale120 = OwnWindowScale120();
        std::fprintf(stderr,
                     "pendrall: first frame: the screen at %dx%d, %d dpi, in %dx%d window pixels at scale %d.%02d\n",
                     screen.width, screen.height, ScreenDpi(), w, h, scale120 / 120, scale120 % 120 * 100 / 120);
    }
    return true;
}

// Said once: the compositor went away, and the program ends as Exit ends it.
void TellLoss() {
    static bool told = false;
    if (told || !OwnDisplayLost()) return;
    told = true;
    std::fprintf(stderr, "pendrall: the Wayland compositor closed the connection\n");
    InputPush(InputEvent{InputEvent::CloseRequest});
}

// Reads what the compositor sent within `timeoutMs` (0: only what is there) together with the pipe and the
// list's descriptors, and dispatches it; the list's readable descriptors are marked.
void ReadAndDispatch(WaitList* list, int timeoutMs) {
    wl_display* display = OwnDisplayGet()->display;
    // Events already read but not dispatched would not wake poll(): they are handled first.
    if (wl_display_prepare_read(display) != 0) {
        wl_display_dispatch_pending(display);
        return;
    }
    const bool blocked = wl_display_flush(display) < 0 && errno == EAGAIN;
    std::array<pollfd, 2 + WaitList::kCapacity> fds;
    fds[0] = pollfd{wl_display_get_fd(display), short(POLLIN | (blocked ? POLLOUT : 0)), 0};
    fds[1] = pollfd{WakeReadFd(), POLLIN, 0};
    const size_t extra = list ? list->size() : 0;
    for (size_t i = 0; i < extra; ++i) fds[2 + i] = pollfd{list->at(int(i)).fd, POLLIN, 0};
    int ready = poll(fds.data(), nfds_t(2 + extra), timeoutMs);
    for (size_t i = 0; i < extra; ++i) list->fds()[i].readable = ready > 0 && fds[2 + i].revents != 0;
    // A hang-up is read too: the read fails and leaves the display's error set.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (ready > 0 && fds[1].revents) WakeDrain();
    wl_display_dispatch_pending(display);
}

void Wait(WaitList& list) {
    if (OwnDisplayLost()) {
        WakeWaitAlone(list.timeoutMs());  // nothing more will come from the compositor
        return;
    }
    if (int repeat = OwnInputRepeatTimeout(); repeat >= 0) list.Narrow(repeat);
    ReadAndDispatch(&list, list.timeoutMs());
    OwnInputRepeat();
    TellLoss();
}

void Pump() {
    if (OwnDisplayLost()) return;
    ReadAndDispatch(nullptr, 0);
    OwnInputRepeat();
    TellLoss();
}

// The compositor's idle time-out is not for clients to read: short, so that the first reset, and with it the
// inhibit, comes before any desktop's shortest blanking time.
bool IdleTimeout(uint32_t* seconds) {
    *seconds = 30;
    return true;
}

bool Lost() { return OwnDisplayLost(); }

void Close() {
    OwnIdleClose();
    OwnWindowClose();
}

void Release() { OwnDisplayDisconnect(); }

void Raise(const char* token) { OwnWindowActivate(token); }

int PixelsDpi() { return (96 * OwnWindowScale120() + 60) / 120; }

const WindowDriver kOwnDriver{
    .name = "wayland-own",
    .windowSize = WindowSize,
    .screenMemory = ScreenMemoryOf,
    .present = Present,
    .wait = Wait,
    .wake = WakeByPipe,
    .idleTimeout = IdleTimeout,
    .holdDescription = OwnIdleDescription,
    .layoutCharacter = OwnInputLayoutCharacter,
    .layoutLatin = OwnInputLayoutLatin,
    .lost = Lost,
    .close = Close,
    .release = Release,
    .holdAwake = OwnIdleHold,
    .pump = Pump,
    .show = OwnWindowShow,
    .raise = Raise,
    .setTitle = OwnWindowSetTitle,
    .setFullScreen = OwnWindowSetFullScreen,
    .fullScreen = OwnWindowFullScreen,
    .pixelsDpi = PixelsDpi,
};

}  // namespace

bool OwnWaylandDesktop(int* w, int* h) {
    if (!OwnDisplayConnect()) return false;
    OwnDisplayModeSize(w, h);
    if (*w <= 0 || *h <= 0) {
        // An output that names no mode: room for the screen at any scale the program picks.
        *w = 4096;
        *h = 4096;
    }
    return true;
}

int OwnWaylandScale() { return OwnDisplayConnect() ? OwnDisplayScale() : 0; }

bool OwnWaylandOpen(int w, int h, int, WindowDriver* driver) {
    if (!OwnDisplayConnect() || !OwnWindowOpen(w, h)) {
        OwnWindowClose();
        OwnDisplayDisconnect();
        return false;
    }
    *driver = kOwnDriver;
    return true;
}

}  // namespace plat
