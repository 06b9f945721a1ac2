// SPDX-License-Identifier: MIT
// The SDL2 backend's desktop window: one window showing the screen scaled by a whole factor, placed in the
// middle when the desktop makes the window larger, and SDL's events turned into input events. What the window
// system behind it does (showing the pixels, the wait, the idle countdown) is its driver's: x11/, wayland/, and
// SDL's own surface (surface/) for every other video driver, one chosen when the window opens.
#include "sdl_video.h"

#include "a11y/atk_presenter.h"

#include "backend.h"
#include "sdl_backend.h"
#include "gdi/screen.h"
#include "kernel/host.h"
#include "kernel/instance.h"
#include "formats/utf.h"
#include "sdl_fd_watch.h"
#include "sdl_portal_look.h"
#include "sdl_quiet_start.h"
#include "sdl_signals.h"
#include "sdl_font.h"
#include "sdl_wake.h"
#include "surface/surface_driver.h"
#include "user/input.h"
#include "window_driver.h"

#include <win/user.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>

namespace plat {
namespace {

// The drivers in the order SDL's video drivers are matched against them; the fall-back, last, matches any.
const WindowDriverBootstrap* const kWindowDrivers[] = {&kX11Bootstrap, &kWaylandBootstrap, &kSurfaceBootstrap};

SDL_Window* g_window = nullptr;
bool g_own = false;  // the driver's own window is open, with no SDL window or video behind it
WindowDriver g_driver = kSurfaceDriver;
int g_width = 0, g_height = 0, g_scale = 1;
// The desktop entry's id: docks and task switchers match a window to its entry (and icon) by it.
constexpr char kDesktopId[] = "io.github.pendrall.Pendrall";
bool g_shown = false;  // the desktop window appears with the first frame, so a refused start shows nothing

// Where the screen lies in the desktop window: centred, at the largest whole scale that fits. In its own window
// that is the window's scale with no margin; maximised or full screen, a dark fill surrounds it.
Placement g_placement;
bool g_placementChanged = true;
bool g_fullScreen = false;
// The screen is laid out at the window's own pixels rather than magnified: neither PENDRALL_SCALE nor
// PENDRALL_SCREEN asks for a size or magnification of its own. The window's size before full screen comes back.
bool g_sharp = false;
int g_windowedW = 0, g_windowedH = 0;
// Changes whenever the window's pixels may have moved or been made anew (SDL makes them again at a new size).
uint64_t g_windowPixelsGeneration = 1;

// A window is open, SDL's or the driver's own.
bool Opened() { return g_window || g_own; }

void UpdatePlacement() {
    if (!Opened()) return;
    int w = 0, h = 0;
    g_driver.windowSize(g_window, &w, &h);
    Placement p;
    p.scale = std::max(1, std::min(w / std::max(1, g_width), h / std::max(1, g_height)));
    p.x = std::max(0, (w - g_width * p.scale) / 2);
    p.y = std::max(0, (h - g_height * p.scale) / 2);
    if (p.x != g_placement.x || p.y != g_placement.y || p.scale != g_placement.scale) g_placementChanged = true;
    g_placement = p;
}

bool FollowsWindowSize(const WindowDriverBootstrap& bootstrap) {
    if (bootstrap.videoDriver) return std::strcmp(bootstrap.videoDriver, "x11") == 0;
    // The fall-back's window surface takes a screen of any size as well, where the window has a size to follow:
    // not under SDL's dummy and evdev drivers, which have no window to show.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "evdev") != 0;
}

bool Asked(const char* name) {
    const char* value = HostSetting(name);
    return value && *value;
}

// The own window's last size and dpi given to the message loop for a re-layout.
std::array<int, 3> g_ownAsked{};

// A sharp screen follows its window: the window system's new size goes to the message loop as a re-layout.
void FollowWindowSize() {
    if (!g_sharp) return;
    if (g_own) {
        // The own window's pixels are the compositor's configured size at the output's scale: the screen is
        // laid out at them, at the scale's dpi.
        int w = 0, h = 0;
        g_driver.windowSize(nullptr, &w, &h);
        const int dpi = g_driver.pixelsDpi ? g_driver.pixelsDpi() : 96;
        w = std::min(w, 4096);
        h = std::min(h, 4096);
        if (w <= 0 || h <= 0 || dpi <= 0) return;
        // Compared with the last one asked, not the screen: the loop takes only the last of the re-layouts
        // asked before it runs, which must be the window's last size.
        if (w != g_ownAsked[0] || h != g_ownAsked[1] || dpi != g_ownAsked[2]) InputRelayOutScreen(w, h, dpi);
        g_ownAsked = {w, h, dpi};
        return;
    }
    if (!g_window) return;
    // SDL's size, which its size events report: going full screen, SDL knows the size before the window system
    // has made the window that large (and sends no second event when it has).
    int w = 0, h = 0;
    SDL_GetWindowSize(g_window, &w, &h);
    if (w <= 0 || h <= 0) return;
    int sw = 0, sh = 0, dpi = 0;
    SdlSharpScreenFor(w, h, &sw, &sh, &dpi);
    if (sw != ScreenWidthPixels() || sh != ScreenHeightPixels() || dpi != ScreenDpi()) InputRelayOutScreen(sw, sh, dpi);
}

// The screen the core composes now has another size (a re-layout): the window places it anew.
void AdoptScreenSize(int w, int h) {
    if (w == g_width && h == g_height) return;
    g_width = w;
    g_height = h;
    g_placementChanged = true;
    UpdatePlacement();
}

bool PortraitSmallDesktop(int w, int h) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return false;
    return SdlStartsFullScreen(bounds.w, bounds.h, w, h);
}

// The desktop's usable size for the window: SDL's, or the own driver's output.
int g_ownDesktopW = 0, g_ownDesktopH = 0;

bool UsableBounds(SDL_Rect* usable) {
    if (g_ownDesktopW > 0) {
        *usable = SDL_Rect{0, 0, g_ownDesktopW, g_ownDesktopH};
        return true;
    }
    return SDL_GetDisplayUsableBounds(0, usable) == 0;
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
    if (!UsableBounds(&usable)) return 1;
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

// The driver for SDL's chosen video driver: the first that serves it.
const WindowDriverBootstrap& BootstrapFor(const char* videoDriver) {
    for (const WindowDriverBootstrap* b : kWindowDrivers)
        if (!b->videoDriver || (videoDriver && std::strcmp(videoDriver, b->videoDriver) == 0)) return *b;
    return kSurfaceBootstrap;
}

// The window of a driver's own, before SDL's video would start; false, holding nothing, where none opens, and
// SDL's window serves.
bool OpenOwn(int w, int h) {
    for (const WindowDriverBootstrap* b : kWindowDrivers) {
        int dw = 0, dh = 0;
        if (!b->ownDesktop || !b->openOwn || !b->ownDesktop(&dw, &dh)) continue;
        SdlFontsPrepare();
        if (!WakeOpen()) {
            SdlFontsWait();
            return false;
        }
        g_ownDesktopW = dw;
        g_ownDesktopH = dh;
        g_scale = ChooseScale(w, h);
        // Laid out at the scale's own pixels and dpi, rather than magnified by it; then at every configure.
        g_sharp = !Asked("PENDRALL_SCALE") && !Asked("PENDRALL_SCREEN");
        const int baseW = w, baseH = h, baseDpi = ScreenDpi();
        if (g_sharp && g_scale > 1) {
            ScreenSetSize(w * g_scale, h * g_scale, ScreenDpi() * g_scale);
            w *= g_scale;
            h *= g_scale;
            g_scale = 1;
        }
        g_width = w;
        g_height = h;
        g_ownAsked = {w, h, ScreenDpi()};
        g_fullScreen = SdlStartsFullScreen(dw, dh, baseW, baseH);
        if (!b->openOwn(w, h, g_scale, &g_driver)) {
            WakeClose();
            SdlFontsWait();
            g_driver = kSurfaceDriver;
            g_ownDesktopW = g_ownDesktopH = 0;
            g_fullScreen = false;
            if (g_sharp && (w != baseW || h != baseH)) ScreenSetSize(baseW, baseH, baseDpi);
            g_sharp = false;
            return false;
        }
        g_own = true;
        g_shown = false;
        SdlSignalsInstall(WakeWriteFd());
        if (g_fullScreen) g_driver.setFullScreen(true, w * g_scale, h * g_scale);
        g_placement = Placement{};
        g_placement.scale = g_scale;
        g_placementChanged = true;
        UpdatePlacement();
        SdlSetTextInput(true);  // off from the start, whatever SDL's default
        SdlSetTextInput(false);
        SdlFontsWait();
        return true;
    }
    return false;
}

bool Open(int w, int h, std::string* error) {
    // Asked first, so that the portal's answer may be in before the first game's palette is chosen.
    PortalLookStart();
    SetVideoHints();
    if (OpenOwn(w, h)) {
        AtkPresenterStart();  // screen readers, in the program's own Wayland window as well
        return true;
    }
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
    const WindowDriverBootstrap& bootstrap = BootstrapFor(SDL_GetCurrentVideoDriver());
    if (bootstrap.prepare) bootstrap.prepare();
    // Laid out at the window's pixels where the driver shows a screen of any size the window gives: the X11
    // driver's puts and the fall-back's window surface take the screen's size at each present. SDL's Wayland
    // window (and SDL's drivers with no window, dummy and evdev) keep the configured screen, magnified.
    g_sharp = FollowsWindowSize(bootstrap) && !Asked("PENDRALL_SCALE") && !Asked("PENDRALL_SCREEN");
    const int baseW = w, baseH = h;
    g_scale = ChooseScale(w, h);
    if (g_sharp && g_scale > 1) {
        // Laid out at the scale's own pixels and dpi, rather than magnified by it.
        ScreenSetSize(w * g_scale, h * g_scale, ScreenDpi() * g_scale);
        w *= g_scale;
        h *= g_scale;
        g_scale = 1;
    }
    g_width = w;
    g_height = h;
    g_fullScreen = PortraitSmallDesktop(baseW, baseH);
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
    // On X11 and Wayland the loop sleeps in poll() on the display connection and a wake-up pipe of its own, so
    // that a timer's expiry costs one system call rather than a round of SDL's event pumping, and so that a
    // signal's byte in the pipe wakes it whichever thread took the signal. Without a pipe SDL's own wait serves.
    const bool pipe = WakeOpen();
    // Off from the start, whatever SDL's default; before the driver serves, so that the X11 one opens no input
    // method for it.
    SdlSetTextInput(true);
    SdlSetTextInput(false);
    if (!bootstrap.open(g_window, w, h, g_scale, &g_driver, error)) {
        WakeClose();
        g_driver = kSurfaceDriver;
        EndVideoStart();
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (pipe) {
        SdlSignalsInstall(WakeWriteFd());
    } else {
        g_driver.wait = SurfaceWait;
        g_driver.wake = WakeBySdlEvent;
    }
    // The window's own size stays the screen at its scale; the window manager may still maximise it. A sharp
    // screen follows the window down to the handheld's own size.
    if (g_sharp)
        SDL_SetWindowMinimumSize(g_window, baseW, baseH);
    else
        SDL_SetWindowMinimumSize(g_window, w * g_scale, h * g_scale);
    g_windowedW = w * g_scale;
    g_windowedH = h * g_scale;
    g_placement = Placement{};
    g_placement.scale = g_scale;
    g_placementChanged = true;
    UpdatePlacement();
    EndVideoStart();
    AtkPresenterStart();  // screen readers: only where the accessibility bus runs
    return true;
}

bool Lost() { return g_driver.lost && g_driver.lost(); }

void Close() {
    PortalLookStop();
    SdlFdWatchShutdown();
    SdlSignalsRemove();
    WakeClose();
    if (g_driver.close) g_driver.close();
    // After a lost X connection or window, SDL's window and video are left to go with the process: hiding the
    // window, SDL would wait for ever for the server to say it is unmapped, and closing its second connection,
    // which the program cannot watch, would meet the loss and end the process through Xlib (exit code 1).
    const bool lost = Lost();
    if (g_window && !lost) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    if (g_driver.release) g_driver.release();
    g_driver = kSurfaceDriver;
    g_fullScreen = false;
    g_ownDesktopW = g_ownDesktopH = 0;
    if (std::exchange(g_own, false)) return;  // SDL's video never started
    if (!lost) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SetTitle(const std::u16string& title) {
    if (g_own) g_driver.setTitle(Utf16ToUtf8Lenient(title).c_str());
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
    // Where SDL gives one size the window manager may pick from every size the program has.
    if (g_driver.setIcons) g_driver.setIcons(g_window, images);
}

ScreenMemory WindowScreenMemory(int w, int h) {
    if (Opened() && g_sharp) AdoptScreenSize(w, h);
    if (!Opened() || w != g_width || h != g_height) return {};
    return g_driver.screenMemory(g_window, w, h, g_placement);
}

void Present(const PixelRows& screen, const RECT* rects, int count) {
    if (!Opened() || Lost()) return;  // the program is ending: nothing shows any more
    if (g_sharp) AdoptScreenSize(screen.width, screen.height);
    if (!g_shown) {
        g_shown = true;
        if (g_own)
            g_driver.show();
        else
            SDL_ShowWindow(g_window);
        UpdatePlacement();
        g_placementChanged = true;
    }
    if (g_driver.present(g_window, screen, rects, count, g_placement, g_placementChanged)) g_placementChanged = false;
}

void Wait(WaitList& list) {
    g_driver.wait(list);
    // A signal asks the program to close, as the desktop's close button does: WM_CLOSE to the main window.
    if (SdlSignalsTake()) InputPush(InputEvent{InputEvent::CloseRequest});
}

// A second start's launcher token, when it passed one, lets the window take the focus in its stead.
void Raise() {
    const InstanceActivation activation = InstanceTakeActivation();
    if (!Opened() || Lost()) return;  // SDL would wait for ever for the window to be mapped
    if (g_own) {
        g_driver.raise(activation.kind == InstanceActivation::XdgActivation ? activation.token.c_str() : nullptr);
        return;
    }
    SDL_RestoreWindow(g_window);
    SDL_ShowWindow(g_window);
    SDL_RaiseWindow(g_window);
    if (g_driver.raise && activation.kind == InstanceActivation::StartupId) g_driver.raise(activation.token.c_str());
}

void Wake() { g_driver.wake(); }

void SetFullScreen(bool on) {
    if (g_own && !Lost()) {
        g_fullScreen = on;
        g_driver.setFullScreen(on, g_width * g_scale, g_height * g_scale);
        UpdatePlacement();
        ScreenMarkAllDirty();
        return;
    }
    if (!g_window || Lost()) return;
    // The window manager made the window full screen by its own key, unknown to SDL: SDL is told of it first, so
    // that leaving it reaches the window manager.
    const bool byDesktop = !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) && g_driver.desktopFullScreen &&
                           g_driver.desktopFullScreen(g_window);
    if (!on && byDesktop) SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (on && !g_fullScreen && !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED))
        g_driver.windowSize(g_window, &g_windowedW, &g_windowedH);
    g_fullScreen = on;
    if (!on && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(g_window);
    SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on) {
        if (g_sharp)
            SDL_SetWindowSize(g_window, g_windowedW, g_windowedH);
        else
            SDL_SetWindowSize(g_window, g_width * g_scale, g_height * g_scale);
    }
    UpdatePlacement();
    ScreenMarkAllDirty();
    FollowWindowSize();
}

// The driver SDL's video will start with where it is named (the first of a list); empty when SDL chooses.
std::string NamedVideoDriver() {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    std::string name = wanted ? wanted : "";
    return name.substr(0, name.find(','));
}

// Asked before SDL's video starts: of the drivers SDL may choose, the first that knows the desktop's scale.
int DesktopScale() {
    std::string named = NamedVideoDriver();
    for (const WindowDriverBootstrap* b : kWindowDrivers) {
        if (!b->videoDriver || !b->desktopScale) continue;
        if (!named.empty() && SDL_strcasecmp(named.c_str(), b->videoDriver) != 0) continue;
        if (int scale = b->desktopScale()) return scale;
    }
    return 1;
}

bool IsFullScreen() {
    if (g_own) return g_driver.fullScreen();
    if (!g_window) return false;
    Uint32 flags = SDL_GetWindowFlags(g_window);
    if (g_fullScreen || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return true;
    return g_driver.desktopFullScreen && g_driver.desktopFullScreen(g_window);
}

}  // namespace

SDL_Window* SdlMainWindow() { return g_window; }

bool SdlStartsFullScreen(int desktopW, int desktopH, int screenW, int screenH) {
    return desktopH > desktopW && desktopW <= 3 * screenW && desktopH <= 3 * screenH;
}

int SdlWindowScale() { return g_placement.scale; }

// Before the window opens, the table of the driver for the video SDL runs: the X server's idle countdown and
// layout are asked before there is a window.
const WindowDriver& ActiveWindowDriver() {
    return Opened() ? g_driver : *BootstrapFor(SDL_GetCurrentVideoDriver()).table;
}

uint64_t SdlWindowPixelsGeneration(bool madeAnew) {
    if (madeAnew) ++g_windowPixelsGeneration;
    return g_windowPixelsGeneration;
}

void SdlWindowResized() {
    ++g_windowPixelsGeneration;  // SDL makes the window's pixels anew at its next look, perhaps where they were
    UpdatePlacement();
    ScreenMarkAllDirty();
    FollowWindowSize();
}

void SdlSharpScreenFor(int w, int h, int* screenW, int* screenH, int* dpi) {
    constexpr int kW = 240, kH = 320, kDpi = 96;
    if (w > h && h >= kH / 2) {
        const int n = std::max(1, h / kH);
        *screenW = std::min(w, 4096);
        *screenH = std::min(h, 4096);
        *dpi = kDpi * n;
        return;
    }
    const int n = std::max(1, std::min(w / kW, h / kH));
    *screenW = kW * n;
    *screenH = kH * n;
    *dpi = kDpi * n;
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

namespace {

void Pump() {
    if (g_driver.pump)
        g_driver.pump();
    else
        SdlPumpEvents();
}

}  // namespace

const VideoBackend kSdlVideo{Open, Close, SetTitle, SetIcon,         Present,       WindowScreenMemory, Pump,
                             Wait, Raise, Wake,     SdlSetTextInput, SetFullScreen, IsFullScreen,       DesktopScale};

}  // namespace plat
