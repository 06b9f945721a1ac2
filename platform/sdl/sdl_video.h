// SPDX-License-Identifier: MIT
// The SDL2 desktop window, for the SDL parts of the platform that need it.
#pragma once

#include <SDL.h>

namespace plat {

// The desktop window, or null before the platform starts.
SDL_Window* SdlMainWindow();

}  // namespace plat
