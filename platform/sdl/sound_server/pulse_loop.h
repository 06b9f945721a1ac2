// SPDX-License-Identifier: MIT
// libpulse's main loop interface over the main loop's own wait: the client's sockets, timers and deferred work
// become a wait source, so that talking to the sound server needs no thread of its own.
#pragma once

#include <pulse/mainloop-api.h>

namespace plat {

// The interface for pa_context_new, served by the main loop's wait from the first call on.
pa_mainloop_api* PulseLoopApi();
// Runs what is due without waiting (deferred work, expired timers, readable sockets): for a caller that
// waits for the server outside the main loop.
void PulseLoopIterate(int timeoutMs);

}  // namespace plat
