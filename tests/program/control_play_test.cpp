// SPDX-License-Identifier: MIT
// Controls of stages played under the manual clock: stages for each side, byo-yomi periods, Canadian blocks, the
// hourglass, counting up and Scrabble's time over; the flag at the tick, undo across each boundary, a
// correction that moves a side into another stage, and a long game against a count of its own.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "clock/control_text.h"
#include "clock/time_control.h"
#include "display/display.h"
#include "settings/settings_store.h"
#include "sound/sound.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace app_test;

namespace {

constexpr int kSideAY = 50;
constexpr int kSideBY = 200;

void StartTap() { TapClient(120, kSideBY); }
void Press() { TapClient(120, gameState.activeSide ? kSideAY : kSideBY); }

void StoreControl(const char16_t* text) {
    WCHAR value[CONTROL_LINE_SIZE];
    std::u16string copy(text);
    for (size_t i = 0; i <= copy.size(); i++) value[i] = copy.c_str()[i];
    ASSERT_TRUE(AccessSettingString(nullptr, u"Control", value, CONTROL_LINE_SIZE, 1));
}

void PlayControl(ProgramRun& run, const char16_t* text, bool fromMove1 = false) {
    StoreControl(text);
    if (fromMove1) StoreSetting(u"IncrementFromMove1", 1);
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); });
}

struct Clocks {
    INT a, b;
};

// After the start tap each turn runs the running side for its ms and presses; then, when flagMs is given, the
// running side's clock runs until its flag falls at exactly flagMs into the turn.
struct PlayCase {
    const char* name;
    const char16_t* control;
    std::vector<uint32_t> turns;
    std::vector<Clocks> after;  // exactA, exactB after each press
    uint32_t flagMs;
    Clocks atFlag;
    bool fromMove1 = false;
};

class Plays : public ::testing::TestWithParam<PlayCase> {};

TEST_P(Plays, ChargeCreditAndFlagAsTheRuleSays) {
    const PlayCase& c = GetParam();
    ProgramRun run;
    PlayControl(run, c.control, c.fromMove1);
    std::vector<Clocks> seen;
    BYTE overBefore = 9, overAt = 9;
    Clocks atFlag{}, pressedAfter{};
    BYTE overAfter = 9;
    run.Step(StartTap);
    for (uint32_t ms : c.turns) {
        run.Advance(ms, 125).Step(Press).Step([&] { seen.push_back({gameState.exactA, gameState.exactB}); });
    }
    if (c.flagMs) {
        run.Advance(c.flagMs - 250, 125).Step([&] { overBefore = gameState.gameOver; });
        run.Advance(250, 125).Step([&] {
            overAt = gameState.gameOver;
            atFlag = {gameState.exactA, gameState.exactB};
        });
        // A press after the flag rescues nothing.
        run.Step(Press).Step([&] {
            pressedAfter = {gameState.exactA, gameState.exactB};
            overAfter = gameState.gameOver;
        });
    }
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(seen.size(), c.after.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].a, c.after[i].a) << c.name << ", side A after press " << i + 1;
        EXPECT_EQ(seen[i].b, c.after[i].b) << c.name << ", side B after press " << i + 1;
    }
    if (c.flagMs) {
        EXPECT_EQ(overBefore, 0) << c.name << ": no flag a tick before the time is used up";
        EXPECT_EQ(overAt, 1) << c.name << ": the flag falls at the tick that uses the time up";
        EXPECT_EQ(atFlag.a, c.atFlag.a) << c.name;
        EXPECT_EQ(atFlag.b, c.atFlag.b) << c.name;
        EXPECT_EQ(overAfter, 1) << c.name;
        EXPECT_EQ(pressedAfter.a, c.atFlag.a) << c.name;
        EXPECT_EQ(pressedAfter.b, c.atFlag.b) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Plays,
    ::testing::Values(
        // Three stages, the increment in the last only: 2 moves in 60 s, 1 in 30 s, then 20 s with 5 s a move.
        // Move 3 is the second stage's, so it gains no increment; move 4 is the third's.
        PlayCase{"stages",
                 u"2/60:1/30:20+5",
                 {10000, 10000, 10000, 10000, 5000, 5000, 5000, 5000},
                 {{50000, 60000},
                  {50000, 50000},
                  {70000, 50000},
                  {70000, 70000},
                  {85000, 70000},
                  {85000, 85000},
                  {85000, 85000},
                  {85000, 85000}},
                 85000,
                 {0, 85000}},
        // Each side its own stage times and increments; move 1 ends the first stage.
        PlayCase{"sides", u"1/60+1:30+2|1/120+3:60+4", {10000, 20000, 1000, 1000},
                 {{81000, 120000}, {81000, 163000}, {82000, 163000}, {82000, 166000}}, 0, {}},
        // The delay in the second stage only; Bronstein in the first.
        PlayCase{"delays", u"1/60b5:60d5", {3000, 4000, 8000, 8000}, {{120000, 60000}, {120000, 120000},
                 {117000, 120000}, {117000, 117000}}, 0, {}},
        // Fischer added as each clock starts: 3+2 shows 3:02 during move 1.
        PlayCase{"from-move-1", u"3+2", {2000, 1000}, {{180000, 182000}, {182000, 181000}}, 0, {}, true},
        // Byo-yomi: 60 s, then 3 periods of 10 s. A move within a period keeps it; a period run out is used up.
        PlayCase{"byoyomi",
                 u"60:b3x10",
                 {59000, 1000, 5000, 2000, 15000, 1000},
                 {{1000, 60000}, {1000, 59000}, {10000, 59000}, {10000, 57000}, {10000, 57000}, {10000, 56000}},
                 20000,
                 {0, 56000}},
        // Canadian: 60 s, then 2 moves in 20 s; a block ended in time starts the next with 20 s again.
        PlayCase{"canadian",
                 u"60:c2/20",
                 {59000, 1000, 3000, 1000, 5000, 1000},
                 {{1000, 60000}, {1000, 59000}, {18000, 59000}, {18000, 58000}, {20000, 58000}, {20000, 57000}},
                 20000,
                 {0, 57000}},
        // Hourglass: what one side uses goes to the other.
        PlayCase{"hourglass", u"*60", {10000, 30000}, {{50000, 70000}, {80000, 40000}}, 80000, {0, 120000}},
        // Scrabble: the clock runs on past zero and the game is lost at 10 minutes over.
        PlayCase{"scrabble", u"60:s", {70000, 1000}, {{-10000, 60000}, {-10000, 59000}}, 590000,
                 {-600000, 59000}},
        // Count up: each side's total, and no flag.
        PlayCase{"count-up", u"-", {10000, 3000, 5000}, {{10000, 0}, {10000, 3000}, {15000, 3000}}, 0, {}}),
    [](const ::testing::TestParamInfo<PlayCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// The board shows what each clock holds: time over with its sign, a count up from zero.
TEST(PlannedBoard, TimeOverAndCountUpAreShown) {
    ProgramRun run;
    PlayControl(run, u"60:s");
    run.Step(StartTap).Advance(71500, 250);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(CountDrawn(u"-0:00:12", false) + CountDrawn(u"-0:00:12", true), 0);
}

// Before the start the control's line and rule; in the game each side's move number and where it stands.
TEST(PlannedBoard, ControlMovesToGoPeriodsAndBlocks) {
    ProgramRun run;
    PlayControl(run, u"2/60:1/30:20+5");
    int line = 0, rule = 0, idleMove = 0, toStage = 0;
    run.Step([&] {
        line = CountDrawn(u"2/60:1/30:20+5", false);
        rule = CountDrawn(u"3 stages", false);
    });
    run.Step(StartTap).Advance(1000).Step(Press).Advance(500).Step([&] {
        idleMove = CountDrawn(u"No. 1", true);
        toStage = CountDrawn(u"1 to stage 2", true);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(line, 0);
    EXPECT_GT(rule, 0);
    EXPECT_GT(idleMove, 0) << "the waiting side's move number";
    EXPECT_GT(toStage, 0) << "its moves left in the stage";
}

TEST(PlannedBoard, PeriodsLeftInByoyomi) {
    int periods = 0, rule = 0;
    ProgramRun run;
    PlayControl(run, u"10:b3x10");
    run.Step([&] { rule = CountDrawn(u"Byo-yomi 3 x 10 s", false); });
    run.Step(StartTap).Advance(12000, 250).Step([&] { periods = CountDrawn(u"3 x 10 s", true); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(rule, 0);
    EXPECT_GT(periods, 0);
}

TEST(PlannedBoard, MovesLeftInTheCanadianBlock) {
    int block = 0;
    ProgramRun run;
    PlayControl(run, u"10:c5/60");
    run.Step(StartTap).Advance(12000, 250).Step(Press).Advance(500).Step([&] {
        block = CountDrawn(u"4 in block", true);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(block, 0);
}

// LowTimeWarning: a tone as the time falls below a minute and at each of the last ten seconds; in byo-yomi
// periods at each of the last three; none without the option.
struct WarningCase {
    const char* name;
    const char16_t* control;  // null: today's stored 1-minute sudden death
    bool on;
    uint32_t runMs;
    int tones;
};

class LowTimeWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(LowTimeWarning, SoundsAtTheSecondsItNames) {
    const WarningCase& c = GetParam();
    if (c.on) StoreSetting(u"LowTimeWarning", 1);
    ProgramRun run;
    if (c.control) {
        PlayControl(run, c.control);
    } else {
        StoreSetting(u"PlayTime", 1);
        run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); });
    }
    int tones = -1, flags = 0;
    run.Step(StartTap).Advance(c.runMs, 250).Step([&] {
        tones = CountSounds(u"IDR_LOWTIME");
        flags = CountSounds(u"IDR_GAMEOVER");
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(tones, c.tones) << c.name;
    EXPECT_EQ(flags, 1) << c.name << ": the game-over alarm stays as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Tones, LowTimeWarning,
    ::testing::Values(WarningCase{"sudden-death", nullptr, true, 61000, 11},
                      WarningCase{"off", nullptr, false, 61000, 0},
                      WarningCase{"byoyomi", u"20:b2x5", true, 31000, 16},
                      WarningCase{"stages", u"1/90:30", true, 91000, 11}),
    [](const ::testing::TestParamInfo<WarningCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// Undo across a stage's end, a byo-yomi period and a Canadian block puts the side back where it stood.
struct UndoCase {
    const char* name;
    const char16_t* control;
    std::vector<uint32_t> turns;  // the last press is taken back at once
    INT exactA;                   // side A's time once its last press is taken back
    BYTE stage, overtime;
    INT periods, blockLeft;
};

class UndoAcross : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoAcross, PutsTheSideBackWhereItStood) {
    const UndoCase& c = GetParam();
    ProgramRun run;
    PlayControl(run, c.control);
    run.Step(StartTap);
    for (uint32_t ms : c.turns) run.Advance(ms, 125).Step(Press);
    SideControl side{};
    INT exact = 0;
    BYTE active = 9;
    Clocks again{};
    run.Step([] { PostCommand(IDM_UNDO_PRESS); }).Step([&] {
        side = gameState.sides[1];
        exact = gameState.exactA;
        active = gameState.activeSide;
    });
    // Pressed again at once, the game is where the press had put it.
    run.Step(Press).Step([&] { again = {gameState.exactA, gameState.exactB}; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(active, 1) << c.name;
    EXPECT_EQ(exact, c.exactA) << c.name;
    EXPECT_EQ(side.stage, c.stage) << c.name;
    EXPECT_EQ(side.overtime, c.overtime) << c.name;
    EXPECT_EQ(side.periods, c.periods) << c.name;
    EXPECT_EQ(side.blockLeft, c.blockLeft) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, UndoAcross,
    ::testing::Values(
        // A's second press ends the first stage; taken back, A is in it again with 40 s.
        UndoCase{"stage", u"2/60:1/30:20+5", {10000, 10000, 10000}, 40000, 0, 0, 0, 0},
        // A's press kept a period it had entered; taken back, it is still in that period, 6 s of it left.
        UndoCase{"period", u"60:b3x10", {59000, 1000, 5000}, 6000, 0, 1, 3, 0},
        // A's press ended a Canadian block in time; taken back, one move is left in it.
        UndoCase{"block", u"60:c2/20", {59000, 1000, 3000, 1000, 5000}, 13000, 0, 1, 0, 1}),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// A long game of stages against its own count: each side's time after its move k is the time of every stage
// begun by then, less what it used, plus the increments of the moves played in the stage that has one.
TEST(LongGame, ThreeHundredMovesMatchTheCount) {
    // 40 moves in 2 h, 20 in 1 h, then 15 min with 30 s a move.
    ProgramRun run;
    PlayControl(run, u"40/7200:20/3600:900+30");
    std::vector<Clocks> seen;
    const int kMoves = 150;  // each side's
    run.Step(StartTap);
    auto used = [](int side, int move) { return (uint32_t)(1000 + ((move * 7 + side * 3) % 11) * 1000); };
    for (int move = 1; move <= kMoves; move++) {
        run.Advance(used(1, move), 1000).Step(Press);
        run.Advance(used(0, move), 1000).Step(Press).Step([&] {
            seen.push_back({gameState.exactA, gameState.exactB});
        });
    }
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(seen.size(), (size_t)kMoves);
    for (int side = 0; side < 2; side++) {
        int64_t spent = 0;
        for (int move = 1; move <= kMoves; move++) {
            spent += used(side, move);
            int64_t granted = 7200000;
            if (move >= 40) granted += 3600000;
            if (move >= 60) granted += 900000 + (int64_t)(move - 60) * 30000;
            INT got = side ? seen[move - 1].a : seen[move - 1].b;
            ASSERT_EQ(got, granted - spent) << "side " << (side ? "A" : "B") << " after move " << move;
        }
    }
}

// Adjust clocks: a move number set past a stage's end puts the side into that stage, and its next press ends
// the stage it now plays.
TEST(PlannedCorrection, AMoveNumberMovesTheSideToItsStage) {
    ProgramRun run;
    PlayControl(run, u"2/60:1/30:20+5");
    SideControl a{}, b{};
    run.Step(StartTap).Advance(1000).Step([] {
        gameState.moveNumberA = 3;
        PlaceSideInStage(1);
        PlaceSideInStage(0);
    }).Step([&] {
        a = gameState.sides[1];
        b = gameState.sides[0];
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(a.stage, 1);
    EXPECT_EQ(a.stageEnd, 3);
    EXPECT_EQ(b.stage, 0);
    EXPECT_EQ(b.stageEnd, 2);
}

// Adjust clocks' new mode holds for the rest of the game, in every stage.
TEST(PlannedCorrection, ANewModeHoldsInEveryStage) {
    ProgramRun run;
    PlayControl(run, u"1/60:30");
    Clocks afterStage{}, inStage2{};
    run.Step(StartTap).Advance(1000).Step([] { ChangeTimeControl(TC_FISCHER, 5000); });
    run.Step(Press).Step([&] { afterStage = {gameState.exactA, gameState.exactB}; });
    run.Advance(2000).Step(Press).Advance(1000).Step(Press).Step([&] {
        inStage2 = {gameState.exactA, gameState.exactB};
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(afterStage.a, 60000 - 1000 + 5000 + 30000) << "the increment, then the next stage";
    EXPECT_EQ(inStage2.a, 94000 - 1000 + 5000) << "the second stage gains it too";
    EXPECT_EQ(inStage2.b, 60000 - 2000 + 5000 + 30000);
}

// A stored line that cannot be read is left aside: today's values are the control.
TEST(PlannedSetUp, AnUnreadableLineLeavesTodaysControl) {
    StoreSetting(u"PlayTime", 7);
    ProgramRun run;
    BYTE planned = 9;
    INT secondsA = 0;
    PlayControl(run, u"40/7200:xyz");
    run.Step([&] {
        planned = gameState.planned;
        secondsA = gameState.remainingA;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(planned, 0);
    EXPECT_EQ(secondsA, 7 * 60);
}

// The tap and the tick allocate nothing in any rule: after a warm-up that draws every glyph, ten turns are
// counted, each control chosen so that they cross its boundaries (a stage's end, periods, blocks, time over).
void OnSoundDevice(bool entering) {
    if (entering)
        alloc_counter::Pause();
    else
        alloc_counter::Resume();
}

// Each case's counted turns show what the warm-up did not: the hourglass's clocks above where they started, a
// delay that has run out bringing the time under 10 s into tenths.
struct AllocationCase {
    const char* name;
    const char16_t* control;
    bool tenths;
    uint32_t turnMs;
};

class Allocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(Allocation, TapAndTickAllocateNothing) {
    const AllocationCase& c = GetParam();
    if (c.tenths) StoreSetting(u"ShowTenths", 1);
    ProgramRun run;
    PlayControl(run, c.control);
    long allocations = -1;
    plat::SoundSetDeviceObserver(OnSoundDevice);
    run.Step(StartTap);
    for (int i = 0; i < 40; ++i) run.Advance(3500).Step(Press);
    run.Advance(3500).Step([] { alloc_counter::Start(); });
    for (int i = 0; i < 10; ++i) run.Advance(c.turnMs).Step(Press);
    run.Advance(c.turnMs).Step([&] { allocations = alloc_counter::Stop(); });
    EXPECT_EQ(run.Run(), 0);
    plat::SoundSetDeviceObserver(nullptr);
    EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, Allocation,
                         ::testing::Values(AllocationCase{"Stages", u"14/120:2/30:60+5", false, 1250},
                                           AllocationCase{"Byoyomi", u"30:b3x10", false, 1250},
                                           AllocationCase{"Canadian", u"30:c5/60", false, 1250},
                                           AllocationCase{"Scrabble", u"30:s", false, 1250},
                                           AllocationCase{"CountUp", u"-", false, 1250},
                                           AllocationCase{"Hourglass", u"*180", false, 1250},
                                           AllocationCase{"HourglassTenths", u"*20", true, 1250},
                                           AllocationCase{"SimpleDelay", u"600d5", true, 7000},
                                           AllocationCase{"SimpleDelayStages", u"14/120d3:60d2", false, 1250}),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- Adjust clocks sets the periods and blocks ----

HWND AdjustDialog() { return FindCaption(u"Adjust clocks"); }
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }

// Types into a field as a person would, after emptying it.
void TypeInto(int id, const std::u16string& text) {
    HWND field = GetDlgItem(AdjustDialog(), id);
    SetFocus(field);
    SetDlgItemTextW(AdjustDialog(), id, u"");
    platform_test::TypeText(text);
}

struct SideState {
    BYTE overtime;
    INT periods, blockLeft, exact;
};

SideState StateOf(BYTE side) {
    const SideControl& s = gameState.sides[side];
    return {s.overtime, s.periods, s.blockLeft, side ? gameState.exactA : gameState.exactB};
}

bool operator==(const SideState& x, const SideState& y) {
    return x.overtime == y.overtime && x.periods == y.periods && x.blockLeft == y.blockLeft && x.exact == y.exact;
}

std::ostream& operator<<(std::ostream& out, const SideState& s) {
    return out << "{overtime " << int(s.overtime) << ", periods " << s.periods << ", block " << s.blockLeft
               << ", exact " << s.exact << "}";
}

struct OvertimeAdjustCase {
    const char* name;
    const char16_t* control;
    uint32_t playedMs;  // side A's clock runs this long after the start tap before the dialog opens
    std::vector<std::pair<int, const char16_t*>> typed;
    const char16_t* refusal;  // null: accepted, and the sides are then as below
    SideState a, b;
};

class OvertimeAdjust : public ::testing::TestWithParam<OvertimeAdjustCase> {};

TEST_P(OvertimeAdjust, SetsPeriodsAndBlocksAndUndoStopsThere) {
    const OvertimeAdjustCase& c = GetParam();
    ProgramRun run;
    PlayControl(run, c.control);
    std::u16string shownA, shownB;
    bool rowShown = false, refusedRight = false;
    int boxes = 0;
    SideState a{}, b{}, undoneA{}, undoneB{};
    run.Step(StartTap).Advance(c.playedMs, 250).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([&] {
        HWND d = AdjustDialog();
        ASSERT_NE(d, nullptr);
        WCHAR text[16] = {};
        GetDlgItemTextW(d, IDC_OVERTIME_A, text, 16);
        shownA = text;
        GetDlgItemTextW(d, IDC_OVERTIME_B, text, 16);
        shownB = text;
        rowShown = IsWindowVisible(GetDlgItem(d, IDC_OVERTIME_A)) && IsWindowVisible(GetDlgItem(d, IDC_OVERTIME_LABEL));
    });
    // Each field typed in a step of its own, so that its keys reach it before the focus moves on.
    for (const auto& [id, typed] : c.typed) run.Step([id = id, typed = typed] { TypeInto(id, typed); });
    run.Step(PressEnter);
    run.Step([&] {
        if (HWND box = FindCaption(u"Error!")) {
            ++boxes;
            refusedRight = c.refusal && HasChildText(box, c.refusal);
            PressEnter();
        }
    });
    run.Step([] {
        if (AdjustDialog()) platform_test::Key(VK_ESCAPE, 0);
    });
    run.Step([&] {
        a = StateOf(1);
        b = StateOf(0);
    });
    // A press after the correction and two undos: the first takes the press back, the second finds the
    // correction and stops there.
    run.Step(Press).Step([] { PostCommand(IDM_UNDO_PRESS); }).Step([] { PostCommand(IDM_UNDO_PRESS); }).Step([&] {
        undoneA = StateOf(1);
        undoneB = StateOf(0);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(rowShown) << c.name;
    EXPECT_FALSE(shownA.empty()) << c.name;
    EXPECT_FALSE(shownB.empty()) << c.name;
    if (c.refusal) {
        EXPECT_EQ(boxes, 1) << c.name;
        EXPECT_TRUE(refusedRight) << c.name;
        return;
    }
    EXPECT_EQ(boxes, 0) << c.name;
    EXPECT_EQ(a, c.a) << c.name;
    EXPECT_EQ(b, c.b) << c.name;
    EXPECT_EQ(undoneA, c.a) << c.name << ": undo goes back to the correction, no further";
    EXPECT_EQ(undoneB, c.b) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OvertimeAdjust,
    ::testing::Values(
        // Side A is 2 s into its first period of three.
        OvertimeAdjustCase{"periods", u"10:b3x10", 12000, {{IDC_OVERTIME_A, u"1"}}, nullptr, {1, 1, 0, 8000},
                           {0, 3, 0, 10000}},
        // Side B's main time set to 0 begins its periods, as many as typed.
        OvertimeAdjustCase{"main_time_to_periods",
                           u"10:b3x10",
                           3000,
                           {{IDC_HOURS_LEFT_B, u"0"},
                            {IDC_MINUTES_LEFT_B, u"00"},
                            {IDC_SECONDS_LEFT_B, u"00"},
                            {IDC_OVERTIME_B, u"2"}},
                           nullptr,
                           {0, 3, 0, 7000},
                           {1, 2, 0, 10000}},
        // Side A is 1 s into a block of 5 moves.
        OvertimeAdjustCase{"block", u"30:c5/60", 31000, {{IDC_OVERTIME_A, u"2"}}, nullptr, {1, 0, 2, 59000},
                           {0, 0, 5, 30000}},
        // Side B's main time set to 0 begins a whole block.
        OvertimeAdjustCase{"main_time_to_block",
                           u"30:c5/60",
                           1000,
                           {{IDC_HOURS_LEFT_B, u"0"}, {IDC_MINUTES_LEFT_B, u"00"}, {IDC_SECONDS_LEFT_B, u"00"}},
                           nullptr,
                           {0, 0, 5, 29000},
                           {1, 0, 5, 60000}},
        OvertimeAdjustCase{"periods_past_the_plan", u"10:b3x10", 12000, {{IDC_OVERTIME_A, u"4"}},
                           u"Side A's periods left are between 1 and 3.", {}, {}},
        OvertimeAdjustCase{"no_periods", u"10:b3x10", 12000, {{IDC_OVERTIME_B, u"0"}},
                           u"Side B's periods left are between 1 and 3.", {}, {}},
        OvertimeAdjustCase{"empty_block", u"30:c5/60", 31000, {{IDC_OVERTIME_A, u""}},
                           u"Side A's moves left in the block are between 1 and 5.", {}, {}}),
    [](const ::testing::TestParamInfo<OvertimeAdjustCase>& info) { return std::string(info.param.name); });

// The periods a correction set are what the flag counts: one period left, its running out is the flag.
TEST(OvertimeAdjust, TheLastPeriodSetByHandEndsTheGame) {
    ProgramRun run;
    PlayControl(run, u"10:b3x10");
    BYTE overAt = 9, overAfter = 9;
    run.Step(StartTap).Advance(12000, 250).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([] {
        TypeInto(IDC_OVERTIME_A, u"1");
    });
    run.Step(PressEnter);
    run.Advance(7750, 250).Step([&] { overAt = gameState.gameOver; });
    run.Advance(500, 250).Step([&] { overAfter = gameState.gameOver; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(overAt, 0);
    EXPECT_EQ(overAfter, 1) << "no period after the last one";
}

// Where the game has neither periods nor blocks the row is not shown, and the dialog is as short as without it;
// a Canadian side still in its main time has no block to set.
TEST(OvertimeAdjust, TheRowShowsOnlyWhereItApplies) {
    LONG heights[2] = {};
    bool hidden = false, mainTimeClosed = false, overtimeOpen = false;
    for (int i = 0; i < 2; ++i) {
        ProgramRun run;
        PlayControl(run, i == 0 ? u"14/120:60+5" : u"30:c5/60");
        run.Step(StartTap).Advance(i == 0 ? 1000 : 31000, 250).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([&] {
            HWND d = AdjustDialog();
            ASSERT_NE(d, nullptr);
            RECT box = {};
            GetWindowRect(d, &box);
            heights[i] = box.bottom - box.top;
            if (i == 0) {
                hidden = !IsWindowVisible(GetDlgItem(d, IDC_OVERTIME_A)) &&
                         !IsWindowVisible(GetDlgItem(d, IDC_OVERTIME_LABEL));
            } else {
                overtimeOpen = IsWindowEnabled(GetDlgItem(d, IDC_OVERTIME_A));
                mainTimeClosed = !IsWindowEnabled(GetDlgItem(d, IDC_OVERTIME_B));
            }
            platform_test::Key(VK_ESCAPE, 0);
        });
        EXPECT_EQ(run.Run(), 0);
    }
    EXPECT_TRUE(hidden);
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_TRUE(overtimeOpen);
    EXPECT_TRUE(mainTimeClosed);
}

}  // namespace
