// SPDX-License-Identifier: MIT
// The board as the desktop asks for it: a high-contrast GTK theme gives the high-contrast palette, and reduced
// motion (GTK's animations off) stops the heart's blinking and the move text's typing.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "user/desktop_look.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace app_test;
namespace fs = std::filesystem;

namespace {

// The desktop's settings in a config folder of the test's own, removed when the test ends.
class GtkSettingsFolder {
public:
    explicit GtkSettingsFolder(const char* text) {
        fs::create_directories(config_ / "gtk-3.0");
        std::ofstream(config_ / "gtk-3.0" / "settings.ini") << text;
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    ~GtkSettingsFolder() { fs::remove_all(config_); }

private:
    fs::path config_ = fs::temp_directory_path() / ("pendrall-board-look-" + std::to_string(getpid()));
};

TEST(DesktopLookBoard, AHighContrastThemeGivesTheHighContrastBoard) {
    setenv("GTK_THEME", "HighContrast", 1);
    COLORREF fillA = 0, fillB = 0;
    ProgramRun run;
    run.Step([&] {
        fillA = platform_test::ScreenPixelColorref(120, kClientTop + 67);
        fillB = platform_test::ScreenPixelColorref(120, kClientTop + 200);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(fillA, RGB(0, 0, 0));
    EXPECT_EQ(fillB, RGB(255, 215, 0));
}

// The portal's contrast changed while the program runs: the board is drawn again in the other palette at once,
// mid-game as before the start; a portal that says the same again draws nothing anew.
TEST(DesktopLookBoard, ThePortalsContrastSwitchesTheBoardWhileItRuns) {
    std::vector<COLORREF> fillsA;
    bool redrawnForNothing = true;
    auto look = [&] { fillsA.push_back(platform_test::ScreenPixelColorref(120, kClientTop + 67)); };
    ProgramRun run;
    run.Step(look).Step([] { plat::DesktopLookFromPortal(plat::PortalLook{true, std::nullopt}); }).Step(look);
    run.Step([] { TapClient(120, 200); }).Step(look);
    run.Step([] { plat::DesktopLookFromPortal(plat::PortalLook{false, std::nullopt}); }).Step(look);
    run.Step([] {
        platform_test::ClearTextRecord();
        plat::DesktopLookFromPortal(plat::PortalLook{false, true});
    });
    run.Step([&] { redrawnForNothing = CountDrawn(u"0:05:00", false) + CountDrawn(u"0:05:00", true) > 0; });
    EXPECT_EQ(run.Run(), 0);
    plat::DesktopLookFromPortal(plat::PortalLook{});
    ASSERT_EQ(fillsA.size(), 4u);
    EXPECT_EQ(fillsA[0], COLORREF(0x7EC8DA)) << "the seed's side A";
    EXPECT_EQ(fillsA[1], RGB(0, 0, 0)) << "waiting, in high contrast";
    EXPECT_EQ(fillsA[2], RGB(255, 215, 0)) << "running, in high contrast";
    EXPECT_EQ(fillsA[3], fillsA[0]) << "the seed's colour again";
    EXPECT_FALSE(redrawnForNothing);
}

// The heart's box in side A's half and the move text's lengths over the ticks of a game in its last minute.
struct Motion {
    std::vector<std::vector<COLORREF>> hearts;
    std::vector<UINT> typed;
};

Motion WatchLastMinute() {
    StoreSetting(u"PlayTime", 1);
    Motion seen;
    ProgramRun run;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); });
    run.Step([] { TapClient(120, 200); });
    run.Advance(1500);
    for (int i = 0; i < 6; ++i) {
        run.Step([] { platform_test::ClearTextRecord(); });
        run.Advance(250);
        run.Step([&] {
            std::vector<COLORREF> box;
            for (int y = 134 - 18; y < 134 - 3; ++y)
                for (int x = 22; x < 37; ++x) box.push_back(platform_test::ScreenPixelColorref(x, y + kClientTop));
            seen.hearts.push_back(box);
            for (const auto& drawn : DrawnTexts(false))
                if (drawn.text.rfind(u"Move No. 1", 0) == 0) seen.typed.push_back(UINT(drawn.count));
        });
    }
    EXPECT_EQ(run.Run(), 0);
    return seen;
}

TEST(DesktopLookBoard, ReducedMotionHoldsTheHeartAndShowsTheMoveTextWhole) {
    GtkSettingsFolder folder("[Settings]\ngtk-enable-animations=false\n");
    Motion seen = WatchLastMinute();
    ASSERT_EQ(seen.hearts.size(), 6u);
    for (const auto& box : seen.hearts) EXPECT_EQ(box, seen.hearts[0]);
    int heartPixels = 0;
    for (COLORREF c : seen.hearts[0]) heartPixels += c != seen.hearts[0][0];
    EXPECT_GT(heartPixels, 20) << "the heart stands in its box";
    ASSERT_FALSE(seen.typed.empty());
    for (UINT count : seen.typed) EXPECT_EQ(count, 13u);
}

TEST(DesktopLookBoard, WithAnimationsTheHeartBlinksAndTheTextTypesOut) {
    GtkSettingsFolder folder("[Settings]\ngtk-enable-animations=true\n");
    Motion seen = WatchLastMinute();
    ASSERT_EQ(seen.hearts.size(), 6u);
    EXPECT_NE(seen.hearts[0], seen.hearts[1]);
    EXPECT_EQ(seen.hearts[0], seen.hearts[2]);
    ASSERT_GE(seen.typed.size(), 2u);
    EXPECT_NE(seen.typed[0], seen.typed[1]);
}

}  // namespace
