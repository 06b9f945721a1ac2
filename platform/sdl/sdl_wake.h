// SPDX-License-Identifier: MIT
// The wake-ups of the main loop's wait: a pipe the waits on a display connection poll, and an SDL event for
// SDL's own wait. A signal's handler writes to the same pipe.
#pragma once

#include <cstdint>

namespace plat {

// Registers the wake-up event and makes the pipe; false when there is no pipe (SDL's own wait then serves).
bool WakeOpen();
void WakeClose();
// The pipe's read end for a wait's poll(), its write end for the signal handlers; -1 without a pipe.
int WakeReadFd();
int WakeWriteFd();
// Empties the pipe after a wait saw it readable.
void WakeDrain();
// Sleeps on the pipe alone, for a wake-up, a signal or `timeoutMs` (-1: no limit): the display is gone.
void WakeWaitAlone(int timeoutMs);
// Makes a wait return soon through the pipe, or through SDL's event queue; callable from any thread.
void WakeByPipe();
void WakeBySdlEvent();
// The SDL event type that wakes SDL's own wait.
uint32_t WakeSdlEvent();

}  // namespace plat
