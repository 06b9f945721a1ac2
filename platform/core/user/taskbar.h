// SPDX-License-Identifier: MIT
// The shell's taskbar: a strip at the top of the screen with the foreground window's title.
#pragma once

#include <win/types.h>

namespace plat {

// Creates the taskbar window (once the screen exists).
void TaskbarCreate();
// The title or the shell state changed: draw the taskbar again.
void TaskbarUpdate();
HWND TaskbarWindow();
// Forgets the taskbar window (test resets; the windows themselves are gone already).
void TaskbarReset();

}  // namespace plat
