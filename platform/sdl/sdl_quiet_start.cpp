// SPDX-License-Identifier: MIT
// SDL's video start opens Xlib's input method, which parses the locale's whole Compose table (over 10 ms): it
// starts without one, and the X11 driver opens it when an edit field first takes the keys (x11_compose.cpp).
// It also starts the IME, which asks libdbus for the session bus; without an address libdbus would run
// dbus-launch to start a private bus that nobody else uses. A real session bus (an address, or the user bus in
// the runtime folder) is left to be used as it is.
#include "sdl_quiet_start.h"

#include "kernel/host.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace plat {

namespace {

bool g_modifiersSet = false;
std::string g_modifiers;  // the user's XMODIFIERS
bool g_hadModifiers = false;

bool UserBusExists() {
    const char* runtime = HostRuntimeDir();
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void QuietStartBegin() {
    // An address no transport takes: libdbus fails at once instead of autolaunching.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !UserBusExists())
        setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 0);
    // An input method no server answers: Xlib opens none, and so parses no Compose table, at SDL's start.
    const char* modifiers = std::getenv("XMODIFIERS");
    g_hadModifiers = modifiers != nullptr;
    g_modifiers = modifiers ? modifiers : "";
    g_modifiersSet = setenv("XMODIFIERS", kNoInputMethod, 1) == 0;
}

void QuietStartEnd() {
    if (g_modifiersSet) {
        if (g_hadModifiers)
            setenv("XMODIFIERS", g_modifiers.c_str(), 1);
        else
            unsetenv("XMODIFIERS");
    }
    g_modifiersSet = false;
}

}  // namespace plat
