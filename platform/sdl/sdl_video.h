// SPDX-License-Identifier: MIT
// The SDL2 desktop window and its events, for the SDL parts of the platform that need them.
#pragma once

#include <SDL.h>

namespace plat {

// The desktop window, or null before the platform starts.
SDL_Window* SdlMainWindow();
// The whole magnification of the desktop window: a screen pixel is scale x scale window pixels.
int SdlWindowScale();
// Turns one SDL event into input events (sdl_events.cpp).
void SdlHandleEvent(const SDL_Event& e);
// Handles every pending SDL event without waiting.
void SdlPumpEvents();

}  // namespace plat
