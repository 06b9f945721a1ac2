// SPDX-License-Identifier: MIT
// Pixel surfaces: the one primitive every drawing operation ends in.
#include "formats/surface.h"

#include <cstring>

namespace plat {

void FillPixels(uint32_t* out, size_t count, uint32_t pixel) {
    // Four pixels a store: the plain loop is not vectorised at the usual optimisation level, and fills are most
    // of what a clock tick draws.
    constexpr size_t kSeed = 64;
    const uint32_t four[4] = {pixel, pixel, pixel, pixel};
    size_t seed = std::min(count, kSeed);
    uint32_t* p = out;
    for (size_t left = seed; left >= 4; left -= 4, p += 4) std::memcpy(p, four, sizeof four);
    for (; p < out + seed; ++p) *p = pixel;
    // A long span copies what is already filled, many pixels a step; in steps of moderate size, which the
    // library copies with vector moves.
    constexpr size_t kStep = 512;
    for (size_t done = seed; done < count;) {
        size_t n = std::min({done, count - done, kStep});
        std::memcpy(out + done, out, n * sizeof *out);
        done += n;
    }
}

bool PixelsAre(const uint32_t* in, size_t count, uint32_t pixel) {
    if (count == 0) return true;
    if (in[0] != pixel) return false;
    // A long span is uniform when it equals itself shifted by one pixel, which the library's compare checks
    // many pixels at a time.
    if (count >= 32) return std::memcmp(in, in + 1, (count - 1) * sizeof *in) == 0;
    for (size_t i = 1; i < count; ++i)
        if (in[i] != pixel) return false;
    return true;
}

void FillSurface(Surface& s, RECT r, uint32_t pixel) {
    r = RectIntersect(r, RECT{0, 0, s.width, s.height});
    for (int y = r.top; y < r.bottom; ++y) FillPixels(s.row(y) + r.left, size_t(r.right - r.left), pixel);
}

void CopyMagnified(const PixelRows& screen, const RECT& r, const PixelRows& out, int x, int y, int scale) {
    const size_t width = size_t(r.right - r.left);
    const size_t outWidth = width * size_t(scale);
    for (int row = r.top; row < r.bottom; ++row) {
        const uint32_t* src = screen.row(row) + r.left;
        uint32_t* first = out.row(y + row * scale) + x + r.left * scale;
        // A magnified row is widened once and then copied to the rows below it.
        if (scale == 1) {
            std::memcpy(first, src, width * sizeof *src);
            continue;
        }
        uint32_t* d = first;
        for (size_t i = 0; i < width; ++i) d = std::fill_n(d, scale, src[i]);
        for (int sy = 1; sy < scale; ++sy)
            std::memcpy(out.row(y + row * scale + sy) + x + r.left * scale, first, outWidth * sizeof *first);
    }
}

}  // namespace plat
