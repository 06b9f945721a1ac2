// SPDX-License-Identifier: MIT
// The parts windows publish for assistive technology, and the changes told of them, kept for whatever presents
// them on the desktop's accessibility bus (and for tests).
#pragma once

#include <win/types.h>

#include <functional>
#include <string>
#include <vector>

namespace plat {

struct AccessiblePart {
    HWND window = nullptr;
    LONG id = 0;
    RECT rect{};
    DWORD role = 0;
    std::u16string name;
};

// The parts of `window` in the order of their ids.
std::vector<AccessiblePart> AccessiblePartsOf(HWND window);
// Called with every NotifyWinEvent while set; null for none.
using AccessibleEventListener = std::function<void(DWORD event, HWND window, LONG object, LONG child)>;
void SetAccessibleEventListener(AccessibleEventListener listener);
// Whether AccessibilityActive answers TRUE: set by the presenter when it starts (and by tests).
void SetAccessibilityActive(bool active);
// Forgets every part (a window destroyed, a test reset).
void ForgetAccessibleParts(HWND window);

}  // namespace plat
