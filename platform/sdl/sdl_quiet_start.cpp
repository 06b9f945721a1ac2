// SPDX-License-Identifier: MIT
// SDL's video start opens Xlib's input method, which parses the locale's whole Compose table (the program's
// only edit fields take digits, which need no compose sequences), and starts the IME, which asks libdbus for
// the session bus; without an address libdbus would run dbus-launch to start a private bus that nobody else
// uses. A real session bus (an address, or the user bus in the runtime folder) is left to be used as it is.
#include "sdl_quiet_start.h"

#include "kernel/host.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace plat {

namespace {

bool g_composeSet = false;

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
    // An empty Compose table, for the start of the input method and the window's input context only.
    g_composeSet = !std::getenv("XCOMPOSEFILE") && setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
}

void QuietStartEnd() {
    if (g_composeSet) unsetenv("XCOMPOSEFILE");
    g_composeSet = false;
}

}  // namespace plat
