// SPDX-License-Identifier: MIT
// Menus as handles: the items of a menu the program can change while it runs (CreatePopupMenu, AppendMenuW,
// InsertMenuW, DeleteMenu ...), and the tree of items a popup shows from it.
#pragma once

#include "formats/menu_resource.h"

#include <win/user.h>

#include <vector>

namespace plat {

// A new menu holding `items`, their popups as menus of their own; the caller destroys it with DestroyMenu.
HMENU MenuFromItems(const std::vector<MenuItem>& items);
// The items of `menu` as they stand, its popups' items within them; empty for no menu.
std::vector<MenuItem> MenuItemsOf(HMENU menu);
// How many menus exist (for tests of their lifetime).
size_t MenuCount();

}  // namespace plat
