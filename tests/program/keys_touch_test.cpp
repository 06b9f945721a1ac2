// SPDX-License-Identifier: MIT
// The keyboard alone: every key of the table against the phases of a game, a side's key against a tap on its
// half, F10 and the menu bar, and accelerators pressed while a popup menu is open; and two fingers on the board.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "shell/menu_bar.h"
#include "user/popup_menu.h"

#include <cstring>
#include <string>

using namespace app_test;

namespace {

constexpr size_t kPauseButton = 3;
constexpr DWORD kStoredMinutes = 7;

enum class Phase { Waiting, RunningA, RunningB, Paused, Over };

const char* PhaseName(Phase p) {
    switch (p) {
    case Phase::Waiting: return "Waiting";
    case Phase::RunningA: return "RunningA";
    case Phase::RunningB: return "RunningB";
    case Phase::Paused: return "Paused";
    case Phase::Over: return "Over";
    }
    return "?";
}

// Brings the game into `phase` within the program's run; side A is the one that runs in Paused and Over.
void EnterPhase(ProgramRun& run, Phase phase) {
    if (phase == Phase::Waiting) return;
    run.Step([] { TapClient(120, 200); }).Advance(1000);  // the start tap: side A runs
    switch (phase) {
    case Phase::RunningB:
        run.Step([] { TapClient(120, 50); }).Advance(500);
        break;
    case Phase::Paused:
        run.Step([] {
            RECT r = plat::MenuBarButtonRect(plat::MenuBarOf(MainWindow()), kPauseButton);
            platform_test::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }).Advance(500);
        break;
    case Phase::Over:
        run.Step([] { gameState.remainingA = 1; }).Advance(1500);
        break;
    default:
        break;
    }
}

struct KeyPress {
    const char* name;
    WORD vk;
    char16_t ch;
    BYTE modifiers;
};

const KeyPress kLeftShift{"LeftShift", VK_LSHIFT, 0, FSHIFT};
const KeyPress kA{"A", 'A', u'a', 0};
const KeyPress kRightShift{"RightShift", VK_RSHIFT, 0, FSHIFT};
const KeyPress kL{"L", 'L', u'l', 0};
const KeyPress kSpace{"Space", VK_SPACE, u' ', 0};
const KeyPress kPause{"Pause", VK_PAUSE, 0, 0};
const KeyPress kP{"P", 'P', u'p', 0};
const KeyPress kF2{"F2", VK_F2, 0, 0};
const KeyPress kCtrlN{"CtrlN", 'N', 0x0E, FCONTROL};

void Press(const KeyPress& k) { platform_test::Key(k.vk, k.ch, k.modifiers); }

// What a key leaves of the game.
enum class Outcome {
    Nothing,     // the game as it was
    Start,       // the start: side A runs, move 1
    SwitchToA,   // side A's clock runs now
    SwitchToB,   // side B's clock runs now
    PauseFlips,  // the pause and the button's look flip, nothing else
    NewGame,     // a new game with the stored play time
};

struct KeyCase {
    KeyPress key;
    Phase phase;
    Outcome outcome;
};

std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) {
    return std::string(info.param.key.name) + "_" + PhaseName(info.param.phase);
}

bool SameGame(const GameState& a, const GameState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class KeyInPhase : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { StoreSetting(u"PlayTime", kStoredMinutes); }
};

TEST_P(KeyInPhase, ActsAsTheTableSays) {
    const KeyCase& c = GetParam();
    ProgramRun run;
    EnterPhase(run, c.phase);
    GameState before{};
    bool buttonBefore = false, buttonAfter = false;
    run.Step([&] {
        before = gameState;
        buttonBefore = plat::MenuBarButtonChecked(plat::MenuBarOf(MainWindow()), kPauseButton);
        Press(c.key);
    });
    GameState after{};
    run.Step([&] {
        after = gameState;
        buttonAfter = plat::MenuBarButtonChecked(plat::MenuBarOf(MainWindow()), kPauseButton);
    });
    EXPECT_EQ(run.Run(), 0);

    switch (c.outcome) {
    case Outcome::Nothing: {
        // As at a tap that switches nothing: the heart's blink restarts and, once over, the tick base moves.
        GameState same = after;
        same.heartPhase = before.heartPhase;
        same.tickBase = before.tickBase;
        EXPECT_TRUE(SameGame(before, same));
        EXPECT_EQ(buttonAfter, buttonBefore);
        break;
    }
    case Outcome::Start:
        EXPECT_EQ(before.awaitingStart, 1);
        EXPECT_EQ(after.awaitingStart, 0);
        EXPECT_EQ(after.activeSide, 1);
        EXPECT_EQ(after.moveNumberA, 1);
        EXPECT_NE(after.clockTimerId, 0u);
        break;
    case Outcome::SwitchToA:
    case Outcome::SwitchToB: {
        BYTE side = c.outcome == Outcome::SwitchToA ? 1 : 0;
        EXPECT_NE(before.activeSide, side);
        EXPECT_EQ(after.activeSide, side);
        EXPECT_EQ(side ? after.moveNumberA : after.moveNumberB, (side ? before.moveNumberA : before.moveNumberB) + 1);
        break;
    }
    case Outcome::PauseFlips:
        EXPECT_NE(after.paused, before.paused);
        EXPECT_EQ(buttonAfter, after.paused != 0) << "the pause button shows what the key did";
        EXPECT_EQ(after.activeSide, before.activeSide);
        EXPECT_EQ(after.remainingA, before.remainingA);
        EXPECT_EQ(after.remainingB, before.remainingB);
        break;
    case Outcome::NewGame:
        EXPECT_EQ(after.awaitingStart, 1);
        EXPECT_EQ(after.gameOver, 0);
        EXPECT_EQ(after.remainingA, INT(kStoredMinutes * 60));
        EXPECT_EQ(after.remainingB, INT(kStoredMinutes * 60));
        EXPECT_EQ(after.paused, before.paused) << "a new game keeps the pause";
        break;
    }
}

// In Paused and Over side A is the armed side.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyInPhase,
    ::testing::Values(
        // Side A's keys: a tap on the top half.
        KeyCase{kLeftShift, Phase::Waiting, Outcome::Nothing}, KeyCase{kA, Phase::Waiting, Outcome::Nothing},
        KeyCase{kLeftShift, Phase::RunningA, Outcome::SwitchToB}, KeyCase{kA, Phase::RunningA, Outcome::SwitchToB},
        KeyCase{kLeftShift, Phase::RunningB, Outcome::Nothing}, KeyCase{kA, Phase::RunningB, Outcome::Nothing},
        KeyCase{kLeftShift, Phase::Paused, Outcome::Nothing}, KeyCase{kA, Phase::Paused, Outcome::Nothing},
        KeyCase{kLeftShift, Phase::Over, Outcome::Nothing}, KeyCase{kA, Phase::Over, Outcome::Nothing},
        // Side B's keys: a tap on the bottom half.
        KeyCase{kRightShift, Phase::Waiting, Outcome::Start}, KeyCase{kL, Phase::Waiting, Outcome::Start},
        KeyCase{kRightShift, Phase::RunningA, Outcome::Nothing}, KeyCase{kL, Phase::RunningA, Outcome::Nothing},
        KeyCase{kRightShift, Phase::RunningB, Outcome::SwitchToA}, KeyCase{kL, Phase::RunningB, Outcome::SwitchToA},
        KeyCase{kRightShift, Phase::Paused, Outcome::Nothing}, KeyCase{kL, Phase::Paused, Outcome::Nothing},
        KeyCase{kRightShift, Phase::Over, Outcome::Nothing}, KeyCase{kL, Phase::Over, Outcome::Nothing},
        // Space: a tap on the armed half.
        KeyCase{kSpace, Phase::Waiting, Outcome::Start}, KeyCase{kSpace, Phase::RunningA, Outcome::SwitchToB},
        KeyCase{kSpace, Phase::RunningB, Outcome::SwitchToA}, KeyCase{kSpace, Phase::Paused, Outcome::Nothing},
        KeyCase{kSpace, Phase::Over, Outcome::Nothing},
        // Pause and P: the pause button.
        KeyCase{kPause, Phase::Waiting, Outcome::PauseFlips}, KeyCase{kP, Phase::Waiting, Outcome::PauseFlips},
        KeyCase{kPause, Phase::RunningA, Outcome::PauseFlips}, KeyCase{kP, Phase::RunningB, Outcome::PauseFlips},
        KeyCase{kPause, Phase::Paused, Outcome::PauseFlips}, KeyCase{kP, Phase::Paused, Outcome::PauseFlips},
        KeyCase{kPause, Phase::Over, Outcome::PauseFlips}, KeyCase{kP, Phase::Over, Outcome::PauseFlips},
        // F2 and Ctrl+N: a new game with the stored play time.
        KeyCase{kF2, Phase::Waiting, Outcome::NewGame}, KeyCase{kCtrlN, Phase::Waiting, Outcome::NewGame},
        KeyCase{kF2, Phase::RunningA, Outcome::NewGame}, KeyCase{kCtrlN, Phase::RunningB, Outcome::NewGame},
        KeyCase{kF2, Phase::Paused, Outcome::NewGame}, KeyCase{kCtrlN, Phase::Paused, Outcome::NewGame},
        KeyCase{kF2, Phase::Over, Outcome::NewGame}, KeyCase{kCtrlN, Phase::Over, Outcome::NewGame}),
    CaseName);

// A side's key and a tap on that side's half leave exactly the same game, sounds included, in every phase.
struct SideCase {
    KeyPress key;
    int tapRow;  // a client row in the key's half
    Phase phase;
};

class SideKeyIsATap : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideKeyIsATap, SameGameAndSoundsAsTheTap) {
    const SideCase& c = GetParam();
    GameState results[2] = {};
    std::vector<std::u16string> sounds[2];
    for (int byKey = 0; byKey < 2; ++byKey) {
        platform_test::ResetPlatform();
        gameState = GameState{};  // the pause would carry over into the second run's game
        ProgramRun run;
        EnterPhase(run, c.phase);
        run.Step([&] {
            platform_test::ClearSoundRecord();
            if (byKey)
                Press(c.key);
            else
                TapClient(120, c.tapRow);
        });
        run.Step([&] {
            results[byKey] = gameState;
            for (const auto& s : platform_test::SoundRecord()) sounds[byKey].push_back(s.name);
        });
        EXPECT_EQ(run.Run(), 0);
    }
    EXPECT_TRUE(SameGame(results[0], results[1]));
    EXPECT_EQ(sounds[0], sounds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, SideKeyIsATap,
    ::testing::Values(SideCase{kA, 50, Phase::Waiting}, SideCase{kL, 200, Phase::Waiting},
                      SideCase{kLeftShift, 50, Phase::RunningA}, SideCase{kRightShift, 200, Phase::RunningA},
                      SideCase{kA, 50, Phase::RunningB}, SideCase{kL, 200, Phase::RunningB},
                      SideCase{kA, 50, Phase::Paused}, SideCase{kL, 200, Phase::Over}));

// ---- The menu bar from the keyboard ----

TEST(MenuKeys, F10OpensTheFirstPopupAndAMnemonicChoosesInIt) {
    ProgramRun run;
    HWND popup = nullptr;
    INT remainingAfter = 0;
    run.Step([] { platform_test::Key(VK_F10, 0, 0); })
        .Step([&] {
            popup = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow()));
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(GetFocus(), popup);
            platform_test::Key('M', u'm', 0);  // "15 &Minutes Game"
        })
        .Step([&] { remainingAfter = gameState.remainingA; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(remainingAfter, 15 * 60);
}

TEST(MenuKeys, LettersOfTheTableStayThePopupsWhileItIsOpen) {
    ProgramRun run;
    INT remainingAfter = 0;
    BYTE pausedAfter = 1;
    // "45 Minutes G&ame": with the popup open, A is the item's letter, not side A's key; P is "&Play Setup Game".
    run.Step([] { platform_test::Key(VK_F10, 0, 0); })
        .Step([] { platform_test::Key('A', u'a', 0); })
        .Step([&] {
            remainingAfter = gameState.remainingA;
            pausedAfter = gameState.paused;
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(remainingAfter, 45 * 60);
    EXPECT_EQ(pausedAfter, 0);
}

enum class WithPopup { AltF4, AltSlash };

class AcceleratorWithPopup : public ::testing::TestWithParam<WithPopup> {};

TEST_P(AcceleratorWithPopup, ClosesThePopupAndReachesTheMainWindow) {
    ProgramRun run;
    run.NoAutoExit();
    bool popupGone = false, aboutShown = false;
    run.Step([] { platform_test::Key(VK_F10, 0, 0); }).Step([] {
        ASSERT_NE(plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow())), nullptr);
        if (GetParam() == WithPopup::AltF4)
            platform_test::Key(VK_F4, 0, FALT);
        else
            platform_test::Key(0xBF, u'/', FALT);
    });
    if (GetParam() == WithPopup::AltSlash) {
        run.Step([&] {
            // Inside the About box's loop.
            popupGone = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow())) == nullptr;
            HWND about = OwnedWindow();
            aboutShown = about && WindowText(about) == u"Pendrall";
            platform_test::Key(VK_ESCAPE, 27, 0);
        });
        run.Step([] { PostCommand(IDM_EXIT); });
    }
    EXPECT_EQ(run.Run(), 0);
    if (GetParam() == WithPopup::AltF4) {
        EXPECT_EQ(run.idleTurnsAfterSteps(), 0) << "Alt+F4 closed the main window and the program ended by itself";
    } else {
        EXPECT_TRUE(popupGone);
        EXPECT_TRUE(aboutShown);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorWithPopup, ::testing::Values(WithPopup::AltF4, WithPopup::AltSlash));

// ---- Fingers ----

// A player resting a finger on their own half does not block the other's tap, nor a tap that hands back.
TEST(Fingers, ARestingFingerDoesNotBlockTheOthersTap) {
    ProgramRun run;
    GameState afterStart{}, afterSwitch{};
    run.Step([] { platform_test::FingerDown(1, 100, kClientTop + 50); })   // resting on side A's half
        .Step([] { platform_test::FingerDown(2, 120, kClientTop + 200); })  // side B starts the game
        .Step([] { platform_test::FingerUp(2, 120, kClientTop + 200); })
        .Step([&] { afterStart = gameState; })
        .Advance(1000)
        .Step([] { platform_test::FingerDown(3, 140, kClientTop + 60); })  // another finger on side A: A's move
        .Step([] {
            platform_test::FingerUp(3, 140, kClientTop + 60);
            platform_test::FingerUp(1, 100, kClientTop + 50);
        })
        .Step([&] { afterSwitch = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(afterStart.awaitingStart, 0);
    EXPECT_EQ(afterStart.activeSide, 1);
    EXPECT_EQ(afterSwitch.activeSide, 0);
    EXPECT_EQ(afterSwitch.moveNumberB, 1);
}

}  // namespace
