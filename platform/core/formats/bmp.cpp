// SPDX-License-Identifier: MIT
// DIB decoding: BITMAPINFOHEADER, RGBQUAD palette, rows padded to 32 bits.
#include "formats/bmp.h"

#include "formats/res_format.h"

#include <cstdlib>

namespace plat {

namespace {

// Turns an uncompressed DIB into an XRGB surface whose first row is the top one. DecodeDib and
// DecodeBmpFile both hand over to Decode, which takes the header's place and, for a file, the
// offset of the rows. Decode holds the header, palette and row sizes against the span before it
// allocates the surface, so the pixel loop tests nothing but the palette index.
constexpr uint32_t kBiRgb = 0;

std::optional<DecodedDib> Decode(std::span<const uint8_t> bytes, size_t start, std::optional<size_t> bitsAt,
                                 int stacked) {
    res::Reader r{bytes};
    auto headerSize = r.u32(start);
    // The 40 bytes asked for cover all the fixed fields read below, which is why those reads are
    // dereferenced without a test.
    if (!headerSize || *headerSize < 40 || !r.has(start, *headerSize)) return std::nullopt;
    int32_t width = *r.i32(start + 4);
    int32_t height = *r.i32(start + 8);
    uint16_t planes = *r.u16(start + 12);
    uint16_t bpp = *r.u16(start + 14);
    uint32_t compression = *r.u32(start + 16);
    uint32_t coloursUsed = *r.u32(start + 32);
    if (planes != 1 || compression != kBiRgb) return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
    if (width <= 0 || width > kMaxDibSide || height == 0 || stacked < 1) return std::nullopt;
    bool topDown = height < 0;
    // Widened first, because the lowest 32-bit height has no positive counterpart in 32 bits.
    int64_t allRows = std::llabs(int64_t(height));
    // An icon 32 pixels high states a height of 64; with stacked = 2 that leaves 32 colour rows.
    if (allRows % stacked != 0 || (stacked > 1 && topDown)) return std::nullopt;
    int64_t rows = allRows / stacked;
    if (rows > kMaxDibSide) return std::nullopt;

    // Palettes: up to 2^bits entries for indexed data (0 meaning all of them); true-colour data may carry
    // an optional palette, which is skipped.
    size_t paletteCount = coloursUsed;
    if (bpp <= 8) {
        if (coloursUsed > (1u << bpp)) return std::nullopt;
        if (coloursUsed == 0) paletteCount = size_t(1) << bpp;
    } else if (coloursUsed > 256) {
        return std::nullopt;
    }
    size_t paletteAt = start + *headerSize;
    if (!r.has(paletteAt, paletteCount * 4)) return std::nullopt;
    std::vector<uint32_t> palette(bpp <= 8 ? paletteCount : 0);
    for (size_t i = 0; i < palette.size(); ++i) {
        size_t at = paletteAt + i * 4;
        palette[i] = (uint32_t(bytes[at + 2]) << 16) | (uint32_t(bytes[at + 1]) << 8) | bytes[at];
    }

    size_t bits = bitsAt ? *bitsAt : paletteAt + paletteCount * 4;
    // Bits rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so a row takes 3
    // words, 12 bytes.
    size_t stride = (size_t(width) * bpp + 31) / 32 * 4;
    if (!r.has(bits, stride * size_t(rows))) return std::nullopt;

    DecodedDib out{Surface(width, int(rows)), bpp, {}, bits + stride * size_t(rows)};
    // Pixels per metre to dots per inch, to the nearest; bounded so that a hostile value cannot overflow.
    const int32_t ppm = *r.i32(start + 28);
    // 5669 pixels per metre give 144; 3780, which is 96 dpi, stays under the bound and leaves the
    // default.
    if (ppm > 3800 && ppm < 1000000) out.dpi = int((int64_t(ppm) * 254 + 5000) / 10000);
    if (bpp == 32) out.alpha.resize(size_t(width) * size_t(rows));
    for (int y = 0; y < int(rows); ++y) {
        const uint8_t* src = bytes.data() + bits + stride * size_t(topDown ? y : rows - 1 - y);
        uint32_t* dst = out.image.row(y);
        for (int x = 0; x < width; ++x) {
            if (bpp <= 8) {
                unsigned perByte = 8 / bpp;
                // The leftmost pixel sits in the high bits: at 4 bits per pixel, x = 0 shifts by 4
                // and x = 1 by 0.
                unsigned shift = 8 - bpp * (x % perByte + 1);
                unsigned index = (src[x / perByte] >> shift) & ((1u << bpp) - 1);
                if (index >= palette.size()) return std::nullopt;
                dst[x] = palette[index];
            } else {
                const uint8_t* p = src + size_t(x) * (bpp / 8);
                dst[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                if (bpp == 32) out.alpha[size_t(y) * width + x] = p[3];
            }
        }
    }
    return out;
}

}  // namespace

std::optional<DecodedDib> DecodeDib(std::span<const uint8_t> dib, int stackedImages) {
    return Decode(dib, 0, std::nullopt, stackedImages);
}

std::optional<DecodedDib> DecodeBmpFile(std::span<const uint8_t> file) {
    constexpr size_t kFileHeader = 14;
    res::Reader r{file};
    auto bitsAt = r.u32(10);
    // The offset field ends at byte 14, so reading it also proves that file[0] and file[1] exist.
    if (!bitsAt || file[0] != 'B' || file[1] != 'M' || *bitsAt < kFileHeader) return std::nullopt;
    return Decode(file, kFileHeader, *bitsAt, 1);
}

}  // namespace plat
