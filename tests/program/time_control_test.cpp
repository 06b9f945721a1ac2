// SPDX-License-Identifier: MIT
// The time controls under the manual clock: Fischer, Bronstein and simple delay, each side's own time, the second
// stage, millisecond charging, tenths, the flag, the presets and the control shown before the start tap.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "clock/time_control.h"
#include "display/display.h"

#include <string>
#include <vector>

using namespace app_test;

namespace {

constexpr int kSideAY = 50;
constexpr int kSideBY = 200;

void StartTap() { TapClient(120, kSideBY); }
// The running side presses: side A's half while A runs, side B's while B runs.
void Press() { TapClient(120, gameState.activeSide ? kSideAY : kSideBY); }

struct Control {
    DWORD mode;
    DWORD minutesA;
    DWORD minutesB;  // 0: not stored
    DWORD increment;
    DWORD stageMoves = 0;
    DWORD stageMinutes = 0;
};

// Stores the control and starts its game with "Play Setup Game", as a person would after the dialog.
void PlayStored(ProgramRun& run, const Control& c) {
    StoreSetting(u"TimeControl", c.mode);
    StoreSetting(u"PlayTime", c.minutesA);
    if (c.minutesB) StoreSetting(u"PlayTimeB", c.minutesB);
    StoreSetting(u"IncrementSeconds", c.increment);
    StoreSetting(u"Stage2Moves", c.stageMoves);
    StoreSetting(u"Stage2Minutes", c.stageMinutes);
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); });
}

struct Clocks {
    INT a, b;
};

// A game of turns: after the start tap each entry runs the running side for `ms`, then presses; the exact times
// after each press.
struct TurnCase {
    const char* name;
    Control control;
    std::vector<uint32_t> turns;
    std::vector<Clocks> after;  // exactA, exactB after each press
};

class Turns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turns, EachPressChargesAndCreditsExactly) {
    const TurnCase& c = GetParam();
    ProgramRun run;
    PlayStored(run, c.control);
    std::vector<Clocks> seen;
    std::vector<INT> shownA, shownB;
    run.Step(StartTap);
    for (uint32_t ms : c.turns) {
        run.Advance(ms, 100).Step(Press).Step([&] {
            seen.push_back({gameState.exactA, gameState.exactB});
            shownA.push_back(gameState.remainingA);
            shownB.push_back(gameState.remainingB);
        });
    }
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(seen.size(), c.after.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].a, c.after[i].a) << c.name << ", side A after press " << i + 1;
        EXPECT_EQ(seen[i].b, c.after[i].b) << c.name << ", side B after press " << i + 1;
        // The shown seconds are the exact time rounded up.
        EXPECT_EQ(shownA[i], (c.after[i].a + 999) / 1000) << c.name << " " << i;
        EXPECT_EQ(shownB[i], (c.after[i].b + 999) / 1000) << c.name << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Turns,
    ::testing::Values(
        // Fischer: +10 s after each press, none at the start tap.
        TurnCase{"fischer", {TC_FISCHER, 1, 0, 10}, {3000, 2500, 12300}, {{67000, 60000}, {67000, 67500}, {64700, 67500}}},
        // Bronstein: the move's own time back, at most the 5 s delay.
        TurnCase{"bronstein", {TC_BRONSTEIN, 1, 0, 5}, {3000, 8000, 5000, 700},
                 {{60000, 60000}, {60000, 57000}, {60000, 57000}, {60000, 57000}}},
        // Simple delay: the first 5 s of each turn cost nothing; a press inside the delay costs nothing.
        TurnCase{"delay", {TC_SIMPLE_DELAY, 1, 0, 5}, {3000, 7000, 5000, 9400},
                 {{60000, 60000}, {60000, 58000}, {60000, 58000}, {60000, 53600}}},
        // Each side its own time: 5 minutes for A, 2 for B.
        TurnCase{"handicap", {TC_FISCHER, 5, 2, 0}, {1500, 2500}, {{298500, 120000}, {298500, 117500}}},
        // Taps 0.9 s apart cost 0.9 s each; sudden death's whole seconds would charge nothing.
        TurnCase{"fischer-0", {TC_FISCHER, 1, 0, 0}, {900, 900, 900, 900},
                 {{59100, 60000}, {59100, 59100}, {58200, 59100}, {58200, 58200}}},
        TurnCase{"bronstein-0", {TC_BRONSTEIN, 1, 0, 0}, {900, 900, 900},
                 {{59100, 60000}, {59100, 59100}, {58200, 59100}}},
        TurnCase{"delay-0", {TC_SIMPLE_DELAY, 1, 0, 0}, {900, 900, 900},
                 {{59100, 60000}, {59100, 59100}, {58200, 59100}}},
        // The stage: each side gains 1 minute at its own second press, and only then; the increment goes on.
        TurnCase{"stage", {TC_FISCHER, 1, 0, 2, 2, 1}, {1000, 1000, 1000, 1000, 1000, 1000},
                 {{61000, 60000}, {61000, 61000}, {122000, 61000}, {122000, 122000}, {123000, 122000},
                  {123000, 123000}}}),
    [](const ::testing::TestParamInfo<TurnCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// Sudden death keeps whole seconds, and takes a second stage and each side's own time as additions.
TEST(SuddenDeath, OwnTimesAndAStageInWholeSeconds) {
    ProgramRun run;
    PlayStored(run, {TC_SUDDEN_DEATH, 2, 3, 30, 1, 1});
    INT startA = 0, startB = 0, afterA = 0, afterB = 0;
    run.Step([&] {
        startA = gameState.remainingA;
        startB = gameState.remainingB;
        StartTap();
    });
    run.Advance(2500).Step(Press).Advance(900).Step(Press).Step([&] {
        afterA = gameState.remainingA;
        afterB = gameState.remainingB;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(startA, 120);
    EXPECT_EQ(startB, 180);
    EXPECT_EQ(afterA, 120 - 2 + 60) << "whole seconds charged, the stage at the first press, no increment";
    EXPECT_EQ(afterB, 180 + 60) << "a turn under a second costs nothing in sudden death";
}

// ---- The simple delay on screen ----

TEST(SimpleDelay, TheWaitIsShownInTheStatusLine) {
    ProgramRun run;
    PlayStored(run, {TC_SIMPLE_DELAY, 1, 0, 3});
    bool waitShown = false, secondShown = false, moveAfter = false;
    INT duringDelay = 0;
    run.Step(StartTap).Step([] { platform_test::ClearTextRecord(); }).Advance(1000).Step([&] {
        waitShown = CountDrawn(u"Delay 3 s", false) >= 1;
        secondShown = CountDrawn(u"Delay 2 s", false) >= 1;
        duringDelay = gameState.exactA;
        platform_test::ClearTextRecord();
    });
    run.Advance(3000).Step([&] {
        for (auto& d : DrawnTexts(false))
            if (!d.text.empty() && std::u16string(u"Move No. 1").rfind(d.text, 0) == 0) moveAfter = true;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(secondShown);
    EXPECT_EQ(duringDelay, 60000) << "the clock stands while the delay runs";
    EXPECT_TRUE(moveAfter) << "the move text types out once the delay is over";
}

// ---- Tenths and the flag ----

struct TenthsCase {
    DWORD showTenths;
    uint32_t used;  // ms used by side A, a whole number of timer periods, so that a tick falls there
    const char16_t* shown;
};

class Tenths : public ::testing::TestWithParam<TenthsCase> {};

TEST_P(Tenths, UnderTenSecondsWhenAsked) {
    const TenthsCase& c = GetParam();
    StoreSetting(u"ShowTenths", c.showTenths);
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 0});
    int drawn = 0;
    run.Step(StartTap).Advance(c.used - 250).Step([] { platform_test::ClearTextRecord(); });
    run.Advance(250).Step([&] { drawn = CountDrawn(c.shown, true); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(drawn, 1) << std::string(c.shown, c.shown + std::char_traits<char16_t>::length(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Values, Tenths,
                         ::testing::Values(TenthsCase{1, 50750, u"0:00:09.3"},  // 9.25 s rounded up
                                           TenthsCase{0, 50750, u"0:00:10"},
                                           TenthsCase{1, 50000, u"0:00:10"},  // 10 s exactly: whole seconds
                                           TenthsCase{1, 59750, u"0:00:00.3"},  // never 0.0 while time is left
                                           TenthsCase{0, 59750, u"0:00:01"},
                                           TenthsCase{2, 50750, u"0:00:10"}));  // only 1 is on

struct FlagCase {
    uint32_t runUp;    // ms of regular ticks after the start tap
    uint32_t lastGap;  // one late advance
    bool over;
};

class Flag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flag, FallsAtTheTickThatUsesTheTimeUp) {
    const FlagCase& c = GetParam();
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 5});
    BYTE over = 9;
    INT exact = -1, shown = -1;
    int zeros = 0, overTexts = 0, zerosBefore = 0;
    UINT_PTR timer = 1;
    run.Step(StartTap).Advance(c.runUp).Step([&] {
        zerosBefore = CountDrawn(u"0:00:00", true);
        platform_test::ClearTextRecord();
        platform_test::AdvanceClock(c.lastGap);
    });
    run.Step([&] {
        over = gameState.gameOver;
        exact = gameState.exactA;
        shown = gameState.remainingA;
        zeros = CountDrawn(u"0:00:00", true);
        overTexts = CountDrawn(u" Game Over!", false);
        timer = gameState.clockTimerId;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(zerosBefore, 0) << "a running clock never shows 0:00:00";
    EXPECT_EQ(over, c.over ? 1 : 0);
    if (c.over) {
        EXPECT_EQ(exact, 0);
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(zeros, 1);
        EXPECT_EQ(overTexts, 1);
        EXPECT_EQ(timer, 0u);
    } else {
        EXPECT_EQ(exact, INT(60000 - c.runUp - c.lastGap));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(zeros, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ticks, Flag,
                         ::testing::Values(FlagCase{59500, 250, false},  // 250 ms left show 0:00:01
                                           FlagCase{59750, 250, true},   // exactly used up
                                           FlagCase{55000, 9000, true},  // a late tick past the end
                                           FlagCase{57000, 2500, false}));  // a late tick short of it

TEST(Flag, APressAfterTheTimeIsUsedUpEndsTheGameAndGainsNothing) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 10});
    BYTE over = 9, side = 9;
    INT exact = -1, movesB = -1;
    // The press lands between two ticks, after the time ran out.
    run.Step(StartTap).Advance(59900, 100).Step([] {
        platform_test::AdvanceClock(150);
        Press();
    });
    run.Step([&] {
        over = gameState.gameOver;
        side = gameState.activeSide;
        exact = gameState.exactA;
        movesB = gameState.moveNumberB;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(side, 1) << "no switch";
    EXPECT_EQ(exact, 0) << "no increment";
    EXPECT_EQ(movesB, 0);
}

TEST(Exact, TheTickCounterWrapsWithoutLoss) {
    ProgramRun run(0xFFFFFFFFull - 1500);
    PlayStored(run, {TC_FISCHER, 1, 0, 3});
    INT a = 0, b = 0;
    run.Step(StartTap).Advance(2200, 100).Step(Press).Advance(4100, 100).Step(Press).Step([&] {
        a = gameState.exactA;
        b = gameState.exactB;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(a, 60000 - 2200 + 3000);
    EXPECT_EQ(b, 60000 - 4100 + 3000);
}

TEST(Exact, APauseChargesNothingAndResumesExactly) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 0});
    INT atPause = 0, duringPause = 0, after = 0;
    run.Step(StartTap).Advance(1130, 10).Step([] { PostCommand(IDM_PAUSE); }).Step([&] {
        atPause = gameState.exactA;
    });
    run.Advance(5000).Step([&] {
        duringPause = gameState.exactA;
        PostCommand(IDM_PAUSE);
    });
    // The press charges up to itself, whenever the last tick fell.
    run.Advance(870, 10).Step(Press).Step([&] { after = gameState.exactA; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(atPause, 60000 - 1130) << "charged up to the pause";
    EXPECT_EQ(duringPause, atPause);
    EXPECT_EQ(after, 60000 - 2000);
}

// ---- Presets and the fixed-time games ----

struct PresetCase {
    WORD command;
    INT seconds;
    BYTE mode;
    INT incrementMs;
    INT stageMoves;
    INT stageMs;
};

class Preset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(Preset, StartsAtOnceAndStoresNothing) {
    const PresetCase& c = GetParam();
    StoreSetting(u"TimeControl", TC_BRONSTEIN);
    StoreSetting(u"PlayTimeB", 7);
    ProgramRun run;
    GameState after = {};
    run.Step([&] { PostCommand(c.command); }).Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.awaitingStart, 1);
    EXPECT_EQ(after.remainingA, c.seconds);
    EXPECT_EQ(after.remainingB, c.seconds);
    EXPECT_EQ(after.exactB, c.seconds * 1000);
    EXPECT_EQ(after.timeControl, c.mode);
    EXPECT_EQ(after.incrementMs, c.incrementMs);
    EXPECT_EQ(after.stage2Moves, c.stageMoves);
    EXPECT_EQ(after.stage2Ms, c.stageMs);
    DWORD mode = 0, minutesB = 0, playTime = 0;
    EXPECT_TRUE(ReadSetting(u"TimeControl", &mode));
    EXPECT_EQ(mode, DWORD(TC_BRONSTEIN));
    EXPECT_TRUE(ReadSetting(u"PlayTimeB", &minutesB));
    EXPECT_EQ(minutesB, 7u);
    EXPECT_FALSE(ReadSetting(u"PlayTime", &playTime));
}

INSTANTIATE_TEST_SUITE_P(Commands, Preset,
                         ::testing::Values(PresetCase{IDM_PRESET_3_2, 180, TC_FISCHER, 2000, 0, 0},
                                           PresetCase{IDM_PRESET_5_3, 300, TC_FISCHER, 3000, 0, 0},
                                           PresetCase{IDM_PRESET_15_10, 900, TC_FISCHER, 10000, 0, 0},
                                           PresetCase{IDM_PRESET_90_30, 5400, TC_FISCHER, 30000, 40, 1800000},
                                           // The fixed-time games stay equal sudden death.
                                           PresetCase{IDM_GAME_15, 900, TC_SUDDEN_DEATH, 0, 0, 0}));

TEST(Preset, TheFixedTimeGamesAfterAStoredControlAreSuddenDeathAgain) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 3, 4, 5, 10, 10});
    BYTE modeBefore = 0;
    GameState after = {};
    run.Step([&] {
        modeBefore = gameState.timeControl;
        PostCommand(IDM_GAME_5);
    });
    run.Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(modeBefore, TC_FISCHER);
    EXPECT_EQ(after.timeControl, TC_SUDDEN_DEATH);
    EXPECT_EQ(after.remainingA, 300);
    EXPECT_EQ(after.remainingB, 300);
    EXPECT_EQ(after.stage2Moves, 0);
    EXPECT_EQ(after.controlShown, 0);
}

// ---- Stored values out of range ----

TEST(StoredControl, ValuesOutsideTheirRangesFallBack) {
    StoreSetting(u"TimeControl", 4);
    StoreSetting(u"PlayTime", 2);
    StoreSetting(u"PlayTimeB", 601);
    StoreSetting(u"IncrementSeconds", 601);
    StoreSetting(u"Stage2Moves", 1000);
    StoreSetting(u"Stage2Minutes", 5);
    ProgramRun run;
    GameState after = {};
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.timeControl, TC_SUDDEN_DEATH);
    EXPECT_EQ(after.remainingA, 120);
    EXPECT_EQ(after.remainingB, 120) << "an invalid PlayTimeB leaves side B as side A";
    EXPECT_EQ(after.incrementMs, 0);
    EXPECT_EQ(after.stage2Moves, 0);
    EXPECT_EQ(after.controlShown, 0);
}

// ---- The control seen before the start tap ----

std::vector<std::u16string> TextsInSideA() {
    std::vector<std::u16string> texts;
    for (auto& d : DrawnTexts(false))
        if (d.y < rectA.bottom) texts.push_back(d.text);
    return texts;
}

TEST(Shown, TheControlStandsInSideAsHalfUntilTheStartTap) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 90, 0, 30, 40, 30});
    std::vector<std::u16string> before, after;
    bool pressShown = false;
    run.Step([] {
        platform_test::ClearTextRecord();
        InvalidateRect(MainWindow(), nullptr, FALSE);
    });
    run.Step([&] {
        before = TextsInSideA();
        pressShown = CountDrawn(u"Press to start", false) == 1;
        platform_test::ClearTextRecord();
        StartTap();
    });
    run.Step([&] {
        for (auto& d : DrawnTexts(false))
            if (d.text == u"Fischer, +30 s a move") after.push_back(d.text);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(before, (std::vector<std::u16string>{u"Fischer, +30 s a move", u"Move 40: +30 min"}));
    EXPECT_TRUE(pressShown) << "the status text stays";
    EXPECT_TRUE(after.empty()) << "gone once the game runs";
}

TEST(Shown, NothingMoreForEqualSuddenDeath) {
    ProgramRun run;
    std::vector<std::u16string> texts;
    HFONT font = reinterpret_cast<HFONT>(1);
    run.Step([] {
        platform_test::ClearTextRecord();
        InvalidateRect(MainWindow(), nullptr, FALSE);
    });
    run.Step([&] {
        texts = TextsInSideA();
        font = controlFont;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(font, nullptr) << "no extra font for plain sudden death";
}

}  // namespace
