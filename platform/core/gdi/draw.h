// SPDX-License-Identifier: MIT
// Pieces shared by the drawing primitives and the text code: clipping a context and painting with brushes.
#pragma once

#include "gdi/dc.h"
#include "gdi/gdi_object.h"

#include <win/gdi.h>

namespace plat {

// The surface rectangle a context may change: its clip within its window's current surface; empty when the
// window has gone.
RECT DcDrawable(const Dc& dc);
inline RECT ClientToSurface(const Dc& dc, const RECT& r) { return RectOffset(r, dc.origin.x, dc.origin.y); }
// Fills a client rectangle of the context with `color`, clipped to `clipSurface` and the context, and marks what
// changed.
void FillClientRect(Dc& dc, const RECT& clientRect, COLORREF color, const RECT& clipSurface);
void FillClientRect(Dc& dc, const RECT& clientRect, COLORREF color);
// The colour a brush paints. Accepts brush objects (stock ones too) and the platform's `COLOR_* + 1` handles
// that stand for a system colour; false for the hollow brush and anything else.
bool BrushColor(HBRUSH brush, COLORREF* color);
// The colour a hollow brush object (NULL_BRUSH) stores: it paints nothing.
constexpr COLORREF kHollowBrushColor = CLR_INVALID;
// Gives every context of the pool back (platform reset).
void DcResetAll();
// Forgets every turned area's pixels and ends its contexts (gdi/turned_dc.cpp).
void TurnedAreasReset();

}  // namespace plat
