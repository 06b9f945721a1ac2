// SPDX-License-Identifier: MIT
// The power table of the SDL backend: the window's driver for the idle time-out and countdown (the X server's
// screen saver on X11), and SDL's screen-saver switch for the desktop's idle inhibit. SDL speaks
// org.freedesktop.ScreenSaver.Inhibit on the session bus where one exists, and on Wayland, without a bus, the
// compositor's idle-inhibit protocol on the window's surface; the bus connection is SDL's, so a crashed process
// lets its inhibit go with it.
#include "sdl_backend.h"
#include "sdl_session_bus.h"

#include "kernel/host.h"
#include "sdl_video.h"
#include "window_driver.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace plat {

namespace {

bool IdleTimeout(uint32_t* seconds) { return ActiveWindowDriver().idleTimeout(seconds); }

void ResetIdle() {
    if (auto reset = ActiveWindowDriver().resetIdle) reset();
}

bool Tracing() {
    const char* value = HostSetting("PENDRALL_TRACE");
    return value && std::strcmp(value, "1") == 0;
}

// One line, at the first hold, under PENDRALL_TRACE=1: what keeps this desktop awake, or that nothing does.
void TraceHold() {
    static bool told = false;
    if (told || !Tracing()) return;
    told = true;
    std::fprintf(stderr, "pendrall: keep-awake: %s\n", ActiveWindowDriver().holdDescription(SessionBusKnown()));
}

void HoldAwake(bool hold) {
    if (auto own = ActiveWindowDriver().holdAwake) {
        if (hold) TraceHold();
        own(hold);
        return;
    }
    if (!SdlMainWindow()) return;
    if (hold) {
        TraceHold();
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

}  // namespace

const PowerBackend kSdlPower{IdleTimeout, ResetIdle, HoldAwake};

}  // namespace plat
