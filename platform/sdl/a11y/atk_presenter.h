// SPDX-License-Identifier: MIT
// The program's windows, dialogs, controls and accessible parts as ATK objects on the desktop's accessibility
// bus, through the AT-SPI bridge. Nothing starts (no connection, no thread) where no accessibility bus runs.
#pragma once

#include <win/types.h>

namespace plat {

// Starts the bridge once a desktop window exists, if the accessibility bus is there; later calls do nothing.
void AtkPresenterStart();
// Whether the accessibility bus is there: AT_SPI_BUS_ADDRESS is set, or org.a11y.Bus has an owner on the
// session bus (asked without starting it).
bool AtkBusPresent();

// The tree (atk_tree.cpp). Installs the root and the toolkit's event listeners in AtkUtil.
void AtkTreeInstall();
// Brings the objects up to date with the windows (shown, gone, focus, texts) and announces what changed.
void AtkTreeSync();
// Tells of a part's or window's new name (the accessible parts' change notices).
void AtkTreeNameChanged(HWND window, LONG child);
// Does what screen readers pressed since the last wait (buttons clicked, menus opened, items chosen); true when
// there was any, so that the wait that follows returns at once for the messages they posted.
bool AtkTreeRunActions();

}  // namespace plat
