// SPDX-License-Identifier: MIT
// The board on the table between two players: laid out at a table of screen sizes and dpis, upright and face to
// face, every part inside its half and none over another; the screen laid out again at another size while the
// program runs. Each case sets the screen before the platform starts (it is read once), so every case runs in a
// process of its own.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "shell/shell.h"
#include "gdi/screen.h"
#include "sound/sound.h"
#include "user/startup.h"
#include "shell/menu_bar.h"
#include "user/input.h"
#include "user/popup_menu.h"
#include "user/taskbar.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace app_test;

namespace {

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Show(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// The box a text takes in `font`.
SIZE TextBox(HFONT font, LPCWSTR text) {
    HDC dc = GetDC(MainWindow());
    SelectObject(dc, font);
    SIZE size = {};
    int length = 0;
    while (text[length]) ++length;
    GetTextExtentPoint32W(dc, text, length, &size);
    ReleaseDC(MainWindow(), dc);
    return size;
}

SIZE PictureSize(HBITMAP bitmap, int loadedDpi) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    return SIZE{PicturePixels(info.bmWidth, loadedDpi), PicturePixels(info.bmHeight, loadedDpi)};
}

// Every part of one side, in its frame: the knight, the widest time right-aligned at the top, the widest status
// text in the status line, the marker and the heart at both places.
void CheckSide(int side, const std::string& where) {
    const SideLayout& s = boardSides[side];
    const std::string at = where + (side == SIDE_A ? " side A" : " side B");
    SIZE knight = PictureSize(side == SIDE_A ? knightLightBitmap : knightDarkBitmap, pictureDpi);
    RECT knightBox = {s.knight.x, s.knight.y, s.knight.x + knight.cx, s.knight.y + knight.cy};
    SIZE time = TextBox(timeFont, u"0:00:00");
    RECT timeBox = {s.time.right - time.cx, s.time.top, s.time.right, s.time.top + time.cy};
    RECT status = s.status;
    SIZE statusText = TextBox(statusFont, u"Press to start");
    SIZE marker = PictureSize(turnMarkerBitmap, turnMarkerDpi);
    RECT markerBox = {s.marker.x, s.marker.y, s.marker.x + marker.cx, s.marker.y + marker.cy};
    SIZE heart = PictureSize(heartBitmap, pictureDpi);
    RECT heartBox = {s.heart.x, s.heart.y, s.heart.x + heart.cx + BoardPixels(1), s.heart.y + heart.cy};

    const RECT& f = s.frame;
    EXPECT_EQ(f.right - f.left, s.turns % 2 ? s.half.bottom - s.half.top : s.half.right - s.half.left) << at;
    for (const auto& [name, box] : {std::pair{"knight", knightBox}, std::pair{"time", timeBox},
                                     std::pair{"status line", status}, std::pair{"marker", markerBox},
                                     std::pair{"heart", heartBox}, std::pair{"heart box", s.heartBox}})
        EXPECT_TRUE(Inside(box, f)) << at << ": the " << name << " " << Show(box) << " outside " << Show(f);
    EXPECT_LE(statusText.cx, status.right - status.left) << at << ": \"Press to start\" wider than its line";
    EXPECT_LE(statusText.cy, status.bottom - status.top) << at << ": the status text taller than its line";
    EXPECT_FALSE(Overlap(knightBox, timeBox)) << at << ": knight " << Show(knightBox) << " time " << Show(timeBox);
    EXPECT_FALSE(Overlap(timeBox, status)) << at << ": time " << Show(timeBox) << " status " << Show(status);
    EXPECT_FALSE(Overlap(markerBox, s.heartBox)) << at << ": the marker under the heart";
    EXPECT_FALSE(Overlap(markerBox, status)) << at << ": the marker under the status line";
    EXPECT_FALSE(Overlap(s.heartBox, status)) << at << ": the heart under the status line";
}

struct Board {
    int width, height, dpi;
    bool faceToFace;
};

class Table : public ::testing::TestWithParam<Board> {
protected:
    void SetUp() override {
        if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the screen could be set";
        const Board& b = GetParam();
        std::string screen = std::to_string(b.width) + "x" + std::to_string(b.height) + "@" + std::to_string(b.dpi);
        setenv("PENDRALL_SCREEN", screen.c_str(), 1);
        if (b.faceToFace) StoreSetting(u"FaceToFace", 1);
    }
};

TEST_P(Table, EveryPartStandsInsideItsHalfAndNoneOverAnother) {
    const Board& b = GetParam();
    const std::string where = std::to_string(b.width) + "x" + std::to_string(b.height) + "@" +
                              std::to_string(b.dpi) + (b.faceToFace ? " face to face" : "");
    ProgramRun run;
    run.Step([&] {
        const bool landscape = b.width > b.height;
        EXPECT_EQ(boardLandscape, landscape) << where;
        EXPECT_EQ(faceToFace, b.faceToFace) << where;
        // The halves: above each other or side by side, meeting without a gap, neither over the other.
        EXPECT_FALSE(Overlap(rectA, rectB)) << where;
        if (landscape) {
            EXPECT_EQ(rectA.right, rectB.left) << where;
            EXPECT_EQ(rectA.top, rectB.top) << where;
        } else {
            EXPECT_EQ(rectA.bottom, rectB.top) << where;
        }
        EXPECT_EQ(boardSides[SIDE_A].turns, b.faceToFace ? (landscape ? 1 : 2) : 0) << where;
        EXPECT_EQ(boardSides[SIDE_B].turns, b.faceToFace && landscape ? 3 : 0) << where;
        CheckSide(SIDE_A, where);
        CheckSide(SIDE_B, where);
        // Readable across the room: the time at least an eighth of the screen's height.
        SIZE time = TextBox(timeFont, u"0:05:00");
        EXPECT_GE(time.cy * 8, b.height) << where << ": the time is " << time.cy << " high";
        std::string name = "/tmp/table_shots/" + std::to_string(b.width) + "x" + std::to_string(b.height) + "_" +
                           std::to_string(b.dpi) + (b.faceToFace ? "_f2f" : "") + ".ppm";
        if (std::getenv("PENDRALL_TEST_SHOTS")) platform_test::SaveScreenshotPpm(name);
    });
    EXPECT_EQ(run.Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Table,
    ::testing::Values(Board{240, 320, 96, false}, Board{240, 320, 96, true}, Board{480, 640, 192, false},
                      Board{480, 640, 192, true}, Board{360, 480, 144, true}, Board{720, 960, 288, true},
                      Board{960, 1280, 384, false}, Board{960, 1280, 384, true}, Board{640, 480, 96, false},
                      Board{640, 480, 96, true}, Board{1280, 800, 192, false}, Board{1280, 800, 192, true},
                      Board{1920, 1080, 288, false}, Board{1920, 1080, 288, true}, Board{1024, 600, 96, true},
                      Board{2560, 1440, 384, true}));

}  // namespace

namespace {

// ---- The screen laid out again while the program runs ----

// The board's colours at the middle of each half, and the taskbar and menu bar along the screen's edges.
void CheckBoardFills(const std::string& where) {
    RECT client = {};
    GetWindowRect(MainWindow(), &client);
    auto at = [&](const RECT& half) {
        return platform_test::ScreenPixelColorref(client.left + (half.left + half.right) / 2,
                                                  client.top + (half.top + half.bottom) / 2 + BoardPixels(10));
    };
    EXPECT_EQ(at(rectA), COLOR_SIDE_A) << where;
    EXPECT_EQ(at(rectB), COLOR_SIDE_B) << where;
    RECT taskbar = {}, bar = {};
    GetWindowRect(plat::TaskbarWindow(), &taskbar);
    EXPECT_EQ(taskbar.right, platform_test::ScreenWidth()) << where;
    GetWindowRect(SHFindMenuBar(MainWindow()), &bar);
    EXPECT_EQ(bar.bottom, platform_test::ScreenHeight()) << where;
    EXPECT_EQ(bar.right, platform_test::ScreenWidth()) << where;
    EXPECT_EQ(client.right, platform_test::ScreenWidth()) << where;
}

struct Relayout {
    int width, height, dpi;
};

TEST(Relayout, EachNewSizeLaysTheBoardAndTheBarsOutAgainInOneRepaint) {
    const Relayout sizes[] = {{1280, 800, 192}, {480, 640, 192}, {1920, 1080, 288}, {240, 320, 96}, {640, 480, 96}};
    ProgramRun run;
    run.Step([] { TapClient(120, 200); }).Advance(1000);
    for (const Relayout& size : sizes) {
        const std::string where =
            std::to_string(size.width) + "x" + std::to_string(size.height) + "@" + std::to_string(size.dpi);
        run.Step([size] {
               platform_test::ClearTextRecord();
               plat::InputRelayOutScreen(size.width, size.height, size.dpi);
           })
            .Step([size, where] {
                EXPECT_EQ(platform_test::ScreenWidth(), size.width) << where;
                EXPECT_EQ(platform_test::ScreenHeight(), size.height) << where;
                EXPECT_EQ(boardDpi, size.dpi) << where;
                EXPECT_EQ(boardLandscape, size.width > size.height) << where;
                EXPECT_EQ(pictureDpi, size.dpi) << where;
                // One full repaint: each time once.
                EXPECT_EQ(DrawnTexts(true).size(), 2u) << where;
                CheckBoardFills(where);
                CheckSide(SIDE_A, where);
                CheckSide(SIDE_B, where);
            })
            .Advance(500);
    }
    // The same size again changes nothing and draws nothing.
    run.Step([] {
           platform_test::ClearTextRecord();
           plat::InputRelayOutScreen(640, 480, 96);
       }).Step([] { EXPECT_EQ(DrawnTexts(true).size(), 0u) << "nothing laid out again"; });
    EXPECT_EQ(run.Run(), 0);
}

}  // namespace

namespace {

// ---- Face to face costs no allocation on the clock's path ----

void OnSoundDevice(bool entering) {
    if (entering)
        alloc_counter::Pause();
    else
        alloc_counter::Resume();
}

class TurnedSteadyState : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the screen could be set";
        setenv("PENDRALL_SCREEN", GetParam(), 1);
        StoreSetting(u"FaceToFace", 1);
    }
};

// After a warm-up that draws every digit and text, ten turns on the turned halves, their allocations counted.
TEST_P(TurnedSteadyState, TapsAndTicksAllocateNothing) {
    ProgramRun run;
    long allocations = -1;
    plat::SoundSetDeviceObserver(OnSoundDevice);
    auto tapSide = [](int side) {
        const RECT& half = side == SIDE_A ? rectA : rectB;
        TapClient((half.left + half.right) / 2, (half.top + half.bottom) / 2);
    };
    run.Step([&] { tapSide(SIDE_B); });
    for (int i = 0; i < 24; ++i) {
        run.Advance(3500);
        run.Step([i, tapSide] { tapSide(i % 2 == 0 ? SIDE_A : SIDE_B); });
    }
    run.Advance(3500);
    run.Step([] { alloc_counter::Start(); });
    for (int i = 0; i < 10; ++i) {
        run.Advance(1250);
        run.Step([i, tapSide] { tapSide(i % 2 == 0 ? SIDE_A : SIDE_B); });
    }
    run.Advance(10000);
    run.Step([&] {
        allocations = alloc_counter::Stop();
        EXPECT_GT(gameState.moveNumberA, 10) << "the taps on the turned halves were taken";
    });
    EXPECT_EQ(run.Run(), 0);
    plat::SoundSetDeviceObserver(nullptr);
    EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, TurnedSteadyState, ::testing::Values("240x320@96", "640x480@96"));

}  // namespace

namespace {

// ---- F10 from the keyboard ----

// F10 opens NewGame with its first item lit, so Enter chooses it at once; F10 again closes it.
TEST(MenuKey, F10OpensWithTheFirstItemLitAndF10AgainCloses) {
    ProgramRun run;
    int lit = -2;
    bool closed = false, openedAgain = false;
    run.Step([] { platform_test::Key(VK_F10, 0, 0); })
        .Step([&] {
            HWND popup = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow()));
            lit = plat::PopupMenuHighlight(popup);
            platform_test::Key(VK_F10, 0, 0);
        })
        .Step([&] {
            closed = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow())) == nullptr;
            platform_test::Key(VK_F10, 0, 0);
        })
        .Step([&] {
            openedAgain = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow())) != nullptr;
            platform_test::Key(VK_ESCAPE, 27, 0);
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(lit, 0) << "\"&Play Setup Game\" lit";
    EXPECT_TRUE(closed) << "the second F10 closed the popup";
    EXPECT_TRUE(openedAgain) << "and a third opens it again";
}

}  // namespace

namespace {

// ---- The pictures drawn for the screen's dpi ----

// The set nearest the dpi, the larger of two as near; a dpi a set is drawn for gets that set.
TEST(PictureSets, TheSetNearestTheDpiIsChosen) {
    struct Case {
        int screenDpi, setDpi;
        WORD pause;
    };
    for (Case c : {Case{48, 96, IDB_PAUSE}, Case{96, 96, IDB_PAUSE}, Case{110, 96, IDB_PAUSE},
                   Case{120, 144, IDB_PAUSE_1_5X}, Case{144, 144, IDB_PAUSE_1_5X}, Case{160, 144, IDB_PAUSE_1_5X},
                   Case{168, 192, IDB_PAUSE_2X}, Case{192, 192, IDB_PAUSE_2X}, Case{240, 288, IDB_PAUSE_3X},
                   Case{288, 288, IDB_PAUSE_3X}, Case{330, 288, IDB_PAUSE_3X}, Case{336, 384, IDB_PAUSE_4X},
                   Case{384, 384, IDB_PAUSE_4X}, Case{960, 384, IDB_PAUSE_4X}}) {
        EXPECT_EQ(PictureDpiNearest(c.screenDpi), c.setDpi) << c.screenDpi;
        EXPECT_EQ(PauseBitmapFor(PictureDpiNearest(c.screenDpi)), c.pause) << c.screenDpi;
    }
}

struct Screen {
    int width, height, dpi;
};

class DrawnForTheDpi : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the screen could be set";
        const Screen& s = GetParam();
        std::string screen = std::to_string(s.width) + "x" + std::to_string(s.height) + "@" + std::to_string(s.dpi);
        setenv("PENDRALL_SCREEN", screen.c_str(), 1);
        // A ticked check box in the Options dialog.
        StoreSetting(u"DisablePowerSave", 1);
    }
};

struct Box {
    RECT ink;  // the inked pixels' bounds, empty when none
    int count;
};

// The pixels of `colour` on the screen inside `area`.
Box InkIn(const RECT& area, COLORREF colour) {
    Box b{{area.right, area.bottom, area.left, area.top}, 0};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (platform_test::ScreenPixelColorref(x, y) == colour) {
                ++b.count;
                b.ink = {std::min(b.ink.left, LONG(x)), std::min(b.ink.top, LONG(y)), std::max(b.ink.right, LONG(x + 1)),
                         std::max(b.ink.bottom, LONG(y + 1))};
            }
    return b;
}

// A drawing of `width` x `height` 96-dpi pixels stands at the dpi's size (to a pixel) with its middle at its box's,
// to half a 96-dpi pixel (the 96-dpi drawings stand half a pixel off the middle of an even box) and a pixel.
void ExpectScaledAndCentred(const Box& b, const RECT& box, int width, int height, int dpi, const std::string& what) {
    ASSERT_GT(b.count, 0) << what << ": nothing drawn";
    EXPECT_NEAR(b.ink.right - b.ink.left, width * dpi / 96.0, 1.0) << what << " " << Show(b.ink);
    EXPECT_NEAR(b.ink.bottom - b.ink.top, height * dpi / 96.0, 1.0) << what << " " << Show(b.ink);
    const double off = dpi / 96.0 + 2;  // twice the distance between the middles
    EXPECT_LE(std::abs((b.ink.left - box.left) - (box.right - b.ink.right)), off) << what << " " << Show(b.ink)
                                                                                << " in " << Show(box);
    EXPECT_LE(std::abs((b.ink.top - box.top) - (box.bottom - b.ink.bottom)), off) << what << " " << Show(b.ink)
                                                                                << " in " << Show(box);
}

// The knights, the heart and the pause button are the set drawn for the dpi, shown at their own size (the turn
// marker too at 144 dpi); the
// caption's close mark and a check box's tick at the dpi's size in the middle of their boxes.
TEST_P(DrawnForTheDpi, PicturesMarksAndTicksStandAtTheDpisSizeInTheirBoxes) {
    const Screen& s = GetParam();
    const std::string where = std::to_string(s.dpi) + " dpi";
    ProgramRun run;
    run.Step([&] {
           EXPECT_EQ(pictureDpi, s.dpi) << where;
           BITMAP knight = {}, heart = {};
           GetObjectW(knightDarkBitmap, sizeof knight, &knight);
           GetObjectW(heartBitmap, sizeof heart, &heart);
           // Drawn at its own size, which is the size the layout gives the 96-dpi picture.
           EXPECT_EQ(PicturePixels(knight.bmWidth, pictureDpi), knight.bmWidth) << where;
           EXPECT_EQ(knight.bmWidth, BoardPixels(61)) << where;
           EXPECT_EQ(knight.bmHeight, BoardPixels(112)) << where;
           EXPECT_EQ(heart.bmWidth, BoardPixels(14)) << where;
           // The marker's letter of whole pixels: drawn anew at 144 dpi, enlarged evenly at the whole multiples.
           BITMAP marker = {};
           GetObjectW(turnMarkerBitmap, sizeof marker, &marker);
           EXPECT_EQ(turnMarkerDpi, s.dpi == 144 ? 144 : 96) << where;
           EXPECT_EQ(PicturePixels(marker.bmWidth, turnMarkerDpi), BoardPixels(14)) << where;
           // The pause button: its two bars, three 96-dpi pixels wide and eleven high, drawn whole.
           RECT button = plat::MenuBarButtonRect(SHFindMenuBar(MainWindow()), 3);
           Box bars = InkIn(button, RGB(4, 4, 4));
           const int barWidth = 7 * s.dpi / 96 - 4 * s.dpi / 96;
           const int barHeight = 14 * s.dpi / 96 - 3 * s.dpi / 96;
           EXPECT_EQ(bars.count, 2 * barWidth * barHeight) << where << ": the pause bars";
           ExpectScaledAndCentred(bars, button, 7, 11, s.dpi, where + ": the pause bars");
           PostCommand(IDM_OPTIONS);
       })
        .Step([&] {
            HWND dialog = FindCaption(u"Options");
            ASSERT_NE(dialog, nullptr);
            RECT r = {};
            GetWindowRect(dialog, &r);
            POINT origin = {0, 0};
            ClientToScreen(dialog, &origin);
            const LONG border = origin.x - r.left;
            const LONG closeWidth = 22 * s.dpi / 96;
            RECT closeBox = {r.right - border - closeWidth, r.top + border, r.right - border, origin.y};
            ExpectScaledAndCentred(InkIn(closeBox, GetSysColor(COLOR_CAPTIONTEXT)), closeBox, 11, 9, s.dpi,
                                   where + ": the close mark");
            RECT check = {};
            GetWindowRect(GetDlgItem(dialog, IDC_NO_POWER_OFF), &check);
            const LONG size = 13 * s.dpi / 96, frame = s.dpi / 96;
            const LONG top = check.top + (check.bottom - check.top - size) / 2;
            RECT inside = {check.left + frame, top + frame, check.left + size - frame, top + size - frame};
            ExpectScaledAndCentred(InkIn(inside, GetSysColor(COLOR_WINDOWTEXT)), inside, 8, 8, s.dpi,
                                   where + ": the tick");
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        })
        .Step([] { PostCommand(IDM_ABOUT); })
        .Step([&] {
            // The About box's icon is the clock drawn at the dpi's icon size, inside the box, beside its texts.
            HWND about = OwnedWindow();
            ASSERT_NE(about, nullptr);
            RECT client = {};
            GetWindowRect(about, &client);
            RECT icon = {};
            std::vector<RECT> texts;
            for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r = {};
                GetWindowRect(child, &r);
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                    icon = r;
                else
                    texts.push_back(r);
            }
            EXPECT_EQ(icon.right - icon.left, 32 * s.dpi / 96) << where << ": the About box's icon";
            EXPECT_EQ(icon.bottom - icon.top, 32 * s.dpi / 96) << where << ": the About box's icon";
            EXPECT_TRUE(Inside(icon, client)) << where << ": the icon " << Show(icon) << " in " << Show(client);
            for (const RECT& text : texts)
                EXPECT_FALSE(Overlap(icon, text)) << where << ": the icon " << Show(icon) << " over " << Show(text);
            PostMessageW(about, WM_COMMAND, IDOK, 0);
        });
    EXPECT_EQ(run.Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, DrawnForTheDpi,
                         ::testing::Values(Screen{240, 320, 96}, Screen{360, 480, 144}, Screen{480, 640, 192},
                                           Screen{720, 960, 288}, Screen{960, 1280, 384}));

// Laid out again at another dpi, the menu bar's pause button takes the picture drawn for it.
TEST(PictureSets, ARelayoutAtAnotherDpiGivesThePauseButtonItsPicture) {
    ProgramRun run;
    for (Screen size : {Screen{360, 480, 144}, Screen{720, 960, 288}, Screen{240, 320, 96}}) {
        run.Step([size] { plat::InputRelayOutScreen(size.width, size.height, size.dpi); }).Step([size] {
            const std::string where = std::to_string(size.dpi) + " dpi";
            EXPECT_EQ(pictureDpi, size.dpi) << where;
            RECT button = plat::MenuBarButtonRect(SHFindMenuBar(MainWindow()), 3);
            const int barWidth = 7 * size.dpi / 96 - 4 * size.dpi / 96;
            const int barHeight = 14 * size.dpi / 96 - 3 * size.dpi / 96;
            EXPECT_EQ(InkIn(button, RGB(4, 4, 4)).count, 2 * barWidth * barHeight) << where;
        });
    }
    EXPECT_EQ(run.Run(), 0);
}

}  // namespace

namespace {

// ---- Keys by their place on a layout that is not Latin ----

// A key as the desktop reports it on a Russian layout: its key by place, the Cyrillic character it types, and
// what it types at its place on a US keyboard.
void RussianKey(WORD vk, char16_t typed, char16_t place, BYTE modifiers = 0) {
    plat::InputEvent down{plat::InputEvent::KeyDown, 0, 0, vk, typed, modifiers};
    down.place = place;
    plat::InputPush(down);
    plat::InputPush(plat::InputEvent{plat::InputEvent::KeyUp, 0, 0, vk, 0, modifiers});
}

// The menu's underlined letters and Alt+/ go by the key's place: "ь" where a US keyboard has "m" chooses
// "15 &Minutes Game"; Alt with the key that types "." where a US keyboard has "/" opens the About box. A
// Cyrillic letter with no place to go by (a Latin layout's own letter) chooses nothing.
TEST(RussianLayout, MnemonicsAndAltSlashGoByTheKeysPlace) {
    ProgramRun run;
    bool stayedOpen = false, chosen = false, aboutOpened = false;
    INT before = 0, after = 0;
    run.Step([&] {
           before = gameState.remainingA;
           platform_test::Key(VK_F10, 0, 0);
       })
        .Step([] { RussianKey('M', u'\u044C', 0); })
        .Step([&] {
            stayedOpen = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow())) != nullptr;
            RussianKey('M', u'\u044C', u'm');
        })
        .Step([&] {
            chosen = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow())) == nullptr;
            after = gameState.remainingA;
            RussianKey(0xBF, u'.', u'/', FALT);
        })
        .Step([&] {
            HWND about = OwnedWindow();
            aboutOpened = about != nullptr && WindowText(about) == u"Pendrall";
            if (about) PostMessageW(about, WM_COMMAND, IDOK, 0);
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(stayedOpen) << "a letter no item underlines, with no place to go by, chose something";
    EXPECT_TRUE(chosen) << "the key at \"m\" chose nothing";
    EXPECT_EQ(after, 15 * 60) << "the 15 minutes game was not set up (before: " << before << ")";
    EXPECT_TRUE(aboutOpened) << "Alt with the key at \"/\" did not open the About box";
}

}  // namespace
