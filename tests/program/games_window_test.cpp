// SPDX-License-Identifier: MIT
// The games window: the picture of a scripted game read in pixels (bar heights proportional to the used times,
// the flag and a correction marked), and the window over a games folder: newest first, the folder named, a record
// deleted only on a second press, and the merged game exported to a new file.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/record_read.h"
#include "display/display.h"
#include "paint_window.h"
#include "record_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace app_test;
using namespace record_files;
namespace fs = std::filesystem;

namespace {

RecordGame ScriptedGame() {
    RecordGame game;
    game.control = "300";
    game.rows = {
        {0, 0, PRESS_START, 0, 0, 300000},    {1, 1, PRESS_MOVE, 0, 2000, 298000},
        {1, 0, PRESS_MOVE, 0, 1000, 299000},  {2, 1, PRESS_MOVE, 0, 4000, 294000},
        {2, 0, PRESS_MOVE, 0, 3000, 296000},  {3, 1, PRESS_MOVE, 1, 7000, 287000},  // undone: not drawn
        {3, 1, PRESS_MOVE, 0, 8000, 286000},  {3, 0, PRESS_CORRECTION, 0, -1, 200000},
        {3, 0, PRESS_FLAG, 0, 6000, 0},
    };
    return game;
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override {
        platform_test::UseManualClock(1000);
        paint_test::RegisterQuietClass(u"PictureTest");
        window = CreateWindowExW(0, u"PictureTest", u"Picture", WS_POPUP | WS_VISIBLE, 0, 26, 240, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
    }
    void TearDown() override {
        ReleaseDC(window, dc);
        platform_test::ResetPlatform();
    }
    // The height of the bar in the column x of the band ending at `bottom`: from the bottom up to the first
    // pixel of the band's own colour.
    int BarHeight(int x, int bottom, int top, COLORREF background) {
        int y = bottom - 1;
        while (y >= top && GetPixel(dc, x, y) != background) --y;
        return bottom - 1 - y;
    }
    HWND window = nullptr;
    HDC dc = nullptr;
};

TEST_F(Picture, BarsAreTheUsedTimesTheFlagAndACorrectionMarked) {
    const RECT area = {0, 0, 240, 200};
    DrawGamePicture(dc, area, ScriptedGame());
    // Three slots of 80 pixels; side A's band is rows 0-99, side B's 101-199 (one row between them).
    const int slot = 80, topBottom = 100, bottomBottom = 200, bandHeight = 100, bBandHeight = 99;
    const int usedA[] = {2000, 4000, 8000}, usedB[] = {1000, 3000, 6000};
    for (int i = 0; i < 3; ++i) {
        // The column at a quarter of the slot: clear of the time-left line's vertical steps.
        int x = i * slot + slot / 4;
        int a = BarHeight(x, topBottom, 0, COLOR_SIDE_A);
        int b = BarHeight(x, bottomBottom, 101, COLOR_SIDE_B);
        // Proportional to the longest move, 8 s, within the pixel of rounding and the line's one pixel.
        EXPECT_NEAR(a, usedA[i] * bandHeight / 8000, 1.5) << "side A's move " << i + 1;
        EXPECT_NEAR(b, usedB[i] * bBandHeight / 8000, 1.5) << "side B's move " << i + 1;
        EXPECT_EQ(GetPixel(dc, x, topBottom - 1), COLOR_SIDE_B) << "side A's bars stand on its band's bottom";
    }
    // The flag on side B's third move, at its band's top; a correction before it, at the slot's left edge.
    EXPECT_EQ(GetPixel(dc, 2 * slot + slot / 2, 101), COLORREF(0x0000E0));
    EXPECT_EQ(GetPixel(dc, 2 * slot, 150), COLORREF(0xC000C0));
    EXPECT_NE(GetPixel(dc, 1 * slot, 150), COLORREF(0xC000C0)) << "no correction before B's second move";
    // The time left: a black line in side A's band, white in B's.
    int black = 0, white = 0;
    for (int y = 0; y < 100; ++y) black += GetPixel(dc, 40, y) == 0 ? 1 : 0;
    for (int y = 101; y < 200; ++y) white += GetPixel(dc, 40, y) == COLORREF(0xFFFFFF) ? 1 : 0;
    EXPECT_GE(black, 1);
    EXPECT_GE(white, 1);
}

// A second stage is marked where it begins: after move 2 of a control "2/60:60".
TEST_F(Picture, AStageChangeIsMarkedWhereItBegins) {
    RecordGame game = ScriptedGame();
    game.control = "2/60:60";
    DrawGamePicture(dc, RECT{0, 0, 240, 200}, game);
    int green = 0;
    for (int y = 0; y < 200; ++y) green += GetPixel(dc, 160, y) == COLORREF(0x00A000) ? 1 : 0;
    EXPECT_GT(green, 40) << "a dashed line at the third slot's edge";
}

// ---- The window ----

void WriteRecord(const std::string& stem, int moves, const char* result) {
    fs::create_directories(GamesFolder());
    std::ofstream csv(GamesFolder() / (stem + ".csv"));
    csv << "move,side,colour,used_ms,left_ms,clock,note\n0,B,black,0,300000,0:05:00,start\n";
    for (int i = 1; i <= moves; ++i)
        csv << (i + 1) / 2 << (i % 2 ? ",A,white," : ",B,black,") << 1000 * i << "," << 300000 - 1000 * i << ",,\n";
    std::ofstream(GamesFolder() / (stem + ".pgn"))
        << "[Date \"" << stem.substr(0, 4) << "." << stem.substr(5, 2) << "." << stem.substr(8, 2)
        << "\"]\n[Time \"12:00:00\"]\n[TimeControl \"300\"]\n[Result \"" << result << "\"]\n\n" << result << "\n";
}

HWND Games() { return FindCaption(u"Games"); }

TEST(GamesWindow, ListsNewestFirstNamesTheFolderAndDeletesOnASecondPress) {
    WriteRecord("2026-12-20_120000", 4, "*");
    WriteRecord("2026-12-22_120000", 6, "1-0");
    WriteRecord("2026-12-21_120000", 2, "0-1");
    fs::create_directories(GamesFolder() / "folder.csv");  // no record: not listed
    std::u16string list, folder, afterDelete;
    bool stillThere = false;
    ProgramRun run;
    run.Step([] { PostCommand(IDM_GAMES); }).Step([&] {
        ASSERT_NE(Games(), nullptr);
        list = WindowText(GetDlgItem(Games(), IDC_GAMES_LIST));
        folder = WindowText(GetDlgItem(Games(), IDC_GAMES_FOLDER));
        SendMessageW(Games(), WM_COMMAND, IDC_GAMES_DELETE, 0);
    });
    run.Step([&] {
        stillThere = fs::exists(GamesFolder() / "2026-12-22_120000.csv");
        SendMessageW(Games(), WM_COMMAND, IDC_GAMES_DELETE, 0);
    });
    run.Step([&] {
        afterDelete = WindowText(GetDlgItem(Games(), IDC_GAMES_LIST));
        SendMessageW(Games(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(list, u"> 2026-12-22 12:00  300  1-0  6\r\n  2026-12-21 12:00  300  0-1  2\r\n"
                    u"  2026-12-20 12:00  300  *  4");
    EXPECT_EQ(folder, GamesFolder().u16string());
    EXPECT_TRUE(stillThere) << "one press deletes nothing";
    EXPECT_FALSE(fs::exists(GamesFolder() / "2026-12-22_120000.csv"));
    EXPECT_FALSE(fs::exists(GamesFolder() / "2026-12-22_120000.pgn"));
    EXPECT_TRUE(fs::is_directory(GamesFolder() / "folder.csv"));
    EXPECT_EQ(afterDelete, u"> 2026-12-21 12:00  300  0-1  2\r\n  2026-12-20 12:00  300  *  4");
}

TEST(GamesWindow, ExportWritesTheMergedGameToANewFile) {
    WriteRecord("2026-12-22_120000", 2, "*");
    const fs::path game = GamesFolder().parent_path() / "mine.pgn";
    std::ofstream(game) << "1. e4 e5 *\n";
    const fs::path to = GamesFolder().parent_path() / "merged.pgn";
    ProgramRun run;
    run.Step([] { PostCommand(IDM_GAMES); }).Step([] {
        PostMessageW(Games(), WM_COMMAND, IDC_GAMES_EXPORT, 0);
    });
    run.Step([&] {
        HWND dialog = FindCaption(u"Export PGN");
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextW(dialog, IDC_EXPORT_GAME, game.u16string().c_str());
        SetDlgItemTextW(dialog, IDC_EXPORT_TO, to.u16string().c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    run.Step([] {
        // The message that says where it went.
        if (HWND box = FindCaption(u"Games"); box && box != Games()) PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    run.Step([] {
        if (HWND box = OwnedWindow()) PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    run.Step([] {
        if (Games()) PostMessageW(Games(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run.Run(), 0);
    auto lines = Lines(to);
    ASSERT_FALSE(lines.empty());
    bool found = false;
    for (const auto& line : lines)
        found = found || line == "1. e4 {[%clk 0:04:59] [%emt 0:00:01]} 1... e5 {[%clk 0:04:58] [%emt 0:00:02]} *";
    EXPECT_TRUE(found) << lines.back();
}

}  // namespace
