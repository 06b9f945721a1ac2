// SPDX-License-Identifier: MIT
// The shell's menu bar: a strip over the bottom rows of the screen with the buttons of a menu-bar resource.
#pragma once

#include <win/types.h>

#include <cstddef>

namespace plat {

// The menu bar that SHCreateMenuBar made for `parent`, or null.
HWND MenuBarOf(HWND parent);
// Screen rectangle of button `index` (separators count), or an empty rectangle when there is no such button.
RECT MenuBarButtonRect(HWND bar, size_t index);
// The popup the bar has open, or null.
HWND MenuBarOpenPopup(HWND bar);
// Opens the popup of the bar's first enabled drop-down button with its first item lit (F10), or closes the open
// popup; false when it opened none.
bool MenuBarOpenFirstPopup(HWND bar);
// Whether check button `index` shows its pressed (checked) look.
bool MenuBarButtonChecked(HWND bar, size_t index);

}  // namespace plat
