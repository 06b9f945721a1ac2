// SPDX-License-Identifier: MIT
// Descriptors for a wait that cannot include them: SDL's own event wait, where the video driver's connection
// is not ours to poll (every driver but X11).
#pragma once

#include "kernel/wait_sources.h"

#include <SDL.h>

namespace plat {

// Watches `list`'s descriptors from here until SdlFdWatchEnd, on a helper thread that pushes an SDL event of
// type `wakeEvent` when one becomes readable, so that SDL_WaitEvent returns. Nothing for an empty list.
void SdlFdWatchBegin(const WaitList& list, Uint32 wakeEvent);
// Stops watching and marks in `list` the descriptors that became readable.
void SdlFdWatchEnd(WaitList& list);
// Ends the helper thread (the window closes).
void SdlFdWatchShutdown();

}  // namespace plat
