// SPDX-License-Identifier: MIT
// Screens above 96 dpi: the board's fixed offsets and pictures and the platform's frame parts are dpi/96 their
// 96-dpi sizes, and the status line never covers the running time. Each case sets the screen before the
// platform starts (it is read once), so every case runs in a process of its own.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "shell/shell.h"
#include "shell/menu_bar.h"
#include "user/popup_menu.h"
#include "user/startup.h"
#include "user/taskbar.h"

#include <cstdlib>
#include <string>

using namespace app_test;

namespace {

constexpr size_t kPauseButton = 3;

// The screen is 240 x 320 at 96 dpi, made k times as large at k times the dpi.
int StartScreen(int k) {
    if (plat::PlatformStarted()) return 0;
    std::string screen = std::to_string(240 * k) + "x" + std::to_string(320 * k) + "@" + std::to_string(96 * k);
    setenv("PENDRALL_SCREEN", screen.c_str(), 1);
    return k;
}

int Height(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

class Scaled : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        k_ = StartScreen(GetParam());
        if (!k_) GTEST_SKIP() << "the platform started before the screen could be set";
    }
    int k_ = 1;
};

// ---- The running time and the status line ----

TEST_P(Scaled, TheStatusFillNeverCoversTheRunningTime) {
    const int k = k_;
    ProgramRun run;
    const int clientTop = 26 * k;
    RECT timeBox = {}, statusBox = {};
    int inkInLowerTimeRows = 0;
    run.Step([&] { platform_test::Tap(120 * k, clientTop + 200 * k); })  // the start tap on side B's half
        .Step([] { platform_test::ClearTextRecord(); })
        .Advance(4000)
        .Step([&] {
            // Side A runs: its time is drawn right-aligned at the top of its half, the status text below it.
            for (const auto& drawn : DrawnTexts(true))
                if (drawn.rect.top == rectA.top && drawn.rect.bottom == rectA.bottom) timeBox = drawn.rect;
            for (const auto& drawn : DrawnTexts(false)) statusBox = drawn.rect;
            HDC dc = GetDC(MainWindow());
            SelectObject(dc, timeFont);
            SIZE size = {};
            GetTextExtentPoint32W(dc, u"0:04:57", 7, &size);
            ReleaseDC(MainWindow(), dc);
            timeBox.bottom = timeBox.top + size.cy;
            timeBox.left = timeBox.right - size.cx;
            // The lower third of the glyphs, which the status fill used to erase on every tick.
            for (int y = timeBox.top + size.cy * 2 / 3; y < timeBox.bottom; ++y)
                for (int x = timeBox.left; x < timeBox.right; ++x)
                    if (platform_test::ScreenPixelColorref(x, clientTop + y) == RGB(0, 0, 0)) ++inkInLowerTimeRows;
        });
    EXPECT_EQ(run.Run(), 0);
    ASSERT_GT(timeBox.right, 0) << "side A's time was drawn";
    ASSERT_GT(statusBox.right, 0) << "the status line was drawn";
    EXPECT_GE(statusBox.top, timeBox.bottom) << "the status fill starts below the time's text";
    EXPECT_GT(inkInLowerTimeRows, 0) << "the lower rows of the running time still show";
}

// ---- The board's offsets and pictures ----

TEST_P(Scaled, BoardOffsetsAndPicturesAreDpiOver96TheirSize) {
    const int k = k_;
    ProgramRun run;
    RECT client = {}, a = {}, b = {}, status = {};
    run.Step([&] {
        GetClientRect(MainWindow(), &client);
        a = rectA;
        b = rectB;
        for (const auto& drawn : DrawnTexts(false)) status = drawn.rect;
    });
    BITMAP knight = {}, heart = {}, marker = {};
    run.Step([&] {
        GetObjectW(knightLightBitmap, sizeof knight, &knight);
        GetObjectW(heartBitmap, sizeof heart, &heart);
        GetObjectW(turnMarkerBitmap, sizeof marker, &marker);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(boardDpi, 96 * k);
    // The knights and the heart come drawn at the screen's size; the marker's pixel letter is enlarged.
    EXPECT_EQ(pictureDpi, 96 * k);
    EXPECT_EQ(knight.bmWidth, 61 * k);
    EXPECT_EQ(knight.bmHeight, 112 * k);
    EXPECT_EQ(heart.bmWidth, 14 * k);
    EXPECT_EQ(marker.bmWidth, 14);
    EXPECT_EQ(b.bottom, client.bottom - 26 * k) << "the strip below side B";
    EXPECT_EQ(a.bottom, b.bottom / 2);
    // Before the start side B runs: the status text's rectangle inside side B's half.
    EXPECT_EQ(status.left, 70 * k);
    EXPECT_EQ(status.top, b.top + 60 * k);
    EXPECT_EQ(status.right, client.right - 6 * k);
    EXPECT_EQ(status.bottom, b.bottom - 30 * k);
    // The light knight: white from its inset on, dpi/96 times its 61 x 112 pixels.
    const int top = 26 * k;
    auto pixel = [&](int x, int y) { return platform_test::ScreenPixelColorref(x, top + y); };
    int whiteRows = 0, whiteColumns = 0;
    for (int y = 0; y < 130 * k; ++y)
        for (int x = 0; x < 70 * k; ++x)
            if (pixel(x, y) == RGB(255, 255, 255)) {
                whiteRows = std::max(whiteRows, y + 1);
                whiteColumns = std::max(whiteColumns, x + 1);
            }
    EXPECT_LE(whiteRows, 4 * k + 112 * k);
    EXPECT_GT(whiteRows, 4 * k + 100 * k) << "the knight is drawn " << k << " times as tall";
    EXPECT_LE(whiteColumns, 4 * k + 61 * k);
    EXPECT_GT(whiteColumns, 4 * k + 50 * k);
}

// ---- The platform's frame parts ----

TEST_P(Scaled, FramePartsAreDpiOver96TheirSize) {
    const int k = k_;
    ProgramRun run;
    int taskbar = 0, bar = 0, pauseWidth = 0, separator = 0, caption = 0, clientTop = 0;
    run.Step([&] {
           taskbar = Height(plat::TaskbarWindow());
           HWND menuBar = plat::MenuBarOf(MainWindow());
           bar = Height(menuBar);
           RECT pause = plat::MenuBarButtonRect(menuBar, kPauseButton);
           pauseWidth = pause.right - pause.left;
           RECT main = {};
           GetWindowRect(MainWindow(), &main);
           clientTop = main.top;
           platform_test::Key(VK_F10, 0, 0);
       })
        .Step([&] {
            HWND popup = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow()));
            ASSERT_NE(popup, nullptr);
            RECT row = plat::PopupMenuItemRect(popup, 1);  // the separator after "&Play Setup Game"
            separator = row.bottom - row.top;
            platform_test::Key(VK_ESCAPE, 27, 0);
        })
        .Step([] { PostCommand(IDM_ABOUT); })
        .Step([&] {
            HWND about = OwnedWindow();
            ASSERT_NE(about, nullptr);
            RECT outer = {}, inner = {};
            GetWindowRect(about, &outer);
            GetClientRect(about, &inner);
            POINT origin = {0, 0};
            ClientToScreen(about, &origin);
            caption = origin.y - outer.top - 1;  // below the 1-pixel border
            platform_test::Key(VK_ESCAPE, 27, 0);
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(taskbar, 26 * k);
    EXPECT_EQ(clientTop, 26 * k) << "the main window starts below the taskbar";
    EXPECT_EQ(bar, 26 * k);
    EXPECT_EQ(pauseWidth, 26 * k) << "the pause button, square as the bar is high";
    EXPECT_EQ(separator, 7 * k);
    EXPECT_EQ(caption, 22 * k);
}

// The refusals' message box: its OK button dpi/96 times 56 x 22, so "OK" is never cut.
TEST_P(Scaled, TheMessageBoxsOkButtonGrowsWithTheDpi) {
    const int k = k_;
    ProgramRun run;
    RECT ok = {};
    run.Step([] { MessageBoxW(MainWindow(), u"The play time must be 1 to 600 minutes.", u"Error!", MB_OK); })
        .Step([&] {
            HWND box = OwnedWindow();
            ASSERT_NE(box, nullptr);
            GetWindowRect(GetDlgItem(box, IDOK), &ok);
            platform_test::Key(VK_RETURN, 13, 0);
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(ok.right - ok.left, 56 * k);
    EXPECT_EQ(ok.bottom - ok.top, 22 * k);
}

TEST_P(Scaled, ThePausePictureIsEnlargedByWholePixels) {
    const int k = k_;
    ProgramRun run;
    int darkColumns = 0, darkRows = 0;
    run.Step([&] {
        RECT pause = plat::MenuBarButtonRect(plat::MenuBarOf(MainWindow()), kPauseButton);
        // Two bars of 3 x 11 pixels at 96 dpi: 6k dark columns and 11k dark rows.
        for (int x = pause.left; x < pause.right; ++x)
            for (int y = pause.top + 1; y < pause.bottom; ++y)
                if (platform_test::ScreenPixelColorref(x, y) == RGB(4, 4, 4)) {
                    ++darkColumns;
                    break;
                }
        for (int y = pause.top + 1; y < pause.bottom; ++y)
            for (int x = pause.left; x < pause.right; ++x)
                if (platform_test::ScreenPixelColorref(x, y) == RGB(4, 4, 4)) {
                    ++darkRows;
                    break;
                }
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(darkColumns, 6 * k);
    EXPECT_EQ(darkRows, 11 * k);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Scaled, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(96 * info.param); });

}  // namespace
