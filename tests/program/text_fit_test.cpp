// SPDX-License-Identifier: MIT
// Every text a half shows fits inside it, the times beside the knight, at the screen sizes and dpi the program
// takes; a shorter time drawn over a longer one leaves nothing of it. Each case sets the screen before the
// platform starts (it is read once), so every case runs in a process of its own.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "resource.h"
#include "shell/shell.h"
#include "user/startup.h"

#include <cstdlib>
#include <string>

using namespace app_test;

namespace {

struct Screen {
    const char* spec;   // PENDRALL_SCREEN
    bool besideKnight;  // the knight leaves room for the times beside it
    bool standardFonts; // a multiple of 240 x 320 at 96 dpi: the fonts of the seed's sizes
};

class Fit : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the screen could be set";
        setenv("PENDRALL_SCREEN", GetParam().spec, 1);
    }
};

SIZE Extent(HFONT font, const std::u16string& text) {
    HDC dc = GetDC(MainWindow());
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(MainWindow(), dc);
    return size;
}

LONG FontHeight(HFONT font) {
    LOGFONTW f = {};
    GetObjectW(font, sizeof f, &f);
    return f.lfHeight;
}

LONG KnightRight() {
    BITMAP knight = {};
    GetObjectW(knightLightBitmap, sizeof knight, &knight);
    return BoardPixels(4) + PicturePixels(knight.bmWidth, pictureDpi);
}

// Side B's half lies below side A's, or right of it on a screen wider than tall.
const RECT& HalfOf(const RECT& r) { return r.top >= rectB.top && r.left >= rectB.left ? rectB : rectA; }

// What went wrong with the texts drawn since the record was cleared, one line each; empty when all fit.
std::string Misfits(bool besideKnight) {
    std::string wrong;
    auto say = [&](const std::u16string& text, const char* what) {
        wrong += std::string(text.begin(), text.end()) + ": " + what + "\n";
    };
    for (const auto& drawn : DrawnTexts(true)) {
        // A time, right-aligned at the top of its half, above the status line's rectangle.
        SIZE size = Extent(timeFont, drawn.text);
        const RECT& half = HalfOf(drawn.rect);
        if (drawn.rect.right - size.cx < (besideKnight ? half.left + KnightRight() : half.left))
            say(drawn.text, "over the knight");
        // Side by side the knight stands below the time, which takes the half's width.
        const SideLayout& side = boardSides[&half == &rectA ? SIDE_A : SIDE_B];
        if (boardLandscape && drawn.rect.top + size.cy > side.knight.y) say(drawn.text, "over the knight below");
        if (drawn.rect.top + size.cy > half.bottom) say(drawn.text, "below its half");
        for (const auto& status : DrawnTexts(false))
            if ((status.flags & ETO_OPAQUE) && status.rect.top >= half.top && status.rect.top < half.bottom &&
                drawn.rect.top + size.cy > status.rect.top && status.rect.bottom > status.rect.top)
                say(drawn.text, "into the status line");
    }
    for (const auto& drawn : DrawnTexts(false)) {
        if (drawn.text.empty()) continue;
        // The status line in statusFont; the control's lines before the start in controlFont.
        bool control = !(drawn.flags & ETO_OPAQUE);
        std::u16string shown = drawn.text;
        while (!shown.empty() && shown.back() == u' ') shown.pop_back();
        SIZE size = Extent(control ? controlFont : statusFont, shown);
        const RECT& half = HalfOf(drawn.rect);
        if (drawn.x + size.cx > drawn.rect.right) say(drawn.text, "clipped at the right");
        if (drawn.y + size.cy > drawn.rect.bottom) say(drawn.text, "clipped at the bottom");
        if (drawn.rect.right > half.right || drawn.rect.bottom > half.bottom) say(drawn.text, "outside its half");
    }
    return wrong;
}

// Black pixels in the time's row of the running half left of `text` where `longer` stood: what it left behind.
int InkLeftOf(const RECT& half, const std::u16string& text, const std::u16string& longer) {
    SIZE size = Extent(timeFont, text);
    HDC dc = GetDC(MainWindow());
    int ink = 0;
    for (LONG y = half.top + 2; y < half.top + size.cy; ++y)
        for (LONG x = half.right - Extent(timeFont, longer).cx; x < half.right - size.cx; ++x)
            ink += GetPixel(dc, x, y) == RGB(0, 0, 0);
    ReleaseDC(MainWindow(), dc);
    return ink;
}

void PlayStored(ProgramRun& run, DWORD mode, DWORD minutes, DWORD increment, DWORD stageMoves, DWORD stageMinutes,
                DWORD tenths) {
    run.Step([=] {
        StoreSetting(u"TimeControl", mode);
        StoreSetting(u"PlayTime", minutes);
        StoreSetting(u"IncrementSeconds", increment);
        StoreSetting(u"Stage2Moves", stageMoves);
        StoreSetting(u"Stage2Minutes", stageMinutes);
        StoreSetting(u"ShowTenths", tenths);
        platform_test::ClearTextRecord();
        PostCommand(IDM_PLAY_SETUP_GAME);
    });
}

// A tap in the middle of a half, wherever the main window's client area starts on this screen.
void TapHalf(const RECT& half) {
    POINT p = {half.right / 2, (half.top + half.bottom) / 2};
    ClientToScreen(MainWindow(), &p);
    platform_test::Tap(p.x, p.y);
}

void StartTap() { TapHalf(rectB); }

TEST_P(Fit, EveryTextFitsItsHalfAndLeavesNothingBehind) {
    const Screen& screen = GetParam();
    ProgramRun run;
    std::string first, tenHours, tenths, grown, delay;
    INT grownA = 0, tenHoursA = 0;
    BYTE flagged = 0;
    LONG timeHeight = 0, statusHeight = 0;
    int leftOfTenHours = -1, leftOfFlag = -1;
    run.Step([&] {
        first = Misfits(screen.besideKnight);
        timeHeight = FontHeight(timeFont);

        statusHeight = FontHeight(statusFont);
    });
    // Ten hours of sudden death: 10:00:00, then 9:59:59 over it.
    PlayStored(run, 0, 600, 0, 0, 0, 0);
    run.Step(StartTap).Advance(1000).Step([&] {
        tenHours = Misfits(screen.besideKnight);
        leftOfTenHours = InkLeftOf(rectA, u"9:59:59", u"10:00:00");
        tenHoursA = gameState.remainingA;
    });
    // Fischer with tenths, run down to the flag: 0:00:09.9 and on, then 0:00:00 over the last of them.
    PlayStored(run, 1, 1, 0, 0, 0, 1);
    run.Step(StartTap).Advance(60500).Step([&] {
        tenths = Misfits(screen.besideKnight);
        leftOfFlag = InkLeftOf(rectA, u"0:00:00", u"0:00:00.1");
        flagged = gameState.gameOver;
    });
    // An increment that takes a clock past 10 hours in the game.
    PlayStored(run, 1, 599, 600, 0, 0, 0);
    run.Step(StartTap).Advance(500).Step([] { TapHalf(rectA); }).Advance(1000).Step([&] {
        grown = Misfits(screen.besideKnight);
        grownA = gameState.remainingA;
    });
    // The longest delay and control lines: shown before the start, the delay after it.
    PlayStored(run, 3, 600, 600, 999, 600, 0);
    run.Step(StartTap).Advance(500).Step([&] { delay = Misfits(screen.besideKnight); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(first, "");
    EXPECT_EQ(tenHours, "");
    EXPECT_EQ(tenths, "");
    EXPECT_EQ(grown, "");
    EXPECT_GE(grownA, 36000) << "side A's clock grew past 10 hours";
    EXPECT_EQ(delay, "");
    EXPECT_EQ(tenHoursA, 35999);
    EXPECT_EQ(leftOfTenHours, 0) << "nothing of 10:00:00 stays beside 9:59:59";
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(leftOfFlag, 0) << "nothing of the tenths stays beside 0:00:00";
    if (screen.standardFonts) {
        EXPECT_EQ(timeHeight, -40 * boardDpi / 96) << "the first game keeps the time font's size";
        EXPECT_EQ(statusHeight, (-20 * boardDpi) / 72) << "and the status font's";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Fit,
                         ::testing::Values(Screen{"240x320@96", true, true}, Screen{"480x640@192", true, true},
                                           Screen{"720x960@288", true, false}, Screen{"120x160@96", true, false},
                                           Screen{"240x320@192", true, false}, Screen{"320x240@96", false, false},
                                           Screen{"1024x600@96", false, false}, Screen{"160x480@144", true, false},
                                           Screen{"240x320@288", false, false}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             std::string name = info.param.spec;
                             for (char& c : name)
                                 if (c == 'x' || c == '@') c = '_';
                             return name;
                         });

}  // namespace

// ---- In every language ----

namespace {

struct LanguageScreen {
    const char* locale;  // LANG
    const char* spec;    // PENDRALL_SCREEN
};

class LanguageFit : public ::testing::TestWithParam<LanguageScreen> {
protected:
    void SetUp() override {
        if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the screen could be set";
        setenv("PENDRALL_SCREEN", GetParam().spec, 1);
        setenv("LANG", GetParam().locale, 1);
    }
};

// Whether the status line drew the program's text `id` (as loaded for this language) since the record was cleared.
bool DrewText(UINT id) {
    std::u16string wanted = ProgramText(id);
    for (const auto& drawn : DrawnTexts(false))
        if (!wanted.empty() && drawn.text.substr(0, wanted.size()) == wanted) return true;
    return false;
}

// The status line's texts of each language in the running half: before the start with the longest control
// lines, the delay, a move, the pause, the undo notice and the flag.
TEST_P(LanguageFit, EveryStatusTextFitsItsHalf) {
    ProgramRun run;
    std::string waiting, control, delay, paused, undone, over;
    BYTE flagged = 0;
    bool drewWaiting = false, drewPaused = false, drewUndone = false, drewOver = false;
    run.Step([&] {
        waiting = Misfits(true);
        drewWaiting = DrewText(IDS_PRESS_TO_START);
    });
    PlayStored(run, 3, 600, 600, 999, 600, 0);
    run.Step([&] { control = Misfits(true); });
    run.Step(StartTap).Advance(500).Step([&] { delay = Misfits(true); });
    PlayStored(run, 1, 1, 0, 0, 0, 0);
    run.Step(StartTap).Advance(1000).Step([] { TapHalf(rectA); }).Advance(1000).Step([] {
        platform_test::ClearTextRecord();
        PostCommand(IDM_PAUSE);
    });
    run.Advance(300).Step([&] {
        paused = Misfits(true);
        drewPaused = DrewText(IDS_PAUSED);
        platform_test::ClearTextRecord();
        PostCommand(IDM_PAUSE);
        PostCommand(IDM_UNDO_PRESS);
    });
    run.Advance(300).Step([&] {
        undone = Misfits(true);
        drewUndone = DrewText(IDS_UNDONE);
    });
    run.Advance(61000).Step([&] {
        over = Misfits(true);
        drewOver = DrewText(IDS_GAME_OVER);
        flagged = gameState.gameOver;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(waiting, "");
    EXPECT_EQ(control, "");
    EXPECT_EQ(delay, "");
    EXPECT_EQ(paused, "");
    EXPECT_EQ(undone, "");
    EXPECT_EQ(over, "");
    EXPECT_EQ(flagged, 1);
    EXPECT_TRUE(drewWaiting && drewPaused && drewUndone && drewOver)
        << "drawn: waiting " << drewWaiting << ", paused " << drewPaused << ", undone " << drewUndone << ", over "
        << drewOver;
}

std::vector<LanguageScreen> LanguageScreens() {
    std::vector<LanguageScreen> all;
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "nl_NL.UTF-8",
                               "pl_PL.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8", "uk_UA.UTF-8", "cs_CZ.UTF-8", "hu_HU.UTF-8",
                               "sv_SE.UTF-8", "tr_TR.UTF-8"})
        for (const char* spec : {"240x320@96", "480x640@192"}) all.push_back({locale, spec});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFit, ::testing::ValuesIn(LanguageScreens()),
                         [](const ::testing::TestParamInfo<LanguageScreen>& info) {
                             std::string name = std::string(info.param.locale).substr(0, 5) + "_" + info.param.spec;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
