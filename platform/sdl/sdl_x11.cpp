// SPDX-License-Identifier: MIT
// The X11 display behind SDL's window. SDL's connection is used from the main thread only, as SDL uses it.
#include "sdl/sdl_x11.h"

#include "sdl/sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace plat {

namespace {

// A connection of our own, for the time before SDL's window exists.
struct OwnConnection {
    Display* display = nullptr;
    bool tried = false;
    ~OwnConnection() { Close(); }
    void Close() {
        if (display) XCloseDisplay(display);
        display = nullptr;
        tried = false;
    }
};
OwnConnection g_own;

bool VideoOnX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace

Display* X11Display() {
    if (!VideoOnX11()) return nullptr;
    if (SDL_Window* window = SdlMainWindow()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
    }
    if (!g_own.tried) {
        g_own.tried = true;
        g_own.display = XOpenDisplay(nullptr);
    }
    return g_own.display;
}

void X11Close() { g_own.Close(); }

}  // namespace plat
