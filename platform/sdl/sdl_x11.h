// SPDX-License-Identifier: MIT
// The X11 connection of the desktop, for the power calls that talk to the X server directly.
#pragma once

struct _XDisplay;  // Xlib's Display, kept out of this header so that Xlib's macros stay in one file

namespace plat {

// The X display the desktop runs on: SDL's own connection once the main window exists, before that one
// opened here on first use. Null unless SDL's video driver is "x11" (the dummy driver has no X server).
_XDisplay* X11Display();
// Closes the connection opened here, if any; a later X11Display opens it again. Also done at process exit.
void X11Close();

}  // namespace plat
