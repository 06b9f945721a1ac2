// SPDX-License-Identifier: MIT
// The X11 driver. It goes past SDL where SDL's way costs the clock or loses what the desktop says: SDL's window
// surface waits for the server after every update, so an unmagnified screen is put from its own pixels (or from
// memory shared with the server) with no round trip; SDL's wait pumps in a loop, so the wait is one poll() on
// the connection and the wake-up pipe; and SDL leaves alone the icon's other sizes, the X server's idle
// countdown, the layout's characters for keys without text input, and the desktop's Xft.dpi.
#include "window_driver.h"

#include "sdl_video.h"
#include "sdl_wake.h"
#include "surface/surface_driver.h"
#include "user/input.h"
#include "x11/x11.h"
#include "x11/x11_present.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

void WindowSize(SDL_Window* window, int* w, int* h) {
    if (!X11WindowSize(w, h)) SDL_GetWindowSize(window, w, h);
}

// Unmagnified, the memory the screen shares with the server; magnified, none (the screen is copied, scaled).
ScreenMemory ScreenMemoryOf(SDL_Window* window, int w, int h, const Placement& at) {
    if (!X11PutUsable(window)) return SurfaceScreenMemory(window, w, h, at);
    if (at.scale != 1) {
        X11SharedScreenRelease(window);
        return {};
    }
    bool made = false;
    PixelRows rows = X11SharedScreen(window, w, h, &made);
    return ScreenMemory{rows, SdlWindowPixelsGeneration(made)};
}

bool Present(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, const Placement& at,
             bool moved) {
    if (!X11PutUsable(window)) return SurfacePresent(window, screen, rects, count, at, moved);
    RECT whole{0, 0, screen.width, screen.height};
    if (moved) {
        int w = 0, h = 0;
        WindowSize(window, &w, &h);
        X11FillAround(window, w, h, at.x, at.y, screen.width * at.scale, screen.height * at.scale, kFillGrey);
        rects = &whole;
        count = 1;
    }
    if (at.scale == 1)
        X11PutScreen(window, screen, rects, count, at.x, at.y);
    else
        X11PutMagnified(window, screen, rects, count, at.x, at.y, at.scale);
    return true;
}

// A lost X connection or window, said once: the program ends as Exit ends it, as on a close request.
bool TellLoss() {
    const char* lost = X11TakeLoss();
    if (!lost) return false;
    std::fprintf(stderr, "pendrall: %s\n", lost);
    InputPush(InputEvent{InputEvent::CloseRequest});
    return true;
}

// Sleeps until the display has something to say, the pipe wakes it, one of the list's descriptors is readable
// or the list's time limit passes.
void Wait(WaitList& list) {
    if (TellLoss()) return;  // met by a pump elsewhere
    if (X11ConnectionLost()) {
        WakeWaitAlone(list.timeoutMs());  // nothing more will come from the X server
        return;
    }
    // What SDL already holds would not wake poll(): it is handled first (the wait itself looks at Xlib's queue).
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SdlPumpEvents();
    } else {
        // False: a timer is due; true: events (queued or on the connection), a readable descriptor or a signal.
        if (!X11WaitForConnection(WakeReadFd(), list)) return;
        SdlPumpEvents();
    }
    TellLoss();
}

void SetIcons(SDL_Window*, const std::vector<Surface>& images) { X11SetWindowIcons(images); }

const char* HoldDescription(bool sessionBus) {
    return sessionBus ? "resetting the X server's idle countdown and asking the session bus's screen saver for an "
                        "idle inhibit"
                      : "no session bus; resetting the X server's idle countdown and suspending its screen saver";
}

// The input context is the window's: it goes first.
void Close() {
    X11ConnectionClosing();
    X11ComposeClose();
    X11PutClose();
}

// The watch ends once SDL's window is destroyed, and what was kept of the connection goes with it.
void Release() {
    X11UnwatchConnection();
    X11Close();
}

const WindowDriver kX11Driver{
    .name = "x11",
    .windowSize = WindowSize,
    .screenMemory = ScreenMemoryOf,
    .present = Present,
    .wait = Wait,
    .wake = WakeByPipe,
    .setIcons = SetIcons,
    .idleTimeout = X11IdleTimeout,
    .resetIdle = X11ResetIdle,
    .holdDescription = HoldDescription,
    .layoutCharacter = X11LayoutCharacter,
    .layoutChanged = X11LayoutChanged,
    .layoutLatin = X11LayoutLatin,
    .textInput = X11ComposeInput,
    .systemText = X11ComposedText,
    .desktopFullScreen = X11WindowManagerFullScreen,
    .windowHidden = X11CheckWindow,
    .lost = X11Lost,
    .close = Close,
    .release = Release,
    .raise = X11ActivateWithStartupId,
};

// Whole factors only: a desktop at 144 dpi keeps the 96-dpi screen, magnified as before. SDL takes X11 wherever
// DISPLAY is set unless told otherwise.
int DesktopScale() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return 0;
    return std::clamp((X11DesktopDpi() + 24) / 96, 1, 4);
}

bool Open(SDL_Window* window, int w, int h, int scale, WindowDriver* driver, std::string* error) {
    if (!X11Display()) return kSurfaceBootstrap.open(window, w, h, scale, driver, error);
    *driver = kX11Driver;
    X11WatchConnection(window);
    if (WakeReadFd() >= 0) X11StopRawPointerEvents();
    return true;
}

}  // namespace

// SDL's connection is open once its video has started: ours, made for the desktop's dpi, goes.
const WindowDriverBootstrap kX11Bootstrap{"x11", &kX11Driver, DesktopScale, X11ReleaseOwnConnection, Open, nullptr,
                                           nullptr};

}  // namespace plat
