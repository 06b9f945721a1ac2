// SPDX-License-Identifier: MIT
// The desktop portal's appearance settings (high contrast, reduced motion) asked at start and followed while the
// program runs, over a libdbus connection of its own served from the main loop's one wait: nothing waits for the
// portal, and where no session bus or no portal runs nothing is kept.
#pragma once

namespace plat {

// Asks the portal once, as early as may be (before the desktop window exists); later calls do nothing.
void PortalLookStart();
// Lets go of the connection (the platform's shutdown).
void PortalLookStop();

}  // namespace plat
