// SPDX-License-Identifier: MIT
// The three dialogs through their real modal loops: Set play time (its entry rules and refusal), Options (load,
// OK, Cancel), the About box (placement, what closes it), and the clock counting on behind each of them; and
// the ways out of the program chosen from the menu bar and by key.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "shell/menu_bar.h"
#include "user/popup_menu.h"
#include "settings/dialogs.h"
#include "shell/main_window.h"
#include "shell/shell.h"

#include <string>

using namespace app_test;

namespace {

// The refusal case looks for this wording among the message box's child texts, so a change to the
// program's text, even to the spacing before the bracket, has to be made here too.
const char16_t kRefusal[] = u"The time limit is between 1 minute and 10 hours(or 600 minutes).";

// Reads at most 63 characters, and a longer text is cut. The buffer starts zeroed, so a read that
// writes nothing gives an empty string.
std::u16string FieldText(HWND dialog, int id) {
    WCHAR buffer[64] = {};
    GetDlgItemTextW(dialog, id, buffer, 64);
    return buffer;
}

// Taps at a screen position instead of sending the control a click message, so the control has to
// be reached through the window that really lies at that point.
void TapWindow(HWND window) {
    POINT centre = WindowCentre(window);
    platform_test::Tap(centre.x, centre.y);
}

// Enter carries its character along with the key code, while Escape below passes 0 for it.
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }

// The caption's close box is its last 22 pixels, the OK button the 28 before it; taps a point in the middle.
constexpr int kCloseBox = 11, kOkButton = 22 + 14;
// fromRight counts from the last pixel inside the window, because a RECT's right edge lies just
// outside it. With r.right at 200 the close box spans 178 to 199 and is tapped at 188; the OK
// button spans 150 to 177 and is tapped at 163.
void TapCaption(HWND dialog, int fromRight) {
    RECT r = {};
    GetWindowRect(dialog, &r);
    platform_test::Tap(r.right - 1 - fromRight, r.top + 12);
}
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }

// Looks the dialog up afresh at each call and gives null when none is open. The tests use that
// null as the sign that it has closed, so no handle is kept from one step to the next.
HWND PlayTimeDialog() { return FindCaption(u"Set play time"); }
HWND OptionsDialog() { return FindCaption(u"Options"); }

// ---- Set play time ----

struct EntryCase {
    // The fields are given as text, not numbers, so that empty, zero-padded and overflowing
    // entries can be tried.
    const char16_t* hours;
    const char16_t* minutes;
    // Zero is free to mark a refusal because a total of no minutes is itself refused.
    DWORD stored;  // 0: refused
};

class PlayTimeEntry : public ::testing::TestWithParam<EntryCase> {};

// One script serves both outcomes. An accepted entry closes the dialog at the first Enter, so the
// two following steps find no window and do nothing. A refused one goes on through the message
// box, back to the dialog, and out by Escape. The outcomes are kept in locals and judged after the
// run.
TEST_P(PlayTimeEntry, AcceptsOneMinuteToTenHours) {
    const EntryCase& c = GetParam();
    ProgramRun run;
    bool opened = false, refusedOnce = false, refusalRight = false, fieldsKept = false, closed = false;
    int boxes = 0;
    run.Step([] { PostCommand(IDM_SET_PLAY_TIME); })
        .Step([&] {
            HWND dialog = PlayTimeDialog();
            opened = dialog != nullptr;
            // Leaves this step only; the run goes on, and the assertion on opened reports the
            // missing dialog afterwards.
            if (!dialog) return;
            SetDlgItemTextW(dialog, IDC_HOURS, c.hours);
            SetDlgItemTextW(dialog, IDC_MINUTES, c.minutes);
            PressEnter();
        })
        .Step([&] {
            // Refused: the message box is up, owned by the dialog.
            if (HWND box = FindCaption(u"Error!")) {
                ++boxes;
                // The text has to be read before Enter closes the box.
                refusalRight = HasChildText(box, kRefusal);
                PressEnter();
            }
        })
        .Step([&] {
            if (HWND dialog = PlayTimeDialog()) {
                // The dialog is still open here only if the entry was refused. For an accepted
                // entry refusedOnce and fieldsKept stay false and are not looked at.
                refusedOnce = boxes == 1;
                // Compared as text, so a field rewritten as a number would show: the empty hours
                // of the first case must still be empty, not "0".
                fieldsKept = FieldText(dialog, IDC_HOURS) == c.hours && FieldText(dialog, IDC_MINUTES) == c.minutes;
                PressEscape();
            }
        })
        .Step([&] { closed = PlayTimeDialog() == nullptr && FindCaption(u"Error!") == nullptr; });
    EXPECT_EQ(run.Run(), 0);

    ASSERT_TRUE(opened);
    EXPECT_TRUE(closed);
    DWORD stored = 0;
    bool present = ReadSetting(u"PlayTime", &stored);
    if (c.stored) {
        EXPECT_EQ(boxes, 0);
        EXPECT_TRUE(present);
        EXPECT_EQ(stored, c.stored);
        // The accepted time has to reach the game state as well as the settings.
        EXPECT_EQ(gameState.playMinutes, INT(c.stored));
    } else {
        EXPECT_TRUE(refusedOnce);
        EXPECT_TRUE(refusalRight);
        EXPECT_TRUE(fieldsKept) << "a refusal keeps the fields as the user left them";
        EXPECT_FALSE(present) << "a refused entry stores nothing";
        // Five minutes is the play time in use when nothing is stored, so the refused entry has
        // not reached the game state either.
        EXPECT_EQ(gameState.playMinutes, 5);
    }
}

// The total is hours * 60 + minutes and must lie in 1 to 600, with hours below 10. So 9 and 60
// give 600 and pass, 1 and 541 give 601 and fail, and 10 and 0 fail although their total is 600. 1
// and 4294967237 add up to 4294967297, which 32 bits would turn into 1, and 4294967296 would
// become 0. "00045" is read as decimal 45, not as octal.
INSTANTIATE_TEST_SUITE_P(
    Entries, PlayTimeEntry,
    ::testing::Values(EntryCase{u"", u"30", 0},              // an empty field is not a number
                      EntryCase{u"0", u"30", 30}, EntryCase{u"0", u"0", 0}, EntryCase{u"9", u"59", 599},
                      EntryCase{u"1", u"541", 0},            // 601
                      EntryCase{u"10", u"0", 0},             // hours must be below 10
                      EntryCase{u"9", u"60", 600}, EntryCase{u"0", u"600", 600}, EntryCase{u"0", u"601", 0},
                      EntryCase{u"0", u"", 0}, EntryCase{u"00000", u"00045", 45},
                      EntryCase{u"99999", u"0", 0},
                      EntryCase{u"1", u"4294967237", 0},     // 1 after a 32-bit wrap
                      EntryCase{u"0", u"4294967296", 0}));

// With stored false the setting is left absent and playTime is ignored, which differs from storing
// a 0.
struct ShownCase {
    bool stored;
    DWORD playTime;
    const char16_t* hours;
    const char16_t* minutes;
};

class PlayTimeShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(PlayTimeShown, FieldsShowTheStoredTimeWithTheFocusOnMinutes) {
    const ShownCase& c = GetParam();
    // Stored before the run starts, so the program finds the value there from its beginning.
    if (c.stored) StoreSetting(u"PlayTime", c.playTime);
    ProgramRun run;
    std::u16string hours, minutes;
    bool minutesFocused = false;
    run.Step([] { PostCommand(IDM_SET_PLAY_TIME); })
        .Step([&] {
            HWND dialog = PlayTimeDialog();
            // A failed ASSERT in a lambda leaves just that lambda. The run still ends normally,
            // and the empty strings then fail the comparisons below.
            ASSERT_NE(dialog, nullptr);
            hours = FieldText(dialog, IDC_HOURS);
            minutes = FieldText(dialog, IDC_MINUTES);
            minutesFocused = GetFocus() == GetDlgItem(dialog, IDC_MINUTES);
            PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_TRUE(minutesFocused);
}

// 75 minutes split into 1 and 15, and 600 into 10 and 0. 601 is out of range and shows the same 0
// and 5 as a setting that is absent.
INSTANTIATE_TEST_SUITE_P(Stored, PlayTimeShown,
                         ::testing::Values(ShownCase{false, 0, u"0", u"5"}, ShownCase{true, 75, u"1", u"15"},
                                           ShownCase{true, 600, u"10", u"0"},
                                           ShownCase{true, 601, u"0", u"5"}));

// The range allowed in the settings and the one allowed in the fields differ. A stored 600 is
// shown as 10 and 0, but an entry needs hours below 10, so pressing Enter without editing anything
// is refused.
TEST(PlayTime, TheStoredTenHoursAreRefusedUnchanged) {
    StoreSetting(u"PlayTime", 600);
    ProgramRun run;
    int boxes = 0;
    run.Step([] { PostCommand(IDM_SET_PLAY_TIME); })
        .Step(PressEnter)
        .Step([&] {
            // Counts the box and closes it in the same step, so that the Escape of the next step
            // goes to the dialog beneath.
            if (FindCaption(u"Error!")) ++boxes, PressEnter();
        })
        .Step(PressEscape);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(boxes, 1);
}

// Enters the time by taps and typed characters, where the cases above set the field texts
// directly. The result is 2 * 60 + 5 = 125.
TEST(PlayTime, TypedDigitsAreStored) {
    ProgramRun run;
    run.Step([] { PostCommand(IDM_SET_PLAY_TIME); })
        .Step([] {
            HWND hours = GetDlgItem(PlayTimeDialog(), IDC_HOURS);
            TapWindow(hours);
        })
        .Step([] {
            HWND hours = GetDlgItem(PlayTimeDialog(), IDC_HOURS);
            // The dialog opens with the focus on the minutes, so this shows that the tap moved it.
            EXPECT_EQ(GetFocus(), hours);
            // Selects the whole text so that the typed digit replaces it. Without this the new
            // digit would join the old one: a 5 typed beside the minutes' 5 would give 55.
            SendMessageW(hours, EM_SETSEL, 0, -1);
            platform_test::TypeText(u"2");
        })
        .Step([] { TapWindow(GetDlgItem(PlayTimeDialog(), IDC_MINUTES)); })
        .Step([] {
            SendMessageW(GetDlgItem(PlayTimeDialog(), IDC_MINUTES), EM_SETSEL, 0, -1);
            platform_test::TypeText(u"5");
        })
        .Step([] {
            EXPECT_EQ(FieldText(PlayTimeDialog(), IDC_HOURS), u"2");
            EXPECT_EQ(FieldText(PlayTimeDialog(), IDC_MINUTES), u"5");
            PressEnter();
        });
    EXPECT_EQ(run.Run(), 0);
    DWORD stored = 0;
    EXPECT_TRUE(ReadSetting(u"PlayTime", &stored));
    EXPECT_EQ(stored, 125u);
}

// Three different times keep the sources apart: 75 is stored, the game runs on 30, and the
// cancelled entry is 2 hours, or 120. Ending with 75 in both the setting and playMinutes shows
// where the value came from, while the game keeps its 30 * 60 = 1800 seconds.
TEST(PlayTime, CancelStoresNothingAndReloadsPlayMinutes) {
    StoreSetting(u"PlayTime", 75);
    ProgramRun run;
    run.Step([] { PostCommand(IDM_GAME_30); })
        .Step([] { PostCommand(IDM_SET_PLAY_TIME); })
        .Step([] {
            SetDlgItemTextW(PlayTimeDialog(), IDC_HOURS, u"2");
            SetDlgItemTextW(PlayTimeDialog(), IDC_MINUTES, u"0");
            PressEscape();
        })
        .Step([] {
            EXPECT_EQ(PlayTimeDialog(), nullptr);
            EXPECT_EQ(gameState.remainingA, 1800) << "the game in progress is not touched";
        });
    EXPECT_EQ(run.Run(), 0);
    DWORD stored = 0;
    EXPECT_TRUE(ReadSetting(u"PlayTime", &stored));
    EXPECT_EQ(stored, 75u);
    EXPECT_EQ(gameState.playMinutes, 75) << "opening the dialog reloads the stored play time";
}

// ---- Options ----

struct OptionsCase {
    // False leaves the setting absent, and the value beside it is then ignored.
    bool storedPower;
    DWORD power;
    bool storedSound;
    DWORD sound;
    BOOL powerShown, soundShown;
};

class OptionsShown : public ::testing::TestWithParam<OptionsCase> {};

// A box is shown checked for a stored value of exactly 1; 0, 2 and an absent setting all show it
// unchecked.
TEST_P(OptionsShown, OnlyAStoredOneShowsChecked) {
    const OptionsCase& c = GetParam();
    if (c.storedPower) StoreSetting(u"DisablePowerSave", c.power);
    if (c.storedSound) StoreSetting(u"DisableGameOverSound", c.sound);
    ProgramRun run;
    // -1 is neither checked nor unchecked, so a step that read nothing fails the comparisons.
    LRESULT power = -1, sound = -1;
    run.Step([] { PostCommand(IDM_OPTIONS); }).Step([&] {
        HWND dialog = OptionsDialog();
        ASSERT_NE(dialog, nullptr);
        power = SendMessageW(GetDlgItem(dialog, IDC_NO_POWER_OFF), BM_GETCHECK, 0, 0);
        sound = SendMessageW(GetDlgItem(dialog, IDC_NO_GAMEOVER_SOUND), BM_GETCHECK, 0, 0);
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(power, c.powerShown);
    EXPECT_EQ(sound, c.soundShown);
}

// Two cases give the boxes opposite states, 1 with 0 and 2 with 1, so settings loaded into the
// wrong box would be noticed.
INSTANTIATE_TEST_SUITE_P(Stored, OptionsShown,
                         ::testing::Values(OptionsCase{false, 0, false, 0, 0, 0}, OptionsCase{true, 1, true, 0, 1, 0},
                                           OptionsCase{true, 2, true, 1, 0, 1},
                                           OptionsCase{true, 0, false, 0, 0, 0}));

struct OptionsExitCase {
    bool confirm;  // Enter or the caption's OK button (OK), Escape or the close box (Cancel)
    // 2 is a value that OK does not write, so it shows whether the setting was replaced or left
    // alone.
    bool storedBefore;  // both values stored as 2 first
    // The default lets the keyboard cases be written with two values.
    bool byCaption = false;
};

class OptionsClose : public ::testing::TestWithParam<OptionsExitCase> {};

// Both boxes start unchecked, whether the settings are absent or hold 2, so one tap checks the
// power box and leaves the sound box clear. OK must then store 1 and 0, and Cancel must leave
// whatever was there before.
TEST_P(OptionsClose, OkStoresBothAndCancelNone) {
    const OptionsExitCase& c = GetParam();
    if (c.storedBefore) {
        StoreSetting(u"DisablePowerSave", 2);
        StoreSetting(u"DisableGameOverSound", 2);
    }
    ProgramRun run;
    LRESULT checkedByTap = -1;
    run.Step([] { PostCommand(IDM_OPTIONS); })
        .Step([] { TapWindow(GetDlgItem(OptionsDialog(), IDC_NO_POWER_OFF)); })
        .Step([&] {
            // The check state has to be read while the dialog still exists, before this same step
            // closes it.
            checkedByTap = SendMessageW(GetDlgItem(OptionsDialog(), IDC_NO_POWER_OFF), BM_GETCHECK, 0, 0);
            if (c.byCaption) {
                TapCaption(OptionsDialog(), c.confirm ? kOkButton : kCloseBox);
            } else if (c.confirm) {
                PressEnter();
            } else {
                PressEscape();
            }
        })
        .Step([] { EXPECT_EQ(OptionsDialog(), nullptr); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(checkedByTap, BST_CHECKED);

    // 9 is expected in no case, so a read that fills in nothing cannot pass for a stored value.
    DWORD power = 9, sound = 9;
    bool hasPower = ReadSetting(u"DisablePowerSave", &power);
    bool hasSound = ReadSetting(u"DisableGameOverSound", &sound);
    if (c.confirm) {
        EXPECT_TRUE(hasPower && hasSound) << "OK writes both values";
        EXPECT_EQ(power, 1u);
        EXPECT_EQ(sound, 0u) << "an unchecked box stores 0, replacing a stored 2";
    } else if (c.storedBefore) {
        EXPECT_EQ(power, 2u);
        EXPECT_EQ(sound, 2u);
    } else {
        EXPECT_FALSE(hasPower || hasSound) << "Cancel stores nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OptionsClose,
                         ::testing::Values(OptionsExitCase{true, false}, OptionsExitCase{true, true},
                                           OptionsExitCase{false, false}, OptionsExitCase{false, true},
                                           OptionsExitCase{true, false, true}, OptionsExitCase{false, true, true}));

// The game takes over the sound option when it starts. The game already set up therefore keeps
// silentGameOver at 0 after OK, and the one begun by IDM_GAME_5 has 1.
TEST(Options, SilencingDuringAGameAppliesFromTheNextGame) {
    ProgramRun run;
    BYTE thisGame = 9, nextGame = 9;
    run.Step([] { PostCommand(IDM_OPTIONS); })
        .Step([] { TapWindow(GetDlgItem(OptionsDialog(), IDC_NO_GAMEOVER_SOUND)); })
        .Step(PressEnter)
        .Step([&] {
            // Read before the new game is asked for, since starting it replaces the flag. The new
            // value is read a step later, once the command has been handled.
            thisGame = gameState.silentGameOver;
            PostCommand(IDM_GAME_5);
        })
        .Step([&] { nextGame = gameState.silentGameOver; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(thisGame, 0);
    EXPECT_EQ(nextGame, 1);
}

// ---- About ----

HWND AboutBox() { return OwnedWindow(); }

// The box is centred from the sizes alone: a box of 200 by 150 would stand at left (240 - 200) / 2
// = 20 and top (294 - 150) / 2 = 72. One larger than the client size is held at 0 instead of going
// negative.
TEST(About, SitsInTheMiddleOfTheClientSize) {
    ProgramRun run;
    RECT box = {};
    std::u16string caption;
    run.Step([] { PostCommand(IDM_ABOUT); }).Step([&] {
        HWND about = AboutBox();
        ASSERT_NE(about, nullptr);
        GetWindowRect(about, &box);
        caption = WindowText(about);
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(caption, u"Pendrall");
    int width = box.right - box.left, height = box.bottom - box.top;
    // Without a real box the rectangle stays all zero, and the positions below would be worked out
    // from nothing.
    ASSERT_GT(width, 0);
    EXPECT_EQ(box.left, std::max(0, (240 - width) / 2));
    EXPECT_EQ(box.top, std::max(0, (294 - height) / 2)) << "client sizes used as screen coordinates";
}

// Two ways by key, two by a command posted straight to the box, and one by a tap on its caption.
enum class AboutClose { Enter, Escape, PostOk, PostCancel, CloseBox };

class AboutClosing : public ::testing::TestWithParam<AboutClose> {};

// The box first gets two commands that are not its own, one of them the program's exit command,
// and must still be open a step later. Only then is the way under test used, so a box closed by
// the wrong command is not mistaken for a success.
TEST_P(AboutClosing, OnlyOkAndCancelCloseIt) {
    ProgramRun run;
    bool openAfterOther = false, closed = false, mainFocused = false;
    run.Step([] { PostCommand(IDM_ABOUT); })
        .Step([] {
            PostMessageW(AboutBox(), WM_COMMAND, MAKEWPARAM(1234, 0), 0);
            PostMessageW(AboutBox(), WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
        })
        .Step([&] {
            HWND about = AboutBox();
            openAfterOther = about != nullptr;
            switch (GetParam()) {
            case AboutClose::Enter: PressEnter(); break;
            case AboutClose::Escape: PressEscape(); break;
            case AboutClose::PostOk: PostMessageW(about, WM_COMMAND, IDOK, 0); break;
            // The 1 in the high word makes the whole wParam 65538 instead of 2. The box closes
            // only if its procedure compares the low word.
            case AboutClose::PostCancel: PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0); break;
            case AboutClose::CloseBox: TapCaption(about, kCloseBox); break;
            }
        })
        .Step([&] {
            closed = AboutBox() == nullptr;
            mainFocused = GetFocus() == MainWindow();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(openAfterOther);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(mainFocused) << "the main window takes the focus back";
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutClosing,
                         ::testing::Values(AboutClose::Enter, AboutClose::Escape, AboutClose::PostOk,
                                           AboutClose::PostCancel, AboutClose::CloseBox));

// The procedures are called directly, without a window. FALSE tells the dialog manager that the
// message was not handled.
TEST(About, ProcedureAnswersOnlyItsOwnMessages) {
    // Unhandled messages and other commands are left to the dialog manager.
    EXPECT_EQ(AboutDlgProc(nullptr, WM_COMMAND, 1234, 0), FALSE);
    EXPECT_EQ(AboutDlgProc(nullptr, WM_TIMER, 0, 0), FALSE);
    EXPECT_EQ(OptionsDlgProc(nullptr, WM_COMMAND, 1234, 0), FALSE);
    EXPECT_EQ(PlayTimeDlgProc(nullptr, WM_COMMAND, 1234, 0), FALSE);
    EXPECT_EQ(PlayTimeDlgProc(nullptr, WM_PAINT, 0, 0), FALSE);
}

// ---- The clock behind a dialog ----

class ClockBehind : public ::testing::TestWithParam<WORD> {};

// The tap in the lower half starts side A on its 300 seconds. After 3 seconds behind the open
// dialog 297 are left, drawn as 0:04:57, and one second after it closes 296. The text record is
// cleared once the dialog is up, so the count covers what was drawn behind it.
TEST_P(ClockBehind, TheRunningClockCountsOnWhileTheDialogIsOpen) {
    ProgramRun run;
    INT behind = 0, afterClose = 0;
    int sideAfterTap = 0;
    int drawnBehind = 0;
    bool open = false;
    run.Step([] { TapClient(120, 200); }).Step([this] { PostCommand(GetParam()); }).Step([] {
        platform_test::ClearTextRecord();
    });
    // A tap on side A's half beside the dialog: the disabled main window takes none.
    run.Advance(3000).Step([] { TapClient(5, 10); }).Step([&] {
        // Everything is read before Escape, while the dialog is still open.
        open = OwnedWindow() != nullptr;
        sideAfterTap = gameState.activeSide;
        behind = gameState.remainingA;
        drawnBehind = CountDrawn(u"0:04:57", true);
        PressEscape();
    });
    run.Advance(1000).Step([&] { afterClose = gameState.remainingA; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(open);
    EXPECT_EQ(sideAfterTap, 1) << "side A still runs";
    EXPECT_EQ(behind, 297);
    EXPECT_GE(drawnBehind, 1) << "the time is redrawn behind the dialog";
    EXPECT_EQ(afterClose, 296);
}

// The seed's own dialogs; the Time control dialog holds the game instead (below).
INSTANTIATE_TEST_SUITE_P(Dialogs, ClockBehind, ::testing::Values(IDM_ABOUT, IDM_OPTIONS, IDM_SET_PLAY_TIME));

// The board cannot be used beside the Time control dialog, so the game stands while it is open, shown paused,
// and runs on from where it stood once it closes.
TEST(TimeControlHold, TheGameStandsWhileTheDialogIsOpen) {
    ProgramRun run;
    INT behind = 0, afterClose = 0;
    // Both flags start opposite to what is expected, so a step that did not run cannot pass.
    BYTE pausedBehind = 0, pausedAfter = 1;
    int pausedShown = 0;
    // One second is played before the dialog opens, which leaves 299. The 3 seconds behind it cost
    // nothing, and one more after it closes leaves 298; a clock that ran on would have come to
    // 295.
    run.Step([] { TapClient(120, 200); }).Advance(1000).Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([] {
        platform_test::ClearTextRecord();
    });
    run.Advance(3000).Step([&] {
        behind = gameState.remainingA;
        pausedBehind = gameState.paused;
        pausedShown = CountDrawn(u"Paused!", false);
        PressEscape();
    });
    run.Advance(1000).Step([&] {
        afterClose = gameState.remainingA;
        pausedAfter = gameState.paused;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(behind, 299) << "nothing is charged while the dialog is open";
    EXPECT_EQ(pausedBehind, 1);
    EXPECT_GE(pausedShown, 1) << "the status line says the game stands";
    EXPECT_EQ(pausedAfter, 0);
    EXPECT_EQ(afterClose, 298);
}

// ---- Exit and close ----

void TapRect(const RECT& r) { platform_test::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The menu way takes two steps, one to open the popup and one to tap the item, while the key does
// it in one.
enum class Leave { ExitItem, AltF4 };

class LeaveProgram : public ::testing::TestWithParam<Leave> {};

TEST_P(LeaveProgram, EndsWithZeroAfterOneTeardown) {
    ProgramRun run;
    // The run must not close the program once the steps are used up, or a way out that does
    // nothing would still end with 0. The check that no idle turns followed the steps relies on
    // this.
    run.NoAutoExit();
    bool timerRan = false;
    run.Step([] { TapClient(120, 200); }).Advance(1000).Step([&] {
        // Shows that a timer was running, so that the 0 found after the run means it was stopped.
        timerRan = gameState.clockTimerId != 0;
        // Cleared just before leaving, so that sounds from the game itself are not counted with
        // the teardown.
        platform_test::ClearSoundRecord();
        if (GetParam() == Leave::AltF4) {
            platform_test::Key(VK_F4, 0, FALT);
        } else {
            TapRect(plat::MenuBarButtonRect(plat::MenuBarOf(MainWindow()), 0));  // NewGame
        }
    });
    // The choice is made while the script is being put together, before Run. With the key the
    // program has already ended by then, and there is no popup to tap.
    if (GetParam() == Leave::ExitItem)
        run.Step([] {
            HWND popup = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow()));
            ASSERT_NE(popup, nullptr);
            // The position counts separators as well, so an entry added above this one moves it
            // and the number has to follow.
            TapRect(plat::PopupMenuItemRect(popup, 14));  // "E&xit", after the games, presets, More presets, undo and separators
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(gameState.clockTimerId, 0u);
    EXPECT_EQ(CountSounds(u""), 1) << "TeardownGame runs once, stopping any sound";
    EXPECT_EQ(run.idleTurnsAfterSteps(), 0) << "the program ended by itself";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveProgram, ::testing::Values(Leave::ExitItem, Leave::AltF4));

// The stored 1 shows the box checked and the tap clears it, so OK would store 0. Finding 1
// afterwards means that the key cancelled the dialog.
TEST(Exit, AltF4InADialogClosesOnlyTheDialog) {
    StoreSetting(u"DisablePowerSave", 1);
    ProgramRun run;
    bool mainAfter = false, dialogAfter = true;
    run.Step([] { PostCommand(IDM_OPTIONS); })
        .Step([] { TapWindow(GetDlgItem(OptionsDialog(), IDC_NO_POWER_OFF)); })
        .Step([] { platform_test::Key(VK_F4, 0, FALT); })
        .Step([&] {
            // The accelerators are not translated in the dialog's loop: the key closes the dialog, as Cancel.
            mainAfter = MainWindow() != nullptr;
            dialogAfter = OptionsDialog() != nullptr;
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(mainAfter);
    EXPECT_FALSE(dialogAfter);
    // Starts at the value OK would have stored, so a read that fills in nothing fails too.
    DWORD power = 0;
    EXPECT_TRUE(ReadSetting(u"DisablePowerSave", &power));
    EXPECT_EQ(power, 1u) << "nothing stored";
}

}  // namespace
