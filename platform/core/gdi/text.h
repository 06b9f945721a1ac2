// SPDX-License-Identifier: MIT
// The text functions' internal hooks.
#pragma once

#include "gdi/dc.h"

#include <cstddef>

namespace plat {

// Called with every text ExtTextOutW or DrawTextW draws: the characters drawn, the count the caller passed, the
// rectangle and reference point in client coordinates, and the flags (tests keep a record of them).
using TextObserver = void (*)(const Dc& dc, const char16_t* text, size_t length, int count, const RECT& rect, int x,
                              int y, UINT flags, bool viaDrawText);
void TextSetObserver(TextObserver observer);

}  // namespace plat
