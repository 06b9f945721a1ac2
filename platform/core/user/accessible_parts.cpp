// SPDX-License-Identifier: MIT
// The table of accessible parts, one entry per window and part id. The SDL backend presents it on the
// desktop's accessibility bus where one runs; until it calls SetAccessibilityActive(true), AccessibilityActive
// answers FALSE and the program publishes nothing.
#include "user/accessible_parts.h"

#include <win/accessibility.h>

#include <algorithm>

namespace plat {

namespace {

std::vector<AccessiblePart> g_parts;
AccessibleEventListener g_listener;
bool g_active = false;

}  // namespace

std::vector<AccessiblePart> AccessiblePartsOf(HWND window) {
    std::vector<AccessiblePart> found;
    for (const AccessiblePart& part : g_parts)
        if (part.window == window) found.push_back(part);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return found;
}

void SetAccessibleEventListener(AccessibleEventListener listener) { g_listener = std::move(listener); }
void SetAccessibilityActive(bool active) { g_active = active; }

void ForgetAccessibleParts(HWND window) {
    std::erase_if(g_parts, [window](const AccessiblePart& part) { return !window || part.window == window; });
}

}  // namespace plat

extern "C" {

BOOL WINAPI SetAccessiblePart(HWND window, LONG part, const RECT* rect, DWORD role, LPCWSTR name) {
    if (!window || part < 1 || !name) return FALSE;
    auto it = std::find_if(plat::g_parts.begin(), plat::g_parts.end(),
                           [&](const plat::AccessiblePart& p) { return p.window == window && p.id == part; });
    if (it == plat::g_parts.end()) it = plat::g_parts.insert(plat::g_parts.end(), plat::AccessiblePart{window, part, RECT{}, 0, {}});
    it->rect = rect ? *rect : RECT{};
    it->role = role;
    it->name = name;
    return TRUE;
}

void WINAPI NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    if (plat::g_listener) plat::g_listener(event, window, object, child);
}

BOOL WINAPI AccessibilityActive(void) { return plat::g_active ? TRUE : FALSE; }

}  // extern "C"
