// SPDX-License-Identifier: MIT
// The SDL backend as one table: SDL2 for the window, input and audio, SDL2_ttf with fontconfig for text, the
// X server for the idle countdown, POSIX for the environment.
#include "sdl_backend.h"

#include "sdl_x11.h"

namespace plat {

const PowerBackend kSdlPower{X11IdleTimeout, X11ResetIdle};

// SDL chooses among its own video drivers when the window opens, so this backend works anywhere.
const Backend kSdlBackend{"sdl", nullptr, &kSdlVideo, &kSdlAudio, &kSdlFonts, &kSdlPower, &kPosixHost};

}  // namespace plat
