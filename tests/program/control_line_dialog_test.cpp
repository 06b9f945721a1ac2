// SPDX-License-Identifier: MIT
// The Time control dialog's line of text: it follows the fields and they follow it, OK stores what was edited
// last, a line the fields cannot hold is played as it stands, and a refusal names the part it cannot read.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "clock/control_text.h"
#include "clock/time_control.h"
#include "settings/settings_store.h"

#include <string>

using namespace app_test;

namespace {

// Looks the dialog up afresh on each call and gives null once it is closed, so the steps use it
// both to reach the fields and to tell whether the dialog is still open.
HWND Dialog() { return FindCaption(u"Time control"); }
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }

// The buffer starts zeroed, so a field that is empty or cannot be read comes back as an empty
// string; longer text is cut to CONTROL_LINE_SIZE - 1 characters.
std::u16string FieldText(HWND dialog, int id) {
    WCHAR buffer[CONTROL_LINE_SIZE] = {};
    GetDlgItemTextW(dialog, id, buffer, CONTROL_LINE_SIZE);
    return buffer;
}

bool Checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Types `text` into a field as a person would, after emptying it.
void TypeInto(HWND dialog, int id, const std::u16string& text) {
    // Typed keys go to the window with the focus, so the focus is set before the typing; the old
    // text is cleared so that the new text is not added to it.
    SetFocus(GetDlgItem(dialog, id));
    SetDlgItemTextW(dialog, id, u"");
    platform_test::TypeText(text);
}

void TypeLine(HWND dialog, const std::u16string& text) { TypeInto(dialog, IDC_CONTROL_LINE, text); }

std::u16string StoredControl() {
    WCHAR text[CONTROL_LINE_SIZE] = {};
    if (!AccessSettingString(nullptr, u"Control", text, CONTROL_LINE_SIZE, 0)) return u"<none>";
    return text;
}

TEST(ControlLine, FollowsTheFieldsAndTheFieldsFollowIt) {
    ProgramRun run;
    std::u16string atOpen, afterFields, minutesA, hoursA, moves, stageMinutes, increment;
    bool fischer = false;
    // The steps fill the locals by reference while the program runs, so those locals are checked
    // only after Run() has returned. Typing and reading its effect are in separate steps, which
    // lets the keys arrive in between.
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([&] {
            HWND d = Dialog();
            ASSERT_NE(d, nullptr);
            atOpen = FieldText(d, IDC_CONTROL_LINE);
            TypeInto(d, IDC_MINUTES_A, u"3");
        })
        .Step([&] {
            HWND d = Dialog();
            afterFields = FieldText(d, IDC_CONTROL_LINE);
            // This form counts in minutes: 90 comes back as 1 hour and 30 minutes, 40+30 as a
            // second stage of 40 moves in 30 minutes, and the last +30 as the increment with
            // Fischer mode checked.
            TypeLine(d, u"90/40+30 +30");
        })
        .Step([&] {
            HWND d = Dialog();
            ASSERT_NE(d, nullptr);
            hoursA = FieldText(d, IDC_HOURS_A);
            minutesA = FieldText(d, IDC_MINUTES_A);
            moves = FieldText(d, IDC_STAGE2_MOVES);
            stageMinutes = FieldText(d, IDC_STAGE2_MINUTES);
            increment = FieldText(d, IDC_INCREMENT);
            fischer = Checked(d, IDC_MODE_FISCHER);
            PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(atOpen, u"300") << "the stored defaults, 5 minutes of sudden death";
    EXPECT_EQ(afterFields, u"180");
    EXPECT_EQ(hoursA, u"1");
    EXPECT_EQ(minutesA, u"30");
    EXPECT_EQ(moves, u"40");
    EXPECT_EQ(stageMinutes, u"30");
    EXPECT_EQ(increment, u"30");
    EXPECT_TRUE(fischer);
    EXPECT_EQ(StoredControl(), u"<none>") << "Escape stores nothing";
}

// A line the fields cannot hold is stored as the Control value and played by the next "Play Setup Game".
TEST(ControlLine, ALineOfStagesIsStoredAndPlayed) {
    ProgramRun run;
    BYTE planned = 0;
    INT exactA = 0;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([&] { TypeLine(Dialog(), u"40/7200:20/3600:900+30"); })
        .Step(PressEnter)
        .Step([] { PostCommand(IDM_PLAY_SETUP_GAME); })
        .Step([&] {
            // Read inside a step, after the command of the step before has started the game. Side
            // A's clock must hold the first stage: 7200 seconds * 1000 = 7200000 ms.
            planned = gameState.planned;
            exactA = gameState.exactA;
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(StoredControl(), u"40/7200:20/3600:900+30");
    EXPECT_EQ(planned, 1);
    EXPECT_EQ(exactA, 7200000);
    DWORD mode = 9;
    EXPECT_FALSE(ReadSetting(u"TimeControl", &mode)) << "the fields' values are left as they were";
}

struct RefusalCase {
    const char16_t* line;
    const char16_t* message;
};

class ControlLineRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Enter in the dialog should bring up the error box, and a second Enter closes that box. If no box
// appears, `named` stays false and no key is sent.
TEST_P(ControlLineRefusal, NamesThePartAndKeepsTheDialog) {
    const RefusalCase& c = GetParam();
    ProgramRun run;
    bool named = false, stillOpen = false;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([&] { TypeLine(Dialog(), c.line); })
        .Step(PressEnter)
        .Step([&] {
            if (HWND box = FindCaption(u"Error!")) {
                named = HasChildText(box, c.message);
                PressEnter();
            }
        })
        .Step([&] {
            // The dialog must be open and its line unchanged, so that the user can correct what
            // was typed. Escape then closes it without storing, which the last check relies on.
            stillOpen = Dialog() != nullptr && FieldText(Dialog(), IDC_CONTROL_LINE) == c.line;
            if (Dialog()) PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(named) << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(StoredControl(), u"<none>");
}

// Each line fails at a different point. In "40/7200:abc" the first stage reads, so only "abc" is
// quoted. In "300:60" the 300 has no move count and already lasts the rest of the game, so 60 is
// one stage too many. In "300|40/300:60" side A has one stage and side B two. In "300:" the colon
// calls for a stage that never comes.
INSTANTIATE_TEST_SUITE_P(
    Parts, ControlLineRefusal,
    ::testing::Values(RefusalCase{u"40/7200:abc", u"The control cannot be read at \"abc\"."},
                      RefusalCase{u"300+601", u"The control's \"601\" is out of range."},
                      RefusalCase{u"300:60", u"The control has a stage too many at \"60\" (at most 5, only the "
                                             u"last for the rest of the game)."},
                      RefusalCase{u"300|40/300:60", u"Side B's part \"40/300:60\" does not have side A's stages."},
                      RefusalCase{u"300:", u"The control ends too soon."}));

// Fields edited after a line was stored are the control again: the line gives way to them.
TEST(ControlLine, FieldsEditedLastReplaceAStoredLine) {
    WCHAR stored[CONTROL_LINE_SIZE] = u"3600:b5x30";
    ASSERT_TRUE(AccessSettingString(nullptr, u"Control", stored, CONTROL_LINE_SIZE, 1));
    ProgramRun run;
    std::u16string shown;
    // Starts at a value the test does not expect, so the 0 checked at the end must have been read
    // from the game.
    BYTE planned = 9;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([&] {
            HWND d = Dialog();
            ASSERT_NE(d, nullptr);
            shown = FieldText(d, IDC_CONTROL_LINE);
            TypeInto(d, IDC_MINUTES_A, u"7");
        })
        .Step(PressEnter)
        .Step([] { PostCommand(IDM_PLAY_SETUP_GAME); })
        .Step([&] { planned = gameState.planned; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, u"3600:b5x30");
    EXPECT_EQ(StoredControl(), u"");
    DWORD minutes = 0;
    EXPECT_TRUE(ReadSetting(u"PlayTime", &minutes));
    // The 7 typed into the minutes field is stored as 7 minutes under PlayTime, and planned at 0
    // shows that the game was not set up from the stored line.
    EXPECT_EQ(minutes, 7u);
    EXPECT_EQ(planned, 0);
}

}  // namespace
