// SPDX-License-Identifier: MIT
// The X11 driver's calls to the X server (x11_driver.cpp puts them in its table): the connection behind SDL's
// window and its wait and loss (x11_connection.cpp), the layout's characters (x11_layout.cpp), the icons and
// the idle countdown (x11_desktop.cpp).
#pragma once

#include "formats/surface.h"
#include "kernel/wait_sources.h"

#include <cstdint>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of this header so that Xlib's macros stay in one file
struct SDL_Window;
struct SDL_SysWMmsg;

namespace plat {

// The X display the desktop runs on: SDL's own connection once the main window exists, before that one
// opened here on first use. Null unless SDL's video driver is "x11" (the dummy driver has no X server).
_XDisplay* X11Display();
// Closes the connection opened here, if any; a later X11Display opens it again. Also done at process exit.
void X11Close();

// Flushes, and returns true at once when that left events in Xlib's queue; else sleeps until the connection,
// `wakeFd` or one of `list`'s descriptors is readable or the list's time limit passes (-1: no limit), marks the
// list's readable descriptors and drains the wake-up pipe. True when there is something to pump.
bool X11WaitForConnection(int wakeFd, WaitList& list);
// Stops the raw pointer events SDL asks for on the root window: they would wake the clock at every motion and
// click anywhere on the desktop, for a relative mouse mode the program never uses.
void X11StopRawPointerEvents();
// The X screen saver's time-out in seconds (0: off); false without an X server.
bool X11IdleTimeout(uint32_t* seconds);
// Sets the main window's _NET_WM_ICON to all of `images` (0xAARRGGBB); nothing without an X server.
void X11SetWindowIcons(const std::vector<Surface>& images);
// Restarts the X server's idle countdown; nothing without an X server.
void X11ResetIdle();
// Asks the window manager to activate the main window with the time a launcher's startup id carries
// (_NET_ACTIVE_WINDOW); nothing for an id without one, or without an X server.
void X11ActivateWithStartupId(const char* startupId);

// The character that the key SDL names `sym` (its keycode on the layout, unshifted) types on the desktop's
// current layout under `sdlModifiers` (Shift, Caps Lock, AltGr, Num Lock); 0 when the key types none (a dead key)
// or there is no X server.
char32_t X11LayoutCharacter(int32_t sym, uint16_t sdlModifiers);
// Whether the window manager has the window full screen (_NET_WM_STATE_FULLSCREEN), by its own key or the program's.
bool X11WindowManagerFullScreen(SDL_Window* window);
// Whether the current layout types Latin letters (false on a Russian or Greek layout).
bool X11LayoutLatin();
// The size of SDL's window as the X server has it (SDL's own idea runs ahead of it when a full-screen request
// finds no window manager to carry it out); false without an X server.
bool X11WindowSize(int* width, int* height);
// The dots per inch the X desktop of DISPLAY asks programs to draw at (the X resource Xft.dpi), read on a
// connection of the platform's own before SDL's video starts; 0 when it says nothing or there is no X server.
int X11DesktopDpi();
// The dots per inch a resource string (the X server's RESOURCE_MANAGER, one "name:\tvalue" a line) gives
// Xft.dpi: a plain decimal number, rounded, within the kLeastDpi to kMostDpi the screen can have; 0 otherwise.
int ParseXftDpi(const char* resources);
constexpr int kLeastDpi = 48;
constexpr int kMostDpi = 960;
// Closes the platform's own connection, if one is open (once SDL's window has its own).
void X11ReleaseOwnConnection();
// Forgets what X11LayoutCharacter learnt of the layout, after the desktop changed it.
void X11LayoutChanged();

// The keys go to the desktop's input method (compose sequences) while an edit field takes them; the input
// method is opened the first time (x11_compose.cpp).
void X11ComposeInput(bool on);
// The text a finished compose sequence typed, from SDL's system event of it; null for any other event.
const char* X11ComposedText(const SDL_SysWMmsg* message);
// Closes the input method, before SDL's window goes.
void X11ComposeClose();

// Watches SDL's connection and `window` for their loss, in place of Xlib's handlers, which end the process at
// once (exit code 1, nothing saved): a lost connection (the server ended, the program killed off it) and a
// protocol error on the window (another program destroyed it) are noted instead, for the loop to end the
// program as Exit does. Nothing when the window is not an X11 one.
void X11WatchConnection(SDL_Window* window);
// The window may have gone (it was unmapped): asks the server, so that a destroyed window is noted at once.
void X11CheckWindow();
// Whether the connection or the window was lost.
bool X11Lost();
// Whether the connection itself was lost: nothing more can be sent or read on it.
bool X11ConnectionLost();
// The program has ended and closes its window: a connection lost from now on ends the process at once.
void X11ConnectionClosing();
// What was lost, in a few words, the first time it is asked after the loss; null before and after.
const char* X11TakeLoss();
// Ends the watch of the window, once SDL's window is destroyed and before its video ends (which puts Xlib's
// handler back): the errors the server still owes on the window are read first, while the watch stands.
void X11UnwatchConnection();

}  // namespace plat
