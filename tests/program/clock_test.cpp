// SPDX-License-Identifier: MIT
// Running a game: the start tap and the hit test, whole-second charging, pause, the end of a game, new games,
// the keep-awake timer, and no allocation on the tap and tick paths.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "app_run.h"
#include "clock/clock.h"
#include "sound/sound.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "power/keep_awake.h"
#include "user/power.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <SDL.h>
#include <pthread.h>

using namespace app_test;

// Allocation counting comes from alloc_counter.h: the calling thread only, malloc included where it can.
static void StartCounting() { alloc_counter::Start(); }

// The sound device opens for each click and closes once it has played out: SDL's work in between is not the
// platform's, and is left out of the count.
static void OnSoundDevice(bool entering) {
    // Pause and Resume must come in pairs. The observer is told both when SDL's work begins and
    // when it ends, and counting goes on with the platform's code after each.
    if (entering)
        alloc_counter::Pause();
    else
        alloc_counter::Resume();
}

namespace {

constexpr int kSideAY = 50;   // a row inside side A's half (client coordinates)
constexpr int kSideBY = 200;  // a row inside side B's half

// Before the start only side B's half is armed, so this tap sets side A's clock running.
void StartTap() { TapClient(120, kSideBY); }

// A one-minute game from the stored play time.
void StoreOneMinuteGame() { StoreSetting(u"PlayTime", 1); }

// ---- Whole-second accounting ----

TEST(Charging, ATickCharges3SecondsOf3_4AndKeepsTheFraction) {
    // Steps are queued here and run one after another inside Run(), with the program handling its
    // messages in between. What a step causes is therefore read in the next one, and values to
    // check are carried out in locals captured by reference.
    ProgramRun run;
    DWORD base = 0;
    INT afterFirst = 0, afterSecond = 0;
    DWORD baseFirst = 0, baseSecond = 0;
    run.Step(StartTap)
        .Step([&] {
            base = gameState.tickBase;
            // One jump of 3400 ms, so a single late tick has to charge it: 3 whole seconds go from
            // 300 to 297, and the base moves by 3000, not 3400.
            platform_test::AdvanceClock(3400);
        })
        .Step([&] {
            afterFirst = gameState.remainingA;
            baseFirst = gameState.tickBase;
            // 600 ms more join the 400 ms still uncharged and make the fourth second.
            platform_test::AdvanceClock(600);
        })
        .Step([&] {
            afterSecond = gameState.remainingA;
            baseSecond = gameState.tickBase;
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(afterFirst, 297);
    EXPECT_EQ(baseFirst, base + 3000);
    EXPECT_EQ(afterSecond, 296) << "the 0.4 s left over must count towards the next second";
    EXPECT_EQ(baseSecond, base + 4000);
}

TEST(Charging, TapsUnderASecondApartCostNothing) {
    ProgramRun run;
    INT remainingA = 0, remainingB = 0, movesA = 0, movesB = 0;
    run.Step(StartTap);
    // Twenty turns of 750 ms are 15 s of play, but each turn charges its whole seconds only, which
    // is none, and the tap starts the next turn afresh.
    for (int i = 0; i < 20; ++i) {
        run.Advance(750);
        // Side A runs after the start tap, so the first switch is a tap on side A's half.
        run.Step([i] { TapClient(120, i % 2 == 0 ? kSideAY : kSideBY); });
    }
    run.Advance(500).Step([&] {
        remainingA = gameState.remainingA;
        remainingB = gameState.remainingB;
        movesA = gameState.moveNumberA;
        movesB = gameState.moveNumberB;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(remainingA, 300);
    EXPECT_EQ(remainingB, 300);
    // Side A counts the start tap and the ten taps on side B's half; side B counts the ten taps on
    // side A's half.
    EXPECT_EQ(movesA, 11);
    EXPECT_EQ(movesB, 10);
}

TEST(Charging, IrregularAndLateTicksLoseNothing) {
    struct Gap {
        uint32_t ms;
        INT remaining;  // side A's time after the gap: 300 less the whole seconds since the start tap
    };
    // The sums are 100, 1800, 1830, 4330, 5329, 5330 and 10000 ms. The step from 5329 to 5330
    // shows that no second is charged early, and the last that the fractions add up to exactly 10
    // s.
    const Gap gaps[] = {{100, 300}, {1700, 299}, {30, 299}, {2500, 296}, {999, 295}, {1, 295}, {4670, 290}};
    ProgramRun run;
    std::vector<INT> seen;
    run.Step(StartTap);
    for (const Gap& gap : gaps) {
        uint32_t ms = gap.ms;
        run.Step([ms] { platform_test::AdvanceClock(ms); });
        // Read in a step of its own, so that the tick for the gap has been handled.
        run.Step([&seen] { seen.push_back(gameState.remainingA); });
    }
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(seen.size(), std::size(gaps));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], gaps[i].remaining) << "after gap " << i;
}

TEST(Charging, TheTickCounterWrapsWithoutLoss) {
    ProgramRun run(0xFFFFFFFFull - 1500);  // the counter passes 2^32 ms during the game
    DWORD baseAtStart = 0;
    INT remaining = 0;
    DWORD baseAtEnd = 0;
    // Five seconds carry the counter past zero about 1.5 s in, so the base ends near 3500. Elapsed
    // time must come from an unsigned difference for the charge to be 5 s.
    run.Step(StartTap).Step([&] { baseAtStart = gameState.tickBase; }).Advance(5000).Step([&] {
        remaining = gameState.remainingA;
        baseAtEnd = gameState.tickBase;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(baseAtStart, 0xFFFFF000u);
    EXPECT_LT(baseAtEnd, 10000u) << "the base must have wrapped";
    EXPECT_EQ(remaining, 295);
}

// ---- The hit test ----

struct HitCase {
    // Which half is armed depends on the state, so the same point can be accepted in one state and
    // refused in the other.
    bool afterStart;  // false: awaiting start (side B armed); true: side A runs (side A armed)
    int x;
    int y;
    bool accepted;
};

class HitTest : public ::testing::TestWithParam<HitCase> {};

// 240 x 294 client: rectA {0,0,240,134}, rectB {0,134,240,268}; both bounds count, x never matters.
TEST_P(HitTest, OnlyTheArmedHalfWithBothBoundsCounts) {
    const HitCase& c = GetParam();
    ProgramRun run;
    // Starting values that no game state gives, so a step that did not run cannot pass for a
    // result.
    INT movesA = -1, movesB = -1;
    BYTE activeSide = 9, awaiting = 9;
    if (c.afterStart) run.Step(StartTap);
    // The message is posted with its raw coordinates, so points outside the window such as x =
    // 9000 can be tried.
    run.Step([&] { PostStylusDown(c.x, c.y); }).Step([&] {
        movesA = gameState.moveNumberA;
        movesB = gameState.moveNumberB;
        activeSide = gameState.activeSide;
        awaiting = gameState.awaitingStart;
    });
    EXPECT_EQ(run.Run(), 0);
    // Before the start an accepted tap ends the wait, makes side A active (1) and counts its first
    // move. Afterwards it hands over to side B (0) and counts B's first move; a refused tap leaves
    // things as they were.
    if (!c.afterStart) {
        EXPECT_EQ(awaiting, c.accepted ? 0 : 1);
        EXPECT_EQ(activeSide, c.accepted ? 1 : 0);
        EXPECT_EQ(movesA, c.accepted ? 1 : 0);
    } else {
        EXPECT_EQ(activeSide, c.accepted ? 0 : 1);
        EXPECT_EQ(movesB, c.accepted ? 1 : 0);
    }
}

// Row 134 is in both halves: it is side B's top bound before the start and side A's bottom bound
// afterwards, so both accept it. Row 268 is the last that counts for side B, and 269 is outside.
// 65535 is the 16-bit pattern of -1, a point above the window.
INSTANTIATE_TEST_SUITE_P(
    Rows, HitTest,
    ::testing::Values(HitCase{false, 120, 0, false}, HitCase{false, 120, 133, false},
                      HitCase{false, 120, 134, true}, HitCase{false, 0, 200, true}, HitCase{false, 239, 268, true},
                      HitCase{false, 9000, 200, true}, HitCase{false, 120, 269, false},
                      HitCase{false, 120, 293, false}, HitCase{false, 120, 65535, false},
                      HitCase{true, 120, 0, true}, HitCase{true, 0, 134, true}, HitCase{true, 120, 135, false},
                      HitCase{true, 120, 268, false}));

TEST(StartTap, ARealTapOnSideBStartsSideAWithPush) {
    ProgramRun run;
    BYTE awaiting = 9, activeSide = 9;
    INT movesA = 0;
    UINT_PTR timer = 0;
    bool pushed = false;
    run.Step([] {
        platform_test::ClearSoundRecord();
        TapClient(120, kSideAY);  // side A's half: nothing before the start
    })
        .Step([&] {
            EXPECT_EQ(gameState.awaitingStart, 1);
            // The first tap must leave no sound, as the record is not cleared again and the start
            // tap's sound has to be the only entry.
            EXPECT_TRUE(platform_test::SoundRecord().empty());
            StartTap();
        })
        .Step([&] {
            awaiting = gameState.awaitingStart;
            activeSide = gameState.activeSide;
            movesA = gameState.moveNumberA;
            timer = gameState.clockTimerId;
            auto sounds = platform_test::SoundRecord();
            // The size is checked before the first entry is read. The flags are compared whole, so
            // an additional flag would fail as well.
            pushed = sounds.size() == 1 && sounds[0].name == u"IDR_PUSH" && sounds[0].resource &&
                     sounds[0].flags == (SND_RESOURCE | SND_ASYNC);
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(awaiting, 0);
    EXPECT_EQ(activeSide, 1);
    EXPECT_EQ(movesA, 1);
    EXPECT_NE(timer, 0u);
    EXPECT_TRUE(pushed);
}

TEST(Switching, EachTapStartsTheOtherClockWithItsSound) {
    ProgramRun run;
    std::vector<std::u16string> sounds;
    run.Step(StartTap)
        .Step([] { TapClient(120, kSideAY); })
        .Step([] { TapClient(120, kSideBY); })
        .Step([&] {
            // Push belongs to side A's clock starting and pop to side B's, so three taps give
            // push, pop, push.
            for (auto& s : platform_test::SoundRecord()) sounds.push_back(s.name);
            EXPECT_EQ(gameState.moveNumberA, 2);
            EXPECT_EQ(gameState.moveNumberB, 1);
            EXPECT_EQ(gameState.activeSide, 1);
        });
    EXPECT_EQ(run.Run(), 0);
    // At least three, since only the first three entries matter here; the assertion guards the
    // indexing.
    ASSERT_GE(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], u"IDR_PUSH");
    EXPECT_EQ(sounds[1], u"IDR_POP");
    EXPECT_EQ(sounds[2], u"IDR_PUSH");
}

// ---- Pause ----

TEST(Pause, BeforeTheStartTapsDoNothingAndTheStatusComesBack) {
    ProgramRun run;
    bool pausedShown = false, pressShown = false, started = false;
    std::vector<platform_test::PlayedSound> sounds;
    run.Step([] {
        platform_test::ClearSoundRecord();
        platform_test::ClearTextRecord();
        // The command is posted, not carried out here. The records cleared just before therefore
        // hold only what the pause draws and plays.
        PostCommand(IDM_PAUSE);
    })
        .Step([&] {
            pausedShown = CountDrawn(u"Paused!", false) == 1;
            StartTap();
        })
        .Step([&] {
            EXPECT_EQ(gameState.awaitingStart, 1) << "a tap while paused must not start the game";
            // Cleared again, so that the start text can only come from the redraw after the pause
            // ends.
            platform_test::ClearTextRecord();
            PostCommand(IDM_PAUSE);
        })
        .Step([&] {
            pressShown = CountDrawn(u"Press to start", false) == 1;
            // Copied before the start tap below adds its push, which leaves exactly the pause
            // sound and the resume sound. Both are named by file and not by resource.
            sounds = platform_test::SoundRecord();
            StartTap();
        })
        .Step([&] { started = gameState.awaitingStart == 0; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(pausedShown);
    EXPECT_TRUE(pressShown);
    EXPECT_TRUE(started);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].name, u"\\windows\\type.wav");
    EXPECT_FALSE(sounds[0].resource);
    EXPECT_EQ(sounds[0].flags, DWORD(SND_ASYNC));
    EXPECT_EQ(sounds[1].name, u"\\windows\\online.wav");
    EXPECT_FALSE(sounds[1].resource);
}

TEST(Pause, DuringAGameNothingIsChargedAndTapsAreIgnored) {
    ProgramRun run;
    INT beforePause = 0, duringPause = 0, afterResume = 0;
    UINT_PTR timerDuringPause = 0;
    int timesDrawnDuringPause = 0;
    BYTE sideDuringPause = 9;
    // Two seconds of play bring 300 down to 298, which the clock shows as 0:04:58.
    run.Step(StartTap).Advance(2000).Step([&] {
        beforePause = gameState.remainingA;
        PostCommand(IDM_PAUSE);
    });
    // Clearing in a separate step keeps the drawing done by the pause command itself out of the
    // count. The tap falls in the middle of the pause and must not hand over the turn.
    run.Step([] { platform_test::ClearTextRecord(); }).Advance(5000).Step([] { TapClient(120, kSideAY); });
    run.Advance(1000).Step([&] {
        duringPause = gameState.remainingA;
        timerDuringPause = gameState.clockTimerId;
        sideDuringPause = gameState.activeSide;
        timesDrawnDuringPause = CountDrawn(u"0:04:58", true);
        PostCommand(IDM_PAUSE);
    });
    // One second after six paused ones costs one second: 297. A tick base left at the start of the
    // pause would charge seven.
    run.Advance(1000).Step([&] { afterResume = gameState.remainingA; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(beforePause, 298);
    EXPECT_EQ(duringPause, 298);
    EXPECT_NE(timerDuringPause, 0u) << "the clock timer runs on through a pause";
    // Twenty redraws in the six paused seconds need a tick about every 300 ms or faster.
    EXPECT_GE(timesDrawnDuringPause, 20) << "each paused tick redraws the unchanged time";
    EXPECT_EQ(sideDuringPause, 1);
    EXPECT_EQ(afterResume, 297);
}

// ---- The end of a game ----

struct EndRecord {
    // The starting values of the state fields are ones the tests on a finished game reject, so a
    // step that never ran is noticed.
    INT remainingA = -1;
    BYTE gameOver = 9;
    UINT_PTR clockTimer = 1;
    BOOL clockTimerLeft = TRUE;
    int finalTimes = 0;
    int finalTimesBeforeEnd = 0;
    bool finalTimeLooksRight = false;
    int gameOverTexts = 0;
    int gameOverSounds = 0;
    int timesDrawnAfterEnd = 0;
};

// Plays a one-minute game: `runUpTo` ms of regular ticks after the start tap, then one advance of `lastGap` ms,
// whose tick ends the game.
EndRecord PlayToTheEnd(uint32_t runUpTo, uint32_t lastGap, bool silent) {
    // The settings are stored before the program starts, and the set-up game command then deals a
    // game of 60 s from them.
    StoreOneMinuteGame();
    if (silent) StoreSetting(u"DisableGameOverSound", 1);
    EndRecord r;
    ProgramRun run;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap).Advance(runUpTo).Step([&] {
        r.finalTimesBeforeEnd = CountDrawn(u"0:00:00", true);
        // A precondition of the helper: `runUpTo` must leave side A some time, or the last gap
        // would not be what ends the game.
        EXPECT_EQ(gameState.gameOver, 0);
        EXPECT_GT(gameState.remainingA, 0);
        // Both records are cleared right before the last jump, so that they hold the final tick
        // and nothing earlier.
        platform_test::ClearTextRecord();
        platform_test::ClearSoundRecord();
        platform_test::AdvanceClock(lastGap);
    });
    run.Step([&] {
        r.remainingA = gameState.remainingA;
        r.gameOver = gameState.gameOver;
        r.clockTimer = gameState.clockTimerId;
        // KillTimer fails when the window has no such timer. That checks the timer itself, where
        // clockTimerId only shows what the program believes.
        r.clockTimerLeft = KillTimer(MainWindow(), IDT_CLOCK);
        r.finalTimes = CountDrawn(u"0:00:00", true);
        for (auto& d : DrawnTexts(true))
            if (d.text == u"0:00:00")
                r.finalTimeLooksRight = d.count == -1 && d.rect.top == rectA.top && d.rect.bottom == rectA.bottom &&
                                        d.textColor == COLOR_TEXT && d.bkColor == COLOR_SIDE_A &&
                                        d.bkMode == OPAQUE && d.flags == DT_RIGHT;
        r.gameOverTexts = CountDrawn(u" Game Over!", false);
        platform_test::ClearTextRecord();
    });
    // Five more seconds catch a tick that should no longer come. The text record was cleared after
    // the end but the sound record was not, so a repeated game-over sound would be counted with
    // the first.
    run.Advance(5000).Step([&] {
        r.gameOverSounds = CountSounds(u"IDR_GAMEOVER");
        r.timesDrawnAfterEnd = int(DrawnTexts(true).size());
    });
    EXPECT_EQ(run.Run(), 0);
    return r;
}

TEST(GameEnd, TheTickThatUsesTheTimeUpEndsTheGame) {
    // 59 s of ticks leave one second of the minute, and the last second uses it up exactly.
    EndRecord r = PlayToTheEnd(59000, 1000, false);
    EXPECT_EQ(r.finalTimesBeforeEnd, 0) << "a running clock never shows 0:00:00";
    EXPECT_EQ(r.remainingA, 0);
    EXPECT_EQ(r.gameOver, 1);
    EXPECT_EQ(r.clockTimer, 0u);
    EXPECT_FALSE(r.clockTimerLeft);
    EXPECT_EQ(r.finalTimes, 1);
    EXPECT_TRUE(r.finalTimeLooksRight);
    EXPECT_EQ(r.gameOverTexts, 1);
    EXPECT_EQ(r.gameOverSounds, 1) << "the game-over sound plays once";
    EXPECT_EQ(r.timesDrawnAfterEnd, 0) << "no tick arrives after the end";
}

TEST(GameEnd, ALateTickThatChargesMoreThanIsLeftStopsAtZero) {
    EndRecord r = PlayToTheEnd(55000, 9000, false);  // 9 s charged, 5 s left
    EXPECT_EQ(r.remainingA, 0);
    EXPECT_EQ(r.gameOver, 1);
    EXPECT_EQ(r.finalTimes, 1);
}

TEST(GameEnd, SilentWhenTheOptionIsSet) {
    EndRecord r = PlayToTheEnd(59000, 1000, true);
    EXPECT_EQ(r.gameOver, 1);
    EXPECT_EQ(r.gameOverSounds, 0);
}

TEST(GameEnd, NoTapActsAfterTheEnd) {
    StoreOneMinuteGame();
    ProgramRun run;
    bool quiet = false;
    DWORD tapTime = 0;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap).Advance(61000).Step([&] {
        EXPECT_EQ(gameState.gameOver, 1);
        platform_test::ClearTextRecord();
        platform_test::ClearSoundRecord();
        // Moves the clock on without a tick that counts, so a tick base equal to the tap's time
        // can only have come from the tap.
        platform_test::AdvanceClock(777);
        // The test clock stands still until it is advanced, so the tap is handled at this same
        // tick count.
        tapTime = GetTickCount();
        TapClient(120, kSideAY);  // side A ran out, so its half stays armed
    });
    // Side B's half is not armed, so this tap must do nothing. The one before it is accepted, yet
    // may neither draw, sound, switch sides nor count a move.
    run.Step([] { TapClient(120, kSideBY); }).Step([&] {
        quiet = NothingDrawnIn(MainWindow()) && platform_test::SoundRecord().empty();
        EXPECT_EQ(gameState.activeSide, 1);
        EXPECT_EQ(gameState.moveNumberA, 1);
        EXPECT_EQ(gameState.moveNumberB, 0);
        EXPECT_EQ(gameState.tickBase, tapTime) << "the accepted tap still takes the tick base";
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(quiet);
}

TEST(GameEnd, ThePauseStillTogglesAfterTheEnd) {
    StoreOneMinuteGame();
    ProgramRun run;
    bool pausedShown = false, overShown = false;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap).Advance(61000).Step([] {
        platform_test::ClearTextRecord();
        PostCommand(IDM_PAUSE);
    });
    run.Step([&] {
        // The pause text must replace the game-over text, not join it. Ending the pause brings the
        // game-over text back, as the next step checks.
        pausedShown = CountDrawn(u"Paused!", false) == 1 && CountDrawn(u" Game Over!", false) == 0;
        platform_test::ClearTextRecord();
        PostCommand(IDM_PAUSE);
    });
    run.Step([&] { overShown = CountDrawn(u" Game Over!", false) == 1; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(pausedShown);
    EXPECT_TRUE(overShown);
}

// ---- New games ----

struct NewGameCase {
    WORD command;
    INT seconds;
};

class NewGameCommand : public ::testing::TestWithParam<NewGameCase> {};

TEST_P(NewGameCommand, StartsAFreshGameKeepingThePause) {
    const NewGameCase& c = GetParam();
    // 75 minutes are 4500 s and apply to the set-up game only; the fixed commands must give their
    // own minutes, such as 15 x 60 = 900.
    StoreSetting(u"PlayTime", 75);
    ProgramRun run;
    GameState after = {};
    bool stopped = false, pausedShown = false;
    // Time is used and the game paused first, so the new game has something to reset and a pause
    // to keep. The records are cleared once the pause has been handled.
    run.Step(StartTap).Advance(3000).Step([] { PostCommand(IDM_PAUSE); }).Step([] {
        platform_test::ClearSoundRecord();
        platform_test::ClearTextRecord();
    });
    run.Step([&] { PostCommand(c.command); }).Step([&] {
        // The whole state is copied in one go, so all the checks below describe the same moment.
        after = gameState;
        auto sounds = platform_test::SoundRecord();
        stopped = sounds.size() == 1 && sounds[0].name.empty() && sounds[0].flags == DWORD(SND_ASYNC);
        pausedShown = CountDrawn(u"Paused!", false) >= 1;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.remainingA, c.seconds);
    EXPECT_EQ(after.remainingB, c.seconds);
    EXPECT_EQ(after.awaitingStart, 1);
    // No clock timer yet: the new game waits for its start tap.
    EXPECT_EQ(after.clockTimerId, 0u);
    EXPECT_EQ(after.paused, 1) << "a new game started while paused begins paused";
    EXPECT_TRUE(pausedShown);
    EXPECT_TRUE(stopped) << "the teardown stops any sound";
}

INSTANTIATE_TEST_SUITE_P(Commands, NewGameCommand,
                         ::testing::Values(NewGameCase{IDM_GAME_5, 300}, NewGameCase{IDM_GAME_15, 900},
                                           NewGameCase{IDM_GAME_30, 1800}, NewGameCase{IDM_GAME_45, 2700},
                                           NewGameCase{IDM_PLAY_SETUP_GAME, 4500}));

TEST(NewGame, ANewGameFreesTheOldDrawingObjects) {
    ProgramRun run;
    int before = 0, after = 0;
    HGDIOBJ oldObjects[4] = {};
    run.Step([&] {
        before = platform_test::LiveGdiObjects();
        // The handles are kept so that the old objects can be asked for after the new game has
        // replaced them.
        oldObjects[0] = brushA, oldObjects[1] = brushB, oldObjects[2] = timeFont, oldObjects[3] = statusFont;
        PostCommand(IDM_GAME_15);
    });
    run.Step([&] { after = platform_test::LiveGdiObjects(); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after, before);
    // Equal counts alone would not show that these very objects went. GetObjectType returns 0 for
    // a dead handle, which also needs the new objects to have other handle values.
    for (HGDIOBJ old : oldObjects) EXPECT_EQ(GetObjectType(old), 0u);
}

// ---- Keep-awake ----

// Every message the loop would have handled, dispatched here so that the keep-awake expiries can be seen.
int DrainCountingKeepAwake() {
    // Runs a message loop inside a step, in place of the program's own, because a callback timer
    // leaves no trace in the window procedure.
    int expiries = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageW has taken the quit off the queue, so it is posted again with its exit
            // code for the program's loop to find.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        // For a timer with a callback, WM_TIMER carries the id in wParam and the callback's
        // address in lParam; both must match.
        if (msg.message == WM_TIMER && msg.wParam == IDT_KEEP_AWAKE &&
            msg.lParam == reinterpret_cast<LPARAM>(&KeepAwakeProc))
            ++expiries;
        TranslateMessage(&msg);
        // Dispatching is what runs the callback, so the keep-awake work is done here just as in
        // the normal loop.
        DispatchMessageW(&msg);
    }
    return expiries;
}

struct KeepAwakeCase {
    // The timeouts are in seconds and the period in milliseconds.
    DWORD battery, external, wakeup;
    UINT period;  // 0: no timer
};

class KeepAwakeChoice : public ::testing::TestWithParam<KeepAwakeCase> {};

TEST_P(KeepAwakeChoice, PeriodIsOneSecondShortOfTheChosenTimeout) {
    const KeepAwakeCase& c = GetParam();
    StoreSetting(u"DisablePowerSave", 1);
    StoreIdleTimeouts(c.battery, c.external, c.wakeup);
    ProgramRun run;
    UINT_PTR timerId = 0;
    BYTE keepAwake = 0;
    int early = -1, onTime = -1;
    run.Step(StartTap).Step([&] {
        timerId = gameState.keepAwakeTimerId;
        keepAwake = gameState.keepAwake;
        // Without a timer there is no moment to test, and `period - 1` would wrap round to a huge
        // advance.
        if (c.period == 0) return;
        // The clock has not moved since the start tap, so the expiry can be pinned to the
        // millisecond: none at period - 1 and one at period.
        platform_test::AdvanceClock(c.period - 1);
        early = DrainCountingKeepAwake();
        platform_test::AdvanceClock(1);
        onTime = DrainCountingKeepAwake();
    });
    EXPECT_EQ(run.Run(), 0);
    // The flag follows the option and not the timer: it is set even when the battery timeout of 0
    // leaves no timer to run.
    EXPECT_EQ(keepAwake, 1);
    if (c.period == 0) {
        EXPECT_EQ(timerId, 0u);
    } else {
        EXPECT_NE(timerId, 0u);
        EXPECT_EQ(early, 0);
        EXPECT_EQ(onTime, 1);
    }
}

// The battery timeout is the starting point. A non-zero external timeout below it replaces it;
// failing that, a non-zero wake-up timeout below it does. One second is then taken off: 180, 60,
// 30 gives 60 and so 59000 ms. A timeout of 1 would leave 0, and half a second is used.
INSTANTIATE_TEST_SUITE_P(Timeouts, KeepAwakeChoice,
                         ::testing::Values(KeepAwakeCase{180, 60, 30, 59000},  // external wins over wake-up
                                           KeepAwakeCase{60, 120, 30, 29000},  // wake-up, external too long
                                           KeepAwakeCase{60, 0, 0, 59000},     // battery alone
                                           KeepAwakeCase{60, 60, 30, 29000},   // equal is not below
                                           KeepAwakeCase{60, 60, 60, 59000},   // nothing below battery
                                           KeepAwakeCase{0, 60, 30, 0},        // never idles off on battery
                                           KeepAwakeCase{1, 0, 0, 500},        // no time left: half a second
                                           KeepAwakeCase{120, 1, 0, 500}));

struct PowerOptionCase {
    bool stored;
    DWORD value;
};

class KeepAwakeOption : public ::testing::TestWithParam<PowerOptionCase> {};

TEST_P(KeepAwakeOption, AnythingButOneArmsNothing) {
    if (GetParam().stored) StoreSetting(u"DisablePowerSave", GetParam().value);
    // Timeouts that would give a timer with the option on, so a missing timer can only be due to
    // the option.
    StoreIdleTimeouts(180, 60, 30);
    ProgramRun run;
    BYTE keepAwake = 9;
    UINT_PTR timer = 9;
    run.Step(StartTap).Step([&] {
        keepAwake = gameState.keepAwake;
        timer = gameState.keepAwakeTimerId;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(keepAwake, 0);
    EXPECT_EQ(timer, 0u);
}

INSTANTIATE_TEST_SUITE_P(Values, KeepAwakeOption,
                         ::testing::Values(PowerOptionCase{false, 0}, PowerOptionCase{true, 0},
                                           PowerOptionCase{true, 2}));

// Under the dummy desktop the battery and external queries fail unless the registry overrides them; a time-out
// that cannot be read counts as 15 s, so that keep-awake errs on the side of keeping the game on screen.
constexpr DWORD kUnread = 0xFFFFFFFF;  // no override stored: the query fails

struct UnreadCase {
    DWORD battery, external;  // wake-up always reads 0 on this desktop
    UINT period;
};

class KeepAwakeUnread : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(KeepAwakeUnread, AnUnreadableTimeoutCountsAsShort) {
    const UnreadCase& c = GetParam();
    StoreSetting(u"DisablePowerSave", 1);
    // Only the overrides named in the row are stored; the others stay absent so that their queries
    // fail.
    if (c.battery != kUnread) StoreDword(u"Software\\Pendrall\\Platform\\Power", u"BatteryIdleTimeout", c.battery);
    if (c.external != kUnread)
        StoreDword(u"Software\\Pendrall\\Platform\\Power", u"ExternalIdleTimeout", c.external);
    DWORD value = 0;
    // Confirms the setting of the test first: the query succeeds exactly when an override is
    // there.
    ASSERT_EQ(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &value, 0), c.battery != kUnread);
    ProgramRun run;
    UINT_PTR timerId = 0;
    int early = -1, onTime = -1;
    run.Step(StartTap).Step([&] {
        timerId = gameState.keepAwakeTimerId;
        // An unread timeout stands for 15 s, so most rows expire at 14000 ms. A readable 5 or 10
        // is shorter and wins, giving 4000 or 9000.
        platform_test::AdvanceClock(c.period - 1);
        early = DrainCountingKeepAwake();
        platform_test::AdvanceClock(1);
        onTime = DrainCountingKeepAwake();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_NE(timerId, 0u);
    EXPECT_EQ(early, 0);
    EXPECT_EQ(onTime, 1);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, KeepAwakeUnread,
                         ::testing::Values(UnreadCase{kUnread, kUnread, 14000},  // nothing readable
                                           UnreadCase{kUnread, 60, 14000},       // 60 is not below 15
                                           UnreadCase{kUnread, 5, 4000},         // 5 is below 15
                                           UnreadCase{180, kUnread, 14000},      // 15 is below 180
                                           UnreadCase{10, kUnread, 9000}));      // 15 is not below 10

TEST(KeepAwake, ArmedOnlyAtTheStartTapAndStoppedAtTheEnd) {
    StoreSetting(u"DisablePowerSave", 1);
    StoreIdleTimeouts(180, 60, 30);
    StoreOneMinuteGame();
    ProgramRun run;
    UINT_PTR beforeStart = 9, running = 0, afterEnd = 9;
    BOOL timerLeftAfterEnd = TRUE;
    BYTE keepAwakeAfterEnd = 0, keepAwakeAfterNewGame = 9;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step([&] {
        beforeStart = gameState.keepAwakeTimerId;
        StartTap();
    });
    run.Step([&] {
        running = gameState.keepAwakeTimerId;
        // Later taps neither re-read the option nor re-arm.
        StoreSetting(u"DisablePowerSave", 0);
        // The option is off by now. If this tap read it again, keepAwake would be 0 at the end,
        // where 1 is expected.
        TapClient(120, kSideAY);
    });
    // Gives the turn back to side A and lets its 60 s run out, which takes the game to its end
    // without a new game in between.
    run.Step([] { TapClient(120, kSideBY); }).Advance(61000).Step([&] {
        EXPECT_EQ(gameState.gameOver, 1);
        afterEnd = gameState.keepAwakeTimerId;
        keepAwakeAfterEnd = gameState.keepAwake;
        // Fails only if the window has no keep-awake timer left, which the cleared id alone would
        // not show.
        timerLeftAfterEnd = KillTimer(MainWindow(), IDT_KEEP_AWAKE);
        // The new game brings the teardown, which is where the keepAwake flag is cleared.
        PostCommand(IDM_GAME_5);
    });
    run.Step([&] { keepAwakeAfterNewGame = gameState.keepAwake; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(beforeStart, 0u);
    EXPECT_NE(running, 0u);
    EXPECT_EQ(afterEnd, 0u);
    EXPECT_FALSE(timerLeftAfterEnd);
    EXPECT_EQ(keepAwakeAfterEnd, 1) << "keepAwake stays set until the teardown";
    EXPECT_EQ(keepAwakeAfterNewGame, 0);
}

TEST(KeepAwake, TheTeardownStopsTheTimer) {
    StoreSetting(u"DisablePowerSave", 1);
    StoreIdleTimeouts(180, 60, 30);
    ProgramRun run;
    UINT_PTR afterNewGame = 9;
    BOOL timerLeft = TRUE;
    BYTE keepAwake = 9;
    int expiriesAfter = -1;
    run.Step(StartTap).Step([] { PostCommand(IDM_GAME_5); }).Step([&] {
        afterNewGame = gameState.keepAwakeTimerId;
        keepAwake = gameState.keepAwake;
        // Two minutes would hold two expiries of the 59 s period if the timer were still running.
        platform_test::AdvanceClock(120000);
        expiriesAfter = DrainCountingKeepAwake();
        timerLeft = KillTimer(MainWindow(), IDT_KEEP_AWAKE);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(afterNewGame, 0u);
    EXPECT_EQ(keepAwake, 0);
    EXPECT_EQ(expiriesAfter, 0);
    EXPECT_FALSE(timerLeft);
}

// The desktop's idle inhibit rides on the resets: held from the first, one period after the start tap, and let
// go when the keep-awake timer stops, at game over or at the teardown of a new game.
struct InhibitEndCase {
    // Also the suffix of the test's name, so it must be unique and made of characters allowed in
    // an identifier.
    const char* name;
    bool byNewGame;  // else the clock runs out
};

class KeepAwakeInhibit : public ::testing::TestWithParam<InhibitEndCase> {};

TEST_P(KeepAwakeInhibit, HeldFromTheFirstResetUntilTheTimerStops) {
    StoreSetting(u"DisablePowerSave", 1);
    StoreIdleTimeouts(180, 60, 30);  // period 59 s
    StoreOneMinuteGame();
    ProgramRun run;
    // Each flag starts as the opposite of what is expected, so a step that is skipped fails the
    // test.
    bool atStart = true, beforeReset = true, afterReset = false, afterEnd = true;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step([&] {
        StartTap();
        atStart = plat::PowerAwakeHeld();
    });
    // 58900 ms is just short of the 59000 ms period. The 200 ms that follow pass it and reach
    // 59100 ms, still inside the one-minute game.
    run.Advance(58900).Step([&] { beforeReset = plat::PowerAwakeHeld(); });
    run.Advance(200).Step([&] {
        afterReset = plat::PowerAwakeHeld();
        if (GetParam().byNewGame) PostCommand(IDM_GAME_5);
    });
    // 1500 ms more make 60600 ms, past the end of the minute. The other case needs only a moment
    // for the posted command to be handled.
    run.Advance(GetParam().byNewGame ? 100 : 1500).Step([&] {
        // Makes sure that the timer was stopped in the way the row names, and not by the other
        // one.
        EXPECT_EQ(gameState.gameOver, GetParam().byNewGame ? 0 : 1);
        afterEnd = plat::PowerAwakeHeld();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(atStart);
    EXPECT_FALSE(beforeReset) << "held before the first reset";
    EXPECT_TRUE(afterReset) << "not held after the first reset";
    EXPECT_FALSE(afterEnd) << "still held after the keep-awake timer stopped";
}

INSTANTIATE_TEST_SUITE_P(Ends, KeepAwakeInhibit,
                         ::testing::Values(InhibitEndCase{"GameOver", false}, InhibitEndCase{"NewGame", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeepAwake, WithTheOptionOffTheInhibitIsNeverHeld) {
    StoreSetting(u"DisablePowerSave", 0);
    StoreIdleTimeouts(180, 60, 30);
    ProgramRun run;
    bool held = true;
    // Long enough for two resets at a 59 s period, and well within the default five minutes, so
    // the game is still running.
    run.Step(StartTap).Advance(120000).Step([&] { held = plat::PowerAwakeHeld(); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(held);
}

// ---- The sound device ----

TEST(SoundDevice, OpensAtTheFirstClickAndClosesOnceItHasPlayedOut) {
    ProgramRun run;
    bool openAtStartUp = true, openAfterTap = false, openJustBefore = false, openAfterSilence = true;
    Uint32 audioAfterSilence = 1;
    run.Step([&] {
        // Read before the tap in the same step, while no sound has been asked for.
        openAtStartUp = plat::SoundDeviceOpen();
        StartTap();
    });
    run.Step([&] { openAfterTap = plat::SoundDeviceOpen(); });
    // The click lasts 43 ms; the clock keeps ticking and drawing all along, which is no sound.
    run.Advance(43 + plat::kSoundIdleCloseMs - 10).Step([&] { openJustBefore = plat::SoundDeviceOpen(); });
    run.Advance(250).Step([&] {
        openAfterSilence = plat::SoundDeviceOpen();
        // SDL_WasInit gives 0 for the audio subsystem only when it has been shut down again;
        // closing the device alone would leave the bit set.
        audioAfterSilence = SDL_WasInit(SDL_INIT_AUDIO);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(openAtStartUp) << "no audio work before the first sound";
    EXPECT_TRUE(openAfterTap);
    EXPECT_TRUE(openJustBefore);
    EXPECT_FALSE(openAfterSilence) << "a running but silent game keeps no audio device";
    EXPECT_EQ(audioAfterSilence, 0u) << "and no audio thread";
}

// A tap's own handling neither opens nor closes the device, whichever state it finds it in: the click's device
// opens from the wait that follows the tap (after its repaint is shown) and closes from its idle timer.
TEST(SoundDevice, TheTapPathNeitherOpensNorClosesTheDevice) {
    static bool inTap = false;
    static int inTapCalls = 0, opensAndCloses = 0;
    inTap = false;
    inTapCalls = opensAndCloses = 0;
    plat::SoundSetDeviceObserver([](bool entering) {
        if (!entering) return;
        ++opensAndCloses;
        if (inTap) ++inTapCalls;
    });
    auto tap = [](int y) {
        inTap = true;
        SendMessageW(MainWindow(), WM_LBUTTONDOWN, 0, MAKELPARAM(120, y));
        inTap = false;
    };
    ProgramRun run;
    bool openInTap = true, openAfterWait = false, openAfterCutOff = false, closedAfterSilence = false;
    int callsAfterFirstClick = 0;
    run.Step([&] {
        tap(kSideBY);  // the start tap, the device closed
        openInTap = plat::SoundDeviceOpen();
    });
    run.Step([&] {
        openAfterWait = plat::SoundDeviceOpen();
        callsAfterFirstClick = opensAndCloses;
    });
    run.Advance(10).Step([&] { tap(kSideAY); });  // the device open, the first click still playing
    run.Step([&] { openAfterCutOff = plat::SoundDeviceOpen(); });
    run.Advance(1000).Step([&] {
        closedAfterSilence = !plat::SoundDeviceOpen();
        tap(kSideBY);  // the device closed again
    });
    run.Step([] {});
    EXPECT_EQ(run.Run(), 0);
    plat::SoundSetDeviceObserver(nullptr);
    EXPECT_FALSE(openInTap) << "the tap itself opened the device";
    EXPECT_TRUE(openAfterWait) << "the wait after the tap opens it";
    EXPECT_EQ(callsAfterFirstClick, 1);
    EXPECT_TRUE(openAfterCutOff);
    EXPECT_TRUE(closedAfterSilence);
    EXPECT_GE(opensAndCloses, 3) << "open, close, open";
    EXPECT_EQ(inTapCalls, 0) << "the device was opened or closed inside a tap";
}

// ---- No allocation in steady state ----

// After the warm-up: ten turns of 1.25 s on alternating halves, their allocations counted.
void CountTenTurns(ProgramRun& run) {
    // Lets the turn left over from the warm-up run long enough to draw its whole text before
    // anything is counted.
    run.Advance(3500);
    // Queued as a step because counting covers the calling thread, which must be the one that runs
    // the program. The caller has to queue the matching Stop() as a later step.
    run.Step(StartCounting);
    for (int i = 0; i < 10; ++i) {
        run.Advance(1250);
        // Starts with side A's half, so side A must be running on entry. An even number of warm-up
        // taps sees to that.
        run.Step([i] { TapClient(120, i % 2 == 0 ? kSideAY : kSideBY); });
    }
}

TEST(SteadyState, TapsAndTicksAllocateNothing) {
    ProgramRun run;
    long allocations = -1;
    // Warm-up: turns long enough to type out the whole move text, so that every digit of both fonts has been
    // drawn and every cache has reached its size. The sound device closes between the turns and opens again
    // for the next click: that is SDL's work, and the platform's own part of it allocates nothing.
    plat::SoundSetDeviceObserver(OnSoundDevice);
    run.Step(StartTap);
    for (int i = 0; i < 24; ++i) {
        run.Advance(3500);
        run.Step([i] { TapClient(120, i % 2 == 0 ? kSideAY : kSideBY); });
    }
    CountTenTurns(run);
    // Ten quiet seconds are counted too: ticks, redraws and the device closing after the last
    // click.
    run.Advance(10000);
    run.Step([&] {
        allocations = alloc_counter::Stop();
    });
    EXPECT_EQ(run.Run(), 0);
    // The observer is global to the platform, so it is taken off before the check and does not
    // reach later tests.
    plat::SoundSetDeviceObserver(nullptr);
    EXPECT_EQ(allocations, 0);
}

// The exact time controls on the same paths: millisecond charging, increments, the delay shown in the status
// line and the tenths under 10 s.
class SteadyStateControl : public ::testing::TestWithParam<DWORD> {};

TEST_P(SteadyStateControl, TapsAndTicksAllocateNothing) {
    // The mode comes from the test parameter. The other settings are the same in every run, and
    // all must be stored before the program starts and the set-up game reads them.
    StoreSetting(u"TimeControl", GetParam());
    StoreSetting(u"PlayTime", 1);
    StoreSetting(u"IncrementSeconds", 1);
    StoreSetting(u"Stage2Moves", 20);
    StoreSetting(u"Stage2Minutes", 1);
    StoreSetting(u"ShowTenths", 1);
    ProgramRun run;
    long allocations = -1;
    plat::SoundSetDeviceObserver(OnSoundDevice);  // the device's opening and closing are SDL's work
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap);
    // Side A's turns cost it 4.25 s each, so its clock goes under 10 s and shows tenths in the warm-up already.
    for (int i = 0; i < 24; ++i) {
        // Twelve turns at 4.25 s take 51 of side A's 60 s and leave 9. Side B's turns of half a
        // second keep it far from running out.
        run.Advance(i % 2 == 0 ? 5250 : 500);
        run.Step([i] { TapClient(120, i % 2 == 0 ? kSideAY : kSideBY); });
    }
    CountTenTurns(run);
    // The counted part has brought side A to about 4.25 s, so three more seconds run with tenths
    // on screen and still do not end the game.
    run.Advance(3000);
    run.Step([&] {
        allocations = alloc_counter::Stop();
        // Checked after Stop(), so nothing these checks allocate is counted. A finished game would
        // have stopped ticking and made the zero meaningless.
        EXPECT_EQ(gameState.gameOver, 0);
        EXPECT_LT(gameState.exactA, 10000) << "the tenths were on screen";
    });
    EXPECT_EQ(run.Run(), 0);
    plat::SoundSetDeviceObserver(nullptr);
    EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SteadyStateControl, ::testing::Values(DWORD(1), DWORD(2), DWORD(3)));

// A simple delay longer than the warm-up's turns: the counted ones outlast it, so the time left runs down into
// digits and tenths the warm-up never showed.
TEST(SteadyStateDelay, TapsAndTicksAllocateNothing) {
    StoreSetting(u"TimeControl", 3);
    StoreSetting(u"PlayTime", 10);
    StoreSetting(u"IncrementSeconds", 5);
    StoreSetting(u"ShowTenths", 1);
    ProgramRun run;
    long allocations = -1;
    plat::SoundSetDeviceObserver(OnSoundDevice);
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap);
    for (int i = 0; i < 24; ++i) {
        run.Advance(3500);
        run.Step([i] { TapClient(120, i % 2 == 0 ? kSideAY : kSideBY); });
    }
    run.Advance(3500).Step(StartCounting);
    for (int i = 0; i < 10; ++i) {
        run.Advance(i % 2 == 0 ? 61000 : 7000);
        run.Step([i] { TapClient(120, i % 2 == 0 ? kSideAY : kSideBY); });
    }
    run.Advance(3000);
    run.Step([&] {
        allocations = alloc_counter::Stop();
        EXPECT_EQ(gameState.gameOver, 0);
        EXPECT_LT(gameState.exactA, 6 * 60000) << "side A's time ran down through new digits";
    });
    EXPECT_EQ(run.Run(), 0);
    plat::SoundSetDeviceObserver(nullptr);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
