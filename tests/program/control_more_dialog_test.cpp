// SPDX-License-Identifier: MIT
// The Time control dialog's "Advanced...": a row per stage with "Add stage", the rule over the stages with its
// own fields shown as it applies, the result back in the line of text, and refusals that name the field.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/control_text.h"
#include "settings/settings_store.h"

#include <string>
#include <utility>
#include <vector>

using namespace app_test;

namespace {

HWND Dialog() { return FindCaption(u"Time control"); }
// Null once the Advanced dialog has closed, which is how the tests tell an accepted control from a
// refused one.
HWND More() { return FindCaption(u"Advanced time control"); }
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }

// The tap is given as a screen point and not as a window, so the window has to be on screen when
// its step runs.
void TapWindow(HWND window) {
    POINT centre = WindowCentre(window);
    platform_test::Tap(centre.x, centre.y);
}

std::u16string Text(HWND dialog, int id) {
    WCHAR buffer[CONTROL_LINE_SIZE] = {};
    GetDlgItemTextW(dialog, id, buffer, CONTROL_LINE_SIZE);
    return buffer;
}

// A control counts as visible only if its parents are visible too, so this is true only while the
// Advanced dialog is open.
bool Shown(int id) { return IsWindowVisible(GetDlgItem(More(), id)) != FALSE; }

// Copies the text into a writable, zero-terminated buffer, because the same call also reads into
// the buffer it is given. ASSERT_TRUE needs a function that returns void, and on failure it leaves
// only this helper, not the test that called it.
void StoreControl(const std::u16string& text) {
    std::vector<WCHAR> value(text.begin(), text.end());
    value.push_back(0);
    ASSERT_TRUE(AccessSettingString(nullptr, u"Control", value.data(), CONTROL_LINE_SIZE, 1));
}

// A value that cannot be read gives an empty string here, so a check against an empty string holds
// both for no stored value and for an empty one.
std::u16string StoredControl() {
    WCHAR text[CONTROL_LINE_SIZE] = {};
    if (!AccessSettingString(nullptr, u"Control", text, CONTROL_LINE_SIZE, 0)) return u"";
    return text;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An unreadable line
// is therefore reported and the caller goes on with whatever is in the plan.
ControlPlan Parsed(const std::u16string& line) {
    ControlPlan plan = {};
    EXPECT_TRUE(ParseControlText(reinterpret_cast<LPCWSTR>(line.c_str()), &plan, nullptr)) << "unreadable line";
    return plan;
}

// What a person does in the Advanced dialog: taps on its buttons, and typing into a field (emptied first).
struct Act {
    int id;
    const char16_t* typed;  // null: a tap
};

// Opens the Time control dialog and its Advanced dialog, then does each act in a step of its own, so that its
// keys reach the field before the focus moves on.
void OpenAndDo(ProgramRun& run, const std::vector<Act>& acts) {
    // Two steps, because the button can be tapped only once the posted command has opened the
    // dialog it belongs to.
    run.Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([] { TapWindow(GetDlgItem(Dialog(), IDC_MORE_BUTTON)); });
    for (const Act& act : acts) {
        // The act is captured by value: the steps run after this function has returned, when the
        // caller's list, often a temporary, may be gone.
        run.Step([act] {
            // A failed ASSERT in a step leaves only that step's lambda; the later steps still run.
            ASSERT_NE(More(), nullptr);
            HWND control = GetDlgItem(More(), act.id);
            if (!act.typed) {
                TapWindow(control);
                return;
            }
            SetFocus(control);
            SetDlgItemTextW(More(), act.id, u"");
            platform_test::TypeText(act.typed);
        });
    }
}

// Stages count from 1, so stage 1 is the base id itself and stage 3 is base + 2. This relies on
// the ids of each column being consecutive, one for each row.
int Row(int base, int stage) { return base + stage - 1; }

TEST(ControlMore, AddStageTypesAThreeStageControlIntoTheLine) {
    ProgramRun run;
    bool thirdHiddenFirst = false, thirdShownAfter = false, fieldsHidden = false;
    std::u16string line;
    OpenAndDo(run, {{Row(IDC_MORE_STAGE_MOVES, 1), u"40"},
                    {Row(IDC_MORE_STAGE_TIME, 1), u"120"},
                    {IDC_MORE_ADD_STAGE, nullptr}});
    run.Step([&] {
        // One stage has been added so far, so row 2 must be visible and row 3 still hidden. The
        // visible row also shows that the dialog is open, so the hidden fields are not just the
        // result of a closed one.
        thirdHiddenFirst = !Shown(Row(IDC_MORE_STAGE_MOVES, 3)) && Shown(Row(IDC_MORE_STAGE_MOVES, 2));
        fieldsHidden = !Shown(IDC_MORE_COUNT) && !Shown(IDC_MORE_TIME);
    });
    // Row 3 can be typed into only after the second "Add stage", so the order of the acts matters.
    // Its 0 moves make it the stage for the rest of the game.
    for (Act act : std::vector<Act>{{Row(IDC_MORE_STAGE_MOVES, 2), u"20"},
                                    {Row(IDC_MORE_STAGE_TIME, 2), u"60"},
                                    {IDC_MORE_ADD_STAGE, nullptr},
                                    {Row(IDC_MORE_STAGE_MOVES, 3), u"0"},
                                    {Row(IDC_MORE_STAGE_TIME, 3), u"15"},
                                    {Row(IDC_MORE_STAGE_INCREMENT, 3), u"30"}}) {
        run.Step([act] {
            HWND control = GetDlgItem(More(), act.id);
            if (!act.typed) return TapWindow(control);
            SetFocus(control);
            SetDlgItemTextW(More(), act.id, u"");
            platform_test::TypeText(act.typed);
        });
    }
    // Row 3 is looked at before Enter closes the Advanced dialog. That Enter only writes the line;
    // the second one, in the Time control dialog, stores it.
    run.Step([&] { thirdShownAfter = Shown(Row(IDC_MORE_STAGE_MOVES, 3)); }).Step(PressEnter).Step([&] {
        ASSERT_EQ(More(), nullptr) << "the Advanced dialog took the control";
        line = Text(Dialog(), IDC_CONTROL_LINE);
        PressEnter();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(thirdHiddenFirst);
    EXPECT_TRUE(thirdShownAfter);
    EXPECT_TRUE(fieldsHidden) << "no overtime fields while the stages are all";
    ControlPlan plan = Parsed(line);
    ASSERT_EQ(plan.stageCount, 3);
    EXPECT_EQ(plan.rule, RULE_STAGES);
    // The times were typed in minutes and the increment in seconds: 120 * 60000 = 7200000 ms and
    // 30 * 1000 = 30000 ms. The dialog's single time applies to both sides, so msA and msB are
    // checked against the same value.
    const INT moves[] = {40, 20, 0}, ms[] = {7200000, 3600000, 900000}, increments[] = {0, 0, 30000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plan.stages[i].moves, moves[i]) << i;
        EXPECT_EQ(plan.stages[i].msA, ms[i]) << i;
        EXPECT_EQ(plan.stages[i].msB, ms[i]) << i;
        EXPECT_EQ(plan.stages[i].incrementA, increments[i]) << i;
        EXPECT_EQ(plan.stages[i].incrementB, increments[i]) << i;
    }
    EXPECT_EQ(plan.stages[2].mode, STAGE_FISCHER) << "an increment typed plays as Fischer's";
    // Both lines are parsed and the plans compared, so the check is on what the control means and
    // not on how it is spelled.
    ControlPlan stored = Parsed(StoredControl());
    EXPECT_TRUE(PlansEqual(&stored, &plan)) << "OK stores the line the Advanced dialog wrote";
}

// Each overtime rule shows the fields it has, with their words; the values typed come back in the line.
struct RuleCase {
    // Also becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int button;
    // Whether the rule has a count and a time to type; if not, countWord, count and time are left
    // unused.
    bool fields;
    const char16_t* countWord;
    const char16_t *count, *time;
    BYTE rule;
    INT periods, overtimeMs, blockMoves;
    BYTE stageCount;
};

class ControlMoreRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ControlMoreRule, ShowsItsFieldsAndWritesItsControl) {
    const RuleCase& c = GetParam();
    ProgramRun run;
    // Starts as the opposite of what is expected, so the test cannot pass if the step that sets it
    // never runs.
    bool shown = !c.fields;
    std::u16string word, line;
    std::vector<Act> acts = {{c.button, nullptr}};
    // The rule's button comes first in the list, because the count and time fields are shown only
    // once a rule that has them is chosen.
    if (c.fields) acts.push_back({IDC_MORE_COUNT, c.count}), acts.push_back({IDC_MORE_TIME, c.time});
    OpenAndDo(run, acts);
    run.Step([&] {
           shown = Shown(IDC_MORE_COUNT) && Shown(IDC_MORE_TIME) && Shown(IDC_MORE_COUNT_LABEL);
           word = Text(More(), IDC_MORE_COUNT_LABEL);
           PressEnter();
       })
        .Step([&] {
            ASSERT_EQ(More(), nullptr);
            line = Text(Dialog(), IDC_CONTROL_LINE);
            PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, c.fields) << c.name;
    if (c.fields) {
        EXPECT_EQ(word, c.countWord) << c.name;
    }
    ControlPlan plan = Parsed(line);
    EXPECT_EQ(plan.rule, c.rule) << c.name;
    EXPECT_EQ(plan.periods, c.periods) << c.name;
    EXPECT_EQ(plan.overtimeMs, c.overtimeMs) << c.name;
    EXPECT_EQ(plan.blockMoves, c.blockMoves) << c.name;
    EXPECT_EQ(plan.stageCount, c.stageCount) << c.name;
    // Counting up has no stages, so there is no first stage whose time could be checked.
    if (c.stageCount) {
        EXPECT_EQ(plan.stages[0].msA, 300000) << c.name << ": the 5 minutes the dialog opened with";
    }
}

// The same two fields mean different things under each rule. For byo-yomi, 5 and 30 are 5 periods
// of 30 seconds (30000 ms); for Canadian, 25 and 5 are 25 moves in 5 minutes (300000 ms). Scrabble
// shows no fields, yet its plan carries 600000 ms of overtime.
INSTANTIATE_TEST_SUITE_P(
    Rules, ControlMoreRule,
    ::testing::Values(RuleCase{"byoyomi", IDC_MORE_BYOYOMI, true, u"x", u"5", u"30", RULE_BYOYOMI, 5, 30000, 0, 1},
                      RuleCase{"canadian", IDC_MORE_CANADIAN, true, u"moves in", u"25", u"5", RULE_CANADIAN, 0,
                               300000, 25, 1},
                      RuleCase{"scrabble", IDC_MORE_SCRABBLE, false, u"", u"", u"", RULE_SCRABBLE, 0, 600000, 0, 1},
                      RuleCase{"hourglass", IDC_MORE_HOURGLASS, false, u"", u"", u"", RULE_HOURGLASS, 0, 0, 0, 1},
                      RuleCase{"count_up", IDC_MORE_COUNT_UP, false, u"", u"", u"", RULE_COUNT_UP, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal names the field, and the Advanced dialog stays open with what was typed.
struct RefusalCase {
    const char* name;
    std::vector<Act> acts;
    const char16_t* refusal;
};

class ControlMoreRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The first Enter tries to accept the control and the second closes the error box. The dialogs are
// then closed from the inside out, each in its own step and only if still open, so that a wrongly
// accepted control shows up as a failed check.
TEST_P(ControlMoreRefusal, NamesTheField) {
    const RefusalCase& c = GetParam();
    ProgramRun run;
    bool named = false, stillOpen = false;
    OpenAndDo(run, c.acts);
    run.Step(PressEnter)
        .Step([&] {
            if (HWND box = FindCaption(u"Error!")) {
                named = HasChildText(box, c.refusal);
                PressEnter();
            }
        })
        .Step([&] {
            stillOpen = More() != nullptr;
            if (More()) PressEscape();
        })
        .Step([] {
            if (Dialog()) PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(named) << c.name;
    EXPECT_TRUE(stillOpen) << c.name;
    EXPECT_EQ(StoredControl(), u"") << c.name;
}

// The values lie just outside what is allowed: 601 seconds against 600, 100 periods against 99, 0
// minutes against 1, and 75 seconds after the colon in "1:75". The first two cases add a stage
// first: with a single stage, 0 moves would be valid as the last one, and row 2 would not be in
// use.
INSTANTIATE_TEST_SUITE_P(
    Fields, ControlMoreRefusal,
    ::testing::Values(
        RefusalCase{"a_stage_before_the_last_for_the_rest_of_the_game",
                    {{IDC_MORE_ADD_STAGE, nullptr}, {Row(IDC_MORE_STAGE_MOVES, 1), u"0"}},
                    u"Stage 1's moves are between 1 and 999: only the last stage lasts the rest of the game."},
        RefusalCase{"a_time_that_does_not_read",
                    {{IDC_MORE_ADD_STAGE, nullptr}, {Row(IDC_MORE_STAGE_TIME, 2), u"1:75"}},
                    u"Stage 2's time is minutes or minutes:seconds, up to 6000 minutes (the first stage at least 1 "
                    u"second)."},
        RefusalCase{"an_increment_past_600", {{Row(IDC_MORE_STAGE_INCREMENT, 1), u"601"}},
                    u"Stage 1's increment or delay is between 0 and 600 seconds."},
        RefusalCase{"byoyomi_periods", {{IDC_MORE_BYOYOMI, nullptr}, {IDC_MORE_COUNT, u"100"}},
                    u"The byo-yomi periods are between 1 and 99."},
        RefusalCase{"canadian_minutes", {{IDC_MORE_CANADIAN, nullptr}, {IDC_MORE_TIME, u"0"}},
                    u"A Canadian block's minutes are between 1 and 600."}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored control opens as it is: its stages in their rows and no more, its rule chosen with its values.
TEST(ControlMore, OpensWithTheControlOfTheLine) {
    // Stored before the run, so that the dialog opens with it. The line gives its times in seconds
    // and the rows show minutes, so the third stage's 900 reads as 15.
    StoreControl(u"40/7200:20/3600:900+30");
    ProgramRun run;
    bool rows = false;
    RECT box = {};
    std::u16string moves2, time3, increment3;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_MORE_BUTTON)); })
        .Step([&] {
            ASSERT_NE(More(), nullptr);
            rows = Shown(Row(IDC_MORE_STAGE_MOVES, 3)) && !Shown(Row(IDC_MORE_STAGE_MOVES, 4));
            // Measured while the dialog is open. The right and bottom edges of a RECT are
            // exclusive, so a right edge of 240 still means that the last column covered is 239.
            GetWindowRect(More(), &box);
            moves2 = Text(More(), Row(IDC_MORE_STAGE_MOVES, 2));
            time3 = Text(More(), Row(IDC_MORE_STAGE_TIME, 3));
            increment3 = Text(More(), Row(IDC_MORE_STAGE_INCREMENT, 3));
            PressEscape();
        })
        .Step([] { PressEscape(); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(rows);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, 240);
    EXPECT_GE(box.top, 26) << "below the taskbar";
    EXPECT_LE(box.bottom, 294) << "above the menu bar";
    EXPECT_EQ(moves2, u"20");
    EXPECT_EQ(time3, u"15");
    EXPECT_EQ(increment3, u"30");
    EXPECT_EQ(StoredControl(), u"40/7200:20/3600:900+30") << "cancelled: nothing stored";
}


// The hourglass is one stage for the rest of the game, and counting up none: rows left from the stages they
// replace, with their moves and times, are no reason to refuse.
TEST(ControlMore, HourglassAndCountUpLeaveTheStagesBehind) {
    // Each rule gets a program run of its own, and each run ends with Escape, so the first pass
    // stores nothing that the second could open with.
    std::u16string lines[2];
    for (int i = 0; i < 2; ++i) {
        ProgramRun run;
        // "1:75" is refused when the stages are in use, so being accepted here shows that row 2 is
        // no longer read. The 40 moves in row 1 must be dropped as well: the hourglass stage comes
        // back with 0 moves and keeps only the 5 minutes (300000 ms) the dialog opened with.
        OpenAndDo(run, {{Row(IDC_MORE_STAGE_MOVES, 1), u"40"},
                        {IDC_MORE_ADD_STAGE, nullptr},
                        {Row(IDC_MORE_STAGE_TIME, 2), u"1:75"},
                        {i == 0 ? IDC_MORE_HOURGLASS : IDC_MORE_COUNT_UP, nullptr}});
        run.Step(PressEnter).Step([&] {
            ASSERT_EQ(More(), nullptr) << "accepted";
            lines[i] = Text(Dialog(), IDC_CONTROL_LINE);
            PressEscape();
        });
        EXPECT_EQ(run.Run(), 0);
    }
    ControlPlan hourglass = Parsed(lines[0]), countUp = Parsed(lines[1]);
    EXPECT_EQ(hourglass.rule, RULE_HOURGLASS);
    ASSERT_EQ(hourglass.stageCount, 1);
    EXPECT_EQ(hourglass.stages[0].moves, 0);
    EXPECT_EQ(hourglass.stages[0].msA, 300000);
    EXPECT_EQ(countUp.rule, RULE_COUNT_UP);
    EXPECT_EQ(countUp.stageCount, 0);
}

}  // namespace
