// SPDX-License-Identifier: MIT
// The SDL backend as one table: SDL2 for the window, input and audio, SDL2_ttf with fontconfig for text, the
// X server and SDL's screen-saver switch for the idle countdown and inhibit, POSIX for the environment.
#include "sdl_backend.h"

namespace plat {

// SDL chooses among its own video drivers when the window opens, so this backend works anywhere.
const Backend kSdlBackend{"sdl", nullptr, &kSdlVideo, &kSdlAudio, &kSdlFonts, &kSdlPower, &kPosixHost};

}  // namespace plat
