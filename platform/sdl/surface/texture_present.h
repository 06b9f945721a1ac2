// SPDX-License-Identifier: MIT
// The present path of last resort on Wayland, where the compositor offers no shared memory for the window's
// pixels: an SDL renderer with one streaming texture the size of the screen, magnified by the renderer.
#pragma once

#include "formats/surface.h"

#include <win/types.h>

#include <SDL.h>

#include <string>

namespace plat {

// Settles what the GL library reads when it starts: called before the window is created.
void TexturePresentPrepare();
// Creates the renderer and the texture for `window` and a screen of w x h pixels shown `scale` times; false
// with a reason.
bool TexturePresentOpen(SDL_Window* window, int w, int h, int scale, std::string* error);
void TexturePresentClose();
// True between a successful open and the close.
bool TexturePresentActive();
// Uploads the given screen rectangles and shows the whole texture over the window.
void TexturePresent(const PixelRows& screen, const RECT* rects, int count);

}  // namespace plat
