// SPDX-License-Identifier: MIT
// The desktop's idle inhibit that SystemIdleTimerReset holds: taken at a reset, let go when no reset came for
// the idle time-out, when the timer that made the resets is killed or its window destroyed, and at shutdown.
#pragma once

#include <win/types.h>

namespace plat {

// A timer of `window` was killed (or all of the window's timers, with `id` 0 and `all` set).
void PowerTimerGone(HWND window, UINT_PTR id, bool all);
// Lets the inhibit go now, if it is held.
void PowerReleaseAwake();
// True while the inhibit is held.
bool PowerAwakeHeld();

}  // namespace plat
