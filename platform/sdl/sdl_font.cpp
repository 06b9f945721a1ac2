// SPDX-License-Identifier: MIT
// The text rasteriser: fontconfig picks the font file, SDL2_ttf opens it at a pixel size and renders glyphs.
#include "sdl_font.h"

#include "gdi/font.h"
#include "sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace plat {
namespace {

struct FontFile {
    std::string path;
    int index = 0;
    bool bold = false;    // the file's own weight is bold
    bool italic = false;  // the file's own slant is italic
};

// Asks fontconfig for the face name first (when given), then the generic family, with the weight and slant
// wanted. Empty when nothing matched.
FontFile MatchFile(const std::string& faceName, bool monospace, bool bold, bool italic) {
    FontFile out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    if (!faceName.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    // The handheld's own sans face is narrower than DejaVu Sans, and its texts (the status line) were laid out
    // for it: a face with Arial's metrics fits them, so prefer one where fontconfig has it.
    if (!monospace) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial"));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(monospace ? "monospace" : "sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return out;
    FcChar8* file = nullptr;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        out.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out.bold = weight >= FC_WEIGHT_DEMIBOLD;
        out.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return out;
}

class TtfFace : public FontFace {
public:
    TtfFace(TTF_Font* font, int size, bool antialias) : font_(font), antialias_(antialias) {
        ascent = TTF_FontAscent(font);
        descent = -TTF_FontDescent(font);
        lineGap = std::max(0, TTF_FontLineSkip(font) - TTF_FontHeight(font));
        emPixels = size;
        fixedPitch = TTF_FontFaceIsFixedWidth(font) != 0;
    }
    ~TtfFace() override { TTF_CloseFont(font_); }
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

protected:
    void Render(char32_t ch, Glyph& out) override {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphMetrics32(font_, ch, &minX, &maxX, &minY, &maxY, &advance) != 0) return;
        out.advance = advance;
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font_, ch, SDL_Color{255, 255, 255, 255});
        if (!rendered) return;
        if (rendered->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(rendered) == 0) {
            Crop(rendered, std::min(0, minX), -std::max(0, maxY - ascent), out);
            SDL_UnlockSurface(rendered);
        }
        SDL_FreeSurface(rendered);
    }

private:
    // Keeps the ink box of the rendered glyph. SDL2_ttf shifts the picture right when the glyph reaches left of
    // the pen and down when it rises above the ascent; (originX, originY) undo that.
    void Crop(SDL_Surface* s, int originX, int originY, Glyph& out) const {
        auto alpha = [&](int x, int y) {
            return uint8_t(static_cast<const uint32_t*>(static_cast<const void*>(
                               static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch))[x] >> 24);
        };
        int x0 = s->w, x1 = -1, y0 = s->h, y1 = -1;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (Covered(alpha(x, y))) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return;
        out.left = x0 + originX;
        out.top = y0 + originY;
        out.width = x1 - x0 + 1;
        out.height = y1 - y0 + 1;
        out.coverage.resize(size_t(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                uint8_t a = alpha(x0 + x, y0 + y);
                out.coverage[size_t(y) * out.width + x] = antialias_ ? a : (Covered(a) ? 255 : 0);
            }
    }
    // Without anti-aliasing a pixel is ink when at least half covered.
    bool Covered(uint8_t a) const { return antialias_ ? a != 0 : a >= 128; }

    TTF_Font* font_;
    bool antialias_;
};

// fontconfig's start (reading its configuration, some tens of files) runs beside the video's, which mostly
// waits for the display server; the video's start, or else the first font, joins it.
class FontconfigStart {
public:
    void Begin() {
        std::lock_guard lock(mutex_);
        if (begun_) return;
        begun_ = true;
        thread_ = std::thread([this] { ok_ = FcInit() == FcTrue; });
    }
    // Waits for the thread, if one runs.
    void Wait() {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) thread_.join();
    }
    bool Finish() {
        std::lock_guard lock(mutex_);
        if (!begun_) {
            begun_ = true;
            ok_ = FcInit() == FcTrue;
        }
        if (thread_.joinable()) thread_.join();
        return ok_;
    }
    ~FontconfigStart() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::thread thread_;
    bool begun_ = false;
    bool ok_ = false;
};
FontconfigStart g_fontconfigStart;

bool EnsureLibraries() {
    static bool ok = [] {
        if (!g_fontconfigStart.Finish()) return false;
        return TTF_WasInit() || TTF_Init() == 0;
    }();
    return ok;
}

// Fonts ask for a size as the character (em) height; a cell height is turned into the largest em size whose
// ascent + descent fits it.
int EmSizeForCell(TTF_Font* font, int cell) {
    int size = cell;
    TTF_SetFontSize(font, size);
    int height = std::max(1, TTF_FontHeight(font));
    size = std::max(1, (cell * size + height / 2) / height);
    for (int tries = 0; tries < 8; ++tries) {
        TTF_SetFontSize(font, size);
        if (TTF_FontHeight(font) > cell && size > 1) {
            --size;
            continue;
        }
        TTF_SetFontSize(font, size + 1);
        if (TTF_FontHeight(font) <= cell) {
            ++size;
            continue;
        }
        break;
    }
    return size;
}

using MatchKey = std::tuple<std::string, bool, bool, bool>;
using FaceKey = std::tuple<std::string, int, int, int, bool>;  // path, index, size, synthetic style, antialias

std::map<MatchKey, FontFile>& Matches() {
    static std::map<MatchKey, FontFile> matches;
    return matches;
}

// Faces stay open for the run: a font made again for a new game finds its glyphs already rendered.
std::map<FaceKey, std::shared_ptr<TtfFace>>& Faces() {
    static std::map<FaceKey, std::shared_ptr<TtfFace>> faces;
    return faces;
}

std::shared_ptr<FontFace> OpenFile(const FontFile& file, const FontRequest& r) {
    if (file.path.empty()) return nullptr;
    // A character height is the size itself, so a face opened before is found without reading the file again;
    // a cell height needs the file's metrics first.
    TTF_Font* font = nullptr;
    int size = r.pixels;
    if (r.cellHeight) {
        font = TTF_OpenFontIndex(file.path.c_str(), r.pixels, file.index);
        if (!font) return nullptr;
        size = EmSizeForCell(font, r.pixels);
    }
    // Bold or italic that the file does not have is made up by the rasteriser.
    int style = (r.bold && !file.bold ? TTF_STYLE_BOLD : 0) | (r.italic && !file.italic ? TTF_STYLE_ITALIC : 0);
    FaceKey key{file.path, file.index, size, style, r.antialias};
    auto found = Faces().find(key);
    if (found != Faces().end()) {
        if (font) TTF_CloseFont(font);
        return found->second;
    }
    if (!font && !(font = TTF_OpenFontIndex(file.path.c_str(), size, file.index))) return nullptr;
    TTF_SetFontSize(font, size);
    TTF_SetFontStyle(font, style);
    TTF_SetFontHinting(font, r.antialias ? TTF_HINTING_NORMAL : TTF_HINTING_MONO);
    TTF_SetFontKerning(font, 0);
    auto face = std::make_shared<TtfFace>(font, size, r.antialias);
    face->boldFace = r.bold;
    Faces().emplace(key, face);
    return face;
}

std::shared_ptr<FontFace> OpenFace(const FontRequest& r) {
    if (!EnsureLibraries()) return nullptr;
    auto file = [&](const std::string& name) -> const FontFile& {
        MatchKey key{name, r.monospace, r.bold, r.italic};
        auto it = Matches().find(key);
        if (it == Matches().end()) it = Matches().emplace(key, MatchFile(name, r.monospace, r.bold, r.italic)).first;
        return it->second;
    };
    if (auto face = OpenFile(file(r.faceName), r)) return face;
    // The named face could not be opened: the generic one stands in.
    if (!r.faceName.empty())
        if (auto face = OpenFile(file(std::string()), r)) return face;
    return nullptr;
}

}  // namespace

void SdlFontsPrepare() { g_fontconfigStart.Begin(); }
void SdlFontsWait() { g_fontconfigStart.Wait(); }

const FontBackend kSdlFonts{OpenFace};

}  // namespace plat
