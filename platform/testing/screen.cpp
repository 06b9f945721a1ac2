// SPDX-License-Identifier: MIT
// Test hooks: the composed screen's pixels.
#include <win/testing.h>

#include "gdi/screen.h"
#include "formats/surface.h"
#include "user/window.h"

#include <cstdio>

namespace platform_test {

// Reads the composed screen back for tests: pixel reads and screenshots present the screen first,
// then take 0x00RRGGBB values from its framebuffer.
int ScreenWidth() { return plat::ScreenWidthPixels(); }
int ScreenHeight() { return plat::ScreenHeightPixels(); }

uint32_t ScreenPixel(int x, int y) {
    plat::ScreenPresent();
    const plat::PixelRows& fb = plat::ScreenFramebuffer();
    // A point outside the screen gives 0, the same value as a black pixel.
    return fb.contains(x, y) ? fb.row(y)[x] : 0;
}

COLORREF ScreenPixelColorref(int x, int y) { return plat::ToColorref(ScreenPixel(x, y)); }

bool SaveScreenshotPpm(const std::string& path) {
    plat::ScreenPresent();
    const plat::PixelRows& fb = plat::ScreenFramebuffer();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", fb.width, fb.height);
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) {
            uint32_t p = fb.row(y)[x];
            // Each cast keeps the low 8 bits: 0x00123456 becomes 0x12, 0x34, 0x56, the red, green,
            // blue order P6 needs.
            unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    // Closing flushes what stdio still buffers, so a failure there also returns false.
    return std::fclose(f) == 0;
}

}  // namespace platform_test
