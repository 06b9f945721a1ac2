// SPDX-License-Identifier: MIT
// CreateFontIndirectW and the glyph cache of a face.
#include "gdi/font.h"

#include "backend.h"
#include "formats/utf.h"
#include "gdi/screen.h"

#include <algorithm>
#include <cstdio>

namespace plat {
namespace {

// Fonts beyond this size are drawn at it: a glyph's coverage grows with the square of the size.
constexpr int kMaxPixels = 512;

// Stands in when the system has no font that can be opened: text keeps plausible metrics but shows nothing.
class BlankFace : public FontFace {
public:
    explicit BlankFace(int pixels) {
        emPixels = pixels;
        ascent = (pixels * 4 + 4) / 5;
        descent = std::max(1, pixels - ascent);
    }

protected:
    void Render(char32_t, Glyph& out) override { out.advance = std::max(1, emPixels / 2); }
};

// A name with an unpaired surrogate names no face: the generic one is asked for.
std::string FaceNameUtf8(const WCHAR* name) {
    size_t length = 0;
    while (length < LF_FACESIZE && name[length]) ++length;
    std::string out;
    if (!Utf16ToUtf8(std::u16string_view(name, length), out)) out.clear();
    return out;
}

FontRequest RequestFor(const LOGFONTW& lf) {
    FontRequest r;
    r.faceName = FaceNameUtf8(lf.lfFaceName);
    // FF_MODERN (0x30) is the family of fixed-pitch faces.
    r.monospace = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == 0x30;
    r.bold = lf.lfWeight >= 600;
    r.italic = lf.lfItalic != 0;
    r.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
    if (lf.lfHeight < 0) {
        r.pixels = lf.lfHeight < -kMaxPixels ? kMaxPixels : int(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        r.pixels = std::min<LONG>(lf.lfHeight, kMaxPixels);
        r.cellHeight = true;
    } else {
        r.pixels = std::max(1, (12 * ScreenDpi() + 48) / 96);
    }
    return r;
}

}  // namespace

const Glyph& FontFace::GetGlyph(char32_t ch) {
    if (ch < latin_.size()) {
        auto& slot = latin_[ch];
        if (!slot) {
            slot = std::make_unique<Glyph>();
            Render(ch, *slot);
        }
        return *slot;
    }
    auto it = others_.find(ch);
    if (it != others_.end()) return it->second;
    Glyph& g = others_[ch];
    Render(ch, g);
    return g;
}

FontObject& DcFont(const Dc& dc) {
    if (auto* f = GdiGetAs<FontObject>(dc.font, OBJ_FONT)) return *f;
    return *GdiGetAs<FontObject>(DefaultFont(), OBJ_FONT);
}

}  // namespace plat

using namespace plat;

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return nullptr;
    FontRequest request = RequestFor(*lf);
    std::shared_ptr<FontFace> face = ActiveBackend().fonts->open(request);
    if (!face) {
        static bool warned = false;
        if (!warned) std::fprintf(stderr, "pendrall: no usable font found; text will not be shown\n");
        warned = true;
        face = std::make_shared<BlankFace>(request.pixels);
    }
    auto font = std::make_unique<FontObject>(*lf, std::move(face));
    font->underline = lf->lfUnderline != 0;
    font->strikeOut = lf->lfStrikeOut != 0;
    return GdiInsert(std::move(font));
}
