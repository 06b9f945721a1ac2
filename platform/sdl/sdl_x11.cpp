// SPDX-License-Identifier: MIT
// The X11-only parts of the SDL backend: the display connection behind SDL's window, the wait on it, and the X
// server's idle countdown. SDL's connection is used from the main thread only, as SDL uses it.
#include "sdl_x11.h"

#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include <poll.h>
#include <unistd.h>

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

bool X11EventsQueued() {
    Display* display = X11Display();
    return display && XEventsQueued(display, QueuedAlready) > 0;
}

bool X11WaitForConnection(int wakeFd, int timeoutMs) {
    Display* display = X11Display();
    if (!display) return false;
    XFlush(display);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return false;
    if (fds[1].revents) {
        char drain[64];
        while (read(wakeFd, drain, sizeof drain) > 0) {
        }
    }
    return true;
}

void X11SetWindowIcons(const std::vector<Surface>& images) {
    SDL_Window* window = SdlMainWindow();
    Display* display = X11Display();
    if (!window || !display) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // CARDINAL data of format 32 travels as C longs: width, height, then the rows, for each image in turn.
    std::vector<unsigned long> data;
    for (const Surface& image : images) {
        if (image.width <= 0 || image.height <= 0) continue;
        data.push_back(static_cast<unsigned long>(image.width));
        data.push_back(static_cast<unsigned long>(image.height));
        for (uint32_t pixel : image.pixels) data.push_back(pixel);
    }
    if (data.empty()) return;
    Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    XFlush(display);
}

bool X11IdleTimeout(uint32_t* seconds) {
    Display* display = X11Display();
    if (!display) return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
    *seconds = timeout > 0 ? uint32_t(timeout) : 0;  // 0: the screen saver is off
    return true;
}

// ForceScreenSaver(Reset), the request XResetScreenSaver also sends, restarts the X server's idle countdown,
// from which both the screen saver and DPMS power saving count; a running screen saver is switched off.
void X11ResetIdle() {
    Display* display = X11Display();
    if (!display) return;
    XForceScreenSaver(display, ScreenSaverReset);
    XFlush(display);
}

}  // namespace plat
