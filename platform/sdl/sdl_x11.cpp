// SPDX-License-Identifier: MIT
// The X11-only parts of the SDL backend: the display connection behind SDL's window, the wait on it, and the X
// server's idle countdown. SDL's connection is used from the main thread only, as SDL uses it.
#include "sdl_x11.h"

#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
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

bool X11WaitForConnection(int wakeFd, WaitList& list) {
    Display* display = X11Display();
    if (!display) return false;
    XFlush(display);
    std::array<pollfd, 2 + WaitList::kCapacity> fds;
    fds[0] = pollfd{ConnectionNumber(display), POLLIN, 0};
    fds[1] = pollfd{wakeFd, POLLIN, 0};
    for (size_t i = 0; i < list.size(); ++i) fds[2 + i] = pollfd{list.at(int(i)).fd, POLLIN, 0};
    if (poll(fds.data(), nfds_t(2 + list.size()), list.timeoutMs()) <= 0) return false;
    for (size_t i = 0; i < list.size(); ++i) list.fds()[i].readable = fds[2 + i].revents != 0;
    if (fds[1].revents) {
        char drain[64];
        while (read(wakeFd, drain, sizeof drain) > 0) {
        }
    }
    return fds[0].revents || fds[1].revents;
}

void X11StopRawPointerEvents() {
    Display* display = X11Display();
    int opcode = 0, event = 0, error = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
    // An empty mask for the devices SDL selected them for removes the selection.
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XIEventMask mask{};
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = int(bits.size());
    mask.mask = bits.data();
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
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
