// SPDX-License-Identifier: MIT
// The own Wayland window's entries in the Wayland driver's bootstrap (own_driver.cpp).
#pragma once

#include "window_driver.h"

namespace plat {

// WindowDriverBootstrap::ownDesktop: connects where SDL's video would be Wayland and the compositor has what
// the window needs; the first output's size in its pixels.
bool OwnWaylandDesktop(int* w, int* h);
// WindowDriverBootstrap::desktopScale: the outputs' largest whole scale; 0 where the own window cannot open.
int OwnWaylandScale();
// WindowDriverBootstrap::openOwn.
bool OwnWaylandOpen(int w, int h, int scale, WindowDriver* driver);

}  // namespace plat
