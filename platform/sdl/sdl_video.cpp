// SPDX-License-Identifier: MIT
// The SDL2 backend: one desktop window showing the screen scaled by a whole factor, its window surface updated
// only where the screen changed (no GL context, no renderer), and SDL's events turned into input events.
// SDL has no software window surface on Wayland: there the screen goes into shared-memory buffers of our own
// on a sub-surface of SDL's window, and only where the compositor offers none through a renderer's streaming
// texture.
#include "sdl_video.h"

#include "backend.h"
#include "sdl_backend.h"
#include "gdi/screen.h"
#include "kernel/host.h"
#include "kernel/utf.h"
#include "sdl_fd_watch.h"
#include "sdl_quiet_start.h"
#include "sdl_signals.h"
#include "sdl_font.h"
#include "surface/texture_present.h"
#include "x11/x11_present.h"
#include "wayland/wayland.h"
#include "wayland/wayland_present.h"
#include "x11/x11.h"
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
// On Wayland SDL makes a held key's repeats itself, in its pump: while a key is down the wait returns this
// often for them (the X server sends its repeats as events).
constexpr int kKeyRepeatCheckMs = 15;
// The desktop entry's id: docks and task switchers match a window to its entry (and icon) by it.
constexpr char kDesktopId[] = "io.github.pendrall.Pendrall";
bool g_shown = false;  // the desktop window appears with the first frame, so a refused start shows nothing

// Where the screen lies in the desktop window: centred, at the largest whole scale that fits. In its own window
// that is the window's scale with no margin; maximised or full screen, a dark fill surrounds it.
struct Placement {
    int x = 0, y = 0, scale = 1;
};
Placement g_placement;
bool g_placementChanged = true;
bool g_fullScreen = false;

void UpdatePlacement() {
    if (!g_window) return;
    int w = 0, h = 0;
    if (!X11WindowSize(&w, &h)) SDL_GetWindowSize(g_window, &w, &h);
    Placement p;
    p.scale = std::max(1, std::min(w / std::max(1, g_width), h / std::max(1, g_height)));
    p.x = std::max(0, (w - g_width * p.scale) / 2);
    p.y = std::max(0, (h - g_height * p.scale) / 2);
    if (p.x != g_placement.x || p.y != g_placement.y || p.scale != g_placement.scale) g_placementChanged = true;
    g_placement = p;
}

bool PortraitSmallDesktop(int w, int h) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return false;
    return SdlStartsFullScreen(bounds.w, bounds.h, w, h);
}

int ChooseScale(int w, int h) {
    constexpr int kMaxWindowSide = 16384;  // SDL refuses to make a larger window
    int most = std::max(1, kMaxWindowSide / std::max(w, h));
    if (auto n = HostNumberSetting("PENDRALL_SCALE", 1, 16, "the largest scale that fits")) {
        if (*n <= most) return int(*n);
        std::string value = std::to_string(*n);
        HostRefuseSetting("PENDRALL_SCALE", value.c_str(),
                          "a " + std::to_string(w) + "x" + std::to_string(h) + " screen " + value +
                              " times over is larger than the " + std::to_string(kMaxWindowSide) +
                              " pixels a window may have",
                          "the largest scale that fits");
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Leave room for the desktop's window decorations.
    int scale = std::min(usable.w / w, (usable.h - 48) / h);
    return std::max(1, std::min({scale, 8, most}));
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

bool OnWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

// What SDL is told before its video starts, for the window and for every earlier look at the desktop.
void SetVideoHints() {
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
    // SDL's capture grabs and releases the pointer, each with a round trip, at every tap; the X server's own
    // grab during a press already sends the release to the window that took the press.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
}

// The end of the video's start: fontconfig's set-up, which ran beside it, is waited for before the quiet start
// puts the environment back (a thread that reads the environment while another changes it may crash).
void EndVideoStart() {
    SdlFontsWait();
    QuietStartEnd();
}

bool Open(int w, int h, std::string* error) {
    SetVideoHints();
    QuietStartBegin();
    SdlFontsPrepare();  // once the environment is what the video starts with
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        EndVideoStart();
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
        EndVideoStart();
        return false;
    }
    X11ReleaseOwnConnection();  // SDL's connection is open now
    g_width = w;
    g_height = h;
    g_scale = ChooseScale(w, h);
    g_fullScreen = PortraitSmallDesktop(w, h);
    const bool wayland = OnWayland();
    if (wayland) {
        // SDL's Wayland windows start the GL library whatever they are made for: it is told its settings first,
        // and the settings are made once fontconfig's start, which reads the environment, is over.
        SdlFontsWait();
        TexturePresentPrepare();
    }
    g_window = SDL_CreateWindow("Pendrall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * g_scale, h * g_scale,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                    (g_fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    g_shown = false;
    if (!g_window) {
        EndVideoStart();
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // A compositor without shared memory for clients' pixels gets them through a renderer.
    if (wayland && !WaylandShmOpen(g_window) && !TexturePresentOpen(g_window, w, h, g_scale, error)) {
        EndVideoStart();
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The window's own size stays the screen at its scale; the window manager may still maximise it.
    SDL_SetWindowMinimumSize(g_window, w * g_scale, h * g_scale);
    g_placement = Placement{};
    g_placement.scale = g_scale;
    g_placementChanged = true;
    UpdatePlacement();
    g_wakeEvent = SDL_RegisterEvents(1);
    g_waitOn = WaitOn::Sdl;
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        if (X11Display())
            g_waitOn = WaitOn::X11;
        else if (WaylandConnected())
            g_waitOn = WaitOn::Wayland;
        SdlSignalsInstall(g_wakePipe[1]);
    }
    if (g_waitOn == WaitOn::X11) X11StopRawPointerEvents();
    SdlSetTextInput(true);  // off from the start, whatever SDL's default
    SdlSetTextInput(false);
    EndVideoStart();  // the window's input context exists, with its empty Compose table
    return true;
}

void Close() {
    SdlFdWatchShutdown();
    SdlSignalsRemove();
    for (int& fd : g_wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    g_waitOn = WaitOn::Sdl;
    TexturePresentClose();
    WaylandShmClose();
    X11PutClose();
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_fullScreen = false;
    X11Close();  // what was kept of the connection goes with it
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SetTitle(const std::u16string& title) {
    if (!g_window) return;
    SDL_SetWindowTitle(g_window, Utf16ToUtf8Lenient(title).c_str());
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

// The neutral dark fill around the screen when the window is larger than the screen at a whole scale.
constexpr Uint8 kFillGrey = 0x20;

// Fills the window surface's rows outside the screen's placement with the fill colour.
void FillAround(SDL_Surface* target, const Placement& at) {
    Uint32 fill = SDL_MapRGB(target->format, kFillGrey, kFillGrey, kFillGrey);
    int sw = g_width * at.scale, sh = g_height * at.scale;
    SDL_Rect parts[4] = {{0, 0, target->w, at.y},
                         {0, at.y + sh, target->w, target->h - at.y - sh},
                         {0, at.y, at.x, sh},
                         {at.x + sw, at.y, target->w - at.x - sw, sh}};
    for (const SDL_Rect& r : parts)
        if (r.w > 0 && r.h > 0) SDL_FillRect(target, &r, fill);
}

// Changes whenever the window's pixels may have moved or been made anew (SDL makes them again at a new size).
uint64_t g_windowPixelsGeneration = 1;
SDL_Surface* g_lastTarget = nullptr;
Placement g_lastPlacement;

bool DirectLayout(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Where the screen is shown unmagnified: on X11 the memory it shares with the server, elsewhere the part of the
// window's own pixels the screen fills, where they have its layout and hold it wholly.
ScreenMemory WindowScreenMemory(int w, int h) {
    if (!g_window || TexturePresentActive() || WaylandShmActive() || w != g_width || h != g_height) return {};
    if (X11PutUsable(g_window)) {
        if (g_placement.scale != 1) {
            X11SharedScreenRelease(g_window);
            return {};
        }
        bool made = false;
        PixelRows rows = X11SharedScreen(g_window, w, h, &made);
        if (made) ++g_windowPixelsGeneration;
        return ScreenMemory{rows, g_windowPixelsGeneration};
    }
    if (g_placement.scale != 1) return {};
    SDL_Surface* target = SDL_GetWindowSurface(g_window);
    const Placement at = g_placement;
    if (!target || !target->pixels || !DirectLayout(target->format) || SDL_MUSTLOCK(target) ||
        target->w < at.x + w || target->h < at.y + h || target->pitch % 4 != 0)
        return {};
    if (target != g_lastTarget || at.x != g_lastPlacement.x || at.y != g_lastPlacement.y) ++g_windowPixelsGeneration;
    g_lastTarget = target;
    g_lastPlacement = at;
    auto* first = static_cast<uint32_t*>(target->pixels) + size_t(at.y) * size_t(target->pitch / 4) + size_t(at.x);
    return ScreenMemory{PixelRows(first, size_t(target->pitch / 4), w, h), g_windowPixelsGeneration};
}

void Present(const PixelRows& screen, const RECT* rects, int count) {
    if (!g_window) return;
    RECT whole{0, 0, screen.width, screen.height};
    if (!g_shown) {
        g_shown = true;
        SDL_ShowWindow(g_window);
        g_placementChanged = true;
    }
    // Where SDL has no software window surface (Wayland), buffers of our own or a streaming texture show it.
    if (TexturePresentActive()) {
        TexturePresent(screen, rects, count);
        return;
    }
    const Placement at = g_placement;
    if (WaylandShmActive()) {
        ShmPlacement where;
        SDL_GetWindowSize(g_window, &where.windowW, &where.windowH);
        where.x = at.x;
        where.y = at.y;
        where.scale = at.scale;
        where.fillLevel = kFillGrey;
        WaylandShmPresent(screen, rects, count, where, g_placementChanged);
        g_placementChanged = false;
        return;
    }
    if (at.scale == 1 && X11PutUsable(g_window)) {
        if (g_placementChanged) {
            g_placementChanged = false;
            int w = 0, h = 0;
            if (!X11WindowSize(&w, &h)) SDL_GetWindowSize(g_window, &w, &h);
            X11FillAround(g_window, w, h, at.x, at.y, screen.width, screen.height, kFillGrey);
            rects = &whole;
            count = 1;
        }
        X11PutScreen(g_window, screen, rects, count, at.x, at.y);
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(g_window);
    if (!target) return;
    const bool wholeWindow = g_placementChanged;
    if (g_placementChanged) {
        // A new size or scale: the fill around and the whole screen go again.
        g_placementChanged = false;
        FillAround(target, at);
        rects = &whole;
        count = 1;
    }
    if (SDL_LockSurface(target) != 0) return;
    const int scale = at.scale;
    std::array<SDL_Rect, 16> out;
    int n = 0;
    const bool direct = DirectLayout(target->format) && target->pitch % 4 == 0;
    // Composed in place: the pixels are there already.
    const bool inPlace = scale == 1 && screen.first == static_cast<uint32_t*>(target->pixels) +
                                                            size_t(at.y) * size_t(target->pitch / 4) + size_t(at.x);
    const int bpp = target->format->BytesPerPixel;
    const PixelRows window(static_cast<uint32_t*>(target->pixels), size_t(target->pitch / 4), target->w, target->h);
    for (int i = 0; i < count && n < int(out.size()); ++i) {
        RECT r = RectIntersect(rects[i], RECT{0, 0, screen.width, screen.height});
        r = RectIntersect(r, RECT{0, 0, (target->w - at.x) / scale, (target->h - at.y) / scale});
        if (RectEmpty(r)) continue;
        const int width = int(r.right - r.left);
        if (direct && !inPlace) CopyMagnified(screen, r, window, at.x, at.y, scale);
        const size_t rowBytes = size_t(width) * size_t(scale) * size_t(bpp);
        for (int y = r.top; y < r.bottom && !direct; ++y) {
            const uint32_t* src = screen.row(y) + r.left;
            auto* first = reinterpret_cast<uint8_t*>(target->pixels) + size_t(at.y + y * scale) * target->pitch +
                          size_t(at.x + r.left * scale) * size_t(bpp);
            for (int x = 0; x < width; ++x) {
                Uint32 p = SDL_MapRGB(target->format, Uint8(src[x] >> 16), Uint8(src[x] >> 8), Uint8(src[x]));
                uint8_t* d = first + size_t(x) * size_t(scale) * size_t(bpp);
                for (int sx = 0; sx < scale; ++sx) SDL_memcpy(d + size_t(sx) * size_t(bpp), &p, size_t(bpp));
            }
            for (int sy = 1; sy < scale; ++sy) std::memcpy(first + size_t(sy) * target->pitch, first, rowBytes);
        }
        out[n++] = SDL_Rect{at.x + int(r.left) * scale, at.y + int(r.top) * scale, width * scale,
                            int(r.bottom - r.top) * scale};
    }
    SDL_UnlockSurface(target);
    if (wholeWindow)
        SDL_UpdateWindowSurface(g_window);  // the fill around the screen as well
    else if (n)
        SDL_UpdateWindowSurfaceRects(g_window, out.data(), n);
}

// Sleeps until the display has something to say, Wake is called, one of the list's descriptors is readable
// or the list's time limit passes.
void WaitOnDisplay(WaitList& list) {
    // What SDL already holds would not wake poll(): it is handled first (the wait itself looks at Xlib's queue).
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        SdlPumpEvents();
        return;
    }
    // False: a timer is due; true: events (queued or on the connection), a readable descriptor or a signal.
    if (!X11WaitForConnection(g_wakePipe[0], list)) return;
    SdlPumpEvents();
}

bool AnyKeyDown() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return keys && std::find(keys, keys + count, Uint8(1)) != keys + count;
}

// The same on the compositor's connection.
void WaitOnCompositor(WaitList& list) {
    if (WaylandLost()) {
        // The compositor went away with the session: nothing more will come from it.
        pollfd wake{g_wakePipe[0], POLLIN, 0};
        if (poll(&wake, 1, list.timeoutMs()) > 0) {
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
    int timeoutMs = list.timeoutMs();
    if ((timeoutMs < 0 || timeoutMs > kKeyRepeatCheckMs) && AnyKeyDown()) list.Narrow(kKeyRepeatCheckMs);
    WaylandWaitForConnection(g_wakePipe[0], list);
    SdlPumpEvents();
    if (WaylandLost()) {
        std::fprintf(stderr, "pendrall: the Wayland compositor closed the connection\n");
        InputPush(InputEvent{InputEvent::CloseRequest});
    }
}

// SDL's own wait knows nothing of the list's descriptors or the wake-up pipe (a signal's byte): a helper watches
// them meanwhile.
void WaitInSdl(WaitList& list) {
    int wake = g_wakePipe[0] >= 0 ? list.Add(g_wakePipe[0]) : -1;
    SdlFdWatchBegin(list, g_wakeEvent);
    SDL_Event e;
    int timeoutMs = list.timeoutMs();
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    SdlFdWatchEnd(list);
    if (wake >= 0 && list.at(wake).readable) {
        char drain[64];
        while (read(g_wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    // A wait that timed out (a timer is due) found nothing to read: pumping again would only ask the display
    // once more, at every clock tick. Events that come meanwhile are read by the next wait.
    if (!got) return;
    SdlHandleEvent(e);
    SdlPumpEvents();
}

void Wait(WaitList& list) {
    switch (g_waitOn) {
    case WaitOn::X11: WaitOnDisplay(list); break;
    case WaitOn::Wayland: WaitOnCompositor(list); break;
    case WaitOn::Sdl: WaitInSdl(list); break;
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

void SetFullScreen(bool on) {
    if (!g_window) return;
    g_fullScreen = on;
    if (!on && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(g_window);
    SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on) SDL_SetWindowSize(g_window, g_width * g_scale, g_height * g_scale);
    UpdatePlacement();
    ScreenMarkAllDirty();
}

// Whole factors only: a desktop at 144 dpi keeps the 96-dpi screen, magnified as before.
// The driver SDL's video will start with where it is named (the first of a list); empty when SDL chooses.
std::string NamedVideoDriver() {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    std::string name = wanted ? wanted : "";
    return name.substr(0, name.find(','));
}

int DesktopScale() {
    // Only an X desktop says its scale (Xft.dpi); SDL takes X11 wherever DISPLAY is set unless told otherwise.
    std::string driver = NamedVideoDriver();
    const char* display = std::getenv("DISPLAY");
    if ((!driver.empty() && SDL_strcasecmp(driver.c_str(), "x11") != 0) || !display || !*display) return 1;
    return std::clamp((X11DesktopDpi() + 24) / 96, 1, 4);
}

bool IsFullScreen() {
    if (!g_window) return false;
    Uint32 flags = SDL_GetWindowFlags(g_window);
    return g_fullScreen || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0;
}

}  // namespace

SDL_Window* SdlMainWindow() { return g_window; }

bool SdlStartsFullScreen(int desktopW, int desktopH, int screenW, int screenH) {
    return desktopH > desktopW && desktopW <= 3 * screenW && desktopH <= 3 * screenH;
}

int SdlWindowScale() { return g_placement.scale; }

void SdlWindowResized() {
    ++g_windowPixelsGeneration;  // SDL makes the window's pixels anew at its next look, perhaps where they were
    UpdatePlacement();
    ScreenMarkAllDirty();
}

bool SdlToScreen(int wx, int wy, int* sx, int* sy) {
    const Placement& at = g_placement;
    int x = wx - at.x, y = wy - at.y;
    // Rounded down also left of and above the screen, so that those points count as outside.
    *sx = x >= 0 ? x / at.scale : -1 - (-1 - x) / at.scale;
    *sy = y >= 0 ? y / at.scale : -1 - (-1 - y) / at.scale;
    return *sx >= 0 && *sy >= 0 && *sx < g_width && *sy < g_height;
}

void SdlScreenPlacement(int* x, int* y, int* scale) {
    *x = g_placement.x;
    *y = g_placement.y;
    *scale = g_placement.scale;
}

const VideoBackend kSdlVideo{Open,          Close, SetTitle, SetIcon, Present,         WindowScreenMemory,
                             SdlPumpEvents, Wait,  Raise,    Wake,    SdlSetTextInput, SetFullScreen,
                             IsFullScreen,  DesktopScale};

}  // namespace plat
