// SPDX-License-Identifier: MIT
// The Wayland driver's calls on the compositor's connection behind SDL's window: its globals, its loss and the
// wait on it (wayland_connection.cpp).
#pragma once

#include "kernel/wait_sources.h"

namespace plat {

// True when SDL's video driver is "wayland" and its window's display connection is known.
bool WaylandConnected();
// True when the compositor offers the global `interface` (one round trip on a queue of its own).
bool WaylandHasGlobal(const char* interface);
// True once the connection has failed (the compositor went away); the wait must not poll it again.
bool WaylandLost();
// Flushes, then sleeps until the compositor's connection, `wakeFd` or one of `list`'s descriptors is readable or
// the list's time limit passes, marking the list's readable descriptors and reading what the compositor sent so
// that SDL's next pump dispatches it; the wake-up pipe is drained. False when it returned at once because events
// were already queued (the caller pumps); a time-out or an error also return false.
bool WaylandWaitForConnection(int wakeFd, WaitList& list);

}  // namespace plat
