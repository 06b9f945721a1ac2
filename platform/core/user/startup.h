// SPDX-License-Identifier: MIT
// Start and end of the platform as a whole.
#pragma once

#include <string>

namespace plat {

// Opens the desktop backend and the screen once; false with a reason when there is no display. Later calls
// return the first result.
bool PlatformStart(std::string* error);
// Like PlatformStart, but a failure ends the process with one line on stderr (for callers that cannot go on).
void PlatformEnsureStarted();
bool PlatformStarted();
// Closes the desktop window and releases what the platform holds (sound, instance socket).
void PlatformShutdown();

}  // namespace plat
