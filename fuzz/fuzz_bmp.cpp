// SPDX-License-Identifier: MIT
// Fuzzes the BMP readers: whole files, bare DIBs and icon images. What they accept must be a consistent picture
// no larger than the limit.
#include "formats/bmp.h"
#include "gdi/icon.h"

#include <cstdlib>

namespace {

void CheckShape(const plat::Surface& s, size_t alphaSize) {
    bool sized = s.width > 0 && s.height > 0 && s.width <= plat::kMaxDibSide && s.height <= plat::kMaxDibSide;
    size_t pixels = size_t(s.width) * size_t(s.height);
    if (!sized || s.pixels.size() != pixels || (alphaSize != 0 && alphaSize != pixels)) std::abort();
}

void CheckDib(const std::optional<plat::DecodedDib>& dib, size_t inputSize) {
    if (!dib) return;
    CheckShape(dib->image, dib->alpha.size());
    if (dib->end > inputSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    CheckDib(plat::DecodeBmpFile(bytes), size);
    CheckDib(plat::DecodeDib(bytes), size);
    CheckDib(plat::DecodeDib(bytes, 2), size);
    if (auto icon = plat::DecodeIconImage(bytes)) {
        CheckShape(icon->image, icon->alpha.size());
        plat::Surface argb = plat::IconToArgb(*icon);
        if (argb.pixels.size() != icon->image.pixels.size()) std::abort();
    }
    return 0;
}
