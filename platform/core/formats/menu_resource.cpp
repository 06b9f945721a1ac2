// SPDX-License-Identifier: MIT
// Reading MENU resources: a header (version 0, offset to the items), then items level by level; a popup item
// (flags, text) is followed by its own items, a plain one has flags, id and text, and MF_END closes a level.
#include "formats/menu_resource.h"

#include "formats/res_format.h"

namespace plat {

namespace {

// Decodes two binary layouts into plain structs and turns menu labels into their displayed form.
// ParseMenuResource finds where the items start, then ReadLevel builds the tree, calling itself
// for popups while one shared offset moves forward through the bytes. ParseMenuBarResource instead
// checks the whole length first and then reads fixed 14-byte records. A failed read gives nullopt,
// so a caller does not get a partial result.
constexpr int kMaxDepth = 8;

bool ReadLevel(const res::Reader& r, size_t& at, int depth, std::vector<MenuItem>& out) {
    // The top level is depth 0, so depths 0 to 8 pass and a tenth level is refused; this bounds
    // the recursion whatever the bytes say.
    if (depth > kMaxDepth) return false;
    for (;;) {
        auto flags = r.u16(at);
        if (!flags) return false;
        at += 2;
        MenuItem item;
        item.flags = uint16_t(*flags & ~kMenuEnd);
        if (!(*flags & kMenuPopup)) {
            auto id = r.u16(at);
            if (!id) return false;
            item.id = *id;
            at += 2;
        }
        for (;; at += 2) {
            auto c = r.u16(at);
            if (!c) return false;
            if (*c == 0) break;
            item.text.push_back(char16_t(*c));
        }
        at += 2;
        if (*flags & kMenuPopup) {
            if (!ReadLevel(r, at, depth + 1, item.items)) return false;
        } else {
            item.separator = (*flags & kMenuSeparator) || (item.id == 0 && item.text.empty());
        }
        out.push_back(std::move(item));
        if (*flags & kMenuEnd) return true;
    }
}

}  // namespace

std::optional<std::vector<MenuItem>> ParseMenuResource(std::span<const uint8_t> bytes) {
    res::Reader r{bytes};
    auto version = r.u16(0), offset = r.u16(2);
    if (!version || !offset || *version != 0) return std::nullopt;
    // The offset counts from the end of the 4-byte header: 0 puts the first item at byte 4.
    size_t at = 4 + size_t(*offset);
    std::vector<MenuItem> items;
    if (!ReadLevel(r, at, 0, items)) return std::nullopt;
    return items;
}

std::optional<MenuBarResource> ParseMenuBarResource(std::span<const uint8_t> bytes) {
    res::Reader r{bytes};
    auto menu = r.u16(0), count = r.u16(2);
    if (!menu || !count || *count == 0 || !r.has(4, size_t(*count) * 14)) return std::nullopt;
    MenuBarResource bar;
    bar.menuId = *menu;
    for (size_t i = 0; i < *count; ++i) {
        size_t at = 4 + i * 14;
        uint16_t word[7];
        // Dereferenced without a test because the has() check above covered the full count * 14
        // bytes after the header.
        for (size_t k = 0; k < 7; ++k) word[k] = *r.u16(at + 2 * k);
        if (word[2] > 0xFF || word[3] > 0xFF) return std::nullopt;
        bar.buttons.push_back(MenuBarButton{word[0], word[1], uint8_t(word[2]), uint8_t(word[3]), word[4], word[6]});
    }
    return bar;
}

std::u16string WithoutPrefix(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A final & has nothing after it and is kept: "A&&B&" gives "A&B&".
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace plat
