// SPDX-License-Identifier: MIT
// The SDL2 backend: one desktop window showing the screen scaled by a whole factor, its window surface updated
// only where the screen changed (no GL context, no renderer), and SDL's events turned into input events.
// Wayland has no software window surface: there the screen goes through a renderer's streaming texture.
#include "sdl_video.h"

#include "backend.h"
#include "sdl_backend.h"
#include "gdi/screen.h"
#include "kernel/host.h"
#include "sdl_signals.h"
#include "sdl_texture_present.h"
#include "sdl_wayland.h"
#include "sdl_x11.h"
#include "user/input.h"

#include <win/user.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plat {
namespace {

SDL_Window* g_window = nullptr;
int g_width = 0, g_height = 0, g_scale = 1;
Uint32 g_wakeEvent = 0;
// On X11 and Wayland the loop sleeps in poll() on the display connection and a wake-up pipe of its own, so
// that a timer's expiry costs one system call rather than a round of SDL's event pumping, and so that a
// signal's byte in the pipe wakes it whichever thread took the signal.
enum class WaitOn { Sdl, X11, Wayland };
WaitOn g_waitOn = WaitOn::Sdl;
int g_wakePipe[2] = {-1, -1};
// SDL's own wait cannot see the pipe: with it the loop looks for a signal at least this often.
constexpr int kSignalCheckMs = 100;
// On Wayland SDL makes a held key's repeats itself, in its pump: while a key is down the wait returns this
// often for them (the X server sends its repeats as events).
constexpr int kKeyRepeatCheckMs = 15;
// The desktop entry's id: docks and task switchers match a window to its entry (and icon) by it.
constexpr char kDesktopId[] = "io.github.pendrall.Pendrall";
bool g_shown = false;  // the desktop window appears with the first frame, so a refused start shows nothing

int ChooseScale(int w, int h) {
    if (const char* s = HostSetting("PENDRALL_SCALE")) {
        int n = std::atoi(s);
        if (n >= 1 && n <= 16) return n;
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Leave room for the desktop's window decorations.
    int scale = std::min(usable.w / w, (usable.h - 48) / h);
    return std::max(1, std::min(scale, 8));
}

// Whether the chosen video driver puts a window on a real desktop. The drivers that draw nowhere count only
// when SDL_VIDEODRIVER asks for them by name, as tests do.
bool ShowsOnADesktop() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    std::string name = driver;
    if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && SDL_strcasecmp(wanted, driver) == 0;
}

bool UsesRenderer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

bool Open(int w, int h, std::string* error) {
    // SDL reads the window class (X11 WM_CLASS, Wayland app id) from its environment when video starts.
    setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 1);
    SDL_SetHint(SDL_HINT_APP_NAME, "Pendrall");
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "A game is running");
    // The end signals become a close request here (sdl_signals.cpp) rather than SDL's quit event, which only
    // a wait inside SDL would notice.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    if (!ShowsOnADesktop()) {
        // Without a desktop SDL falls back to a driver that shows nothing: the clock would run unseen.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (x11 && *x11)
            *error = std::string("cannot connect to the X display ") + x11;
        else if (wayland && *wayland)
            *error = std::string("cannot connect to the Wayland display ") + wayland;
        else
            *error = "no desktop display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_width = w;
    g_height = h;
    g_scale = ChooseScale(w, h);
    const bool renderer = UsesRenderer();
    if (renderer) TexturePresentPrepare();
    g_window = SDL_CreateWindow("Pendrall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * g_scale, h * g_scale,
                                SDL_WINDOW_HIDDEN | (renderer ? SDL_WINDOW_OPENGL : 0));
    g_shown = false;
    if (!g_window) {
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (renderer && !TexturePresentOpen(g_window, w, h, g_scale, error)) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_wakeEvent = SDL_RegisterEvents(1);
    g_waitOn = WaitOn::Sdl;
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        if (X11Display())
            g_waitOn = WaitOn::X11;
        else if (WaylandConnected())
            g_waitOn = WaitOn::Wayland;
        SdlSignalsInstall(g_wakePipe[1]);
    }
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    return true;
}

void Close() {
    SdlSignalsRemove();
    for (int& fd : g_wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    g_waitOn = WaitOn::Sdl;
    TexturePresentClose();
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SetTitle(const std::u16string& title) {
    if (!g_window) return;
    std::string utf8;
    for (char16_t c : title) {
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    SDL_SetWindowTitle(g_window, utf8.c_str());
}

void SetIcon(const std::vector<Surface>& images) {
    if (!g_window || images.empty() || images.front().width <= 0) return;
    const Surface& icon = images.front();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels.data()), icon.width,
                                                        icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(g_window, s);
    SDL_FreeSurface(s);
    // SDL gives X11 one size; the window manager picks from every size the program has.
    X11SetWindowIcons(images);
}

void Present(const Surface& screen, const RECT* rects, int count) {
    if (!g_window) return;
    RECT whole{0, 0, screen.width, screen.height};
    if (!g_shown) {
        g_shown = true;
        SDL_ShowWindow(g_window);
        rects = &whole;
        count = 1;
    }
    if (TexturePresentActive()) {
        TexturePresent(screen, rects, count);
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(g_window);
    if (!target || SDL_LockSurface(target) != 0) return;
    std::array<SDL_Rect, 16> out;
    int n = 0;
    bool direct = target->format->BytesPerPixel == 4 && target->format->Rmask == 0xFF0000 &&
                  target->format->Gmask == 0xFF00 && target->format->Bmask == 0xFF;
    const int bpp = target->format->BytesPerPixel;
    for (int i = 0; i < count && n < int(out.size()); ++i) {
        RECT r = RectIntersect(rects[i], RECT{0, 0, screen.width, screen.height});
        r = RectIntersect(r, RECT{0, 0, target->w / g_scale, target->h / g_scale});
        if (RectEmpty(r)) continue;
        const int width = int(r.right - r.left);
        const size_t rowBytes = size_t(width) * size_t(g_scale) * size_t(bpp);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* src = screen.row(y) + r.left;
            auto* first = reinterpret_cast<uint8_t*>(target->pixels) + size_t(y * g_scale) * target->pitch +
                          size_t(r.left) * size_t(g_scale) * size_t(bpp);
            // Every tick presents a few thousand pixels: the common layout is copied row by row, and a
            // magnified row is widened once and then copied to the rows below it.
            if (direct && g_scale == 1) {
                std::memcpy(first, src, rowBytes);
            } else if (direct) {
                auto* d = reinterpret_cast<uint32_t*>(first);
                for (int x = 0; x < width; ++x) d = std::fill_n(d, g_scale, src[x]);
            } else {
                for (int x = 0; x < width; ++x) {
                    Uint32 p = SDL_MapRGB(target->format, Uint8(src[x] >> 16), Uint8(src[x] >> 8), Uint8(src[x]));
                    uint8_t* d = first + size_t(x) * size_t(g_scale) * size_t(bpp);
                    for (int sx = 0; sx < g_scale; ++sx) SDL_memcpy(d + size_t(sx) * size_t(bpp), &p, size_t(bpp));
                }
            }
            for (int sy = 1; sy < g_scale; ++sy) std::memcpy(first + size_t(sy) * target->pitch, first, rowBytes);
        }
        out[n++] = SDL_Rect{int(r.left) * g_scale, int(r.top) * g_scale, width * g_scale,
                            int(r.bottom - r.top) * g_scale};
    }
    SDL_UnlockSurface(target);
    if (n) SDL_UpdateWindowSurfaceRects(g_window, out.data(), n);
}

// Sleeps until the display has something to say, Wake is called or `timeoutMs` passes (-1: no limit).
void WaitOnDisplay(int timeoutMs) {
    // What SDL or Xlib already holds would not wake poll(): it is handled first.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || X11EventsQueued()) {
        SdlPumpEvents();
        return;
    }
    if (!X11WaitForConnection(g_wakePipe[0], timeoutMs)) return;  // a timer is due (or a signal came)
    SdlPumpEvents();
}

bool AnyKeyDown() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return keys && std::find(keys, keys + count, Uint8(1)) != keys + count;
}

// The same on the compositor's connection.
void WaitOnCompositor(int timeoutMs) {
    if (WaylandLost()) {
        // The compositor went away with the session: nothing more will come from it.
        pollfd wake{g_wakePipe[0], POLLIN, 0};
        if (poll(&wake, 1, timeoutMs) > 0) {
            char drain[64];
            while (read(g_wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        return;
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SdlPumpEvents();
        return;
    }
    if ((timeoutMs < 0 || timeoutMs > kKeyRepeatCheckMs) && AnyKeyDown()) timeoutMs = kKeyRepeatCheckMs;
    WaylandWaitForConnection(g_wakePipe[0], timeoutMs);
    SdlPumpEvents();
    if (WaylandLost()) {
        std::fprintf(stderr, "pendrall: the Wayland compositor closed the connection\n");
        InputPush(InputEvent{InputEvent::CloseRequest});
    }
}

void WaitInSdl(int timeoutMs) {
    if (g_wakePipe[0] >= 0) {
        if (timeoutMs < 0 || timeoutMs > kSignalCheckMs) timeoutMs = kSignalCheckMs;
        char drain[64];
        while (read(g_wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    SDL_Event e;
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    // A wait that timed out (a timer is due) found nothing to read: pumping again would only ask the display
    // once more, at every clock tick. Events that come meanwhile are read by the next wait.
    if (!got) return;
    SdlHandleEvent(e);
    SdlPumpEvents();
}

void Wait(int timeoutMs) {
    switch (g_waitOn) {
    case WaitOn::X11: WaitOnDisplay(timeoutMs); break;
    case WaitOn::Wayland: WaitOnCompositor(timeoutMs); break;
    case WaitOn::Sdl: WaitInSdl(timeoutMs); break;
    }
    // A signal asks the program to close, as the desktop's close button does: WM_CLOSE to the main window.
    if (SdlSignalsTake()) InputPush(InputEvent{InputEvent::CloseRequest});
}

void Raise() {
    if (!g_window) return;
    SDL_RestoreWindow(g_window);
    SDL_ShowWindow(g_window);
    SDL_RaiseWindow(g_window);
}

void Wake() {
    if (g_waitOn != WaitOn::Sdl && g_wakePipe[1] >= 0) {
        char one = 1;
        while (write(g_wakePipe[1], &one, 1) < 0 && errno == EINTR) {
        }
        return;
    }
    if (!g_wakeEvent || g_wakeEvent == Uint32(-1)) return;
    SDL_Event e{};
    e.type = g_wakeEvent;
    SDL_PushEvent(&e);
}

}  // namespace

SDL_Window* SdlMainWindow() { return g_window; }

int SdlWindowScale() { return g_scale; }

const VideoBackend kSdlVideo{Open, Close, SetTitle, SetIcon, Present, SdlPumpEvents, Wait, Raise, Wake};

}  // namespace plat
