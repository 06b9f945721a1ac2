// SPDX-License-Identifier: MIT
// The composition of opaque text runs: a run drawn again as before, as on most clock ticks, changes nothing on
// screen. The runs it keeps are one named object, which the platform's reset empties.
#pragma once

#include "gdi/glyph_run.h"

namespace plat {

// Fills `area` (surface coordinates, already clipped) with the background colour and draws the run over it, as
// one change: the result is composed aside and only the rows that differ are written and marked. False, with
// nothing drawn, when the run would draw outside the area (the caller then fills and draws in turn).
bool DrawRunOver(Dc& d, const RECT& area, const FontObject& font, const char16_t* s, int n, int x, int y,
                 const RunOptions& o, const RECT& clip);
// Forgets every run kept (a fresh process state for tests).
void TextCompositionReset();
// A window surface was made or freed: no run kept can tell what another surface at the same address holds.
void TextCompositionSurfacesChanged();
// Pixels of `surface` within `surfaceRect` changed (every drawing that changes a window's pixels says so).
void TextCompositionTouched(const Surface* surface, const RECT& surfaceRect);
// What a drawing put on a rectangle, told apart exactly: a fill's pixel (no source), or a picture's handle,
// pixels, part and key colour.
struct DrawnWhat {
    uintptr_t source = 0;
    const void* pixels = nullptr;
    std::array<int, 9> values{};
    bool operator==(const DrawnWhat&) const = default;
};
// Whether `surfaceRect` of a window's `surface` still holds what the same drawing of that same rectangle left
// there, untouched since: an edge, an erase or a marker drawn again as on every clock tick need not read its
// pixels (a side line is a cache line a row) to find that nothing changes.
bool DrawingStillHeld(const Surface* surface, const RECT& surfaceRect, const DrawnWhat& what);
// Notes that `surfaceRect` of a window's `surface` was just drawn so (after its change was reported).
void DrawingHeldNow(const Surface* surface, const RECT& surfaceRect, const DrawnWhat& what);

}  // namespace plat
