// SPDX-License-Identifier: MIT
// The game record: the conversion of remaining seconds, and what a game's set-up does to each field.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "display/display.h"

#include <string>

using namespace app_test;

namespace {

// Formatting through TIME_FORMAT lets one comparison cover all three parts and their padding: 0, 5
// and 0 must give "0:05:00".
std::u16string TimeText(INT hours, INT minutes, INT seconds) {
    WCHAR text[TIME_TEXT_SIZE];
    wsprintfW(text, TIME_FORMAT, hours, minutes, seconds);
    return text;
}

// Searches everything recorded since the last ClearTextRecord, so a caller that wants only new
// drawing must clear first. The text must match in full, and entries drawn through DrawText are
// passed over.
bool StatusTextDrawn(const std::u16string& text) {
    for (const auto& drawn : platform_test::TextRecord())
        if (!drawn.viaDrawText && drawn.text == text) return true;
    return false;
}

// One row: the seconds passed in, the expected return value, text and low-time flag, and what the
// passed variable must hold afterwards.
struct HmsCase {
    INT value;
    BOOL timeLeft;
    const char16_t* text;
    BYTE lowTime;
    INT fieldAfter;
};

class SecondsToHmsTable : public ::testing::TestWithParam<HmsCase> {};

TEST_P(SecondsToHmsTable, ConvertsAndFlagsLowTime) {
    const HmsCase& c = GetParam();
    // A copy, because SecondsToHms may change the variable it is given: -7 must come back as 0.
    INT field = c.value;
    // Starting at -1 exposes a part that is never written, even in the rows where zero is
    // expected.
    INT hours = -1, minutes = -1, seconds = -1;
    gameState.lowTime = c.lowTime ? 0 : 1;  // the opposite, so that the call must write it
    EXPECT_EQ(SecondsToHms(hours, minutes, seconds, field), c.timeLeft);
    EXPECT_EQ(TimeText(hours, minutes, seconds), std::u16string(c.text));
    EXPECT_EQ(gameState.lowTime, c.lowTime);
    EXPECT_EQ(field, c.fieldAfter);
}

// The rows sit on the edges: low time holds at 1 and 59 but not at 0 or 60, 3599 to 3600 carries
// into the hour, and 36000 needs a two-digit hour.
INSTANTIATE_TEST_SUITE_P(Values, SecondsToHmsTable,
                         ::testing::Values(HmsCase{0, FALSE, u"0:00:00", 0, 0},
                                           HmsCase{-7, FALSE, u"0:00:00", 0, 0},
                                           HmsCase{1, TRUE, u"0:00:01", 1, 1},
                                           HmsCase{59, TRUE, u"0:00:59", 1, 59},
                                           HmsCase{60, TRUE, u"0:01:00", 0, 60},
                                           HmsCase{300, TRUE, u"0:05:00", 0, 300},
                                           HmsCase{3599, TRUE, u"0:59:59", 0, 3599},
                                           HmsCase{3600, TRUE, u"1:00:00", 0, 3600},
                                           HmsCase{36000, TRUE, u"10:00:00", 0, 36000}));

// No ProgramRun is made here, so these are the values gameState holds before any set-up. Side 1 is
// active at this point, whereas a set-up leaves 0.
TEST(GameRecord, LoadsWithFiveMinutesAwaitingStart) {
    EXPECT_EQ(gameState.playMinutes, 5);
    EXPECT_EQ(gameState.activeSide, 1);
    EXPECT_EQ(gameState.awaitingStart, 1);
    EXPECT_EQ(gameState.paused, 0);
    EXPECT_EQ(gameState.clockTimerId, 0u);
    EXPECT_EQ(gameState.keepAwakeTimerId, 0u);
}

// The stored 75 minutes would give 4500 seconds; the first game must still get 5 * 60 = 300.
TEST(ResetGame, FirstGameIsFiveMinutesWhateverIsStored) {
    StoreSetting(u"PlayTime", 75);
    ProgramRun run;
    INT remainingA = 0, remainingB = 0;
    run.Step([&] {
        remainingA = gameState.remainingA;
        remainingB = gameState.remainingB;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(remainingA, 300);
    EXPECT_EQ(remainingB, 300);
}

// A game in mid-flight with every field moved away from its set-up value; WM_CREATE, as a new game sends it,
// must reset exactly the set-up's fields and leave the others.
TEST(ResetGame, ResetsTheGameFieldsAndKeepsTheOthers) {
    StoreSetting(u"DisableGameOverSound", 1);
    ProgramRun run;
    GameState before = {};
    GameState after = {};
    BOOL clockTimerLeft = TRUE;
    // The second tap, on side A's half, ends A's turn, so the game has a running clock timer and a
    // counted move to reset.
    run.Step([] { TapClient(120, 200); })  // the start tap
        .Advance(2000)
        .Step([] { TapClient(120, 50); })
        .Step([&] {
            gameState.playMinutes = 15;
            gameState.revealCount = 20;
            gameState.heartPhase = 1;
            gameState.keepAwake = 1;
            gameState.lowTime = 1;
            before = gameState;
            // SendMessageW returns only after the handler has run, so the two copies bracket this
            // one set-up.
            SendMessageW(MainWindow(), WM_CREATE, 0, 0);
            after = gameState;
            // KillTimer succeeds only if the timer still exists, which makes it a probe: a zeroed
            // clockTimerId alone would not prove that the timer was stopped.
            clockTimerLeft = KillTimer(MainWindow(), IDT_CLOCK);
        });
    EXPECT_EQ(run.Run(), 0);

    // Without a running timer and a counted move beforehand, the zeros expected below would prove
    // nothing.
    ASSERT_NE(before.clockTimerId, 0u);
    EXPECT_GT(before.moveNumberA, 0);
    EXPECT_EQ(after.remainingA, 900);
    EXPECT_EQ(after.remainingB, 900);
    EXPECT_EQ(after.moveNumberA, 0);
    EXPECT_EQ(after.moveNumberB, 0);
    EXPECT_EQ(after.activeSide, 0);
    EXPECT_EQ(after.tickBase, 0u);
    EXPECT_EQ(after.gameOver, 0);
    EXPECT_EQ(after.awaitingStart, 1);
    EXPECT_EQ(after.clockTimerId, 0u);
    EXPECT_FALSE(clockTimerLeft) << "the clock timer must be stopped";
    EXPECT_EQ(after.silentGameOver, 1);
    // The repaint converts both full times, and "Press to start" does not advance the reveal.
    EXPECT_EQ(after.lowTime, 0);
    // The count is wrapped to 6; a reveal that had advanced would show 7.
    EXPECT_EQ(after.revealCount, 20 % 14);
    EXPECT_EQ(after.heartPhase, 1);
    EXPECT_EQ(after.playMinutes, 15);
    EXPECT_EQ(after.paused, before.paused);
    EXPECT_EQ(after.keepAwake, 1);
    EXPECT_EQ(after.keepAwakeTimerId, before.keepAwakeTimerId);
}

// When stored is false nothing is written to the settings and value is ignored.
struct SilentCase {
    bool stored;
    DWORD value;
    BYTE silent;
};

class SilentGameOverRule : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentGameOverRule, OnlyAStoredOneSilences) {
    const SilentCase& c = GetParam();
    if (c.stored) StoreSetting(u"DisableGameOverSound", c.value);
    ProgramRun run;
    // 9 is neither expected result, so a step that never ran cannot pass.
    BYTE silent = 9;
    run.Step([&] {
        // Creating the window has already run one set-up with the same setting; flipping the flag
        // keeps that earlier result from passing for this one.
        gameState.silentGameOver = c.silent ? 0 : 1;
        SendMessageW(MainWindow(), WM_CREATE, 0, 0);
        silent = gameState.silentGameOver;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(silent, c.silent);
}

// A missing value, 0 and 2 all keep the sound, so the rule is equality with 1, not merely nonzero.
INSTANTIATE_TEST_SUITE_P(Values, SilentGameOverRule,
                         ::testing::Values(SilentCase{false, 0, 0}, SilentCase{true, 0, 0}, SilentCase{true, 1, 1},
                                           SilentCase{true, 2, 0}));

TEST(ResetGame, AGameSetUpWhilePausedStartsPaused) {
    ProgramRun run;
    BYTE paused = 0;
    BYTE awaiting = 0;
    bool pausedShown = false;
    run.Step([] { PostCommand(IDM_PAUSE); })
        .Step([] {
            // Drops what the pause itself drew, so that a "Paused!" found later comes from after
            // the new set-up.
            platform_test::ClearTextRecord();
            SendMessageW(MainWindow(), WM_CREATE, 0, 0);
        })
        .Step([&] {
            // Looked up before the tap, so drawing caused by the tap cannot count.
            pausedShown = StatusTextDrawn(u"Paused!");
            TapClient(120, 200);
        })
        .Step([&] {
            paused = gameState.paused;
            awaiting = gameState.awaitingStart;
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(pausedShown);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(awaiting, 1) << "a tap while paused must not start the game";
}

}  // namespace
