// SPDX-License-Identifier: MIT
// The rules of play under the manual clock, checked through the game record as well as the clocks: the second
// stage after a move-number correction, Adjust clocks without edits, the increment added from move 1, a change
// of control in a game in progress, and every record line's used time agreeing with its clocks to the ms.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "record_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace app_test;
using namespace record_files;
namespace fs = std::filesystem;

namespace {

// Client y of a point in each side's half, A's above B's. Taps use them with x 120.
constexpr int kSideAY = 50;
constexpr int kSideBY = 200;

// The tap lands in side B's half and starts side A's clock, so the first turn in these games is
// A's move 1.
void StartTap() { TapClient(120, kSideBY); }
// Taps the half of the side on move, read from gameState when the step runs. One step function
// therefore serves both sides, but it must run inside a step, after the presses before it have
// taken effect.
void Press() { TapClient(120, gameState.activeSide ? kSideAY : kSideBY); }
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }
HWND AdjustDialog() { return FindCaption(u"Adjust clocks"); }

// The settings of one game, filled by position: {TC_FISCHER, 1, 0, 3, 1} is Fischer, 1 minute, no
// increment, and 1 more minute after 3 moves. The increment is in seconds and is also the delay in
// the delay modes.
struct Control {
    DWORD mode, minutes, increment, stageMoves = 0, stageMinutes = 0;
    DWORD fromMove1 = 2;  // 2: not stored
};

// Writes the settings first and posts the command that sets up the game from a step, so the game
// finds them in place. Callers add StartTap themselves; no clock runs yet.
void PlayStored(ProgramRun& run, const Control& c) {
    StoreSetting(u"TimeControl", c.mode);
    StoreSetting(u"PlayTime", c.minutes);
    StoreSetting(u"IncrementSeconds", c.increment);
    StoreSetting(u"Stage2Moves", c.stageMoves);
    StoreSetting(u"Stage2Minutes", c.stageMinutes);
    // The marker 2 is not written, which lets a case see what the program does with no value
    // stored. Other values, even an odd 7, are stored as they stand.
    if (c.fromMove1 != 2) StoreSetting(u"IncrementFromMove1", c.fromMove1);
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); });
}

// ---- The record, read back ----

std::vector<std::string> OnlyRecordLines() {
    std::vector<fs::path> found;
    // With the error code a missing folder gives an empty loop instead of an exception, and the
    // count below then reports the failure.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(GamesFolder(), error))
        if (entry.path().extension() == ".csv") found.push_back(entry.path());
    // A function that returns a value can't use ASSERT, so it goes on after a failure. Callers
    // that index the lines must check first that there are some.
    EXPECT_EQ(found.size(), 1u);
    std::vector<std::string> lines;
    if (found.empty()) return lines;
    std::ifstream in(found[0]);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A tag of the one record's header file.
std::string OnlyRecordTag(const std::string& name) {
    auto records = Records();
    EXPECT_EQ(records.size(), 1u);
    // The placeholder text makes the caller's comparison fail in plain sight, where indexing an
    // empty list would be undefined.
    return records.empty() ? "(no record)" : Tag(records[0], name);
}

// Compares the whole line, so a row with the right note but a time 1 ms off is not found.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    for (const auto& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// Turns a clock text into milliseconds: "0:01:00.000" gives ((0 * 60 + 1) * 60 + 0) * 1000 + 0 =
// 60000. All four numbers must be there, else the result is -1. The part after the point is read
// as a plain number, so it needs three digits: ".5" would count as 5 ms.
long ParseMs(const std::string& text) {
    long h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(text.c_str(), "%ld:%ld:%ld.%ld", &h, &m, &s, &ms) != 4) return -1;
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    // getline yields nothing after a final comma, so an empty last field is added by hand: "1,A,"
    // gives "1", "A" and "". Without it a press line, whose note is empty, would come out one
    // column short.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

// ---- The second stage after a move-number correction ----

// Fischer 1 min, +1 min after move 3: A's move number set from 2 to 3 during its turn makes this press its third.
TEST(Stage, ComesAtEachSidesOwnMoveAfterAMoveNumberCorrection) {
    ProgramRun run;
    // With an increment of 0, the second stage is the only thing that can add time here.
    PlayStored(run, {TC_FISCHER, 1, 0, 3, 1});
    INT aAfterPress = 0, bAfterPress = 0, aLater = 0;
    // Each side has now used 1 s and side A is in its move 2, the number the dialog then raises to
    // 3.
    run.Step(StartTap).Advance(1000).Step(Press).Advance(1000).Step(Press);
    run.Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([] {
        SetDlgItemTextW(AdjustDialog(), IDC_MOVE_A, u"3");
        PressEnter();
    });
    run.Advance(1000).Step(Press).Step([&] { aAfterPress = gameState.exactA; });
    run.Advance(1000).Step(Press).Step([&] { bAfterPress = gameState.exactB; });
    run.Advance(1000).Step(Press).Step([&] { aLater = gameState.exactA; });
    EXPECT_EQ(run.Run(), 0);
    // Two turns of 1 s and the stage's minute: 118000. Without the correction this press would end
    // move 2 and leave 58000.
    EXPECT_EQ(aAfterPress, 60000 - 2000 + 60000) << "A's press ending its move 3 gains the stage";
    // Side B is still at its own move 2. A stage counted for both sides together would have given
    // it the minute as well.
    EXPECT_EQ(bAfterPress, 60000 - 2000) << "B's second press gains nothing";
    EXPECT_EQ(aLater, 118000 - 1000) << "and A's fourth nothing more";
}

// ---- Adjust clocks without edits ----

struct UneditedCase {
    const char* name;
    Control control;
    INT beforeA;      // side A's exact time after 1.2 s, when the dialog opens
    INT afterPressA;  // after its press, 0.3 s after the dialog
};

class Unedited : public ::testing::TestWithParam<UneditedCase> {};

// Opens Adjust clocks 1.2 s into side A's turn and accepts it untouched. The clock then stands
// between whole seconds, which shows whether OK puts a rounded value in place of the exact one.
TEST_P(Unedited, OkKeepsTheExactTimesAndTheRecordShowsOldAndNew) {
    const UneditedCase& c = GetParam();
    ProgramRun run;
    PlayStored(run, c.control);
    INT beforeA = 0, beforeB = 0, okA = 0, okB = 0, pressedA = 0;
    run.Step(StartTap).Advance(1200, 100).Step([&] {
        beforeA = gameState.exactA;
        beforeB = gameState.exactB;
        // The times are read before the command is posted, so they are those from before the
        // dialog opens.
        PostCommand(IDM_ADJUST_CLOCKS);
    });
    run.Step(PressEnter).Step([&] {
        okA = gameState.exactA;
        okB = gameState.exactB;
    });
    run.Advance(300, 100).Step(Press).Step([&] { pressedA = gameState.exactA; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(beforeA, c.beforeA) << c.name;
    // Writing the rounded seconds back would turn 58800 into 59000.
    EXPECT_EQ(okA, beforeA) << c.name << ": nothing edited, nothing changed";
    EXPECT_EQ(okB, beforeB) << c.name;
    // The press ends a turn of 1.2 + 0.3 = 1.5 s. Fischer: 60000 - 1500 + 2000 = 60500. Bronstein
    // gives all 1500 back. The delay takes the first 1000, so 500 are lost and 59500 remain.
    EXPECT_EQ(pressedA, c.afterPressA) << c.name;
    auto lines = OnlyRecordLines();
    // A correction line is written even when old and new time are equal. It ends no turn, so its
    // used time is -1, which leaves that column blank.
    EXPECT_TRUE(HasLine(lines, Row(1, 'A', -1, c.beforeA, true, "correction from move 1 at " + Ms(c.beforeA))))
        << c.name;
    // Side B has not had a turn yet, hence move 0 and its full minute.
    EXPECT_TRUE(HasLine(lines, Row(0, 'B', -1, 60000, true, "correction from move 0 at 0:01:00.000"))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, Unedited,
                         ::testing::Values(
                             // Bronstein gives back the 1.5 s the move used, not the 0.2 s that rounding added.
                             UneditedCase{"bronstein", {TC_BRONSTEIN, 1, 5}, 58800, 60000},
                             UneditedCase{"fischer", {TC_FISCHER, 1, 2}, 58800, 58500 + 2000},
                             // The first second is the delay.
                             UneditedCase{"delay", {TC_SIMPLE_DELAY, 1, 1}, 59800, 59500}));

TEST(Adjust, AnEditedClockTakesItsValueAndTheRecordShowsBoth) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 0});
    INT a = 0, b = 0;
    run.Step(StartTap).Advance(1200, 100).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([] {
        // Only the seconds field changes. The minutes field still says 1, so side B gets 60 + 30 =
        // 90 s.
        SetDlgItemTextW(AdjustDialog(), IDC_SECONDS_LEFT_B, u"30");
        PressEnter();
    });
    run.Step([&] {
        a = gameState.exactA;
        b = gameState.exactB;
    });
    EXPECT_EQ(run.Run(), 0);
    // Side A's fields were not touched, so it keeps its 800 ms although the other clock was
    // edited.
    EXPECT_EQ(a, 58800);
    EXPECT_EQ(b, 90000);
    EXPECT_TRUE(HasLine(OnlyRecordLines(), Row(0, 'B', -1, 90000, true, "correction from move 0 at 0:01:00.000")));
}

// A correction moves the clock by its difference: the press line after it counts the whole move, and Bronstein
// gives back what the whole move used.
TEST(Adjust, TheLineAfterACorrectionCountsTheWholeMove) {
    ProgramRun run;
    PlayStored(run, {TC_BRONSTEIN, 1, 5});
    INT a = 0;
    run.Step(StartTap).Advance(1200, 100).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([] {
        SetDlgItemTextW(AdjustDialog(), IDC_MINUTES_LEFT_A, u"00");
        SetDlgItemTextW(AdjustDialog(), IDC_SECONDS_LEFT_A, u"50");
        PressEnter();
    });
    run.Advance(300, 100).Step(Press).Step([&] { a = gameState.exactA; });
    EXPECT_EQ(run.Run(), 0);
    // The 1500 given back are the 1200 ms before the correction and the 300 after it. Had the
    // correction started the move's count afresh, only 300 would come back and the clock would
    // show 50000.
    EXPECT_EQ(a, 50000 - 300 + 1500);
    auto lines = OnlyRecordLines();
    EXPECT_TRUE(HasLine(lines, Row(1, 'A', -1, 50000, true, "correction from move 1 at 0:00:58.800")));
    // 60 s before the move, moved by 50 - 58.8 s, less 51.2 s left, plus the 1.5 s given back: 1.5 s used.
    EXPECT_TRUE(HasLine(lines, Row(1, 'A', 1500, 51200, true, "")));
}

TEST(Adjust, RefusesAnIncrementOutOfRange) {
    ProgramRun run;
    bool named = false;
    run.Step(StartTap).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([] {
        // 601 is the first value above the range; 600 itself is still allowed.
        SetDlgItemTextW(AdjustDialog(), IDC_INCREMENT, u"601");
        PressEnter();
    });
    run.Step([&] {
        // Enter closes the message and the next step's Escape leaves the Adjust dialog. If no
        // message comes, named stays false and the check after the run fails.
        if (HWND box = FindCaption(u"Error!")) {
            named = HasChildText(box, u"The increment or delay is between 0 and 600 seconds.");
            PressEnter();
        }
    });
    run.Step(PressEscape);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(named);
}

// ---- A sudden death game's record names no increment ----

TEST(Record, SuddenDeathNamesNoIncrement) {
    ProgramRun run;
    // An increment of 10 s is stored on purpose: sudden death must ignore it, both in the game
    // state and in the record's tag, which would otherwise name it after the 60.
    PlayStored(run, {TC_SUDDEN_DEATH, 1, 10});
    INT increment = -1;
    run.Step(StartTap).Advance(1000).Step(Press).Step([&] { increment = gameState.incrementMs; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(increment, 0);
    auto lines = OnlyRecordLines();
    EXPECT_EQ(OnlyRecordTag("TimeControl"), "60") << "no increment is played";
}

// ---- Every record line: used = left before - left after + credited ----

struct LedgerCase {
    // It also becomes part of the test's name, so it must be unique and hold only letters, digits
    // and underscores, or gtest refuses the suite.
    const char* name;
    Control control;
};

class Ledger : public ::testing::TestWithParam<LedgerCase> {};

// Presses between ticks, then side B runs until its flag, which falls between two ticks.
TEST_P(Ledger, EveryLineAgreesWithTheClocksToTheMs) {
    const LedgerCase& c = GetParam();
    // The ledger is rebuilt from the record alone: each side's time is carried from line to line,
    // and the used time a line states must explain the change.
    ProgramRun run;
    PlayStored(run, c.control);
    run.Step(StartTap).Advance(1130, 10).Step(Press).Advance(6270, 10).Step(Press).Advance(640, 10).Step(Press);
    // Long enough for side B's flag in each mode. The longest wait is the simple delay's: 60000 -
    // 3270 = 56730 ms left after its first turn, plus 3000 of new delay, makes 59730.
    run.Advance(75000).Step([] { EXPECT_EQ(gameState.gameOver, 1); });
    EXPECT_EQ(run.Run(), 0);
    auto lines = OnlyRecordLines();
    std::map<std::string, long> left;
    // The header gives the starting clocks in whole seconds, and ParseMs needs a fraction, so one
    // is added.
    left["A"] = ParseMs(OnlyRecordTag("WhiteClock") + ".000");
    left["B"] = ParseMs(OnlyRecordTag("BlackClock") + ".000");
    ASSERT_EQ(left["A"], 60000);
    ASSERT_EQ(left["B"], 60000);
    const long inc = long(c.control.increment) * 1000;
    int checked = 0;
    bool flagSeen = false;
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0], "move,side,colour,used_ms,left_ms,clock,note");
    for (auto it = lines.begin() + 1; it != lines.end(); ++it) {
        auto f = Fields(*it);
        ASSERT_EQ(f.size(), 7u) << *it;
        // The start line ends no turn and has no used time to check.
        if (f[6] == "start") continue;
        long used = std::stol(f[3]), after = std::stol(f[4]);
        bool flag = f[6] == "flag";
        // What the turn was given, by mode, since that hides part of the used time in the
        // difference of the clocks.
        long credited = 0;
        // A Fischer increment normally comes with the press, so a turn ended by the flag gets
        // none. Added from move 1 it comes before the turn, so the flagged turn had it too. Side
        // A's first turn then reads 60000 + 2000 - 1130 = 60870 left, and 60000 - 60870 + 2000 =
        // 1130 used.
        if (c.control.mode == TC_FISCHER) credited = flag && c.control.fromMove1 != 1 ? 0 : inc;
        // Bronstein gives back at the press what was used, up to the increment. A flagged turn has
        // no press, so nothing comes back.
        if (c.control.mode == TC_BRONSTEIN && !flag) credited = std::min(used, inc);
        // The delay runs at the start of the turn, so a flagged turn had it as well. Side B's
        // first turn: 6270 used, 3000 of them free, 56730 left.
        if (c.control.mode == TC_SIMPLE_DELAY) credited = std::min(used, inc);
        EXPECT_EQ(used, left[f[1]] - after + credited) << c.name << ": " << *it;
        // Kept for each side apart, as the lines of the two sides alternate.
        left[f[1]] = after;
        flagSeen = flagSeen || flag;
        ++checked;
    }
    // Three presses and the flag. Without this count, a record with no turns in it would pass the
    // loop unchecked.
    EXPECT_EQ(checked, 4) << c.name;
    EXPECT_TRUE(flagSeen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, Ledger,
                         ::testing::Values(LedgerCase{"fischer", {TC_FISCHER, 1, 2}},
                                           LedgerCase{"fischer_from_move_1", {TC_FISCHER, 1, 2, 0, 0, 1}},
                                           LedgerCase{"bronstein", {TC_BRONSTEIN, 1, 3}},
                                           LedgerCase{"simple_delay", {TC_SIMPLE_DELAY, 1, 3}}),
                         [](const ::testing::TestParamInfo<LedgerCase>& info) { return info.param.name; });

// The flag line of a turn that began at a whole second: exactly the time there was, not up to the tick.
TEST(Record, TheFlagLineSaysTheTimeThereWas) {
    ProgramRun run;
    PlayStored(run, {TC_SIMPLE_DELAY, 1, 3});
    // The short 70 ms advance puts the long one off the whole second at which side B's turn began,
    // so the flag need not fall on one of its steps.
    run.Step(StartTap).Advance(1000).Step(Press).Advance(70, 10).Advance(70000);
    EXPECT_EQ(run.Run(), 0);
    auto lines = OnlyRecordLines();
    ASSERT_FALSE(lines.empty());
    // 3000 ms of delay and the whole minute make 63000, although the clock was advanced well past
    // that. The flag must also be the last line.
    EXPECT_EQ(lines.back(), Row(1, 'B', 63000, 0, true, "flag"));
}

// ---- The increment from move 1 ----

// The presets add their increment as each side's clock starts: a 3+2 clock shows 3:02 during move 1.
TEST(FromMove1, ThePresetsCreditTheIncrementAsEachClockStarts) {
    ProgramRun run;
    INT startA = 0, shownA = 0, afterA = 0, startB = 0, afterB = 0, laterA = 0;
    run.Step([] { PostCommand(IDM_PRESET_3_2); }).Step(StartTap).Step([&] {
        startA = gameState.exactA;
        shownA = gameState.remainingA;
    });
    run.Advance(1000, 100).Step(Press).Step([&] {
        afterA = gameState.exactA;
        startB = gameState.exactB;
    });
    run.Advance(500, 100).Step(Press).Step([&] {
        afterB = gameState.exactB;
        laterA = gameState.exactA;
    });
    EXPECT_EQ(run.Run(), 0);
    // 3 minutes and the first 2 s, before any press.
    EXPECT_EQ(startA, 182000);
    EXPECT_EQ(shownA, 182) << "3:02";
    EXPECT_EQ(afterA, 181000) << "nothing more at the press";
    // Side A's press starts side B's clock, and that start brings B its 2 s.
    EXPECT_EQ(startB, 182000);
    EXPECT_EQ(afterB, 181500);
    // 181000 after A's own press, and 2000 more when B's press starts A's clock again.
    EXPECT_EQ(laterA, 183000);
    EXPECT_EQ(OnlyRecordTag("IncrementTiming"), "before each move");
}

// Undo takes back the increment the starting side gained with the press, and the pressing side runs on.
TEST(FromMove1, UndoTakesBackTheStartingSidesIncrement) {
    ProgramRun run;
    GameState after = {};
    run.Step([] { PostCommand(IDM_PRESET_3_2); }).Step(StartTap).Advance(1000, 100).Step(Press);
    // Copies the whole state inside the step, since the checks come after the run has ended.
    run.Advance(500, 100).Step([] { platform_test::Key('Z', 0, FCONTROL); }).Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.activeSide, 1);
    // The press is undone as if side A had thought on: its 1000 ms and the 500 that ran on side
    // B's clock both count against A.
    EXPECT_EQ(after.exactA, 182000 - 1500);
    // Side B loses the 2000 it gained and gets back the 500 it used, which leaves the bare 3
    // minutes.
    EXPECT_EQ(after.exactB, 180000);
}

struct StoredFromMove1Case {
    DWORD stored;  // 2: not stored
    INT startA;    // side A's exact time just after the start tap (Fischer 1 min, +5 s)
    INT afterA;    // after its press 2 s later
};

class StoredFromMove1 : public ::testing::TestWithParam<StoredFromMove1Case> {};

// Any stored value other than 1 counts as off, 7 included.
TEST_P(StoredFromMove1, OnlyOneAddsTheIncrementFirst) {
    const StoredFromMove1Case& c = GetParam();
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 5, 0, 0, c.stored});
    INT startA = 0, afterA = 0;
    run.Step(StartTap).Step([&] { startA = gameState.exactA; }).Advance(2000).Step(Press).Step([&] {
        afterA = gameState.exactA;
    });
    EXPECT_EQ(run.Run(), 0);
    // This is the value that tells the two timings apart. After the press both give 60000 + 5000 -
    // 2000 = 63000, only in a different order.
    EXPECT_EQ(startA, c.startA) << c.stored;
    EXPECT_EQ(afterA, c.afterA) << c.stored;
    // Compares two truths: the tag says "before each move" exactly when 1 is stored. What it says
    // otherwise is left open.
    EXPECT_EQ(OnlyRecordTag("IncrementTiming") == "before each move", c.stored == 1) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Values, StoredFromMove1,
                         ::testing::Values(StoredFromMove1Case{2, 60000, 63000},  // as before the choice
                                           StoredFromMove1Case{0, 60000, 63000},
                                           StoredFromMove1Case{1, 65000, 63000},
                                           StoredFromMove1Case{7, 60000, 63000}));

HWND TimeControlDialog() { return FindCaption(u"Time control"); }
bool Checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST(FromMove1, TheTimeControlDialogShowsAndStoresIt) {
    ProgramRun run;
    // Each of these starts at the opposite of what is expected, or at a value no one stores, so a
    // step that did not do its work fails the checks.
    bool shownOff = true, shownOn = false, fits = false;
    DWORD stored = 9;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([&] {
        HWND d = TimeControlDialog();
        // An ASSERT inside a step leaves only that step; the later steps of the run still follow.
        ASSERT_NE(d, nullptr);
        shownOff = Checked(d, IDC_INCREMENT_FROM_MOVE1);
        HWND box = GetDlgItem(d, IDC_INCREMENT_FROM_MOVE1);
        RECT r = {}, whole = {};
        GetWindowRect(box, &r);
        GetWindowRect(d, &whole);
        fits = IsWindowVisible(box) && r.bottom <= whole.bottom && whole.bottom <= 294;
        // A tap on the box, not a message to it, so the box must also be reachable where it is
        // drawn.
        POINT centre = WindowCentre(box);
        platform_test::Tap(centre.x, centre.y);
    });
    run.Step(PressEnter).Step([&] {
        ReadSetting(u"IncrementFromMove1", &stored);
        PostCommand(IDM_TIME_CONTROL);
    });
    run.Step([&] {
        shownOn = Checked(TimeControlDialog(), IDC_INCREMENT_FROM_MOVE1);
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(shownOff) << "off while not stored";
    EXPECT_TRUE(fits) << "inside the dialog, above the menu bar";
    EXPECT_EQ(stored, 1u);
    EXPECT_TRUE(shownOn);
}

// ---- A change of control in a game in progress ----

void ChooseControl(int modeButton, const char16_t* increment) {
    HWND d = AdjustDialog();
    ASSERT_NE(d, nullptr);
    // BM_SETCHECK sets one button and, unlike a click, does not clear the others of its group, so
    // all four are set here.
    for (int id : {IDC_MODE_SUDDEN_DEATH, IDC_MODE_FISCHER, IDC_MODE_BRONSTEIN, IDC_MODE_SIMPLE_DELAY})
        SendMessageW(GetDlgItem(d, id), BM_SETCHECK, id == modeButton ? BST_CHECKED : BST_UNCHECKED, 0);
    SetDlgItemTextW(d, IDC_INCREMENT, increment);
    PressEnter();
}

// The mode buttons are a group of their own, and the grown dialog still fits between the taskbar and the menu bar.
TEST(ControlChange, TheModeButtonsLeaveTheSideOnMoveAndTheDialogFits) {
    ProgramRun run;
    bool fischer = false, sudden = true, onMoveA = false;
    RECT box = {};
    std::vector<std::string> outside;
    run.Step(StartTap).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([&] {
        HWND d = AdjustDialog();
        ASSERT_NE(d, nullptr);
        GetWindowRect(d, &box);
        // Goes through the dialog's direct children and collects the text of those that reach past
        // its left, right or bottom edge.
        for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r = {};
            GetWindowRect(child, &r);
            if (r.left < box.left || r.right > box.right || r.bottom > box.bottom) {
                std::u16string text = WindowText(child);
                outside.emplace_back(text.begin(), text.end());
            }
        }
        // A real tap lets the buttons clear each other as a group. If the side on move shared that
        // group, choosing Fischer would clear it.
        POINT centre = WindowCentre(GetDlgItem(d, IDC_MODE_FISCHER));
        platform_test::Tap(centre.x, centre.y);
    });
    run.Step([&] {
        HWND d = AdjustDialog();
        fischer = Checked(d, IDC_MODE_FISCHER);
        sudden = Checked(d, IDC_MODE_SUDDEN_DEATH);
        onMoveA = Checked(d, IDC_ON_MOVE_A);
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(fischer);
    EXPECT_FALSE(sudden) << "one mode at a time";
    EXPECT_TRUE(onMoveA) << "the side on move is another choice";
    EXPECT_TRUE(outside.empty()) << outside.size() << " controls outside the dialog";
    EXPECT_GE(box.top, 26) << "below the taskbar";
    EXPECT_LE(box.bottom, 294) << "above the menu bar";
}

// Sudden death becomes 5 s a move for both, from the next press on.
TEST(ControlChange, SuddenDeathBecomesFischerForTheRestOfTheGame) {
    ProgramRun run;
    bool shownSudden = false, shownZero = false;
    GameState afterOk = {};
    INT afterA = 0, afterB = 0;
    // No settings are stored first, so this is the program's own game: sudden death, 5 minutes a
    // side.
    run.Step(StartTap).Advance(2000).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([&] {
        HWND d = AdjustDialog();
        ASSERT_NE(d, nullptr);
        shownSudden = Checked(d, IDC_MODE_SUDDEN_DEATH);
        WCHAR text[16] = {};
        GetDlgItemTextW(d, IDC_INCREMENT, text, 16);
        shownZero = std::u16string(text) == u"0";
        ChooseControl(IDC_MODE_FISCHER, u"5");
    });
    run.Step([&] { afterOk = gameState; });
    run.Advance(1500, 100).Step(Press).Step([&] { afterA = gameState.exactA; });
    run.Advance(1000, 100).Step(Press).Step([&] { afterB = gameState.exactB; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(shownSudden);
    EXPECT_TRUE(shownZero);
    EXPECT_EQ(afterOk.timeControl, TC_FISCHER);
    EXPECT_EQ(afterOk.incrementMs, 5000);
    EXPECT_EQ(afterOk.exactA, 298000) << "the exact clock starts from the whole seconds";
    // The turn began under sudden death but its press came after the change, so it earns the
    // increment: 301500.
    EXPECT_EQ(afterA, 298000 - 1500 + 5000);
    EXPECT_EQ(afterB, 300000 - 1000 + 5000);
    auto lines = OnlyRecordLines();
    // The header keeps the first control; the change is told by a line of its own, whose used and
    // left times are blank (-1).
    EXPECT_EQ(OnlyRecordTag("TimeControl"), "300") << "the control the game began with";
    EXPECT_TRUE(HasLine(lines, Row(1, 'A', -1, -1, true, "control changed to Fischer 5 s after each move")));
}

// Fischer becomes a simple delay: the running turn goes on without one, the next turn waits it first.
TEST(ControlChange, FischerBecomesASimpleDelayFromTheNextTurn) {
    ProgramRun run;
    PlayStored(run, {TC_FISCHER, 1, 10});
    INT afterA = 0, duringDelayB = 0, afterB = 0;
    run.Step(StartTap).Advance(1000).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step([] {
        ChooseControl(IDC_MODE_SIMPLE_DELAY, u"3");
    });
    // A's turn has run 3 s in all, 1 s of it before the change.
    run.Advance(2000, 100).Step(Press).Step([&] { afterA = gameState.exactA; });
    // 2.5 s is still inside the 3 s delay, so side B's clock has not moved. The next 1.5 s use up
    // the last 0.5 s of it and take 1000 ms from the clock.
    run.Advance(2500, 100).Step([&] { duringDelayB = gameState.exactB; });
    run.Advance(1500, 100).Step(Press).Step([&] { afterB = gameState.exactB; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(afterA, 60000 - 3000) << "no increment, no delay in the turn that was running";
    EXPECT_EQ(duringDelayB, 60000);
    EXPECT_EQ(afterB, 60000 - 1000);
    EXPECT_TRUE(HasLine(OnlyRecordLines(), Row(1, 'A', -1, -1, true, "control changed to Simple delay 3 s")));
}

// Cancel, or OK with the control as it was, changes nothing and writes no change.
TEST(ControlChange, OkWithTheSameControlWritesNoChange) {
    ProgramRun run;
    PlayStored(run, {TC_BRONSTEIN, 1, 4});
    GameState after = {};
    run.Step(StartTap).Advance(1000).Step([] { PostCommand(IDM_ADJUST_CLOCKS); }).Step(PressEnter);
    run.Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.timeControl, TC_BRONSTEIN);
    EXPECT_EQ(after.incrementMs, 4000);
    // Setting the control again on OK could restart the turn's count, and Bronstein would then
    // give back too little at the press.
    EXPECT_EQ(after.turnUsed, 1000) << "the running turn keeps what it used";
    // A change line has blank used, left and clock columns, so its note follows the four commas
    // directly.
    EXPECT_FALSE(HasLineStarting(OnlyRecordLines(), "1,A,white,,,,control"));
}

}  // namespace
