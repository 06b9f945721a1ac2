// SPDX-License-Identifier: MIT
// The X11-only parts of the SDL backend: the display connection behind SDL's window, the wait on it, and the X
// server's idle countdown. SDL's connection is used from the main thread only, as SDL uses it.
#include "x11/x11.h"

#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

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

// The keys of the current layout group by the character their first level types: SDL names a character key by
// that character, and the X key code is what the layout's other levels are read from.
struct LayoutKeys {
    Display* display = nullptr;
    int group = -1;
    std::unordered_map<char32_t, KeyCode> byCharacter;
};
LayoutKeys g_layout;

// Unicode of an X key symbol: Latin-1 symbols are their own code, Unicode symbols carry 0x01000000, and the
// keypad's printing symbols sit 0xFF80 above their ASCII code. Others (dead keys, functions) type nothing.
char32_t KeysymCharacter(KeySym ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return char32_t(ks);
    if ((ks & 0xFF000000) == 0x01000000) return char32_t(ks & 0x00FFFFFF);
    if (ks == 0xFF80 || (ks >= 0xFFAA && ks <= 0xFFB9) || ks == 0xFFBD) return char32_t(ks - 0xFF80);
    return 0;
}

char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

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
    g_layout = LayoutKeys{};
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

void X11LayoutChanged() { g_layout = LayoutKeys{}; }

char32_t X11LayoutCharacter(int32_t sym, uint16_t sdlModifiers) {
    Display* display = X11Display();
    if (!display) return 0;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return 0;
    if (g_layout.display != display || g_layout.group != state.group) {
        g_layout = LayoutKeys{display, state.group, {}};
        int first = 0, last = 0;
        XDisplayKeycodes(display, &first, &last);
        for (int code = first; code <= last; ++code) {
            char32_t c = Lower(KeysymCharacter(XkbKeycodeToKeysym(display, KeyCode(code), state.group, 0)));
            if (c) g_layout.byCharacter.emplace(c, KeyCode(code));  // the main block comes before the keypad
        }
    }
    auto found = g_layout.byCharacter.find(Lower(char32_t(sym)));
    if (found == g_layout.byCharacter.end()) return 0;
    unsigned int modifiers = 0;
    if (sdlModifiers & KMOD_SHIFT) modifiers |= ShiftMask;
    if (sdlModifiers & KMOD_CAPS) modifiers |= LockMask;
    if (sdlModifiers & KMOD_NUM) modifiers |= Mod2Mask;
    if (sdlModifiers & KMOD_MODE) modifiers |= Mod5Mask;
    unsigned int consumed = 0;
    KeySym ks = NoSymbol;
    if (!XkbLookupKeySym(display, found->second, XkbBuildCoreState(modifiers, state.group), &consumed, &ks)) return 0;
    return KeysymCharacter(ks);
}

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
