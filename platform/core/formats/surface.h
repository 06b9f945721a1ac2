// SPDX-License-Identifier: MIT
// A 32-bit XRGB pixel surface and the colour conversions around it.
#pragma once

#include <win/types.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Pixels are 0x00RRGGBB, rows top-down, no padding.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(std::max(w, 0)) * std::max(h, 0), fill) {}
    uint32_t* row(int y) { return pixels.data() + size_t(y) * width; }
    const uint32_t* row(int y) const { return pixels.data() + size_t(y) * width; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Rows of pixels somewhere in memory, `pitch` pixels apart: a surface's own, or a part of what a window shows.
struct PixelRows {
    uint32_t* first = nullptr;
    size_t pitch = 0;
    int width = 0;
    int height = 0;

    PixelRows() = default;
    PixelRows(uint32_t* f, size_t p, int w, int h) : first(f), pitch(p), width(w), height(h) {}
    explicit PixelRows(Surface& s) : first(s.pixels.data()), pitch(size_t(s.width)), width(s.width), height(s.height) {}
    uint32_t* row(int y) const { return first + size_t(y) * pitch; }
    bool contains(int x, int y) const { return first && x >= 0 && y >= 0 && x < width && y < height; }
};

inline uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorref(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

// Rectangle helpers; right and bottom are exclusive.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}
inline long RectArea(const RECT& r) { return RectEmpty(r) ? 0 : long(r.right - r.left) * (r.bottom - r.top); }
inline bool RectSame(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline RECT RectUnion(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
inline RECT RectOffset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline bool RectContains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Up to N rectangles kept apart, and the box around them all once more come; empty ones are left out. It holds its
// room itself, so adding allocates nothing.
template <size_t N>
class FewRects {
public:
    void Clear() { count_ = 0; }
    void Add(const RECT& r) {
        if (RectEmpty(r)) return;
        if (count_ == rects_.size()) {
            for (size_t i = 1; i < count_; ++i) rects_[0] = RectUnion(rects_[0], rects_[i]);
            count_ = 1;
            rects_[0] = RectUnion(rects_[0], r);
            return;
        }
        rects_[count_++] = r;
    }
    const RECT* begin() const { return rects_.data(); }
    const RECT* end() const { return rects_.data() + count_; }

private:
    std::array<RECT, N> rects_{};
    size_t count_ = 0;
};

// Sets `count` pixels from `out` on to `pixel`.
void FillPixels(uint32_t* out, size_t count, uint32_t pixel);
// Whether all `count` pixels from `in` on are `pixel`.
bool PixelsAre(const uint32_t* in, size_t count, uint32_t pixel);
// Fills `r` (clipped to the surface) with `pixel`.
void FillSurface(Surface& s, RECT r, uint32_t pixel);
// Copies `r` of `screen` into `out` with every pixel a scale x scale square, the screen's corner at (x, y) of
// `out`; the caller keeps the squares within `out`.
void CopyMagnified(const PixelRows& screen, const RECT& r, const PixelRows& out, int x, int y, int scale);

}  // namespace plat
