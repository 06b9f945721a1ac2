// SPDX-License-Identifier: MIT
// Popup menus of the menu bar: a list of items above the bar that takes the stylus and the keyboard while open.
#pragma once

#include "formats/menu_resource.h"

#include <win/user.h>

#include <vector>

namespace plat {

// Sent to the popup's owner when it has closed (chosen or not); wParam is the popup.
constexpr UINT kPopupClosedMessage = WM_USER + 0x7A01;
// Sent to the popup's owner for Left and Right in an open popup: wParam is the popup, lParam -1 for Left and
// +1 for Right. The owner may open a neighbouring menu in its place.
constexpr UINT kPopupStepMessage = WM_USER + 0x7A02;

// Opens `items` in a popup whose bottom-left corner is at screen (left, bottom), owned by `owner`. A chosen
// item closes it first, then posts WM_COMMAND (MAKEWPARAM(id, 0), 0) to `commandTarget`; a tap outside or
// Escape closes it without a command. It holds the stylus capture and the keyboard focus while open and
// gives the focus back when it closes. Null when it cannot be made.
HWND PopupMenuOpen(HWND owner, const std::vector<MenuItem>& items, int left, int bottom, HWND commandTarget);

// The popup open from an item of `popup` (one with a popup of its own), or null.
HWND PopupMenuChild(HWND popup);
// The item of `popup` its open child popup came from, -1 when none is open.
int PopupMenuChildItem(HWND popup);

// Closes a popup without a command.
void PopupMenuClose(HWND popup);
// The window an open popup sends its command to; null when `window` is no open popup menu.
HWND PopupMenuTarget(HWND window);

// The index of the highlighted item of an open popup, -1 for none or when `popup` is not one.
int PopupMenuHighlight(HWND popup);

// Highlights the first item that can be chosen, where none is (a popup opened from the keyboard, so that Enter
// chooses at once).
void PopupMenuHighlightFirst(HWND popup);

// Screen rectangle of item `index` of an open popup; empty when there is no such item.
RECT PopupMenuItemRect(HWND popup, int index);

// Chooses item `index` of an open popup as Enter on it would (the popup closes, then the command is posted);
// false when it cannot be chosen (a separator, grey, no such item, no open popup).
bool PopupMenuChoose(HWND popup, int index);

}  // namespace plat
