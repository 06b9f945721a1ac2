// SPDX-License-Identifier: MIT
// The shell's menu bar: a strip over the bottom rows of the screen with the buttons of a menu-bar resource.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <string>
#include <vector>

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

// What assistive technology is told of a menu bar: its buttons, their menus' items, the open menu and its lit item.
struct MenuAccessItem {
    std::u16string name;         // without its & marks, up to a tab
    std::u16string accelerator;  // the text after a tab, if any
    char16_t mnemonic = 0;       // the underlined letter, lower-cased; 0 for none
    bool separator = false;
    bool enabled = false;  // can be chosen
    bool checked = false;
    bool popup = false;  // opens a popup of its own, with `items`
    bool open = false;   // that popup is open
    int lit = -1;        // its highlighted item while open, -1 for none
    RECT rect{};         // on the screen while the popup holding it is open, else empty
    std::vector<MenuAccessItem> items;
};
enum class MenuAccessKind { Menu, Check, Push };
struct MenuAccessButton {
    size_t index = 0;  // among the bar's buttons, separators counted
    MenuAccessKind kind = MenuAccessKind::Push;
    std::u16string name;  // the label, or the tool tip of a button that shows only a picture
    bool enabled = false;
    bool checked = false;
    bool open = false;  // its menu is open
    int lit = -1;       // the open menu's highlighted item, -1 for none
    RECT rect{};        // on the screen
    std::vector<MenuAccessItem> items;  // a menu's
};
std::vector<MenuAccessButton> MenuBarAccess(HWND bar);
// Does what a tap on button `index` does: opens or closes its menu, flips a check button, sends a button's command.
// False where it cannot be used now (no such button, greyed, a dialog holds the window).
bool MenuBarAccessPress(HWND bar, size_t index);
// Chooses `item` of button `index`'s menu: in its open popup as Enter would, or with the menu closed by sending
// the item's command as choosing it would. False where the item cannot be chosen now.
bool MenuBarAccessChoose(HWND bar, size_t index, int item);
// The same for an item of a popup opened from an item: `path` holds the item in each menu from the bar's down.
// One that opens a popup opens the popups before it as needed; a command of a closed popup is sent as above.
bool MenuBarAccessChoose(HWND bar, size_t index, const std::vector<int>& path);

}  // namespace plat
