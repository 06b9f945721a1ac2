// SPDX-License-Identifier: MIT
// The power table of the SDL backend: the X server's screen saver for the idle time-out and countdown, and
// SDL's screen-saver switch for the desktop's idle inhibit. SDL speaks org.freedesktop.ScreenSaver.Inhibit on
// the session bus where one exists, and on Wayland, without a bus, the compositor's idle-inhibit protocol on
// the window's surface; the bus connection is SDL's, so a crashed process lets its inhibit go with it.
#include "sdl_backend.h"
#include "sdl_quiet_start.h"

#include "kernel/host.h"
#include "sdl_video.h"
#include "wayland/wayland.h"
#include "x11/x11.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace plat {

namespace {

// The idle time-out assumed where the desktop keeps its own to itself (Wayland): short, so the first reset,
// and with it the inhibit, comes before any desktop's shortest blanking time.
constexpr uint32_t kUnreadableDesktopTimeout = 30;

bool OnDriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
}

// Drivers that show nothing (tests) have no desktop to keep awake.
bool OnADesktopWithoutX() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !SdlMainWindow()) return false;
    for (const char* none : {"x11", "dummy", "offscreen", "evdev"})
        if (std::strcmp(driver, none) == 0) return false;
    return true;
}

bool IdleTimeout(uint32_t* seconds) {
    if (X11IdleTimeout(seconds)) return true;
    if (!OnADesktopWithoutX()) return false;
    *seconds = kUnreadableDesktopTimeout;
    return true;
}

bool Tracing() {
    const char* value = HostSetting("PENDRALL_TRACE");
    return value && std::strcmp(value, "1") == 0;
}

// Whether a session bus can be reached: its address is set, or the usual socket in the runtime folder exists.
// Nothing here starts a bus.
bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return std::strcmp(address, kNoSessionBusAddress) != 0;
    const char* runtime = HostRuntimeDir();
    if (!runtime || !*runtime) return false;
    struct stat st;
    return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

const char* HoldDescription() {
    const bool bus = SessionBusKnown();
    if (OnDriver("wayland")) {
        if (bus) return "asking the session bus's screen saver for an idle inhibit";
        if (WaylandHasGlobal("zwp_idle_inhibit_manager_v1"))
            return "no session bus; holding the compositor's idle inhibitor on the window";
        return "no session bus and no idle-inhibit protocol in the compositor: the desktop is not kept awake";
    }
    if (OnDriver("x11"))
        return bus ? "resetting the X server's idle countdown and asking the session bus's screen saver for an "
                     "idle inhibit"
                   : "no session bus; resetting the X server's idle countdown and suspending its screen saver";
    return "this video driver has no idle inhibit";
}

// One line, at the first hold, under PENDRALL_TRACE=1: what keeps this desktop awake, or that nothing does.
void TraceHold() {
    static bool told = false;
    if (told || !Tracing()) return;
    told = true;
    std::fprintf(stderr, "pendrall: keep-awake: %s\n", HoldDescription());
}

void HoldAwake(bool hold) {
    if (!SdlMainWindow()) return;
    if (hold) {
        TraceHold();
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

}  // namespace

const PowerBackend kSdlPower{IdleTimeout, X11ResetIdle, HoldAwake};

}  // namespace plat
