// SPDX-License-Identifier: MIT
// The Wayland driver. It goes past SDL where SDL has no software path or costs the clock: SDL makes no window
// surface on Wayland and damages its whole surface at every frame callback, so the screen goes into
// shared-memory buffers of our own on a sub-surface, committed only where it changed (and only where the
// compositor offers no shared memory through SDL's renderer); and SDL's wait pumps in a loop, so the wait is
// one poll() on the compositor's connection and the wake-up pipe, with the read prepared as libwayland
// requires. SDL's own idle inhibitor (the session bus's, else the compositor's protocol on the window's
// surface), activation on raise and scale are used as they are. It is the fall-back: the program's own window
// (own_driver.cpp) serves wherever it can open.
#include "window_driver.h"

#include "sdl_font.h"
#include "sdl_session_bus.h"
#include "sdl_video.h"
#include "sdl_wake.h"
#include "surface/surface_driver.h"
#include "surface/texture_present.h"
#include "user/input.h"
#include "wayland/own_driver.h"
#include "wayland/wayland.h"
#include "wayland/wayland_present.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace plat {
namespace {

// SDL makes a held key's repeats itself, in its pump: while a key is down the wait returns this often for them
// (the X server sends its repeats as events).
constexpr int kKeyRepeatCheckMs = 15;

// The window's pixels are the compositor's to read: the screen keeps its own.
ScreenMemory NoScreenMemory(SDL_Window*, int, int, const Placement&) { return {}; }

bool ShmPresent(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, const Placement& at,
                bool moved) {
    ShmPlacement where;
    SDL_GetWindowSize(window, &where.windowW, &where.windowH);
    where.x = at.x;
    where.y = at.y;
    where.scale = at.scale;
    where.fillLevel = kFillGrey;
    WaylandShmPresent(screen, rects, count, where, moved);
    return true;
}

bool RendererPresent(SDL_Window*, const PixelRows& screen, const RECT* rects, int count, const Placement&, bool) {
    TexturePresent(screen, rects, count);
    return true;
}

bool AnyKeyDown() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return keys && std::find(keys, keys + count, Uint8(1)) != keys + count;
}

// libdecor draws SDL's window frame as the window's state changes (a configure: focus, size, full screen) and
// as the pointer comes and goes, and commits it on sub-surfaces that wait for SDL's surface, which SDL never
// commits again while the screen is on a surface of our own: it is committed after the SDL events that go with
// those changes. A clock tick brings none.
bool g_frameChanged = false;

int WatchWindowEvents(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT) g_frameChanged = true;
    return 0;
}

void CommitFrame() {
    if (!std::exchange(g_frameChanged, false)) return;
    WaylandShmCommitWindow();
}

// Sleeps until the compositor has something to say, the pipe wakes it, one of the list's descriptors is
// readable or the list's time limit passes.
void Wait(WaitList& list) {
    if (WaylandLost()) {
        WakeWaitAlone(list.timeoutMs());  // the compositor went away with the session: nothing more will come
        return;
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SdlPumpEvents();
        CommitFrame();
        return;
    }
    int timeoutMs = list.timeoutMs();
    if ((timeoutMs < 0 || timeoutMs > kKeyRepeatCheckMs) && AnyKeyDown()) list.Narrow(kKeyRepeatCheckMs);
    WaylandWaitForConnection(WakeReadFd(), list);
    SdlPumpEvents();
    CommitFrame();
    if (WaylandLost()) {
        std::fprintf(stderr, "pendrall: the Wayland compositor closed the connection\n");
        InputPush(InputEvent{InputEvent::CloseRequest});
    }
}

// SDL asks the bus's screen saver first and the compositor's protocol where the bus has none to ask: what holds
// is said as it is. (SDL never lets go of the protocol's inhibitor before exit: the program's own window does.)
const char* HoldDescription(bool sessionBus) {
    if (sessionBus && SessionBusScreenSaverOwned()) return "asking the session bus's screen saver for an idle inhibit";
    const bool protocol = WaylandHasGlobal("zwp_idle_inhibit_manager_v1");
    if (sessionBus)
        return protocol ? "the session bus has no screen saver; holding the compositor's idle inhibitor on the window"
                        : "no screen saver on the session bus and no idle-inhibit protocol in the compositor: the "
                          "desktop is not kept awake";
    if (protocol) return "no session bus; holding the compositor's idle inhibitor on the window";
    return "no session bus and no idle-inhibit protocol in the compositor: the desktop is not kept awake";
}

void Close() {
    SDL_DelEventWatch(WatchWindowEvents, nullptr);
    TexturePresentClose();
    WaylandShmClose();
}

const WindowDriver kWaylandDriver{
    .name = "wayland",
    .windowSize = SurfaceWindowSize,
    .screenMemory = NoScreenMemory,
    .present = ShmPresent,
    .wait = Wait,
    .wake = WakeByPipe,
    .idleTimeout = SurfaceIdleTimeout,
    .holdDescription = HoldDescription,
    .close = Close,
};

// SDL's Wayland windows start the GL library whatever they are made for: it is told its settings first, and the
// settings are made once fontconfig's start, which reads the environment, is over.
void Prepare() {
    SdlFontsWait();
    TexturePresentPrepare();
}

bool Open(SDL_Window* window, int w, int h, int scale, WindowDriver* driver, std::string* error) {
    *driver = kWaylandDriver;
    // A compositor without shared memory for clients' pixels gets them through a renderer.
    if (!WaylandShmOpen(window)) {
        if (!TexturePresentOpen(window, w, h, scale, error)) return false;
        driver->present = RendererPresent;
    } else {
        SDL_AddEventWatch(WatchWindowEvents, nullptr);
    }
    // Where SDL does not say which connection its window is on, SDL's own wait serves.
    if (!WaylandConnected()) {
        driver->wait = SurfaceWait;
        driver->wake = WakeBySdlEvent;
    }
    return true;
}

}  // namespace

// The window of our own comes first; SDL's window, with the parts above, where it cannot open.
const WindowDriverBootstrap kWaylandBootstrap{"wayland", &kWaylandDriver, OwnWaylandScale, Prepare,
                                              Open,      OwnWaylandDesktop, OwnWaylandOpen};

}  // namespace plat
