// SPDX-License-Identifier: MIT
// Fonts: the object behind HFONT, the face it draws with, and the cache of glyphs rendered once per face.
#pragma once

#include "gdi/dc.h"
#include "gdi/gdi_object.h"

#include <win/gdi.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat {

// One rendered glyph: 8-bit coverage of its ink box, placed relative to the pen at the top of the text cell.
struct Glyph {
    int advance = 0;
    int left = 0;  // ink box offset from the pen position
    int top = 0;   // ink box offset from the top of the cell
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width x height, rows top-down, 0 (none) to 255 (full)
};

// What a LOGFONTW asks the rasteriser for.
struct FontRequest {
    std::string faceName;  // UTF-8; empty for the generic face
    bool monospace = false;
    bool bold = false;
    bool italic = false;
    bool antialias = true;
    int pixels = 12;          // character (em) height, or cell height with `cellHeight`
    bool cellHeight = false;  // pixels is ascent + descent (a positive lfHeight)
};

// A face opened at one pixel size. Shared by every font that asks for the same face and size, and kept for the
// run, so that text drawn before is drawn again from the cache without allocating.
class FontFace {
public:
    virtual ~FontFace() = default;
    // The glyph of a code point, rendered on first use.
    const Glyph& GetGlyph(char32_t ch);

    int ascent = 0;    // pixels above the baseline
    int descent = 0;   // pixels below it
    int lineGap = 0;   // extra leading between lines
    int emPixels = 0;  // the character height
    bool fixedPitch = false;
    bool boldFace = false;

protected:
    // Fills the advance, ink box and coverage of a code point (advance only for one without ink).
    virtual void Render(char32_t ch, Glyph& out) = 0;

private:
    std::array<std::unique_ptr<Glyph>, 256> latin_;
    std::unordered_map<char32_t, Glyph> others_;
};

struct FontObject : GdiObject {
    FontObject(const LOGFONTW& lf, std::shared_ptr<FontFace> f) : GdiObject(OBJ_FONT), logfont(lf), face(std::move(f)) {}
    LOGFONTW logfont;
    std::shared_ptr<FontFace> face;  // never null: a blank face stands in when no font could be opened
    bool underline = false;
    bool strikeOut = false;
};

// The font a context draws with: the one selected, or the default font when that one was deleted.
FontObject& DcFont(const Dc& dc);

}  // namespace plat
