// SPDX-License-Identifier: MIT
// Opaque runs composed aside over their background and written only where they change on screen.
#include "gdi/text_compose.h"

#include "gdi/draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace plat {

namespace {

// Where a window's surface may differ from a run last written to it: the rectangles drawn over since, in the
// run's own coordinates, a few of them apart and the box around them beyond that.
using Differences = FewRects<4>;

// A run composed over its background, kept with what it was composed from: the clock draws the same texts
// again on most ticks. The face is held so that the glyphs the pieces point to stay.
struct ComposedRun {
    std::shared_ptr<FontFace> face;
    uint32_t background = 0, color = 0;
    std::vector<InkPiece> pieces;  // relative to the composed area
    Surface pixels;
    // Where it was written last, and where that window surface may differ from it since: everything that
    // changes a window's pixels reports it (DcTouched), and a new or freed surface forgets every place.
    const Surface* target = nullptr;
    uint64_t epoch = 0;
    RECT placed{};
    Differences differs;
};

uint64_t g_surfaceEpoch = 1;

// The runs kept: two, the running time and the status line of a tick.
struct TextComposition {
    std::array<ComposedRun, 2> kept;
    size_t next = 0;
};
TextComposition g_composition;

// The drawings known to hold: a board's edges, erases and markers, both halves' worth, with room to spare.
struct HeldFill {
    const Surface* surface = nullptr;
    uint64_t epoch = 0;
    RECT rect{};
    DrawnWhat what;
};
constexpr size_t kHeldFills = 32;
struct HeldFills {
    std::array<HeldFill, kHeldFills> fills;
    size_t next = 0;
    size_t hint = 0;  // where the next fill is looked for first: a tick repeats its fills in the same order
};
HeldFills g_held;

// Marks the changed pixels of consecutive rows as few rectangles: a row joins the band above it while the band
// grown by it covers few pixels that did not change.
class ChangeBands {
public:
    ChangeBands(Dc& dc, int x, int y) : dc_(dc), x_(x), y_(y) {}
    void Add(int row, int left, int right) {
        RECT line{left, row, right, row + 1};
        RECT grown = RectUnion(band_, line);
        long spare = RectArea(grown) - RectArea(band_) - (right - left);
        if (!RectEmpty(band_) && (band_.bottom != row || spare > kSparePixels)) {
            Flush();
            grown = line;
        }
        band_ = grown;
    }
    void Flush() {
        if (!RectEmpty(band_)) DcTouched(dc_, RectOffset(band_, x_, y_));
        band_ = RECT{};
    }

private:
    static constexpr long kSparePixels = 64;
    Dc& dc_;
    int x_, y_;
    RECT band_{};
};

// The first and the last pixel of [left, right) where two rows differ (they differ there somewhere): a new
// letter at the end of a status line is found past the unchanged ones a few words at a time.
constexpr int kScanStep = 8;
int FirstDifference(const uint32_t* a, const uint32_t* b, int left, int right) {
    while (right - left > kScanStep && std::memcmp(a + left, b + left, kScanStep * sizeof(uint32_t)) == 0)
        left += kScanStep;
    while (a[left] == b[left]) ++left;
    return left;
}
int LastDifference(const uint32_t* a, const uint32_t* b, int left, int right) {
    while (right - left > kScanStep &&
           std::memcmp(a + right - kScanStep, b + right - kScanStep, kScanStep * sizeof(uint32_t)) == 0)
        right -= kScanStep;
    while (a[right - 1] == b[right - 1]) --right;
    return right - 1;
}

}  // namespace

void TextCompositionReset() {
    g_composition = TextComposition{};
    g_held = HeldFills{};
}

void TextCompositionSurfacesChanged() { ++g_surfaceEpoch; }

void TextCompositionTouched(const Surface* surface, const RECT& surfaceRect) {
    for (ComposedRun& k : g_composition.kept)
        if (k.target == surface && k.epoch == g_surfaceEpoch)
            k.differs.Add(RectOffset(RectIntersect(surfaceRect, k.placed), -k.placed.left, -k.placed.top));
    const RECT& r = surfaceRect;
    for (HeldFill& f : g_held.fills)
        if (f.surface == surface && f.rect.left < r.right && r.left < f.rect.right && f.rect.top < r.bottom &&
            r.top < f.rect.bottom)
            f.surface = nullptr;
}

bool DrawingStillHeld(const Surface* surface, const RECT& surfaceRect, const DrawnWhat& what) {
    for (size_t n = 0, i = g_held.hint; n < kHeldFills; ++n, i = (i + 1) % kHeldFills) {
        const HeldFill& f = g_held.fills[i];
        if (f.surface == surface && f.epoch == g_surfaceEpoch && RectSame(f.rect, surfaceRect) && f.what == what) {
            g_held.hint = (i + 1) % kHeldFills;
            return true;
        }
    }
    return false;
}

void DrawingHeldNow(const Surface* surface, const RECT& surfaceRect, const DrawnWhat& what) {
    HeldFill* slot = nullptr;
    for (HeldFill& f : g_held.fills)
        if (f.surface == surface && RectSame(f.rect, surfaceRect)) slot = &f;
    if (!slot) {
        // A free slot (or one of a surface gone) first, else the oldest.
        for (HeldFill& f : g_held.fills)
            if (!slot && (!f.surface || f.epoch != g_surfaceEpoch)) slot = &f;
        if (!slot) {
            slot = &g_held.fills[g_held.next];
            g_held.next = (g_held.next + 1) % kHeldFills;
        }
    }
    *slot = HeldFill{surface, g_surfaceEpoch, surfaceRect, what};
    g_held.hint = size_t(slot - g_held.fills.data() + 1) % kHeldFills;
}

// Fills `area` (surface coordinates, already clipped) with the background colour and draws the run over it, as
// one change: the result is composed aside and only the rows that differ are written and marked, so a text
// drawn again unchanged, as on most clock ticks, changes and presents nothing. False, with nothing drawn, when
// the run would draw outside the area (the caller then fills and draws in turn).
bool DrawRunOver(Dc& d, const RECT& area, const FontObject& font, const char16_t* s, int n, int x, int y,
                 const RunOptions& o, const RECT& clip) {
    if (!d.surface || RectEmpty(area)) return false;
    std::vector<InkPiece>& pieces = RunPieces();
    RECT ink = LayoutRun(font, s, n, x, y, o, clip, pieces);
    if (!RectEmpty(ink) && !Within(ink, area)) return false;
    for (InkPiece& p : pieces) {
        p.left -= area.left;
        p.top -= area.top;
        p.box = RectOffset(p.box, -area.left, -area.top);
    }
    int width = area.right - area.left, height = area.bottom - area.top;
    uint32_t background = ToPixel(d.bkColor), color = ToPixel(d.textColor);
    auto& kept = g_composition.kept;
    const BlendTable& table = TableFor(background, color);
    // The run composed from the same pieces, or else one composed over the same background, which needs only the
    // pieces that differ.
    ComposedRun* run = nullptr;
    bool same = false;
    for (ComposedRun& k : kept) {
        if (k.face != font.face || k.pixels.width != width || k.pixels.height != height ||
            k.background != background || k.color != color)
            continue;
        same = k.pieces == pieces;
        run = &k;
        if (same) break;
    }
    if (run && !same) {
        // The pieces after the first difference are painted again once the old ones are wiped back to the
        // background; that gives the same pixels only when no old one touches a piece that stays.
        size_t common = 0;
        while (common < run->pieces.size() && common < pieces.size() && run->pieces[common] == pieces[common])
            ++common;
        bool apart = true;
        for (size_t i = common; i < run->pieces.size() && apart; ++i)
            for (size_t j = 0; j < common && apart; ++j) apart = !Overlap(run->pieces[i].box, pieces[j].box);
        if (apart) {
            RECT amended{};
            for (size_t i = common; i < run->pieces.size(); ++i) {
                FillSurface(run->pixels, run->pieces[i].box, background);
                amended = RectUnion(amended, run->pieces[i].box);
            }
            for (size_t i = common; i < pieces.size(); ++i) amended = RectUnion(amended, pieces[i].box);
            run->pieces = pieces;
            PaintInk(run->pixels, pieces, color, &table, true, common);
            run->differs.Add(RectIntersect(amended, RECT{0, 0, width, height}));
            same = true;
        }
    }
    if (!same) {
        if (!run) {
            // Room in every slot for the largest area and the longest text drawn so far, so that drawing texts
            // of the sizes drawn before allocates nothing, whichever slot they land in.
            size_t pieceRoom = std::max<size_t>(pieces.size(), 128);
            size_t pixelRoom = size_t(width) * size_t(height);
            for (ComposedRun& k : kept) {
                k.pixels.pixels.reserve(std::max(k.pixels.pixels.capacity(), pixelRoom));
                k.pieces.reserve(std::max(k.pieces.capacity(), pieceRoom));
            }
            run = &kept[g_composition.next];
            g_composition.next = (g_composition.next + 1) % kept.size();
        }
        run->face = font.face;
        run->background = background;
        run->color = color;
        run->pieces = pieces;
        run->target = nullptr;  // composed anew: compared whole
        Surface& out = run->pixels;
        out.width = width;
        out.height = height;
        size_t count = size_t(width) * size_t(height);
        if (out.pixels.size() < count) out.pixels.resize(count);
        FillPixels(out.pixels.data(), count, background);
        PaintInk(out, pieces, color, &table, true);
    }
    // Only the pixels that differ are written and marked, in bands of rows that differ alike: an opaque time
    // drawn over the board's edge changes a row or two and an edge column, which the edge drawn next puts back,
    // and the box around both would send the whole time to the screen for nothing. Where the run was written
    // here last, only the places drawn over since (and what the run itself changed) are compared.
    bool known = run->target == d.surface && run->epoch == g_surfaceEpoch && RectSame(run->placed, area);
    // A copy: the writes below report themselves, and would add to the list being walked.
    Differences compared;
    if (known)
        compared = run->differs;
    else
        compared.Add(RECT{0, 0, width, height});
    ChangeBands bands(d, area.left, area.top);
    for (const RECT& r : compared) {
        size_t rowBytes = size_t(r.right - r.left) * sizeof(uint32_t);
        for (int row = r.top; row < r.bottom; ++row) {
            uint32_t* dst = d.surface->row(area.top + row) + area.left;
            const uint32_t* src = run->pixels.row(row);
            if (std::memcmp(dst + r.left, src + r.left, rowBytes) == 0) continue;
            const int left = FirstDifference(dst, src, r.left, r.right);
            const int right = LastDifference(dst, src, left, r.right) + 1;
            std::memcpy(dst + left, src + left, size_t(right - left) * sizeof(uint32_t));
            bands.Add(row, left, right);
        }
        bands.Flush();
    }
    // The area now shows the run: its own writes above are no differences.
    run->target = d.surface;
    run->epoch = g_surfaceEpoch;
    run->placed = area;
    run->differs.Clear();
    return true;
}

}  // namespace plat
