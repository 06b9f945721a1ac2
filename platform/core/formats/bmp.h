// SPDX-License-Identifier: MIT
// Decoding device-independent bitmaps (BITMAPINFOHEADER data) into XRGB surfaces. Pure and bounds-checked:
// anything malformed gives nullopt, and nothing is read outside the span given.
#pragma once

#include "formats/surface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat {

struct DecodedDib {
    Surface image;       // XRGB, top-down
    int bitsPerPixel;    // as stored: 1, 4, 8, 24 or 32
    std::vector<uint8_t> alpha;  // per pixel for 32-bit data, empty otherwise
    size_t end;          // offset just past the colour rows (an icon's AND mask starts here)
    int dpi = 96;        // the screen's dpi the picture is drawn for: its header's resolution where that is
                         // above 96 dpi, else 96 (the 72 dpi many writers put there says nothing of a screen)
};

// Limits that keep a hostile header from asking for a huge surface.
constexpr int kMaxDibSide = 8192;

// A DIB as stored in a bitmap resource: header (40 bytes or a larger version), palette, then the rows,
// bottom-up for a positive height, top-down for a negative one. Uncompressed data of 1, 4, 8, 24 or
// 32 bits per pixel; a palette of more than 2^bits entries, or a pixel index outside it, is malformed.
// `stackedImages` > 1 is for icons, whose header height covers the colour image and its mask: only the
// first height / stackedImages rows are colour rows.
std::optional<DecodedDib> DecodeDib(std::span<const uint8_t> dib, int stackedImages = 1);

// A .bmp file: BITMAPFILEHEADER ("BM", sizes, offset of the rows), then the DIB.
std::optional<DecodedDib> DecodeBmpFile(std::span<const uint8_t> file);

}  // namespace plat
