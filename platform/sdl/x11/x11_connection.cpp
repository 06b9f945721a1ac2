// SPDX-License-Identifier: MIT
// The X display connection behind SDL's window, one of our own before the window exists (for the desktop's
// Xft.dpi), and the wait on the connection. SDL's connection is used from the main thread only, as SDL uses it.
#include "x11/x11.h"

#include "sdl_video.h"
#include "sdl_wake.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include <poll.h>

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

// The main window's connection, asked of SDL once per window: every wait needs it.
struct WindowConnection {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
};
WindowConnection g_windowConnection;

Display* X11Display() {
    if (!VideoOnX11()) return nullptr;
    if (SDL_Window* window = SdlMainWindow()) {
        if (window == g_windowConnection.window) return g_windowConnection.display;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            g_windowConnection = WindowConnection{window, info.info.x11.display};
            return info.info.x11.display;
        }
    }
    if (!g_own.tried) {
        g_own.tried = true;
        g_own.display = XOpenDisplay(nullptr);
    }
    return g_own.display;
}

void X11Close() {
    X11LayoutChanged();
    g_windowConnection = WindowConnection{};
    g_own.Close();
}

bool X11WindowSize(int* width, int* height) {
    SDL_Window* window = SdlMainWindow();
    if (!window || !VideoOnX11()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

int X11DesktopDpi() {
    // A connection of its own: the display's resources come with the connection, where starting SDL's video for
    // them costs a hundred round trips. It stays open until SDL's is made (X11ReleaseOwnConnection): the X server
    // answers a connection made just after one was closed tens of milliseconds late.
    if (!g_own.tried) {
        g_own.tried = true;
        g_own.display = XOpenDisplay(nullptr);
    }
    Display* display = g_own.display;
    if (!display) return 0;
    int dpi = 0;
    const char* resources = XResourceManagerString(display);
    // One resource per line: "Xft.dpi:\t192".
    for (const char* line = resources; line && *line;) {
        if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
            dpi = int(std::strtod(line + 8, nullptr) + 0.5);
            break;
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return dpi;
}

void X11ReleaseOwnConnection() { g_own.Close(); }

bool X11WaitForConnection(int wakeFd, WaitList& list) {
    Display* display = X11Display();
    if (!display) return false;
    // After flushing. Writing can make the connection read what the server sent meanwhile (it must, so that
    // neither side blocks the other); such events sit in the client's buffers, where poll() does not see them,
    // and a wait with no timer due would keep them there until the next event: they are handled first.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
    std::array<pollfd, 2 + WaitList::kCapacity> fds;
    fds[0] = pollfd{ConnectionNumber(display), POLLIN, 0};
    fds[1] = pollfd{wakeFd, POLLIN, 0};
    for (size_t i = 0; i < list.size(); ++i) fds[2 + i] = pollfd{list.at(int(i)).fd, POLLIN, 0};
    if (poll(fds.data(), nfds_t(2 + list.size()), list.timeoutMs()) <= 0) return false;
    for (size_t i = 0; i < list.size(); ++i) list.fds()[i].readable = fds[2 + i].revents != 0;
    if (fds[1].revents) WakeDrain();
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

}  // namespace plat
