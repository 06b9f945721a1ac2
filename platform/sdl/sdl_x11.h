// SPDX-License-Identifier: MIT
// The X11 connection of the desktop, for the power calls that talk to the X server directly.
#pragma once

#include "gdi/surface.h"

#include <cstdint>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of this header so that Xlib's macros stay in one file

namespace plat {

// The X display the desktop runs on: SDL's own connection once the main window exists, before that one
// opened here on first use. Null unless SDL's video driver is "x11" (the dummy driver has no X server).
_XDisplay* X11Display();
// Closes the connection opened here, if any; a later X11Display opens it again. Also done at process exit.
void X11Close();

// True when Xlib already holds events that a poll() on the connection would not report.
bool X11EventsQueued();
// Flushes, then sleeps until the connection or `wakeFd` is readable or `timeoutMs` passes (-1: no limit); the
// wake-up pipe is drained. False on a time-out or an interrupted wait.
bool X11WaitForConnection(int wakeFd, int timeoutMs);
// The X screen saver's time-out in seconds (0: off); false without an X server.
bool X11IdleTimeout(uint32_t* seconds);
// Sets the main window's _NET_WM_ICON to all of `images` (0xAARRGGBB); nothing without an X server.
void X11SetWindowIcons(const std::vector<Surface>& images);
// Restarts the X server's idle countdown; nothing without an X server.
void X11ResetIdle();

}  // namespace plat
