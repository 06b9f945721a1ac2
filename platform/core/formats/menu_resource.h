// SPDX-License-Identifier: MIT
// MENU resources (the normal MENUITEMTEMPLATE form) read into a tree of items. Pure and bounds-checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// Item flags as they are stored.
constexpr uint16_t kMenuGrayed = 0x0001;
constexpr uint16_t kMenuDisabled = 0x0002;
constexpr uint16_t kMenuChecked = 0x0008;
constexpr uint16_t kMenuPopup = 0x0010;
constexpr uint16_t kMenuEnd = 0x0080;
constexpr uint16_t kMenuSeparator = 0x0800;

struct MenuItem {
    uint16_t flags = 0;  // without kMenuEnd, which only marks the last item of a level
    uint16_t id = 0;     // 0 for popups
    std::u16string text;
    bool separator = false;  // MF_SEPARATOR, or a plain item with id 0 and no text
    std::vector<MenuItem> items;  // a popup's items
};

// The top-level items of a menu. Nullopt when the header is not version 0, the data ends before a level is
// closed by its MF_END item, or popups nest deeper than any real menu does.
std::optional<std::vector<MenuItem>> ParseMenuResource(std::span<const uint8_t> bytes);

// The menu-bar data resource (RCDATA) of the handheld shell: 16-bit words, a header of the menu id and the
// button count, then seven words per button.
struct MenuBarButton {
    uint16_t image = 0;     // index into the button image strip, or I_IMAGENONE
    uint16_t command = 0;
    uint8_t state = 0;      // TBSTATE_...
    uint8_t style = 0;      // TBSTYLE_...
    uint16_t stringId = 0;  // the label's string, 0 for none
    uint16_t popup = 0;     // index of the button's popup in the menu, NOMENU for none
};
struct MenuBarResource {
    uint16_t menuId = 0;
    std::vector<MenuBarButton> buttons;
};
// Nullopt when the data is shorter than its button count needs, a state or style does not fit a byte, or
// there are no buttons.
std::optional<MenuBarResource> ParseMenuBarResource(std::span<const uint8_t> bytes);

// A label as shown: each & dropped, the character after it kept ("&&" shows one &).
std::u16string WithoutPrefix(const std::u16string& text);

}  // namespace plat
