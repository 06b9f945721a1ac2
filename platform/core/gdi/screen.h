// SPDX-License-Identifier: MIT
// The screen: the composed framebuffer of every top-level window, and what of it must be shown again.
#pragma once

#include "gdi/surface.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Reads PENDRALL_SCREEN (WxH@DPI) once; 240x320 at 96 dpi by default, and for a value it refuses.
void ScreenConfigure();
// A PENDRALL_SCREEN value: width 120 to 4096 x height 160 to 4096, optionally @ dots per inch 48 to 960 (96 when
// left out), in whole numbers. False, with `why` saying what is wrong, for anything else; the outputs stay.
bool ParseScreenSetting(std::string_view text, int* width, int* height, int* dpi, std::string* why);
// Records that a screen rectangle changed (bounded list; overlapping or excess rectangles are merged).
void ScreenMarkDirty(const RECT& screenRect);
void ScreenMarkAllDirty();
// Composes the dirty rectangles from the windows' surfaces into the framebuffer and hands them to the backend.
void ScreenPresent();
// Composes the dirty rectangles into the framebuffer without presenting (tests read what a person would see),
// keeping for the next present only the rows that really changed.
void ScreenCompose();
// The composed screen (empty before anything was composed).
const PixelRows& ScreenFramebuffer();
// Pixels handed to the backend since the start (or the last reset): a measure of how lean presenting is.
uint64_t ScreenPresentedPixels();
void ScreenReset();

}  // namespace plat
