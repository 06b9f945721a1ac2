// SPDX-License-Identifier: MIT
// The text rasteriser: fontconfig picks the font file, SDL2_ttf opens it at a pixel size and renders glyphs.
#include "sdl_font.h"

#include "gdi/font.h"
#include "kernel/host.h"
#include "sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A face that has the code point `ch`, for a glyph the chosen face lacks (Cyrillic or Greek in a face of Latin
// alone); empty when no installed font has it.
FontFile MatchFileWithChar(char32_t ch, bool bold, bool italic) {
    FontFile out;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    if (!pattern || !chars) {
        if (pattern) FcPatternDestroy(pattern);
        if (chars) FcCharSetDestroy(chars);
        return out;
    }
    FcCharSetAddChar(chars, FcChar32(ch));
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return out;
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    // fontconfig answers with its best face even when none has the character: only one that has it counts.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has && FcCharSetHasChar(has, FcChar32(ch)) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        out.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
    }
    FcPatternDestroy(match);
    return out;
}

// The font SDL2_ttf draws `ch` with in place of one that lacks it, at that size, style and hinting; null when no
// installed font has it (said once per character under PENDRALL_TRACE=1).
TTF_Font* FallbackFont(char32_t ch, int size, int style, int hinting);

// A font file as SDL2_ttf reads it, each read one pread at the offset asked for. FreeType seeks before every
// read it makes; through SDL's stdio stream that is a system call of its own and a refill of the buffer, some
// thirty system calls for each glyph rendered.
class FontStream {
public:
    // Null when the file cannot be opened.
    static std::unique_ptr<FontStream> Open(const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat info {};
        SDL_RWops* rw = fstat(fd, &info) == 0 ? SDL_AllocRW() : nullptr;
        if (!rw) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<FontStream>(fd, info.st_size, rw);
    }
    // Takes the descriptor and the stream.
    FontStream(int fd, Sint64 size, SDL_RWops* rw) : fd_(fd), size_(size), rw_(rw) {
        rw_->type = SDL_RWOPS_UNKNOWN;
        rw_->hidden.unknown.data1 = this;
        rw_->size = Size;
        rw_->seek = Seek;
        rw_->read = Read;
        rw_->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
        rw_->close = [](SDL_RWops*) { return 0; };  // the stream's owner frees it
    }
    ~FontStream() {
        SDL_FreeRW(rw_);
        close(fd_);
    }
    FontStream(const FontStream&) = delete;
    FontStream& operator=(const FontStream&) = delete;

    SDL_RWops* rw() const { return rw_; }

private:
    static Sint64 SDLCALL Size(SDL_RWops* c) { return Of(c).size_; }
    static Sint64 SDLCALL Seek(SDL_RWops* c, Sint64 offset, int whence) {
        FontStream& s = Of(c);
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s.at_ : s.size_;
        if (offset < -base) return SDL_SetError("seek before the start of a font file");
        s.at_ = base + offset;
        return s.at_;
    }
    static size_t SDLCALL Read(SDL_RWops* c, void* out, size_t size, size_t count) {
        FontStream& s = Of(c);
        if (size == 0 || count > SIZE_MAX / size) return 0;
        size_t want = size * count, done = 0;
        while (done < want) {
            ssize_t n = pread(s.fd_, static_cast<char*>(out) + done, want - done, off_t(s.at_ + Sint64(done)));
            if (n > 0)
                done += size_t(n);
            else if (n == 0 || errno != EINTR)
                break;
        }
        s.at_ += Sint64(done);
        return done / size;
    }
    static FontStream& Of(SDL_RWops* c) { return *static_cast<FontStream*>(c->hidden.unknown.data1); }

    int fd_;
    Sint64 size_;
    Sint64 at_ = 0;
    SDL_RWops* rw_;
};

// One open font file, shared by the faces of every size and style drawn from it: each open file keeps its own
// copies of the font's tables (in FreeType and in SDL2_ttf's shaper), some tens of kilobytes a file.
class TtfFile {
public:
    // Null when the file cannot be opened or is no font SDL2_ttf reads.
    static std::shared_ptr<TtfFile> Open(const std::string& path, int index, int size) {
        std::unique_ptr<FontStream> stream = FontStream::Open(path);
        if (!stream) return nullptr;
        TTF_Font* font = TTF_OpenFontIndexRW(stream->rw(), 0, size, index);
        if (!font) return nullptr;
        return std::make_shared<TtfFile>(std::move(stream), font);
    }
    TtfFile(std::unique_ptr<FontStream> stream, TTF_Font* font) : stream_(std::move(stream)), font_(font) {
        TTF_SetFontKerning(font, 0);
    }
    ~TtfFile() { TTF_CloseFont(font_); }  // before the stream it reads goes
    TtfFile(const TtfFile&) = delete;
    TtfFile& operator=(const TtfFile&) = delete;

    // The font set to a size, style and hinting; setting what is set already keeps SDL2_ttf's glyph cache.
    TTF_Font* Use(int size, int style, int hinting) {
        if (size != size_) TTF_SetFontSize(font_, size);
        if (style != style_) TTF_SetFontStyle(font_, style);
        if (hinting != hinting_) TTF_SetFontHinting(font_, hinting);
        size_ = size;
        style_ = style;
        hinting_ = hinting;
        return font_;
    }
    // The font at a size as freshly opened, plain and normally hinted (for sizing a cell).
    TTF_Font* AtSize(int size) { return Use(size, TTF_STYLE_NORMAL, TTF_HINTING_NORMAL); }

private:
    std::unique_ptr<FontStream> stream_;
    TTF_Font* font_;
    int size_ = -1, style_ = TTF_STYLE_NORMAL, hinting_ = TTF_HINTING_NORMAL;
};

class TtfFace : public FontFace {
public:
    TtfFace(std::shared_ptr<TtfFile> file, int size, int style, bool antialias)
        : file_(std::move(file)), size_(size), style_(style), antialias_(antialias) {
        TTF_Font* font = Font();
        ascent = TTF_FontAscent(font);
        descent = -TTF_FontDescent(font);
        lineGap = std::max(0, TTF_FontLineSkip(font) - TTF_FontHeight(font));
        emPixels = size;
        fixedPitch = TTF_FontFaceIsFixedWidth(font) != 0;
    }

protected:
    void Render(char32_t ch, Glyph& out) override {
        TTF_Font* font = Font();
        if (ch > 0x7F && !TTF_GlyphIsProvided32(font, ch))
            if (TTF_Font* other = FallbackFont(ch, size_, style_, antialias_ ? TTF_HINTING_NORMAL : TTF_HINTING_MONO))
                font = other;
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, ch, &minX, &maxX, &minY, &maxY, &advance) != 0) return;
        out.advance = advance;
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, ch, SDL_Color{255, 255, 255, 255});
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

    TTF_Font* Font() { return file_->Use(size_, style_, antialias_ ? TTF_HINTING_NORMAL : TTF_HINTING_MONO); }

    std::shared_ptr<TtfFile> file_;
    int size_;
    int style_;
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
int EmSizeForCell(TtfFile& file, int cell) {
    int size = cell;
    TTF_Font* font = file.AtSize(size);
    int height = std::max(1, TTF_FontHeight(font));
    size = std::max(1, (cell * size + height / 2) / height);
    for (int tries = 0; tries < 8; ++tries) {
        if (TTF_FontHeight(file.AtSize(size)) > cell && size > 1) {
            --size;
            continue;
        }
        if (TTF_FontHeight(file.AtSize(size + 1)) <= cell) {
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

using FileKey = std::tuple<std::string, int>;  // path, index

// Files stay open for the run, as the faces drawn from them do.
std::map<FileKey, std::shared_ptr<TtfFile>>& Files() {
    static std::map<FileKey, std::shared_ptr<TtfFile>> files;
    return files;
}

// Faces stay open for the run: a font made again for a new game finds its glyphs already rendered.
std::map<FaceKey, std::shared_ptr<TtfFace>>& Faces() {
    static std::map<FaceKey, std::shared_ptr<TtfFace>> faces;
    return faces;
}

std::shared_ptr<TtfFile> OpenTtfFile(const FontFile& file, int size) {
    FileKey key{file.path, file.index};
    auto found = Files().find(key);
    if (found != Files().end()) return found->second;
    std::shared_ptr<TtfFile> opened = TtfFile::Open(file.path, file.index, size);
    if (!opened) return nullptr;
    Files().emplace(key, opened);
    return opened;
}

std::shared_ptr<FontFace> OpenFile(const FontFile& file, const FontRequest& r) {
    if (file.path.empty()) return nullptr;
    std::shared_ptr<TtfFile> ttf = OpenTtfFile(file, r.pixels);
    if (!ttf) return nullptr;
    // A cell height is turned into the character height that fits it.
    int size = r.cellHeight ? EmSizeForCell(*ttf, r.pixels) : r.pixels;
    // Bold or italic that the file does not have is made up by the rasteriser.
    int style = (r.bold && !file.bold ? TTF_STYLE_BOLD : 0) | (r.italic && !file.italic ? TTF_STYLE_ITALIC : 0);
    FaceKey key{file.path, file.index, size, style, r.antialias};
    auto found = Faces().find(key);
    if (found != Faces().end()) return found->second;
    auto face = std::make_shared<TtfFace>(std::move(ttf), size, style, r.antialias);
    face->boldFace = r.bold;
    Faces().emplace(key, face);
    return face;
}

TTF_Font* FallbackFont(char32_t ch, int size, int style, int hinting) {
    static std::map<char32_t, FontFile> found;
    auto it = found.find(ch);
    if (it == found.end()) {
        it = found.emplace(ch, MatchFileWithChar(ch, (style & TTF_STYLE_BOLD) != 0, false)).first;
        if (it->second.path.empty() && HostTraceEnabled())
            std::fprintf(stderr, "pendrall: no installed font has the character U+%04X\n", unsigned(ch));
    }
    if (it->second.path.empty()) return nullptr;
    std::shared_ptr<TtfFile> file = OpenTtfFile(it->second, size);
    return file ? file->Use(size, style, hinting) : nullptr;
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
