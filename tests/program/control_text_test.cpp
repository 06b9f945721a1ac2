// SPDX-License-Identifier: MIT
// The time control's line of text: what each form means, that every form written reads back the same, and that a
// refusal names the part it cannot read.
#include <gtest/gtest.h>

#include "clock/control.h"
#include "clock/control_text.h"
#include "clock/game_state.h"

#include <string>
#include <vector>

namespace {

// A stage written out in seconds, the same for both sides unless side B's are given.
struct S {
    INT moves;
    INT seconds;
    BYTE mode = STAGE_NONE;
    INT increment = 0;
    INT secondsB = -1;
    INT incrementB = -1;
};

ControlPlan Plan(std::vector<S> stages, BYTE rule = RULE_STAGES, INT periods = 0, INT overtimeSeconds = 0,
                 INT blockMoves = 0) {
    ControlPlan plan{};
    plan.stageCount = (BYTE)stages.size();
    for (size_t i = 0; i < stages.size(); i++) {
        const S& s = stages[i];
        plan.stages[i] = ControlStage{s.moves,
                                      s.seconds * 1000,
                                      (s.secondsB < 0 ? s.seconds : s.secondsB) * 1000,
                                      s.mode,
                                      s.increment * 1000,
                                      (s.incrementB < 0 ? s.increment : s.incrementB) * 1000};
    }
    plan.rule = rule;
    plan.periods = periods;
    plan.overtimeMs = rule == RULE_SCRABBLE ? SCRABBLE_LOST_MS : overtimeSeconds * 1000;
    plan.blockMoves = blockMoves;
    return plan;
}

std::string Describe(const ControlPlan& p) {
    std::string out = "rule " + std::to_string(p.rule) + " periods " + std::to_string(p.periods) + " overtime " +
                      std::to_string(p.overtimeMs) + " block " + std::to_string(p.blockMoves) + ";";
    for (int i = 0; i < p.stageCount && i < CONTROL_MAX_STAGES; i++) {
        const ControlStage& s = p.stages[i];
        out += " [" + std::to_string(s.moves) + " " + std::to_string(s.msA) + "/" + std::to_string(s.msB) + " m" +
               std::to_string(s.mode) + " " + std::to_string(s.incrementA) + "/" + std::to_string(s.incrementB) +
               "]";
    }
    return out;
}

std::u16string Pgn(const ControlPlan& plan) {
    WCHAR text[CONTROL_LINE_SIZE];
    EXPECT_TRUE(FormatPgnControl(&plan, text, CONTROL_LINE_SIZE));
    return text;
}

std::u16string Dialog(const ControlPlan& plan) {
    WCHAR text[CONTROL_LINE_SIZE];
    EXPECT_TRUE(FormatControlText(&plan, text, CONTROL_LINE_SIZE));
    return text;
}

struct FormCase {
    const char16_t* text;  // what is typed
    ControlPlan plan;      // what it means
    const char16_t* pgn;   // how the record writes it
};

const FormCase kForms[] = {
    // The PGN standard's six forms.
    {u"?", Plan({}, RULE_UNKNOWN), u"?"},
    {u"-", Plan({}, RULE_COUNT_UP), u"-"},
    {u"40/9000", Plan({{40, 9000}}), u"40/9000"},
    {u"300", Plan({{0, 300}}), u"300"},
    {u"4500+60", Plan({{0, 4500, STAGE_FISCHER, 60}}), u"4500+60"},
    {u"*180", Plan({{0, 180}}, RULE_HOURGLASS), u"*180"},
    // Stages, and an increment in the last one only.
    {u"40/7200:20/3600:900+30",
     Plan({{40, 7200}, {20, 3600}, {0, 900, STAGE_FISCHER, 30}}), u"40/7200:20/3600:900+30"},
    {u"40/7200:20/3600:10/600:5/300:60", Plan({{40, 7200}, {20, 3600}, {10, 600}, {5, 300}, {0, 60}}),
     u"40/7200:20/3600:10/600:5/300:60"},
    // The extension: delays, overtime, side B's own times.
    {u"5400d5", Plan({{0, 5400, STAGE_SIMPLE_DELAY, 5}}), u"5400d5"},
    {u"5400b10", Plan({{0, 5400, STAGE_BRONSTEIN, 10}}), u"5400b10"},
    {u"3600:b5x30", Plan({{0, 3600}}, RULE_BYOYOMI, 5, 30), u"3600:b5x30"},
    {u"600:c25/300", Plan({{0, 600}}, RULE_CANADIAN, 0, 300, 25), u"600:c25/300"},
    {u"1500:s", Plan({{0, 1500}}, RULE_SCRABBLE), u"1500:s"},
    {u"300+3|600+5", Plan({{0, 300, STAGE_FISCHER, 3, 600, 5}}), u"300+3|600+5"},
    {u"*180|*240", Plan({{0, 180, STAGE_NONE, 0, 240}}, RULE_HOURGLASS), u"*180|*240"},
    {u"40/7200:3600:b3x60", Plan({{40, 7200}, {0, 3600}}, RULE_BYOYOMI, 3, 60), u"40/7200:3600:b3x60"},
    // Times written as seconds that are whole minutes read as seconds; others read as minutes unless marked.
    {u"180+2", Plan({{0, 180, STAGE_FISCHER, 2}}), u"180+2"},
    {u"60+0", Plan({{0, 60, STAGE_FISCHER, 0}}), u"60+0"},
    {u"90s", Plan({{0, 90}}), u"90"},
    {u"40/90", Plan({{40, 90}}), u"40/90"},
    {u"  300  ", Plan({{0, 300}}), u"300"},
    // Spoken forms: minutes, with increments and delays in seconds; every built-in preset's text.
    {u"1+0", Plan({{0, 60, STAGE_FISCHER, 0}}), u"60+0"},
    {u"3+2", Plan({{0, 180, STAGE_FISCHER, 2}}), u"180+2"},
    {u"5+0", Plan({{0, 300, STAGE_FISCHER, 0}}), u"300+0"},
    {u"5+3", Plan({{0, 300, STAGE_FISCHER, 3}}), u"300+3"},
    {u"10+5", Plan({{0, 600, STAGE_FISCHER, 5}}), u"600+5"},
    {u"15+10", Plan({{0, 900, STAGE_FISCHER, 10}}), u"900+10"},
    {u"25+10", Plan({{0, 1500, STAGE_FISCHER, 10}}), u"1500+10"},
    {u"90+30", Plan({{0, 5400, STAGE_FISCHER, 30}}), u"5400+30"},
    {u"90/40+30 +30", Plan({{40, 5400, STAGE_FISCHER, 30}, {0, 1800, STAGE_FISCHER, 30}}), u"40/5400+30:1800+30"},
    {u"G/90;d5", Plan({{0, 5400, STAGE_SIMPLE_DELAY, 5}}), u"5400d5"},
    {u"g90; inc30", Plan({{0, 5400, STAGE_FISCHER, 30}}), u"5400+30"},
    {u"G/60 ;b5", Plan({{0, 3600, STAGE_BRONSTEIN, 5}}), u"3600b5"},
    {u"120/40+60/20+15 +30",
     Plan({{40, 7200, STAGE_FISCHER, 30}, {20, 3600, STAGE_FISCHER, 30}, {0, 900, STAGE_FISCHER, 30}}),
     u"40/7200+30:20/3600+30:900+30"},
    {u"60 +0", Plan({{0, 3600, STAGE_FISCHER, 0}}), u"3600+0"},
};

class Forms : public ::testing::TestWithParam<FormCase> {};

TEST_P(Forms, ReadAsMeantWrittenAsPgnAndReadBack) {
    const FormCase& c = GetParam();
    ControlPlan read{};
    ControlTextError error{};
    ASSERT_TRUE(ParseControlText(c.text, &read, &error)) << "refused at " << error.start << " reason " << error.reason;
    EXPECT_TRUE(PlansEqual(&read, &c.plan)) << Describe(read) << "\nwanted " << Describe(c.plan);
    EXPECT_EQ(Pgn(read), std::u16string(c.pgn));

    // The record's form reads back the same through the PGN reader; the dialog's through the dialog's.
    ControlPlan again{};
    ASSERT_TRUE(ParsePgnControl(Pgn(read).c_str(), &again, &error));
    EXPECT_TRUE(PlansEqual(&again, &c.plan)) << Describe(again);
    ControlPlan typed{};
    ASSERT_TRUE(ParseControlText(Dialog(read).c_str(), &typed, &error));
    EXPECT_TRUE(PlansEqual(&typed, &c.plan)) << Describe(typed);
}

INSTANTIATE_TEST_SUITE_P(Control, Forms, ::testing::ValuesIn(kForms));

// The dialog's form marks a lone base time in seconds that a person's reading would take for minutes.
TEST(ControlText, DialogFormKeepsSecondsThatLookLikeMinutes) {
    ControlPlan ninety = Plan({{0, 90, STAGE_FISCHER, 2}});
    EXPECT_EQ(Dialog(ninety), u"90s+2");
    EXPECT_EQ(Pgn(ninety), u"90+2");
    ControlPlan typed{};
    ASSERT_TRUE(ParseControlText(u"90+2", &typed, nullptr));
    EXPECT_EQ(typed.stages[0].msA, 90 * 60000) << "typed, 90+2 is the 90 minutes players mean";
    ASSERT_TRUE(ParsePgnControl(u"90+2", &typed, nullptr));
    EXPECT_EQ(typed.stages[0].msA, 90000) << "in a record it is seconds";
}

struct RefusalCase {
    const char16_t* text;
    INT start;
    INT length;
    INT reason;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NameThePartThatCannotBeRead) {
    const RefusalCase& c = GetParam();
    ControlPlan plan{};
    ControlTextError error{-1, -1, -1};
    EXPECT_FALSE(ParseControlText(c.text, &plan, &error));
    EXPECT_EQ(error.reason, c.reason);
    EXPECT_EQ(error.start, c.start);
    EXPECT_EQ(error.length, c.length);
}

const RefusalCase kRefusals[] = {
    {u"", 0, 0, CONTROL_ERR_EMPTY},
    {u"   ", 3, 0, CONTROL_ERR_EMPTY},
    {u"40/7200:abc:900", 8, 3, CONTROL_ERR_SYNTAX},
    {u"40/7200:20/3600x:900", 8, 8, CONTROL_ERR_SYNTAX},
    {u"0", 0, 1, CONTROL_ERR_RANGE},
    {u"1000/60:60", 0, 4, CONTROL_ERR_RANGE},
    {u"360000", 0, 6, CONTROL_ERR_RANGE},
    {u"300+601", 4, 3, CONTROL_ERR_RANGE},
    {u"300:60", 4, 2, CONTROL_ERR_STAGES},
    {u"1/60:1/60:1/60:1/60:1/60:60", 25, 2, CONTROL_ERR_STAGES},
    {u"3600:b0x30", 5, 2, CONTROL_ERR_RANGE},
    {u"3600:b5x", 5, 3, CONTROL_ERR_SYNTAX},
    {u"3600:c25-300", 5, 7, CONTROL_ERR_SYNTAX},
    {u"3600:s:60", 5, 1, CONTROL_ERR_SYNTAX},
    {u"300:", 4, 0, CONTROL_ERR_SYNTAX},
    {u"300+3|40/600:60", 6, 9, CONTROL_ERR_SIDES},
    {u"300|300|300", 7, 4, CONTROL_ERR_SYNTAX},
    {u"*0", 0, 2, CONTROL_ERR_RANGE},
    {u"G/90;x5", 5, 2, CONTROL_ERR_SYNTAX},
    {u"G/90;d5;d5", 8, 2, CONTROL_ERR_SYNTAX},
    {u"90/40 +30", 5, 0, CONTROL_ERR_SYNTAX},
    {u"90/40+30 foo", 9, 3, CONTROL_ERR_SYNTAX},
    {u"G/0", 2, 1, CONTROL_ERR_RANGE},
};

INSTANTIATE_TEST_SUITE_P(Control, Refusals, ::testing::ValuesIn(kRefusals));

// The PGN reader is strict: no spoken forms, no marks of the dialog's, every time in seconds.
TEST(ControlText, PgnReaderReadsSecondsOnly) {
    ControlPlan plan{};
    EXPECT_FALSE(ParsePgnControl(u"90s", &plan, nullptr));
    EXPECT_FALSE(ParsePgnControl(u"G/90;d5", &plan, nullptr));
    EXPECT_FALSE(ParsePgnControl(u" 300", &plan, nullptr));
    ASSERT_TRUE(ParsePgnControl(u"5+3", &plan, nullptr));
    EXPECT_EQ(plan.stages[0].msA, 5000);
}

// A text that does not fit its buffer is not written in part.
TEST(ControlText, FormatRefusesWhatDoesNotFit) {
    ControlPlan plan = Plan({{40, 7200}, {20, 3600}, {0, 900, STAGE_FISCHER, 30}});
    WCHAR text[10] = u"x";
    EXPECT_FALSE(FormatPgnControl(&plan, text, 10));
    EXPECT_EQ(text[0], 0);
    ControlPlan invalid = Plan({{0, 0}});
    EXPECT_FALSE(FormatPgnControl(&invalid, text, 10));
}

// Today's stored values, read as the store reads them.
struct StoredCase {
    INT mode, minutesA, minutesB, increment, stage2Moves, stage2Minutes;
    const char16_t* pgn;
};

class StoredValues : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredValues, MapOntoTheModel) {
    const StoredCase& c = GetParam();
    ControlPlan plan{};
    PlanFromStoredValues(&plan, c.mode, c.minutesA, c.minutesB, c.increment, c.stage2Moves, c.stage2Minutes);
    ASSERT_TRUE(IsPlanValid(&plan));
    EXPECT_EQ(Pgn(plan), std::u16string(c.pgn));
}

const StoredCase kStored[] = {
    {TC_SUDDEN_DEATH, 5, 0, 0, 0, 0, u"300"},
    {TC_SUDDEN_DEATH, 5, 0, 30, 0, 0, u"300"},  // sudden death plays no increment
    {TC_FISCHER, 3, 0, 2, 0, 0, u"180+2"},
    {TC_FISCHER, 90, 0, 30, 40, 30, u"40/5400+30:1800+30"},
    {TC_BRONSTEIN, 60, 30, 5, 0, 0, u"3600b5|1800b5"},
    {TC_SIMPLE_DELAY, 60, 0, 5, 40, 0, u"3600d5"},  // a stage of no minutes is no stage
    {TC_SUDDEN_DEATH, 0, 0, 0, 0, 0, u"300"},
    {9, 700, 601, 601, 1000, 601, u"300"},
};

INSTANTIATE_TEST_SUITE_P(Control, StoredValues, ::testing::ValuesIn(kStored));

}  // namespace
