// SPDX-License-Identifier: MIT
// The window systems behind SDL's window as drivers, one table each, chosen once when the window opens the way
// SDL picks its video driver from a bootstrap list. The window's common part (sdl_video.cpp) calls the chosen
// table and never asks which window system it runs on.
#pragma once

#include "backend.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Where the screen lies in the desktop window: its top-left corner in window pixels and its whole scale.
struct Placement {
    int x = 0, y = 0, scale = 1;
};

// The neutral dark grey around the screen when the window is larger than the screen at a whole scale.
constexpr uint8_t kFillGrey = 0x20;

// One window system's part of the desktop window. Every entry is called on the main thread but `wake`.
struct WindowDriver {
    const char* name = nullptr;  // for diagnostics
    // The window's size in window pixels, as the window system has it.
    void (*windowSize)(SDL_Window* window, int* w, int* h) = nullptr;
    // Where the w x h screen placed at `at` can be composed straight into what the window shows
    // (VideoBackend::screenMemory); empty rows where the window holds no such copy.
    ScreenMemory (*screenMemory)(SDL_Window* window, int w, int h, const Placement& at) = nullptr;
    // Shows the given rectangles of `screen`; with `moved` the placement or the window's size changed, and the
    // fill around and the whole screen go again. False when the window had nothing to show them in, so that the
    // next present goes whole.
    bool (*present)(SDL_Window* window, const PixelRows& screen, const RECT* rects, int count, const Placement& at,
                    bool moved) = nullptr;
    // VideoBackend::wait and VideoBackend::wake.
    void (*wait)(WaitList& list) = nullptr;
    void (*wake)() = nullptr;
    // Gives the window every size of the icon, where SDL passes on only one; null where SDL's is all there is.
    void (*setIcons)(SDL_Window* window, const std::vector<Surface>& images) = nullptr;
    // The desktop's idle time-out in seconds (0: never); false when there is no desktop to keep awake.
    bool (*idleTimeout)(uint32_t* seconds) = nullptr;
    // Restarts the desktop's idle countdown; null where only SDL's screen-saver inhibit holds it.
    void (*resetIdle)() = nullptr;
    // What keeps this desktop awake, for the trace, given whether a session bus can be reached.
    const char* (*holdDescription)(bool sessionBus) = nullptr;
    // The character the key SDL names `sym` types on the desktop's current layout, and the forgetting of that
    // layout when the desktop changes it; null where SDL's key names are all there is (sdl_events.cpp).
    char32_t (*layoutCharacter)(int32_t sym, uint16_t sdlModifiers) = nullptr;
    void (*layoutChanged)() = nullptr;
    // Whether the current layout's letter keys type Latin letters; where not (Russian, Greek), a key also names
    // the character it has at its place on a US keyboard, which menus and shortcuts fall back on. Null: Latin.
    bool (*layoutLatin)() = nullptr;
    // An edit field takes the keys (on) or no longer does; null where SDL's text input is all there is.
    void (*textInput)(bool on) = nullptr;
    // The text of a system event SDL passes on (a finished compose sequence), or null; null where none come.
    const char* (*systemText)(const SDL_SysWMmsg* message) = nullptr;
    // Whether the window manager holds SDL's window full screen, whoever asked for it (the window manager's own
    // key or menu, which SDL does not hear of); null where SDL's own flags say all there is.
    bool (*desktopFullScreen)(SDL_Window* window) = nullptr;
    // The window was hidden: another program may have destroyed it. Null where nothing is to be checked.
    void (*windowHidden)() = nullptr;
    // Whether the window or its connection is gone: nothing is shown or asked of the window any more, and SDL's
    // window and video are left to go with the process. Null where the driver never loses them that way.
    bool (*lost)() = nullptr;
    // Frees what the driver made for the window, before the window goes; null when it made nothing.
    void (*close)() = nullptr;
    // Lets go of the connection, once SDL's window is destroyed and before its video ends; null for nothing.
    void (*release)() = nullptr;
    // Holds or lets go of the desktop's idle inhibit; null where SDL's screen-saver switch holds it.
    void (*holdAwake)(bool hold) = nullptr;
    // VideoBackend::pump; null where SDL's pump is all there is.
    void (*pump)() = nullptr;

    // A window of the driver's own, with no SDL window behind it (every SDL_Window* above is then null): these
    // replace SDL's calls on its window, and are null for the drivers that work on SDL's window.
    void (*show)() = nullptr;                           // maps the window, with the first frame
    void (*raise)(const char* activationToken) = nullptr;  // asks for the focus; the token may be null
    void (*setTitle)(const char* utf8) = nullptr;
    // Full screen on or off; off, the window goes back to its own w x h window pixels.
    void (*setFullScreen)(bool on, int w, int h) = nullptr;
    bool (*fullScreen)() = nullptr;  // full screen or maximised, by the program or the desktop
    // The dots per inch of the window's pixels (96 times the output's scale); null: the window's pixels are the
    // screen's, which then keeps its size, magnified.
    int (*pixelsDpi)() = nullptr;
};

// How a driver is found and made, as in SDL's bootstrap list.
struct WindowDriverBootstrap {
    const char* videoDriver;  // the SDL video driver it serves; null for the fall-back, which serves any
    // The driver's table as it serves before a window opens (its idle countdown and layout; no window to show).
    const WindowDriver* table;
    // How many times the desktop scales what it draws, asked before SDL's video starts; 0 when it does not say.
    // Null: this window system never says.
    int (*desktopScale)();
    // Called before SDL makes the window; null when nothing is to be settled first.
    void (*prepare)();
    // Fills `driver` for SDL's `window` holding a w x h screen at `scale`; false with a reason when the window
    // cannot be shown at all.
    bool (*open)(SDL_Window* window, int w, int h, int scale, WindowDriver* driver, std::string* error);
    // Before SDL's video starts: whether this driver opens a window of its own on this desktop, and the size of
    // the desktop's output in window pixels. Null, or false, where SDL's window serves.
    bool (*ownDesktop)(int* w, int* h);
    // Opens that window, hidden, for a w x h screen at `scale`; false, holding nothing, where the desktop lacks
    // what it needs, and SDL's window serves instead.
    bool (*openOwn)(int w, int h, int scale, WindowDriver* driver);
};

extern const WindowDriverBootstrap kX11Bootstrap;      // x11/x11_driver.cpp
extern const WindowDriverBootstrap kWaylandBootstrap;  // wayland/wayland_driver.cpp
extern const WindowDriverBootstrap kSurfaceBootstrap;  // surface/surface_driver.cpp

// The driver of the open window; before it opens, the table of the driver for the video SDL runs.
const WindowDriver& ActiveWindowDriver();

}  // namespace plat
