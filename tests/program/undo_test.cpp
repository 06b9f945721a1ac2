// SPDX-License-Identifier: MIT
// Undo of the last press under the manual clock: after each kind of press every field comes back as if the
// press had not happened; repeated back to the start; while paused; refused after the flag; and the Adjust
// clocks dialog's ranges, OK and Cancel.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "clock/press_log.h"

#include <string>
#include <vector>

using namespace app_test;

namespace {

// Client y coordinates for taps: 50 lands in side A's half, 200 in side B's. The tap helpers pass
// them with x 120.
constexpr int kSideAY = 50;
constexpr int kSideBY = 200;

// The start tap goes to side B's half, and that sets side A's clock running, so the first Press()
// after it is side A's.
void StartTap() { TapClient(120, kSideBY); }
// Picks the half from gameState.activeSide at the moment it is called: nonzero means side A is
// running and taps its own half. It must therefore run inside a step, once the earlier presses
// have taken effect.
void Press() { TapClient(120, gameState.activeSide ? kSideAY : kSideBY); }
void CtrlZ() { platform_test::Key('Z', 0, FCONTROL); }
void Backspace() { platform_test::Key(VK_BACK, 0); }

// The initializers below rely on this field order: {TC_FISCHER, 1, 10, 0, 0} is a one-minute game
// with a ten-second increment and zeros for the second stage. Minutes and seconds are stored as
// such, while the exact clock fields checked later are in milliseconds.
struct Control {
    DWORD mode, minutes, increment, stageMoves, stageMinutes;
};

// Writes all five settings before the step that posts the command, so the game is set up from a
// full set of values and no field is left over from elsewhere. Call it before the first
// StartTap().
void PlayStored(ProgramRun& run, const Control& c) {
    StoreSetting(u"TimeControl", c.mode);
    StoreSetting(u"PlayTime", c.minutes);
    StoreSetting(u"IncrementSeconds", c.increment);
    StoreSetting(u"Stage2Moves", c.stageMoves);
    StoreSetting(u"Stage2Minutes", c.stageMinutes);
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); });
}

struct UndoCase {
    const char* name;
    Control control;
    // The first entry stands for the start tap and its value is not used, as no time is advanced
    // before it. {0, 1200, 2600} is the start tap, side A's press after 1200 ms and side B's press
    // after another 2600 ms, which is the one undone.
    std::vector<uint32_t> turns;  // ms the running side runs before each press; the last press is undone
    uint32_t since;               // ms from the last press to the undo
    bool byBackspace;
};

class UndoKind : public ::testing::TestWithParam<UndoCase> {};

// The fields of the game just before the last press, at the moment of the press, and after the undo.
TEST_P(UndoKind, RestoresEveryFieldAsIfThePressHadNotHappened) {
    const UndoCase& c = GetParam();
    ProgramRun run;
    PlayStored(run, c.control);
    GameState atPress = {}, after = {};
    DWORD pressTick = 0;
    int soundsAfterUndo = -1;
    for (size_t i = 0; i < c.turns.size(); ++i) {
        // The start tap also takes a snapshot, because in a case with one turn it is itself the
        // press to undo. In longer cases the snapshot at the last press overwrites it.
        if (i == 0) {
            run.Step([&] {
                atPress = gameState;
                pressTick = GetTickCount();
                StartTap();
            });
            continue;
        }
        run.Advance(c.turns[i], 100);
        if (i + 1 == c.turns.size())
            run.Step([&] {
                // Game state and tick are taken in the same step as the press and before it, so
                // they describe the position the undo has to bring back. Taken after the press
                // they would already hold the increment, the new move number and the other side on
                // move.
                atPress = gameState;
                pressTick = GetTickCount();
                Press();
            });
        else
            run.Step(Press);
    }
    run.Advance(c.since, 100).Step([&] {
        // Clears what the earlier presses may have recorded, so that the count read in the next
        // step belongs to the undo.
        platform_test::ClearSoundRecord();
        if (c.byBackspace)
            Backspace();
        else
            CtrlZ();
    });
    // Reads the result in a step of its own, after the one that sends the key.
    run.Step([&] {
        after = gameState;
        soundsAfterUndo = int(platform_test::SoundRecord().size());
    });
    EXPECT_EQ(run.Run(), 0);

    EXPECT_EQ(soundsAfterUndo, 0) << "no sound plays";
    EXPECT_EQ(after.activeSide, atPress.activeSide);
    EXPECT_EQ(after.awaitingStart, atPress.awaitingStart);
    EXPECT_EQ(after.moveNumberA, atPress.moveNumberA);
    EXPECT_EQ(after.moveNumberB, atPress.moveNumberB);
    EXPECT_EQ(after.gameOver, 0);
    // When the start tap is undone, the time since it is charged to nobody: both clocks must equal
    // the snapshot. The charge arithmetic below does not apply, hence the early return.
    if (atPress.awaitingStart) {
        EXPECT_EQ(after.remainingA, atPress.remainingA);
        EXPECT_EQ(after.remainingB, atPress.remainingB);
        EXPECT_EQ(after.exactA, atPress.exactA);
        EXPECT_EQ(after.exactB, atPress.exactB);
        EXPECT_EQ(after.clockTimerId, 0u) << "no clock runs before the start tap";
        return;
    }
    // The side that pressed ran on from its last charge until now; the delay is waited first.
    DWORD unchargedMs = pressTick + c.since - atPress.tickBase;
    // The side running at the press is the side that pressed, and after the undo it is on move
    // again. It bears the time up to the press and also the time the opponent's clock ran before
    // the undo.
    BOOL sideA = atPress.activeSide;
    if (c.control.mode == TC_SUDDEN_DEATH) {
        // Whole seconds are charged and the rest is kept in tickBase. If the last charge was 300
        // ms before the press and the undo comes 1500 ms after it, 1800 ms are uncharged: one
        // second comes off and tickBase must lie 800 ms back.
        INT expected = (sideA ? atPress.remainingA : atPress.remainingB) - INT(unchargedMs / 1000);
        EXPECT_EQ(sideA ? after.remainingA : after.remainingB, expected) << c.name;
        EXPECT_EQ(sideA ? after.remainingB : after.remainingA, sideA ? atPress.remainingB : atPress.remainingA)
            << c.name << ": the other side gets back its time at the press";
        // The manual clock is not advanced after the undo, so GetTickCount() here still gives the
        // time at which it happened.
        EXPECT_EQ(after.tickBase, GetTickCount() - unchargedMs % 1000) << "the unfinished second carries on";
    } else {
        // The smaller of the uncharged time and the delay still left; the clock loses just what
        // exceeds it. With 2000 ms of delay left, an undo after 1500 uncharged ms costs nothing
        // and leaves 500 ms of delay, while one after 4000 ms uses up the delay and costs 2000 ms.
        INT waited = INT(unchargedMs) < atPress.delayLeft ? INT(unchargedMs) : atPress.delayLeft;
        INT expected = (sideA ? atPress.exactA : atPress.exactB) - (INT(unchargedMs) - waited);
        EXPECT_EQ(sideA ? after.exactA : after.exactB, expected) << c.name;
        EXPECT_EQ(sideA ? after.exactB : after.exactA, sideA ? atPress.exactB : atPress.exactA)
            << c.name << ": the other side gets back exactly its time at the press";
        EXPECT_EQ(after.delayLeft, atPress.delayLeft - waited) << c.name;
        // The whole-second fields must follow the exact ones, rounded up: 56500 ms gives 57, 57000
        // ms gives 57, and 0 gives 0. A side therefore shows zero seconds just when its exact time
        // is used up.
        EXPECT_EQ(after.remainingA, (after.exactA + 999) / 1000);
        EXPECT_EQ(after.remainingB, (after.exactB + 999) / 1000);
    }
    EXPECT_NE(after.clockTimerId, 0u) << "the clock runs on";
}

// The undone press must take its bonus back with it. In "increment", side A runs 3000 ms, presses,
// and gets the move back 500 ms later with 60000 - 3500 = 56500 ms, without the 10000 ms
// increment. In "increment B", side A keeps the increment from its own earlier press and side B
// loses 4100 + 2500 ms. The stage cases use a first stage of one move, so the undone press is the
// one that completes it. The two simple delay cases end on either side of the five-second delay:
// 4500 ms and 7000 ms in total.
INSTANTIATE_TEST_SUITE_P(
    Presses, UndoKind,
    ::testing::Values(UndoCase{"start tap", {0, 1, 0, 0, 0}, {0}, 700, false},
                      UndoCase{"A's press", {0, 1, 0, 0, 0}, {0, 2300}, 1500, false},
                      UndoCase{"B's press", {0, 1, 0, 0, 0}, {0, 1200, 2600}, 800, true},
                      UndoCase{"increment", {TC_FISCHER, 1, 10, 0, 0}, {0, 3000}, 500, false},
                      UndoCase{"increment B", {TC_FISCHER, 1, 10, 0, 0}, {0, 3000, 4100}, 2500, true},
                      UndoCase{"bronstein", {TC_BRONSTEIN, 1, 5, 0, 0}, {0, 3000}, 400, false},
                      UndoCase{"in a simple delay", {TC_SIMPLE_DELAY, 1, 5, 0, 0}, {0, 3000}, 1500, false},
                      UndoCase{"past a simple delay", {TC_SIMPLE_DELAY, 1, 5, 0, 0}, {0, 3000}, 4000, false},
                      UndoCase{"stage change", {TC_FISCHER, 1, 2, 1, 1}, {0, 1000}, 800, false},
                      UndoCase{"stage change, whole seconds", {0, 1, 0, 1, 1}, {0, 1000}, 2200, false}),
    [](const ::testing::TestParamInfo<UndoCase>& info) {
        // Test names may not hold spaces or apostrophes, so "A's press" becomes "A_s_press". The
        // names must still differ after the replacement, since the suite needs a unique name for
        // each case.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Undo, RepeatsBackToTheStartAndThenDoesNothing) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 10, 0, 0});
    GameState afterAll = {}, afterExtra = {};
    // Despite its name it holds both move numbers in one value, side A's in the units and side B's
    // in the tens.
    std::vector<INT> movesA;
    run.Step(StartTap).Advance(1000).Step(Press).Advance(1000).Step(Press).Advance(1000).Step(Press);
    // The start tap and three presses leave both sides at move 2. The four undos give 12 (A 2, B
    // 1), 11, 1 (A 1, B 0) and 0, the last one taking back the start tap itself. A side's number
    // goes up when its turn begins, not when it presses.
    for (int i = 0; i < 4; ++i)
        run.Step(CtrlZ).Step([&] { movesA.push_back(gameState.moveNumberA + 10 * gameState.moveNumberB); });
    run.Step([&] {
        afterAll = gameState;
        // A fifth undo with no press left to take back; the state read in the next step must match
        // the one before it.
        PostCommand(IDM_UNDO_PRESS);  // the menu item does the same as the keys
    });
    run.Step([&] { afterExtra = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(movesA, (std::vector<INT>{12, 11, 1, 0}));
    EXPECT_EQ(afterAll.awaitingStart, 1);
    EXPECT_EQ(afterAll.activeSide, 0);
    // All the thinking time and all the increments are gone, so both clocks are back at the full
    // minute.
    EXPECT_EQ(afterAll.exactA, 60000);
    EXPECT_EQ(afterAll.exactB, 60000);
    EXPECT_EQ(afterAll.remainingA, 60);
    EXPECT_EQ(afterAll.clockTimerId, 0u);
    EXPECT_EQ(afterExtra.awaitingStart, 1);
    EXPECT_EQ(afterExtra.exactA, 60000);
}

TEST(Undo, WhilePausedItUndoesAndStaysPaused) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 10, 0, 0});
    GameState after = {}, later = {};
    // Side A runs 2000 ms and presses, then side B runs 500 ms until the pause. After the undo
    // those 500 ms belong to side A, which gives the 2500 ms checked below; the 5000 ms spent
    // paused belong to neither.
    run.Step(StartTap).Advance(2000, 100).Step(Press).Advance(500, 100).Step([] { PostCommand(IDM_PAUSE); });
    // The second wait shows that the undo did not set the clock going again: 3000 ms later side
    // A's time must be the same.
    run.Advance(5000).Step(CtrlZ).Step([&] { after = gameState; }).Advance(3000).Step([&] { later = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.paused, 1);
    EXPECT_EQ(after.activeSide, 1);
    EXPECT_EQ(after.exactA, 60000 - 2500) << "the paused time does not count";
    EXPECT_EQ(after.exactB, 60000);
    EXPECT_EQ(later.exactA, after.exactA) << "still paused";
}

TEST(Undo, AFallenFlagStands) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 0, 0});
    GameState before = {}, after = {};
    // Side B has one minute and no increment, so 61000 ms carry it past zero and end the game
    // before the undo is tried. Its clock stops at 0 and does not go negative.
    run.Step(StartTap).Advance(1000).Step(Press).Advance(61000).Step([&] {
        before = gameState;
        CtrlZ();
    });
    run.Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(before.gameOver, 1);
    EXPECT_EQ(after.gameOver, 1);
    EXPECT_EQ(after.activeSide, before.activeSide);
    EXPECT_EQ(after.exactB, 0);
    EXPECT_EQ(after.moveNumberB, before.moveNumberB);
}

TEST(Undo, LeavesSettingsAndKeepAwakeAlone) {
    StoreSetting(u"DisablePowerSave", 1);
    StoreIdleTimeouts(180, 60, 30);
    ProgramRun run;
    UINT_PTR keepAwakeTimer = 0, afterUndo = 0;
    // No PlayStored() here, so the test itself never writes PlayTime and the last check can tell
    // whether anything else stored it. The press undone is the start tap, so the game goes back to
    // waiting while the keep-awake timer has to stay.
    run.Step(StartTap).Advance(1000).Step([&] {
        keepAwakeTimer = gameState.keepAwakeTimerId;
        CtrlZ();
    });
    run.Step([&] { afterUndo = gameState.keepAwakeTimerId; });
    EXPECT_EQ(run.Run(), 0);
    // Without this check, two zero ids would compare equal and the next one would prove nothing.
    EXPECT_NE(keepAwakeTimer, 0u);
    EXPECT_EQ(afterUndo, keepAwakeTimer) << "keep-awake keeps its state";
    DWORD value = 0;
    EXPECT_FALSE(ReadSetting(u"PlayTime", &value));
}

TEST(Undo, StopsOnceThePressesOutgrowTheLog) {
    ProgramRun run;
    // The long playing time keeps a flag from falling during the many presses; a fallen flag would
    // refuse the undo for a different reason.
    PlayStored(run, {TC_FISCHER, 600, 0, 0, 0});
    GameState before = {}, after = {};
    run.Step(StartTap);
    // The start tap takes one place in the log, so MAX_PRESSES further presses are one more than
    // it can hold. The last press is played but not logged.
    for (int i = 0; i < MAX_PRESSES; ++i) run.Step([] {
        platform_test::AdvanceClock(100);
        Press();
    });
    run.Step([&] {
        before = gameState;
        CtrlZ();
    });
    run.Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(pressCount, MAX_PRESSES) << "the start tap and the presses that fit";
    // Each press, the start tap included, begins one turn and raises one side's move number, so
    // the sum counts the presses played, which is one more than the log holds. Undoing from the
    // last entry would then restore a position two presses back.
    EXPECT_EQ(before.moveNumberA + before.moveNumberB, MAX_PRESSES + 1);
    EXPECT_EQ(after.moveNumberA, before.moveNumberA) << "the last logged press is not the last press";
    EXPECT_EQ(after.activeSide, before.activeSide);
}

// ---- Adjust clocks ----

HWND AdjustDialog() { return FindCaption(u"Adjust clocks"); }
// Enter stands for the default button, so it serves both to accept the Adjust clocks dialog and to
// dismiss the error box. Escape cancels a dialog.
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }

// The texts come in the order of the ids: hours, minutes, seconds and move number for side A, then
// the same for side B. They are set as text, so empty and out-of-range entries reach the dialog's
// own checks.
void Fill(HWND d, const char16_t* const fields[8]) {
    const int ids[] = {IDC_HOURS_LEFT_A, IDC_MINUTES_LEFT_A, IDC_SECONDS_LEFT_A, IDC_MOVE_A,
                       IDC_HOURS_LEFT_B, IDC_MINUTES_LEFT_B, IDC_SECONDS_LEFT_B, IDC_MOVE_B};
    for (int i = 0; i < 8; ++i) SetDlgItemTextW(d, ids[i], fields[i]);
}

struct AdjustCase {
    const char16_t* fields[8];
    const char16_t* refusal;  // null: accepted
};

class AdjustEntry : public ::testing::TestWithParam<AdjustCase> {};

// Opens the dialog two seconds into a game, fills it in and presses Enter. A refused entry brings
// up an error box and leaves the dialog open behind it, so box and dialog are closed in separate
// steps; an accepted entry closes the dialog at once and those steps find nothing to do.
TEST_P(AdjustEntry, RefusesEachFieldOutsideItsRange) {
    const AdjustCase& c = GetParam();
    ProgramRun run;
    GameState before = {}, after = {};
    int boxes = 0;
    bool rightText = false, pausedInside = false;
    run.Step(StartTap).Advance(2000).Step([&] {
        before = gameState;
        PostCommand(IDM_ADJUST_CLOCKS);
    });
    run.Step([&] {
        HWND d = AdjustDialog();
        // A failed ASSERT returns from this lambda alone; the later steps still run, and so do the
        // checks after Run().
        ASSERT_NE(d, nullptr);
        pausedInside = gameState.paused == 1;
        Fill(d, c.fields);
        PressEnter();
    });
    run.Step([&] {
        if (HWND box = FindCaption(u"Error!")) {
            ++boxes;
            // Stays false if a box appears for an entry that should be accepted; the box count
            // then fails the test.
            rightText = c.refusal && HasChildText(box, c.refusal);
            PressEnter();
        }
    });
    run.Step([] {
        if (AdjustDialog()) PressEscape();
    });
    run.Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(pausedInside) << "the game is held while the dialog is open";
    EXPECT_EQ(after.paused, 0) << "and runs again after it";
    if (c.refusal) {
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(rightText);
        EXPECT_EQ(after.remainingA, before.remainingA) << "Cancel leaves the clocks as they were";
        EXPECT_EQ(after.moveNumberA, before.moveNumberA);
    } else {
        EXPECT_EQ(boxes, 0);
        // 1:02:03 is 3600 + 120 + 3 = 3723 seconds.
        EXPECT_EQ(after.remainingA, 3723);
        EXPECT_EQ(after.remainingB, 59);
        EXPECT_EQ(after.moveNumberA, 7);
        EXPECT_EQ(after.moveNumberB, 6);
    }
}

const char16_t kTimeA[] = u"Side A's time left is between 0:00:01 and 99:59:59.";
const char16_t kMoveA[] = u"Side A's move number is between 0 and 9999.";
const char16_t kTimeB[] = u"Side B's time left is between 0:00:01 and 99:59:59.";
const char16_t kMoveB[] = u"Side B's move number is between 0 and 9999.";

// Each refused row has one fault, and the expected text names the side and whether its time or its
// move number is wrong. Three zeros are refused although each field is in range by itself, because
// the total must be at least one second. An empty field is not read as zero: 0, empty, 5 is
// refused, although five seconds would be allowed, and so is an empty move number, although 0 is
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Fields, AdjustEntry,
    ::testing::Values(AdjustCase{{u"1", u"02", u"03", u"7", u"0", u"00", u"59", u"6"}, nullptr},
                      AdjustCase{{u"100", u"0", u"0", u"7", u"0", u"0", u"59", u"6"}, kTimeA},
                      AdjustCase{{u"0", u"60", u"0", u"7", u"0", u"0", u"59", u"6"}, kTimeA},
                      AdjustCase{{u"0", u"0", u"60", u"7", u"0", u"0", u"59", u"6"}, kTimeA},
                      AdjustCase{{u"0", u"0", u"0", u"7", u"0", u"0", u"59", u"6"}, kTimeA},  // no time
                      AdjustCase{{u"0", u"", u"5", u"7", u"0", u"0", u"59", u"6"}, kTimeA},
                      AdjustCase{{u"0", u"1", u"0", u"10000", u"0", u"0", u"59", u"6"}, kMoveA},
                      AdjustCase{{u"0", u"1", u"0", u"7", u"0", u"0", u"0", u"6"}, kTimeB},
                      AdjustCase{{u"0", u"1", u"0", u"7", u"0", u"0", u"1", u""}, kMoveB}));

TEST(Adjust, OkSetsTheSideOnMoveAndCancelChangesNothing) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 5, 3, 0, 0});
    GameState afterCancel = {}, afterOk = {}, later = {};
    INT beforeCancel = 0;
    run.Step(StartTap).Advance(1500, 100).Step([&] {
        beforeCancel = gameState.exactA;
        PostCommand(IDM_ADJUST_CLOCKS);
    });
    // The dialog stays open for 4000 ms before Escape. Side A's exact time must still be the one
    // noted before it opened, so that wait may not be charged later either.
    run.Advance(4000).Step(PressEscape).Step([&] {
        afterCancel = gameState;
        PostCommand(IDM_ADJUST_CLOCKS);
    });
    run.Step([] {
        HWND d = AdjustDialog();
        const char16_t* fields[8] = {u"0", u"10", u"00", u"3", u"0", u"02", u"30", u"3"};
        Fill(d, fields);
        // BM_SETCHECK changes just the button it is sent to, so the check is taken off side A as
        // well as put on side B; otherwise both would be checked.
        SendMessageW(GetDlgItem(d, IDC_ON_MOVE_A), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(GetDlgItem(d, IDC_ON_MOVE_B), BM_SETCHECK, BST_CHECKED, 0);
        PressEnter();
    });
    // Side B is on move after OK, so Press() taps side B's half. Its corrected 150000 ms lose the
    // 1000 ms run and gain the three-second increment, which makes 152000; side A stays at its
    // corrected 600000.
    run.Step([&] { afterOk = gameState; }).Advance(1000, 100).Step(Press).Step([&] { later = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(afterCancel.exactA, beforeCancel) << "nothing charged while the dialog was open";
    EXPECT_EQ(afterCancel.paused, 0);
    EXPECT_EQ(afterOk.activeSide, 0);
    EXPECT_EQ(afterOk.exactA, 600000);
    EXPECT_EQ(afterOk.exactB, 150000);
    EXPECT_EQ(later.exactB, 150000 - 1000 + 3000) << "side B's clock runs from the correction";
    EXPECT_EQ(later.exactA, 600000);
    // The correction is in the log, before B's press.
    ASSERT_GE(pressCount, 3);
    // The log holds the start tap, the correction and side B's move, in that order, which is why
    // at least three entries are required before indexing back from the end.
    EXPECT_EQ(pressLog[pressCount - 2].kind, PRESS_CORRECTION);
    EXPECT_EQ(pressLog[pressCount - 1].kind, PRESS_MOVE);
}

TEST(Adjust, UndoStopsAtACorrection) {
    ProgramRun run;
    GameState after = {};
    // Enter accepts the dialog with its fields untouched. That still counts as a correction, and
    // the undo must not reach past it to the start tap.
    run.Step(StartTap).Advance(1000).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step(PressEnter);
    run.Step(CtrlZ).Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.awaitingStart, 0) << "the start tap before the correction stands";
}

TEST(Adjust, DoesNothingOnceTheFlagHasFallen) {
    StoreSetting(u"PlayTime", 1);
    ProgramRun run;
    bool opened = true;
    // The stored playing time is one minute, so after 61000 ms side A's flag has fallen and the
    // command must not bring up the dialog.
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap).Advance(61000).Step([] {
        PostCommand(IDM_ADJUST_CLOCKS);
    });
    run.Step([&] { opened = AdjustDialog() != nullptr; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(opened);
}

// ---- Move times ----

TEST(MoveTimes, ListsTheLastMovesNewestFirstWhileTheGameRuns) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 0, 0});
    std::u16string text;
    INT before = 0, behind = 0;
    // Side A uses 1300 ms and side B 2500 ms, then side A is on move again. The turn in progress
    // has no row in the list, which holds finished moves.
    run.Step(StartTap).Advance(1300, 100).Step(Press).Advance(2500, 100).Step(Press).Step([&] {
        before = gameState.exactA;
        PostCommand(IDM_MOVE_TIMES);
    });
    run.Advance(1000).Step([&] {
        HWND d = FindCaption(u"Move times");
        ASSERT_NE(d, nullptr);
        WCHAR buffer[512] = {};
        GetDlgItemTextW(d, IDC_MOVE_LIST, buffer, 512);
        text = buffer;
        // Noted before Escape, so it shows side A's clock while the window is still open.
        behind = gameState.exactA;
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(text, u"Move\tSide\tUsed\tLeft\r\n1\tB\t0:02.5\t0:57.5\r\n1\tA\t0:01.3\t0:58.7");
    // Unlike Adjust clocks, this window does not pause the game. Side A must have lost some time,
    // but no more than the 1000 ms that passed.
    EXPECT_LT(behind, before) << "the game runs on behind the dialog";
    EXPECT_GE(behind, before - 1000);
}

// The Move times window over a game in progress: the board beside it takes taps, the clock's keys reach the
// clock, and the list follows each press.
TEST(MoveTimes, LeavesTheBoardUsableAndFollowsThePresses) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 0, 0});
    HWND dialog = nullptr;
    RECT box = {};
    int afterTap = -1, afterKey = -1;
    std::u16string first, second;
    auto list = [](HWND d) {
        WCHAR buffer[512] = {};
        GetDlgItemTextW(d, IDC_MOVE_LIST, buffer, 512);
        return std::u16string(buffer);
    };
    run.Step(StartTap).Advance(1000, 100).Step([] { PostCommand(IDM_MOVE_TIMES); }).Step([&] {
        dialog = FindCaption(u"Move times");
        ASSERT_NE(dialog, nullptr);
        // GetWindowRect gives screen coordinates, so the tap just above the window is sent with
        // platform_test::Tap rather than the client-area helper.
        GetWindowRect(dialog, &box);
        // Side A's half above the window.
        platform_test::Tap(120, box.top - 4);
    });
    run.Advance(500, 100).Step([&] {
        afterTap = gameState.activeSide;
        first = list(dialog);
        // Brings the window to the front, so that the next key arrives there and has to be passed
        // on to the clock.
        SetForegroundWindow(dialog);
    });
    // Side B's key with the window in front.
    run.Step([] { platform_test::Key('L', u'l'); }).Step([&] {
        afterKey = gameState.activeSide;
        second = list(dialog);
        // The list is read again before Escape and must have gained side B's move by itself,
        // without the window being opened anew.
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_LT(box.top, 26 + 134) << "the window stands over side A's half";
    EXPECT_EQ(afterTap, 0) << "side A's tap beside the window stopped its clock";
    EXPECT_EQ(afterKey, 1) << "side B's key reached the clock";
    EXPECT_EQ(first, u"Move\tSide\tUsed\tLeft\r\n1\tA\t0:01.0\t0:59.0");
    EXPECT_EQ(second, u"Move\tSide\tUsed\tLeft\r\n1\tB\t0:00.5\t0:59.5\r\n1\tA\t0:01.0\t0:59.0");
}

// Alt+F4 in front of the Move times window closes it alone, as in any dialog.
TEST(MoveTimes, AltF4ClosesOnlyTheWindow) {
    ProgramRun run;
    bool open = false, closed = false, mainAfter = false;
    run.Step(StartTap).Step([] { PostCommand(IDM_MOVE_TIMES); }).Step([&] {
        open = FindCaption(u"Move times") != nullptr;
        platform_test::Key(VK_F4, 0, FALT);
    });
    // Looks for both windows in the step after the key: the Move times window must be gone and the
    // main window still there.
    run.Step([&] {
        closed = FindCaption(u"Move times") == nullptr;
        mainAfter = MainWindow() != nullptr;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(open);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(mainAfter);
}

// The flag move is listed, and a clock left shows rounded up to the tenth as the board rounds it.
TEST(MoveTimes, ListsTheFlagMoveAndRoundsLeftAsTheBoard) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0, 0, 0});
    std::u16string text;
    BYTE over = 0;
    // Side A's 1350 ms are listed as 0:01.3, cut down to the tenth, and the 58650 ms left as
    // 0:58.7, rounded up, so the two still add up to the full minute. Side B then runs out: its
    // row shows the 1:00.0 it had, not the 61 seconds that went by.
    run.Step(StartTap).Advance(1350, 50).Step(Press).Advance(61000).Step([&] {
        over = gameState.gameOver;
        PostCommand(IDM_MOVE_TIMES);
    });
    run.Step([&] {
        HWND d = FindCaption(u"Move times");
        ASSERT_NE(d, nullptr);
        WCHAR buffer[512] = {};
        GetDlgItemTextW(d, IDC_MOVE_LIST, buffer, 512);
        text = buffer;
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(over, 1);
    // Side A had 58.65 s left: the board shows 0:00:59.
    EXPECT_EQ(text, u"Move\tSide\tUsed\tLeft\r\n1\tB\t1:00.0\t0:00.0\r\n1\tA\t0:01.3\t0:58.7");
}

}  // namespace
