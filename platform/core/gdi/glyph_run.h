// SPDX-License-Identifier: MIT
// Glyph runs: a run of text laid out into pieces of ink (glyph coverages and lines), and painted into a surface.
#pragma once

#include "gdi/dc.h"
#include "gdi/font.h"

#include <array>
#include <cstdint>
#include <vector>

namespace plat {

struct RunOptions {
    bool expandTabs = false;
    int tabStop = 0;           // pixels between tab stops
    const int* dx = nullptr;   // per-character advances (ExtTextOutW)
    const uint8_t* marks = nullptr;  // per-character underline marks (DrawTextW prefixes)
};

// Mix of one text colour over one background pixel for every coverage: nearly all ink of an opaque text lands
// on its own background, and a look-up is much cheaper than the blend.
struct BlendTable {
    uint32_t under = 0, color = 0;
    bool valid = false;
    std::array<uint32_t, 256> out{};
};

// One piece of a run's ink: a glyph whose coverage starts at (left, top), or with no glyph a line filling its
// box; the box is already clipped and never empty.
struct InkPiece {
    const Glyph* glyph = nullptr;
    int left = 0, top = 0;
    RECT box{};
    bool operator==(const InkPiece& o) const {
        return glyph == o.glyph && left == o.left && top == o.top && box.left == o.box.left &&
               box.top == o.box.top && box.right == o.box.right && box.bottom == o.box.bottom;
    }
};

// The code point at s[i], moving i past it (a surrogate pair is one).
char32_t NextCodePoint(const char16_t* s, int n, int& i);
// Line breaks are never drawn.
bool IsLineBreak(char32_t ch);
// The pen's advance for `ch` at `pen` (tabs to the next stop when they expand).
int AdvanceOf(FontFace& face, char32_t ch, int pen, const RunOptions& o);
// The width of a run.
int MeasureRun(FontFace& face, const char16_t* s, int n, const RunOptions& o);
// The table for `color` over `under`, kept for the last few pairs (a tick draws over the two sides' colours).
const BlendTable& TableFor(uint32_t under, uint32_t color);
bool Overlap(const RECT& a, const RECT& b);
bool Within(const RECT& inner, const RECT& outer);
// Lays out a run with the pen starting at (x, y), the top-left of the cell; appends its pieces, clipped, to
// `out` in drawing order and returns the rectangle they cover.
RECT LayoutRun(const FontObject& font, const char16_t* s, int n, int x, int y, const RunOptions& o, const RECT& clip,
               std::vector<InkPiece>& out);
// Paints the pieces from `from` on into `surface` in order, the ones before being there already. `table`, when
// given, holds the results over the pixel most of the ink is expected to land on; `plain` says the surface held
// only that pixel outside the pieces before `from`.
void PaintInk(Surface& surface, const std::vector<InkPiece>& pieces, uint32_t color, const BlendTable* table,
              bool plain, size_t from = 0);
// The pieces of the run being drawn, emptied; kept, so that laying out allocates only for a longer text.
std::vector<InkPiece>& RunPieces();
// Draws a run straight into the context's surface (surface coordinates); returns the rectangle that changed.
RECT DrawRunDirect(Dc& d, const FontObject& font, const char16_t* s, int n, int x, int y, const RunOptions& o,
                   const RECT& clip);

}  // namespace plat
