// SPDX-License-Identifier: MIT
// The board in both palettes, measured from the screen as a reader would see it: the contrast of each time, the
// status line and the turn marker against the half behind it, and how plainly the running half stands out.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"

#include <cmath>
#include <map>

using namespace app_test;

namespace {

double Channel(int value) {
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(COLORREF c) {
    return 0.2126 * Channel(GetRValue(c)) + 0.7152 * Channel(GetGValue(c)) + 0.0722 * Channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Capture {
    int width = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Capture CaptureClient() {
    Capture c;
    c.width = platform_test::ScreenWidth();
    int height = platform_test::ScreenHeight() - kClientTop;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < c.width; ++x) c.pixels.push_back(platform_test::ScreenPixelColorref(x, y + kClientTop));
    return c;
}

// What a box shows: its commonest colour as the background, and the ink that stands out most from it among the
// colours of at least `minimum` pixels (the full-strength strokes of a text, not its smoothed edges).
struct Ink {
    COLORREF background = 0;
    COLORREF ink = 0;
    int inkPixels = 0;
    double contrast = 1.0;
};

Ink InkIn(const Capture& screen, RECT box, int minimum = 8) {
    std::map<COLORREF, int> count;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x) ++count[screen.at(x, y)];
    Ink found;
    int most = 0;
    for (auto [colour, n] : count)
        if (n > most) most = n, found.background = colour;
    for (auto [colour, n] : count) {
        double ratio = Contrast(colour, found.background);
        if (n >= minimum && colour != found.background && ratio > found.contrast)
            found.ink = colour, found.inkPixels = n, found.contrast = ratio;
    }
    return found;
}

// The boxes of the default 240 x 320 board: each half's time, the running half's status line and turn marker.
constexpr RECT kTimeA = {70, 2, 238, 48};
constexpr RECT kTimeB = {70, 136, 238, 182};
RECT StatusLine(LONG halfTop) { return RECT{72, halfTop + 62, 232, halfTop + 104}; }
RECT Marker(LONG halfBottom) { return RECT{4, halfBottom - 18, 18, halfBottom - 4}; }

struct Board {
    Ink timeA, timeB, status, marker, markerOnHalf;
    double halfA = 0, halfB = 0;  // the luminance of each half's background
};

Board Measure(BYTE runningSide) {
    Capture screen = CaptureClient();
    Board b;
    b.timeA = InkIn(screen, kTimeA);
    b.timeB = InkIn(screen, kTimeB);
    LONG top = runningSide == 1 ? 0 : 134;
    b.status = InkIn(screen, StatusLine(top));
    b.marker = InkIn(screen, Marker(top + 134), 4);
    // The marker's square against the half it stands in.
    b.markerOnHalf.background = screen.at(120, top + 67);
    b.markerOnHalf.ink = b.marker.background;
    b.markerOnHalf.inkPixels = 1;
    b.markerOnHalf.contrast = Contrast(b.markerOnHalf.ink, b.markerOnHalf.background);
    b.halfA = Luminance(b.timeA.background);
    b.halfB = Luminance(b.timeB.background);
    return b;
}

// Before the start (side B armed, "Press to start"), and after the start tap with side A's move text typed out.
void PlayAndMeasure(bool highContrast, Board* before, Board* after) {
    if (highContrast) StoreSetting(u"HighContrast", 1);
    ProgramRun run;
    run.Step([&] { *before = Measure(0); });
    run.Step([] { TapClient(120, 200); });
    run.Advance(4000);
    run.Step([&] { *after = Measure(1); });
    EXPECT_EQ(run.Run(), 0);
}

TEST(HighContrast, EveryTextAndTheTurnMarkerReachSevenToOneAndTheRunningHalfIsTheBrightOne) {
    Board before, after;
    PlayAndMeasure(true, &before, &after);
    for (const Board* b : {&before, &after}) {
        for (const Ink* ink : {&b->timeA, &b->timeB, &b->status, &b->marker, &b->markerOnHalf}) {
            EXPECT_GE(ink->contrast, 7.0) << "ink " << std::hex << ink->ink << " on " << ink->background;
            EXPECT_GT(ink->inkPixels, 0);
        }
    }
    // The running half is many times as bright as the waiting one, and the brightness follows the turn.
    EXPECT_GT(before.halfB, 10 * before.halfA + 0.4);
    EXPECT_GT(after.halfA, 10 * after.halfB + 0.4);
    // Black and yellow, with no red or green to tell apart: the halves differ in lightness alone.
    EXPECT_EQ(after.timeA.background, RGB(255, 215, 0));
    EXPECT_EQ(after.timeB.background, RGB(0, 0, 0));
}

TEST(HighContrast, WithoutTheSettingTheSeedsColoursStay) {
    Board before, after;
    PlayAndMeasure(false, &before, &after);
    EXPECT_EQ(before.timeA.background, COLOR_SIDE_A);
    EXPECT_EQ(before.timeB.background, COLOR_SIDE_B);
    EXPECT_EQ(after.timeA.background, COLOR_SIDE_A);
    // The waiting side's grey: the faint text high contrast exists for.
    EXPECT_EQ(after.timeB.ink, COLOR_IDLE_TEXT);
    EXPECT_LT(after.timeB.contrast, 1.2);
    EXPECT_EQ(before.timeA.ink, COLOR_IDLE_TEXT);
    EXPECT_NEAR(before.timeA.contrast, 1.84, 0.02);
}

}  // namespace
