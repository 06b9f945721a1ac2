// SPDX-License-Identifier: MIT
// The screen: the composed framebuffer of every top-level window, and what of it must be shown again.
#pragma once

#include "formats/surface.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The size of the screen in pixels and its dots per inch.
int ScreenWidthPixels();
int ScreenHeightPixels();
int ScreenDpi();
// A frame part's size at 96 dpi, in pixels at the screen's dpi (dpi/96 as large, rounded down): the taskbar,
// menu bar, captions, boxes and rows grow with the text they hold. At 96 dpi it is the size itself.
int DpiScaled(int pixels96);
// The whole enlargement of pictures at the screen's dpi: dpi/96 rounded down, at least 1.
int DpiPictureScale();
// The top-level windows as the screen composes them, given by the window manager (user/window.cpp registers
// them before any window exists): `count` windows in Z order, bottom first, and for each whether it is shown,
// with its surface and its rectangle on the screen.
struct ScreenLayer {
    const Surface* surface = nullptr;
    RECT rect{};
};
struct ScreenLayers {
    size_t (*count)();
    bool (*shown)(size_t index, ScreenLayer* out);
};
void ScreenSetLayers(const ScreenLayers& layers);
// Whether the screen is shown in the backend's window (from its start to its shutdown, user/startup.cpp); before,
// it is composed for no one.
void ScreenSetPresenting(bool on);
// Gives the screen another size and dpi, before any window exists or from ScreenRelayOut; nothing for the size
// it has. Its pixels are made anew at the next composition, whole.
void ScreenSetSize(int width, int height, int dpi);
// The screen laid out again at `width` x `height` pixels and `dpi` (clamped to what PENDRALL_SCREEN accepts): its
// size set, and the window manager's hook (registered by user/window.cpp) re-placing the windows that follow the
// screen's edges, which lay themselves out again. Nothing when size and dpi are as they are. Called from the
// message loop (user/input.cpp, for a desktop window the window system resized).
void ScreenRelayOut(int width, int height, int dpi);
// The window manager's part of a new screen size: called with the size and dpi the screen had before.
void ScreenSetRelayOutHook(void (*hook)(int oldWidth, int oldHeight, int oldDpi));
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
