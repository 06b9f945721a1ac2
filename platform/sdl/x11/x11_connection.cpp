// SPDX-License-Identifier: MIT
// The X display connection behind SDL's window, one of our own before the window exists (for the desktop's
// Xft.dpi), the wait on the connection and the watch for its loss. SDL's connection is used from the main
// thread only, as SDL uses it.
#include "x11/x11.h"

#include "sdl_video.h"
#include "sdl_wake.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The main window's connection, asked of SDL once per window: every wait needs it.
struct WindowConnection {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
};
WindowConnection g_windowConnection;

// The connection and window watched for their loss (X11WatchConnection), and what was lost. The handlers are
// Xlib's, called from inside whichever Xlib call met the loss; they may not send requests, so they only note.
struct ConnectionWatch {
    Display* display = nullptr;  // kept until the next watch
    ::Window window = 0;         // 0 once the watch ends
    XErrorHandler errorBefore = nullptr;
    bool connectionLost = false;
    bool windowLost = false;
    bool windowGone = false;  // the error said the window no longer exists
    bool told = false;
    bool closing = false;  // the program has ended; only SDL's window and video are still to go
    std::string reason;
};
ConnectionWatch g_watch;
XIOErrorHandler g_ioErrorBefore = nullptr;

// The connection broke: Xlib marks it dead and its later calls return at once, with nothing read or sent.
int NoteConnectionLost(Display* display) {
    if (display != g_watch.display || !display) return g_ioErrorBefore ? g_ioErrorBefore(display) : 0;
    g_watch.connectionLost = true;
    return 0;
}
// Called after the handler above; Xlib's own ends the process. The program ends from its loop instead, but
// not once it is closing: SDL, hiding its window there, waits in Xlib for the server's answer, which on a dead
// connection returns at once for ever. Everything of the program's own has been done by then: it ends here.
void StayAfterConnectionLost(Display*, void*) {
    if (!g_watch.closing) return;
    if (const char* lost = X11TakeLoss()) std::fprintf(stderr, "pendrall: %s\n", lost);
    std::fflush(nullptr);
    _exit(0);
}

// A protocol error on the window: the window is gone or refuses what the program asks of it. Errors on other
// resources go on to the handler before (SDL's, which ends the process as Xlib's does).
int NoteWindowError(Display* display, XErrorEvent* error) {
    if (display != g_watch.display || !g_watch.window || error->resourceid != g_watch.window)
        return g_watch.errorBefore ? g_watch.errorBefore(display, error) : 0;
    if (!g_watch.windowLost) {
        g_watch.windowLost = true;
        g_watch.windowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
        if (!g_watch.windowGone)
            g_watch.reason = "the X server refused a request on the window (error " +
                             std::to_string(int(error->error_code)) + ", request " +
                             std::to_string(int(error->request_code)) + ")";
    }
    return 0;
}

Display* X11Display() {
    if (!VideoOnX11() || g_watch.connectionLost) return nullptr;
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

void X11WatchConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const XErrorHandler errorBefore = g_watch.errorBefore;
    g_watch = ConnectionWatch{};
    g_watch.display = info.info.x11.display;
    g_watch.window = info.info.x11.window;
    // The I/O error handler serves every connection of the process; it is set once and stays, since Xlib may
    // meet the dead connection again until SDL closes it.
    static bool ioHandlerSet = false;
    if (!ioHandlerSet) {
        ioHandlerSet = true;
        g_ioErrorBefore = XSetIOErrorHandler(NoteConnectionLost);
    }
    XSetIOErrorExitHandler(g_watch.display, StayAfterConnectionLost, nullptr);
    g_watch.errorBefore = XSetErrorHandler(NoteWindowError);
    if (g_watch.errorBefore == NoteWindowError) g_watch.errorBefore = errorBefore;  // a watch not ended
}

void X11CheckWindow() {
    if (!g_watch.window || g_watch.connectionLost || g_watch.windowLost) return;
    XWindowAttributes attributes{};
    XGetWindowAttributes(g_watch.display, g_watch.window, &attributes);  // a window gone errs, noted above
}

bool X11Lost() { return g_watch.connectionLost || g_watch.windowLost; }

bool X11ConnectionLost() { return g_watch.connectionLost; }

void X11ConnectionClosing() { g_watch.closing = true; }

const char* X11TakeLoss() {
    if (!X11Lost() || g_watch.told) return nullptr;
    g_watch.told = true;
    if (g_watch.connectionLost)
        g_watch.reason = std::string("the X server closed the connection (display ") +
                         (g_watch.display ? DisplayString(g_watch.display) : "") + ")";
    else if (g_watch.windowGone)
        g_watch.reason = "another program destroyed the window";
    return g_watch.reason.c_str();
}

void X11UnwatchConnection() {
    if (!g_watch.window) return;
    if (!g_watch.connectionLost) XSync(g_watch.display, False);
    XErrorHandler current = XSetErrorHandler(g_watch.errorBefore);
    if (current != NoteWindowError) XSetErrorHandler(current);  // another took its place since: it stays
    // The display stays known: SDL still closes it, and a lost one may meet its loss again on the way.
    g_watch.window = 0;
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
    return ParseXftDpi(XResourceManagerString(display));
}

int ParseXftDpi(const char* resources) {
    // One resource per line: "Xft.dpi:\t192". The value is read as plain decimal digits with an optional
    // fraction, rounded; anything else on the line (a sign, an exponent, "inf", a second word) says nothing.
    for (const char* line = resources; line && *line;) {
        if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
            const char* p = line + 8;
            while (*p == ' ' || *p == '\t') ++p;
            int dpi = 0;
            const char* digits = p;
            for (; *p >= '0' && *p <= '9'; ++p)
                if (dpi <= kMostDpi) dpi = dpi * 10 + (*p - '0');  // stops growing once past the range
            if (p == digits) return 0;
            if (*p == '.') {
                const char* fraction = ++p;
                while (*p >= '0' && *p <= '9') ++p;
                if (p == fraction) return 0;
                if (*fraction >= '5') ++dpi;
            }
            while (*p == ' ' || *p == '\t') ++p;
            if (*p && *p != '\n') return 0;
            return dpi >= kLeastDpi && dpi <= kMostDpi ? dpi : 0;
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return 0;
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
