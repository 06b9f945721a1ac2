// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP as a close request: a handler that only writes a byte to the main loop's wake-up
// pipe, so the one wait of the loop wakes whichever thread the kernel delivered the signal to.
#pragma once

namespace plat {

// Installs the handlers; each signal writes to `wakeFd` (non-blocking) and is remembered. Replaces SDL's own
// handlers, which SDL_HINT_NO_SIGNAL_HANDLERS keeps from being installed at all.
void SdlSignalsInstall(int wakeFd);
// Restores the default actions; a signal after this ends the process as usual.
void SdlSignalsRemove();
// True, once, when a signal came since the last call.
bool SdlSignalsTake();

}  // namespace plat
