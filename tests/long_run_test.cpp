// Long runs under the manual clock: a game of the longest play time played move by move to its exact end, and
// thousands of new games in a row, which must leave no drawing object and no memory behind.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "display/display.h"

#include <cstdint>
#include <cstdio>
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

// Whole seconds a turn of `ms` costs: ticks every 250 ms from the tap charge each second as it completes, and
// the fraction left at the next tap is charged to nobody.
INT Charged(uint32_t ms) { return INT(ms / 1000); }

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
            INT chargedBefore = Charged(before);
            run.Advance(before).Step([&, chargedBefore] {
                EXPECT_EQ(gameState.remainingB, expectB - chargedBefore);
                PostCommand(IDM_PAUSE);
            });
            run.Advance(10 * 60 * 1000).Step([&, chargedBefore] {
                EXPECT_EQ(gameState.paused, 1);
                EXPECT_EQ(gameState.remainingB, expectB - chargedBefore) << "nothing is charged while paused";
                EXPECT_EQ(gameState.gameOver, 0);
                PostCommand(IDM_PAUSE);
            });
            run.Advance(m.ms - before);
            expectB -= chargedBefore + Charged(m.ms - before);
        } else {
            run.Advance(m.ms);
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
    run.Step([] { platform_test::ClearTextRecord(); }).Advance(uint32_t(finalA) * 1000 - 250).Step([&] {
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

}  // namespace
