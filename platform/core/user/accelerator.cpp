// SPDX-License-Identifier: MIT
// Accelerator tables: LoadAcceleratorsW, TranslateAcceleratorW, DestroyAcceleratorTable.
#include "user/accelerator.h"

#include "kernel/handle_table.h"
#include "user/input.h"
#include "kernel/module.h"
#include "user/popup_menu.h"

#include <win/kernel.h>
#include <win/resource.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

namespace {

struct AccelTable {
    std::vector<res::AccelEntry> entries;
};

// Tables loaded from resources are shared, as on the platform: loading the same table again gives the same
// handle (keyed by module and data), until DestroyAcceleratorTable lets it go.
struct Tables {
    HandleTable<AccelTable> table{0x61430000};
    std::map<std::pair<HINSTANCE, const uint8_t*>, HACCEL> shared;
};

Tables& AllTables() {
    static Tables tables;
    return tables;
}

constexpr BYTE kModifierMask = FSHIFT | FCONTROL | FALT;

// With a popup menu open, its own keys (arrows, Enter, Escape, Space, the mnemonic letters) stay its own: only the
// entries that a menu never takes, those with Alt or Ctrl and those on function keys, are translated.
bool ReachesPastMenu(const res::AccelEntry& e) {
    if (e.flags & (FALT | FCONTROL)) return true;
    return (e.flags & FVIRTKEY) && e.key >= VK_F1 && e.key <= VK_F1 + 23;
}

}  // namespace

std::optional<WORD> MatchAccelerator(std::span<const res::AccelEntry> table, UINT message, WPARAM key,
                                     BYTE modifiers) {
    bool virtualKey = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool character = message == WM_CHAR || message == WM_SYSCHAR;
    if (!virtualKey && !character) return std::nullopt;
    bool altDown = message == WM_SYSCHAR || (modifiers & FALT);
    for (const res::AccelEntry& e : table) {
        if (e.key != key) continue;
        if (virtualKey && (e.flags & FVIRTKEY) && (e.flags & kModifierMask) == (modifiers & kModifierMask))
            return e.command;
        if (character && !(e.flags & FVIRTKEY) && bool(e.flags & FALT) == altDown) return e.command;
    }
    return std::nullopt;
}

}  // namespace plat

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
    std::span<const uint8_t> data = plat::ModuleFind(instance, RT_ACCELERATOR, name);
    if (data.empty()) return nullptr;
    plat::Tables& tables = plat::AllTables();
    auto key = std::make_pair(instance ? instance : plat::ModuleMain(), data.data());
    if (auto it = tables.shared.find(key); it != tables.shared.end()) return it->second;
    auto entries = plat::res::ParseAccelerators(data);
    if (!entries) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto table = std::make_unique<plat::AccelTable>(plat::AccelTable{std::move(*entries)});
    HACCEL handle = reinterpret_cast<HACCEL>(tables.table.insert(std::move(table)));
    tables.shared.emplace(key, handle);
    return handle;
}

namespace plat {
namespace {

// A character entry matches what the key typed, or, on a layout that is not Latin, the character the key has at
// its place on a US keyboard (Alt and the Russian "." key, where a US keyboard has "/", is Alt+/).
std::optional<WORD> MatchTyped(std::span<const res::AccelEntry> table, const MSG& msg) {
    auto command = MatchAccelerator(table, msg.message, msg.wParam, InputModifiers());
    const bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    const char16_t place = InputKeyPlace();
    if (!command && character && place && place != msg.wParam)
        command = MatchAccelerator(table, msg.message, place, InputModifiers());
    return command;
}

}  // namespace
}  // namespace plat

int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) {
    plat::AccelTable* accel = plat::AllTables().table.get(reinterpret_cast<uintptr_t>(table));
    if (!accel || !msg || !IsWindow(window)) return 0;
    HWND menuTarget = plat::PopupMenuTarget(window);
    if (!menuTarget) {
        auto command = plat::MatchTyped(accel->entries, *msg);
        if (!command) return 0;
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(*command, IDM_NOTIFY_ACCELERATOR), 0);
        return 1;
    }
    // A key pressed while a popup menu is open is the popup's, but an accelerator for the window behind it
    // closes the menu first and then reaches that window.
    std::vector<plat::res::AccelEntry> past;
    for (const auto& e : accel->entries)
        if (plat::ReachesPastMenu(e)) past.push_back(e);
    auto command = plat::MatchTyped(past, *msg);
    if (!command) return 0;
    plat::PopupMenuClose(window);
    if (IsWindow(menuTarget)) SendMessageW(menuTarget, WM_COMMAND, MAKEWPARAM(*command, IDM_NOTIFY_ACCELERATOR), 0);
    return 1;
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
    plat::Tables& tables = plat::AllTables();
    if (!tables.table.remove(reinterpret_cast<uintptr_t>(table))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::erase_if(tables.shared, [table](const auto& entry) { return entry.second == table; });
    return TRUE;
}
