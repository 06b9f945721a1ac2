// SPDX-License-Identifier: MIT
// Icons: icon groups (RT_GROUP_ICON) and their images (RT_ICON), decoded for drawing.
#pragma once

#include "formats/surface.h"

#include <win/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat {

// One image of an icon: colours (XRGB) and per-pixel opacity, 0 transparent to 255 opaque; from the AND
// mask (0 or 255), or from the alpha channel of 32-bit images.
struct IconImage {
    Surface image;
    std::vector<uint8_t> alpha;
};

// Decodes one RT_ICON image: a DIB whose height covers the colour rows and the 1-bit AND mask below them.
// PNG-compressed images are not supported. Nullopt when malformed.
std::optional<IconImage> DecodeIconImage(std::span<const uint8_t> dib);

// Every decodable image of icon group `name` in `module`, in group order; empty when there is none.
std::vector<IconImage> LoadIconImages(HINSTANCE module, LPCWSTR name);

// The image of `icon` whose width is nearest to `size` pixels (the larger on a tie), or null for an
// invalid handle. The pointer stays valid until DestroyIcon.
const IconImage* IconImageNearest(HICON icon, int size);

// The image as 0xAARRGGBB pixels, for backends that take an alpha channel (the desktop window's icon).
Surface IconToArgb(const IconImage& icon);

// Gives the desktop window every image of the first icon group of `module`, as a desktop shows a program by
// its first icon; false (and the icon left alone) when the module has no decodable one.
bool IconSetDesktop(HINSTANCE module);
// The largest ARGB image last given to the desktop window (empty before any).
const Surface& IconDesktop();

}  // namespace plat
