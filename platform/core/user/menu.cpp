// SPDX-License-Identifier: MIT
// Menu handles. A menu owns its popups: DestroyMenu and DeleteMenu destroy them with it, RemoveMenu hands a
// popup back to the caller. A popup already open shows the items it had when it opened.
#include "user/menu.h"

#include "kernel/handle_table.h"

#include <win/kernel.h>

#include <memory>
#include <string>

namespace plat {

namespace {

// One item of a menu. `popup` is an owning handle, so code that drops an entry must destroy the
// popup or leave it to the caller. `id` stays 0 for separators and popups.
struct MenuEntry {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    UINT id = 0;
    std::u16string text;
    HMENU popup = nullptr;
};

struct MenuObject {
    std::vector<MenuEntry> entries;
};

// Deep enough for any real menu; a popup put into its own descendants would otherwise loop.
constexpr int kMaxDepth = 8;

HandleTable<MenuObject>& Menus() {
    static HandleTable<MenuObject> table(0x6D6E0000);
    return table;
}

MenuObject* Find(HMENU menu) { return Menus().get(reinterpret_cast<uintptr_t>(menu)); }

HMENU NewMenu() { return reinterpret_cast<HMENU>(Menus().insert(std::make_unique<MenuObject>())); }

// The object leaves the table before its popups are walked, so a handle met a second time finds
// nothing and the recursion stops there.
void Destroy(HMENU menu, int depth) {
    std::unique_ptr<MenuObject> object = Menus().remove(reinterpret_cast<uintptr_t>(menu));
    if (!object || depth > kMaxDepth) return;
    for (const MenuEntry& e : object->entries)
        if (e.popup) Destroy(e.popup, depth + 1);
}

// True when `inner` is `outer` or lies within its popups.
bool Contains(HMENU outer, HMENU inner, int depth) {
    // Tested before the lookup, so a menu counts as containing itself; this is how MakeEntry
    // refuses a menu as its own popup.
    if (outer == inner) return true;
    const MenuObject* object = Find(outer);
    if (!object || depth > kMaxDepth) return false;
    for (const MenuEntry& e : object->entries)
        if (e.popup && Contains(e.popup, inner, depth + 1)) return true;
    return false;
}

// The entry `position` names: an index with MF_BYPOSITION, else the first item with that command, searched
// through the popups too. Null when there is none.
MenuObject* Locate(HMENU menu, UINT position, UINT flags, size_t& index, int depth = 0) {
    MenuObject* object = Find(menu);
    if (!object || depth > kMaxDepth) return nullptr;
    // An index applies to `menu` alone and never reaches into its popups.
    if (flags & MF_BYPOSITION) {
        if (position >= object->entries.size()) return nullptr;
        index = position;
        return object;
    }
    for (size_t i = 0; i < object->entries.size(); ++i) {
        const MenuEntry& e = object->entries[i];
        // Separators and popups carry id 0, so without these tests a search for command 0 would
        // stop at one of them.
        if (!e.popup && !(e.flags & MF_SEPARATOR) && e.id == position) {
            index = i;
            return object;
        }
        // Depth first: a popup's items are tried before the items that follow the popup. `index`
        // is set only where the match is found, so it belongs to the returned menu and not
        // necessarily to the one passed in.
        if (e.popup)
            if (MenuObject* inner = Locate(e.popup, position, flags, index, depth + 1)) return inner;
    }
    return nullptr;
}

// An entry from AppendMenuW's arguments; false when they describe none (a popup that is no menu, or that
// would hold `into` itself).
bool MakeEntry(HMENU into, UINT flags, UINT_PTR idOrPopup, LPCWSTR text, MenuEntry& entry) {
    // The mask also drops MF_BYPOSITION, which says where to insert and is no property of the
    // item.
    entry.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_SEPARATOR) {
        // A separator wins over the other flags: its text, its command and even a popup passed
        // with it are ignored.
        entry.flags = MF_SEPARATOR;
        return true;
    }
    if (flags & MF_POPUP) {
        HMENU popup = reinterpret_cast<HMENU>(idOrPopup);
        if (!Find(popup) || Contains(popup, into, 0)) return false;
        entry.popup = popup;
    } else {
        // Commands keep their low 16 bits, so 0x12345 is stored as 0x2345; ItemsOf can then narrow
        // the id to uint16_t without loss.
        entry.id = UINT(idOrPopup & 0xFFFF);
    }
    if (text) entry.text = text;
    return true;
}

// Builds a deep copy by value, so later changes to the menu do not reach a list already handed
// out.
std::vector<MenuItem> ItemsOf(HMENU menu, int depth) {
    std::vector<MenuItem> items;
    const MenuObject* object = Find(menu);
    if (!object || depth > kMaxDepth) return items;
    for (const MenuEntry& e : object->entries) {
        MenuItem item;
        // The MF_ bits are masked with the kMenu constants without conversion, so both sets must
        // keep the same values. The separator bit travels apart, as a bool.
        item.flags = uint16_t(e.flags & (kMenuGrayed | kMenuDisabled | kMenuChecked | kMenuPopup));
        item.separator = (e.flags & MF_SEPARATOR) != 0;
        item.id = uint16_t(e.id);
        item.text = e.text;
        if (e.popup) item.items = ItemsOf(e.popup, depth + 1);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

HMENU MenuFromItems(const std::vector<MenuItem>& items) {
    HMENU menu = NewMenu();
    for (const MenuItem& item : items) {
        MenuEntry e;
        e.text = item.text;
        if (item.separator) {
            e.flags = MF_SEPARATOR;
        } else if (item.flags & kMenuPopup) {
            e.flags = (item.flags & (kMenuGrayed | kMenuDisabled)) | MF_POPUP;
            e.popup = MenuFromItems(item.items);
        } else {
            e.flags = item.flags & (kMenuGrayed | kMenuDisabled | kMenuChecked);
            e.id = item.id;
        }
        // The menu is looked up again for each item, so no pointer into the table is held while
        // the recursive call above inserts more menus.
        Find(menu)->entries.push_back(std::move(e));
    }
    return menu;
}

std::vector<MenuItem> MenuItemsOf(HMENU menu) { return ItemsOf(menu, 0); }

// Popups count as well, each being a table entry of its own.
size_t MenuCount() { return Menus().size(); }

}  // namespace plat

using namespace plat;

HMENU WINAPI CreatePopupMenu(void) { return NewMenu(); }

HMENU WINAPI CreateMenu(void) { return NewMenu(); }

BOOL WINAPI DestroyMenu(HMENU menu) {
    if (!Find(menu)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Destroy(menu, 0);
    return TRUE;
}

BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    MenuObject* object = Find(menu);
    MenuEntry entry;
    if (!object || !MakeEntry(menu, flags, idOrPopup, text, entry)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Appending is the default. With 3 entries, position 1 inserts before the second, while
    // position 7 leaves `at` at 3.
    size_t at = object->entries.size();
    if (flags & MF_BYPOSITION) {
        // As on the platform, a position past the end (0xFFFFFFFF, say) appends.
        if (position < at) at = position;
    } else if (position != 0xFFFFFFFFu) {
        // The named item may sit in a nested popup; the new entry then goes before it in that
        // popup, not in `menu`.
        size_t index = 0;
        MenuObject* holder = Locate(menu, position, flags, index);
        if (!holder) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        holder->entries.insert(holder->entries.begin() + std::ptrdiff_t(index), std::move(entry));
        return TRUE;
    }
    object->entries.insert(object->entries.begin() + std::ptrdiff_t(at), std::move(entry));
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    return InsertMenuW(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, idOrPopup, text);
}

static BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    size_t index = 0;
    MenuObject* holder = Locate(menu, position, flags, index);
    if (!holder) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Read before the erase, which destroys the entry. The popup itself is destroyed only after no
    // entry here names it.
    HMENU popup = holder->entries[index].popup;
    holder->entries.erase(holder->entries.begin() + std::ptrdiff_t(index));
    if (popup && destroyPopup) Destroy(popup, 0);
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, true); }

// The popup's handle is not returned, so a caller who wants to keep it needs it beforehand, for
// example from GetSubMenu.
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, false); }

int WINAPI GetMenuItemCount(HMENU menu) {
    const MenuObject* object = Find(menu);
    // An empty menu gives 0, so -1 is left to mean an invalid handle.
    return object ? int(object->entries.size()) : -1;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    const MenuObject* object = Find(menu);
    if (!object || position < 0 || size_t(position) >= object->entries.size()) return nullptr;
    // Null for an item without a popup too. The menu still owns the handle returned.
    return object->entries[size_t(position)].popup;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    const MenuObject* object = Find(menu);
    if (!object || position < 0 || size_t(position) >= object->entries.size()) return 0xFFFFFFFFu;
    const MenuEntry& e = object->entries[size_t(position)];
    if (e.popup) return 0xFFFFFFFFu;
    return e.flags & MF_SEPARATOR ? 0 : e.id;
}
