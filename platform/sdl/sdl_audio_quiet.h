// SPDX-License-Identifier: MIT
// What SDL's audio says where there is no sound device: ALSA's library prints its configuration's errors on
// stderr at every open (eight lines for a machine without a sound card); the program says it once instead.
#pragma once

namespace plat {

// After SDL's audio subsystem has started: ALSA's error printer, when SDL loaded ALSA, is one that prints nothing.
void QuietAlsaErrors();
// A device that could not be opened: one line on stderr, the first time only.
void NoteNoSoundDevice(const char* why);

}  // namespace plat
