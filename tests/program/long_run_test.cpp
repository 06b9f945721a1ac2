// SPDX-License-Identifier: MIT
// Long runs under the manual clock: a game of the longest play time played move by move to its exact end, and
// thousands of new games in a row, which must leave no drawing object and no memory behind.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "backend.h"
#include "sound/sound.h"
#include "display/display.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENDRALL_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PENDRALL_TEST_UNDER_ASAN 1
#endif
#ifdef PENDRALL_TEST_UNDER_ASAN
// The sanitizer runtime's own count; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace app_test;

namespace {

constexpr int kSideAY = 50;   // a row inside side A's half (client coordinates)
constexpr int kSideBY = 200;  // a row inside side B's half
constexpr INT kLongestGame = 600 * 60;

std::u16string TimeText(INT seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The time text drawn last into the half that starts at `top`, or an empty text when none was.
std::u16string LastTimeDrawnAt(LONG top) {
    std::u16string last;
    for (const auto& drawn : DrawnTexts(true))
        if (drawn.rect.top == top) last = drawn.text;
    return last;
}

// Bytes the heap has handed out and not had back: the allocator's own figure, ASan's when it owns malloc.
size_t HeapInUse() {
#ifdef PENDRALL_TEST_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// ---- The longest game ----

// One turn of a side: how long it thinks, in ms from the tap that started its clock.
struct Move {
    bool sideA;
    uint32_t ms;
};

// Whole seconds a turn of `ms` costs: its ticks charge each second as it completes, however late they come, and
// the fraction left at the next tap is charged to nobody.
INT Charged(uint32_t ms) { return INT(ms / 1000); }

// Ticks come every 250 ms for the first seconds of each turn; after that they come late, as on a busy device,
// in strides that differ from turn to turn. (Every tick repaints, so ten hours of 250 ms ticks would take
// minutes; late ticks must lose nothing, which is what the long run shows.)
constexpr uint32_t kPromptPart = 2000;
constexpr uint32_t kLateStrides[] = {1750, 4250, 9750, 60000};

void PlayTurn(ProgramRun& run, uint32_t ms, size_t turn) {
    uint32_t prompt = ms < kPromptPart ? ms : kPromptPart;
    run.Advance(prompt);
    if (ms > prompt) run.Advance(ms - prompt, kLateStrides[turn % std::size(kLateStrides)]);
}

TEST(LongestGame, BothClocksRunDownAndTheGameEndsAtTheTickThatReachesZero) {
    ASSERT_TRUE(StoreSetting(u"PlayTime", 600));

    // Side A thinks 15 to 25 minutes a move and runs out on its 30th or so; side B thinks less and keeps time.
    std::vector<Move> moves;
    INT leftA = kLongestGame, leftB = kLongestGame;
    for (int k = 0;; ++k) {
        uint32_t a = (900 + (k * 7 % 11) * 60) * 1000 + (k % 4) * 250;
        if (Charged(a) >= leftA) break;
        moves.push_back({true, a});
        leftA -= Charged(a);
        uint32_t b = (400 + (k * 3 % 5) * 150) * 1000 + ((k + 1) % 4) * 250;
        moves.push_back({false, b});
        leftB -= Charged(b);
    }
    ASSERT_GT(leftB, 0);
    ASSERT_GT(moves.size(), 40u);
    const INT finalA = leftA;  // what side A has when its last move begins
    ASSERT_GT(finalA, 5);
    const size_t pausedMove = 11;  // a move of side B's, which is paused for ten minutes halfway through
    ASSERT_FALSE(moves[pausedMove].sideA);

    ProgramRun run;
    INT expectA = kLongestGame, expectB = kLongestGame;
    int wrongTimes = 0, wrongTexts = 0;
    std::u16string firstWrong;
    LONG topA = -1, topB = -1;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step([&] {
        EXPECT_EQ(gameState.remainingA, kLongestGame);
        EXPECT_EQ(gameState.remainingB, kLongestGame);
        EXPECT_EQ(CountDrawn(u"10:00:00", true), 2) << "both clocks show the whole ten hours";
        topA = rectA.top;
        topB = rectB.top;
        TapClient(120, kSideBY);
    });
    for (size_t i = 0; i < moves.size(); ++i) {
        const Move m = moves[i];
        run.Step([] { platform_test::ClearTextRecord(); });
        if (i == pausedMove) {
            uint32_t before = m.ms / 2000 * 1000;  // whole seconds, so that the pause drops no charged time
            const INT atPause = expectB - Charged(before);
            PlayTurn(run, before, i);
            run.Step([atPause] {
                EXPECT_EQ(gameState.remainingB, atPause);
                PostCommand(IDM_PAUSE);
            });
            run.Advance(10 * 60 * 1000, 1000).Step([atPause] {
                EXPECT_EQ(gameState.paused, 1);
                EXPECT_EQ(gameState.remainingB, atPause) << "nothing is charged while paused";
                EXPECT_EQ(gameState.gameOver, 0);
                PostCommand(IDM_PAUSE);
            });
            PlayTurn(run, m.ms - before, i + 1);
            expectB = atPause - Charged(m.ms - before);
        } else {
            PlayTurn(run, m.ms, i);
            (m.sideA ? expectA : expectB) -= Charged(m.ms);
        }
        INT wantA = expectA, wantB = expectB;
        run.Step([&, i, m, wantA, wantB] {
            if (gameState.remainingA != wantA || gameState.remainingB != wantB || gameState.gameOver != 0) {
                if (wrongTimes++ == 0)
                    ADD_FAILURE() << "after move " << i << ": A " << gameState.remainingA << " (want " << wantA
                                  << "), B " << gameState.remainingB << " (want " << wantB << ")";
            }
            std::u16string shown = LastTimeDrawnAt(m.sideA ? topA : topB);
            if (shown != TimeText(m.sideA ? wantA : wantB) && wrongTexts++ == 0) firstWrong = shown;
            TapClient(120, m.sideA ? kSideAY : kSideBY);
        });
    }

    // Side A's last move: its clock runs from `finalA` seconds to nothing.
    INT endB = expectB;
    bool lastSecondShown = false;
    int zerosBeforeEnd = -1;
    run.Step([] { platform_test::ClearTextRecord(); });
    PlayTurn(run, uint32_t(finalA - 5) * 1000, 1);
    run.Advance(5000 - 250).Step([&] {
        EXPECT_EQ(gameState.activeSide, 1);
        EXPECT_EQ(gameState.remainingA, 1);
        EXPECT_EQ(gameState.gameOver, 0);
        lastSecondShown = LastTimeDrawnAt(topA) == u"0:00:01";
        zerosBeforeEnd = CountDrawn(u"0:00:00", true);
        platform_test::ClearTextRecord();
        platform_test::ClearSoundRecord();
    });
    INT endA = -1, endBAfter = -1;
    BYTE over = 0;
    UINT_PTR clockTimer = 1;
    int zeros = 0, overTexts = 0, overSounds = 0;
    run.Advance(250).Step([&] {
        endA = gameState.remainingA;
        endBAfter = gameState.remainingB;
        over = gameState.gameOver;
        clockTimer = gameState.clockTimerId;
        zeros = CountDrawn(u"0:00:00", true);
        overTexts = CountDrawn(u" Game Over!", false);
        overSounds = CountSounds(u"IDR_GAMEOVER");
        platform_test::ClearTextRecord();
    });
    // After the end: an hour more, and taps on both halves, change nothing.
    int drawnAfter = -1;
    run.Advance(3600 * 1000, 1000).Step([] { TapClient(120, kSideAY); }).Step([] { TapClient(120, kSideBY); });
    run.Step([&] {
        drawnAfter = int(DrawnTexts(true).size());
        EXPECT_EQ(gameState.remainingA, 0);
        EXPECT_EQ(gameState.remainingB, endB);
        EXPECT_EQ(gameState.gameOver, 1);
    });

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(wrongTimes, 0);
    EXPECT_EQ(wrongTexts, 0) << "a running clock showed " << std::string(firstWrong.begin(), firstWrong.end());
    EXPECT_TRUE(lastSecondShown);
    EXPECT_EQ(zerosBeforeEnd, 0) << "a running clock never shows 0:00:00";
    EXPECT_EQ(endA, 0);
    EXPECT_EQ(endBAfter, endB) << "side B keeps the time it had";
    EXPECT_GT(endB, 0);
    EXPECT_LT(endB, kLongestGame);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(clockTimer, 0u);
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(overTexts, 1);
    EXPECT_EQ(overSounds, 1);
    EXPECT_EQ(drawnAfter, 0) << "no tick arrives once the game is over";
}

// ---- Many games ----

TEST(ManyGames, TenThousandNewGamesLeaveNoDrawingObjectsAndNoMemoryBehind) {
    constexpr int kGames = 10000;
    constexpr int kWarmUp = 1000;  // caches of fonts, glyphs and converted sounds fill during these
    struct Command {
        WORD id;
        INT seconds;
    };
    // The stored play time is one minute, so that the set-up game can be played to its end now and then.
    const Command commands[] = {{IDM_GAME_5, 300}, {IDM_GAME_15, 900}, {IDM_GAME_30, 1800}, {IDM_GAME_45, 2700},
                                {IDM_PLAY_SETUP_GAME, 60}};
    ASSERT_TRUE(StoreSetting(u"PlayTime", 1));
    // The game records have tests of their own; ten thousand synced files would only measure the disk here.
    ASSERT_TRUE(StoreSetting(u"KeepGameRecords", 0));

    ProgramRun run;
    int baseObjects = -1, baseDcs = -1;
    int wrongObjects = 0, wrongGames = 0, firstWrongObjects = -1, firstWrongGame = -1;
    int objectsSeen = 0, dcsSeen = 0;
    int gamesOver = 0;
    size_t heapWarm = 0, heapEnd = 0, residentWarm = 0, residentEnd = 0;
    auto checkObjects = [&](int game) {
        int objects = platform_test::LiveGdiObjects(), dcs = platform_test::LiveDcs();
        if ((objects != baseObjects || dcs != baseDcs) && wrongObjects++ == 0)
            firstWrongObjects = game, objectsSeen = objects, dcsSeen = dcs;
        platform_test::ClearSoundRecord();
        platform_test::ClearTextRecord();
    };
    auto checkFresh = [&](int game, INT seconds) {
        bool fresh = gameState.remainingA == seconds && gameState.remainingB == seconds &&
                     gameState.awaitingStart == 1 && gameState.gameOver == 0 && gameState.clockTimerId == 0;
        if (!fresh && wrongGames++ == 0) firstWrongGame = game;
        checkObjects(game);
    };

    run.Step([&] {
        // The first game, set up as the window was created: one game's objects and the program's bitmaps.
        baseObjects = platform_test::LiveGdiObjects();
        baseDcs = platform_test::LiveDcs();
        PostCommand(commands[0].id);
    });
    for (int game = 0; game < kGames; ++game) {
        const Command c = commands[game % std::size(commands)];
        const Command next = commands[(game + 1) % std::size(commands)];
        // Every game is started, which plays a sound and starts the clock. Every fiftieth then waits until the
        // sound device has been closed again, every hundredth is played for a while with switches and a
        // pause, and every thousandth (a set-up game of one minute) to its end.
        run.Step([&, game, c] {
            checkFresh(game, c.seconds);
            TapClient(120, kSideBY);
        });
        if (game % 100 == 50) {
            run.Advance(1500).Step([] { TapClient(120, kSideAY); }).Advance(1250).Step([] {
                PostCommand(IDM_PAUSE);
            });
            run.Advance(1000).Step([] { PostCommand(IDM_PAUSE); }).Advance(1000).Step([] {
                TapClient(120, kSideBY);
            });
        }
        if (game % 1000 == 999) run.Advance(70000, 1000).Step([&] { gamesOver += gameState.gameOver; });
        // The two heap readings (after the warm-up and after the last game) are both taken with the device
        // closed, so that its buffers and its thread's allocations are in neither.
        if (game % 50 == 0 || game == kGames - 1)
            run.Advance(plat::kSoundIdleCloseMs + 1000, plat::kSoundIdleCloseMs + 1000);
        run.Step([&, game, next] {
            checkObjects(game);
            // The real loop reads the desktop's events whenever it waits; under the idle hook nothing does, and
            // the desktop's queue would keep every notice of the sound device coming and going.
            plat::ActiveBackend().video->pump();
            PostCommand(next.id);
        });
        if (game == kWarmUp || game == kGames - 1) {
            run.Step([&, game] {
                (game == kWarmUp ? heapWarm : heapEnd) = HeapInUse();
                (game == kWarmUp ? residentWarm : residentEnd) = ResidentBytes();
            });
        }
    }

    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(baseObjects, 0);
    EXPECT_EQ(wrongObjects, 0) << "in game " << firstWrongObjects << ": " << objectsSeen << " drawing objects and "
                               << dcsSeen << " device contexts alive, " << baseObjects << " and " << baseDcs
                               << " in the first game";
    EXPECT_EQ(wrongGames, 0) << "game " << firstWrongGame << " did not start fresh";
    EXPECT_EQ(gamesOver, kGames / 1000) << "each played-out game ends";
    // A leak of one small block per game, or of a few hundred bytes per opening of the sound device, adds well
    // over this.
    ASSERT_GT(heapWarm, 0u);
    EXPECT_LE(heapEnd, heapWarm + 48 * 1024) << "heap in use: " << heapWarm << " bytes after the warm-up, "
                                             << heapEnd << " at the end";
#ifndef PENDRALL_TEST_UNDER_ASAN
    // (Under ASan freed memory sits in its quarantine, so the resident size says nothing there.)
    EXPECT_LE(residentEnd, residentWarm + 2 * 1024 * 1024)
        << "resident: " << residentWarm << " bytes after the warm-up, " << residentEnd << " at the end";
#else
    (void)residentWarm, (void)residentEnd;
#endif
}

}  // namespace
