// SPDX-License-Identifier: MIT
// What the X desktop keeps past SDL's reach: every size of the window's icon (SDL sets one), and the X server's
// idle countdown, from which its screen saver and DPMS power saving count.
#include "x11/x11.h"

#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace plat {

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

bool X11WindowManagerFullScreen(SDL_Window* window) {
    Display* display = X11Display();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !display || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, info.info.x11.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    bool found = false;
    if (data && type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);  // format 32 travels as C longs
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullScreen;
    }
    if (data) XFree(data);
    return found;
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

// The launcher's time of the click that started a program, as a startup id ends with it ("..._TIME<ms>"):
// the window manager gives the focus to a window asking with a time no older than the user's last input.
void X11ActivateWithStartupId(const char* startupId) {
    SDL_Window* window = SdlMainWindow();
    Display* display = X11Display();
    const char* time = startupId ? std::strstr(startupId, "_TIME") : nullptr;
    if (!window || !display || !time) return;
    char* end = nullptr;
    unsigned long timestamp = std::strtoul(time + 5, &end, 10);
    if (end == time + 5 || *end) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application, on the user's behalf
    e.xclient.data.l[1] = long(timestamp);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
}

}  // namespace plat
