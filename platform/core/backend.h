// SPDX-License-Identifier: MIT
// The desktop backend: where the screen is shown and where input and wake-ups come from.
#pragma once

#include "surface.h"

#include <string>

namespace plat {

struct VideoBackend {
    // Opens the desktop window for a screen of w x h pixels; false with a reason when there is no display.
    bool (*open)(int w, int h, std::string* error);
    void (*close)();
    void (*setTitle)(const std::u16string& title);
    void (*setIcon)(const Surface& icon);
    // Shows the given screen rectangles of `screen` (already composed) in the desktop window.
    void (*present)(const Surface& screen, const RECT* rects, int count);
    // Moves pending desktop events into the input queue without waiting.
    void (*pump)();
    // Waits until a desktop event or a wake-up arrives, or `timeoutMs` passes (-1: no limit), then pumps.
    void (*wait)(int timeoutMs);
    // Raises the desktop window above others and gives it the focus.
    void (*raise)();
    // Makes a pending or future wait return soon; callable from any thread.
    void (*wake)();
};

// The SDL2 backend (used with SDL's dummy drivers under tests).
const VideoBackend& SdlVideoBackend();

}  // namespace plat
