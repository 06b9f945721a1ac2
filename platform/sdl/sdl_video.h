// SPDX-License-Identifier: MIT
// The SDL2 desktop window and its events, for the SDL parts of the platform that need them.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace plat {

// The desktop window, or null before the platform starts.
SDL_Window* SdlMainWindow();
// The whole magnification of the desktop window: a screen pixel is scale x scale window pixels.
int SdlWindowScale();
// Where the screen lies in the desktop window: its top-left corner in window pixels and its scale.
void SdlScreenPlacement(int* x, int* y, int* scale);
// Maps a window point to a screen point; false when it lies outside the screen (in the fill around it).
bool SdlToScreen(int windowX, int windowY, int* screenX, int* screenY);
// A phone or small tablet held upright, taller than wide and no larger than the screen at three times: there the
// window starts full screen.
bool SdlStartsFullScreen(int desktopWidth, int desktopHeight, int screenWidth, int screenHeight);
// The number that changes whenever the window's pixels may have moved or been made anew, after counting one
// more change where `madeAnew` (for the drivers' ScreenMemory).
uint64_t SdlWindowPixelsGeneration(bool madeAnew);
// The desktop window changed its size (maximised, full screen, restored): the screen is placed anew, and where
// the screen is laid out at the window's own pixels, laid out again at the size the window gives.
void SdlWindowResized();
// The screen a desktop window of w x h pixels is laid out at, where the screen is not magnified: taller than wide,
// the largest whole multiple n of the 240 x 320 handheld that fits, at 96n dpi; wider than tall, the window's
// whole size (the halves side by side) at 96 dpi times the whole number of 320-pixel heights it holds.
void SdlSharpScreenFor(int w, int h, int* screenW, int* screenH, int* dpi);
// Turns SDL's text input on or off (sdl_events.cpp).
void SdlSetTextInput(bool on);
// Turns one SDL event into input events (sdl_events.cpp).
void SdlHandleEvent(const SDL_Event& e);
// Handles every pending SDL event without waiting.
void SdlPumpEvents();

}  // namespace plat
