// SPDX-License-Identifier: MIT
// The fall-back driver, SDL's window surface, lays the screen out at its window's own pixels as the X11 driver
// does, rather than magnifying it: under SDL's offscreen driver, whose windows have real surfaces and sizes but
// no desktop to show them on. Each case runs in a process of its own, the driver chosen before the platform starts.
#include "message_log.h"

#include "gdi/screen.h"
#include "sdl_video.h"
#include "user/startup.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

using namespace test_support;

namespace {

// The window surface's pixel, as XRGB.
uint32_t SurfacePixel(SDL_Window* window, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || x >= s->w || y >= s->h) return 0xDEAD;
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4),
               s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

TEST(SurfaceDriver, TheScreenIsLaidOutAtTheWindowsPixelsAndFollowsItsSize) {
    if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the video driver could be chosen";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("PENDRALL_SCALE");
    unsetenv("PENDRALL_SCREEN");
    StartLoggedWindows();
    HWND main = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    DrainMessages();
    SDL_Window* window = plat::SdlMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // The window is a whole multiple of the handheld's screen, and the screen is laid out at it.
    const int n = w / 240;
    ASSERT_GE(n, 1);
    EXPECT_EQ(h, 320 * n);
    EXPECT_EQ(platform_test::ScreenWidth(), w);
    EXPECT_EQ(platform_test::ScreenHeight(), h);
    EXPECT_EQ(plat::ScreenDpi(), 96 * n);

    // Made wider than tall, the screen is laid out again at the window's size, and shown at it, pixel for pixel.
    SDL_SetWindowSize(window, 640, 480);
    for (int i = 0; i < 5 && platform_test::ScreenWidth() != 640; ++i) {
        plat::SdlPumpEvents();
        DrainMessages();
    }
    EXPECT_EQ(platform_test::ScreenWidth(), 640);
    EXPECT_EQ(platform_test::ScreenHeight(), 480);
    EXPECT_EQ(plat::ScreenDpi(), 96);
    plat::ScreenPresent();
    for (auto [x, y] : {std::pair{5, 5}, {320, 240}, {634, 474}})
        EXPECT_EQ(SurfacePixel(window, x, y), platform_test::ScreenPixel(x, y)) << x << "," << y;
    platform_test::ResetPlatform();
}

}  // namespace
