// SPDX-License-Identifier: MIT
// The Time control dialog through its real modal loop: what it shows, each field's range and its message, what
// OK stores, Cancel, the mode buttons, and its place on the screen.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/game_state.h"
#include "clock/control_text.h"
#include "settings/settings_store.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

using namespace app_test;

namespace {

// Opens the dialog by posting IDM_TIME_CONTROL, works on it in steps queued on a ProgramRun, and
// compares what the steps saw and what was saved once Run() has returned. Steps pass their
// findings out through locals captured by reference, so those locals must outlive Run(). Values
// reach the fields in two ways: SetDlgItemTextW writes them directly, while TypeInto taps a field
// and types, which brings in focus and the length limit. The parameterized suites send their table
// rows down one path that handles both an accepted OK and a refusal in an "Error!" box. Settings a
// test starts from are stored before the dialog opens.
HWND Dialog() { return FindCaption(u"Time control"); }
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }

// The zeroed buffer makes a failed read come back as an empty string, so an empty result can mean
// an empty field or a control that was not found. Text past 63 characters is cut.
std::u16string FieldText(HWND dialog, int id) {
    WCHAR buffer[64] = {};
    GetDlgItemTextW(dialog, id, buffer, 64);
    return buffer;
}

bool Checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Goes by screen position, like a person's tap, so the control's own click handling runs.
// BM_SETCHECK, used in the Entry suite, changes the mark without a click.
void TapWindow(HWND window) {
    POINT centre = WindowCentre(window);
    platform_test::Tap(centre.x, centre.y);
}

// The order matters: OkStoresEveryValue pairs these names by index with its expected values. The
// text setting "Control" is not in the list, and StoredControl() reads that one.
const char16_t* const kNames[] = {u"TimeControl", u"PlayTime",      u"PlayTimeB", u"IncrementSeconds",
                                  u"Stage2Moves", u"Stage2Minutes", u"ShowTenths"};

// True only while none of the names can be read, whatever their values. It therefore says
// something only in tests that stored none of them beforehand.
bool NothingStored() {
    DWORD value = 0;
    for (const char16_t* name : kNames)
        if (ReadSetting(name, &value)) return false;
    return true;
}

// ---- What it shows ----

TEST(TimeControlDialog, OpensWithTheDefaultsAndFitsTheScreen) {
    ProgramRun run;
    // Each flag starts at the opposite of what is expected, so a step that never ran makes the
    // checks below fail.
    bool sudden = false, others = true, same = false, bDisabled = false, minutesFocused = false;
    std::u16string hoursA, minutesA, hoursB, minutesB, increment, moves, stageMinutes;
    RECT box = {};
    run.Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([&] {
        HWND d = Dialog();
        // A fatal assertion leaves only this lambda, not the test. The locals then keep their
        // starting values and the checks after Run() fail as well.
        ASSERT_NE(d, nullptr);
        sudden = Checked(d, IDC_MODE_SUDDEN_DEATH);
        others = Checked(d, IDC_MODE_FISCHER) || Checked(d, IDC_MODE_BRONSTEIN) || Checked(d, IDC_MODE_SIMPLE_DELAY);
        hoursA = FieldText(d, IDC_HOURS_A);
        minutesA = FieldText(d, IDC_MINUTES_A);
        hoursB = FieldText(d, IDC_HOURS_B);
        minutesB = FieldText(d, IDC_MINUTES_B);
        increment = FieldText(d, IDC_INCREMENT);
        moves = FieldText(d, IDC_STAGE2_MOVES);
        stageMinutes = FieldText(d, IDC_STAGE2_MINUTES);
        same = Checked(d, IDC_SAME_AS_A);
        bDisabled = !IsWindowEnabled(GetDlgItem(d, IDC_MINUTES_B));
        minutesFocused = GetFocus() == GetDlgItem(d, IDC_MINUTES_A);
        GetWindowRect(d, &box);
        // Every control inside the dialog's own rectangle.
        for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r = {};
            GetWindowRect(child, &r);
            EXPECT_GE(r.left, box.left) << std::string(WindowText(child).begin(), WindowText(child).end());
            EXPECT_LE(r.right, box.right);
            EXPECT_LE(r.bottom, box.bottom);
        }
        // Reading has to be finished by now: Escape closes the dialog, and its controls go with
        // it.
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(sudden);
    EXPECT_FALSE(others);
    EXPECT_EQ(hoursA, u"0");
    EXPECT_EQ(minutesA, u"5");
    EXPECT_EQ(hoursB, u"0");
    EXPECT_EQ(minutesB, u"5");
    EXPECT_EQ(increment, u"0");
    EXPECT_EQ(moves, u"0");
    EXPECT_EQ(stageMinutes, u"0");
    EXPECT_TRUE(same);
    EXPECT_TRUE(bDisabled) << "side B follows side A";
    EXPECT_TRUE(minutesFocused);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, 240);
    EXPECT_GE(box.top, 26) << "below the taskbar";
    EXPECT_LE(box.bottom, 294) << "above the menu bar";
    EXPECT_TRUE(NothingStored()) << "opening stores nothing";
}

TEST(TimeControlDialog, ShowsTheStoredControl) {
    // Mode 3 is the simple delay, as the button check below shows. PlayTimeB is a nonzero time of
    // its own, which has to leave "same as A" unchecked.
    StoreSetting(u"TimeControl", 3);
    StoreSetting(u"PlayTime", 95);
    StoreSetting(u"PlayTimeB", 30);
    StoreSetting(u"IncrementSeconds", 15);
    StoreSetting(u"Stage2Moves", 40);
    StoreSetting(u"Stage2Minutes", 20);
    StoreSetting(u"ShowTenths", 1);
    ProgramRun run;
    bool delay = false, same = true, tenths = false;
    std::u16string fields;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([&] {
        HWND d = Dialog();
        ASSERT_NE(d, nullptr);
        delay = Checked(d, IDC_MODE_SIMPLE_DELAY) && !Checked(d, IDC_MODE_SUDDEN_DEATH);
        same = Checked(d, IDC_SAME_AS_A);
        tenths = Checked(d, IDC_SHOW_TENTHS);
        for (int id : {IDC_HOURS_A, IDC_MINUTES_A, IDC_HOURS_B, IDC_MINUTES_B, IDC_INCREMENT, IDC_STAGE2_MOVES,
                       IDC_STAGE2_MINUTES})
            fields += FieldText(d, id) + u" ";
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(delay);
    EXPECT_FALSE(same);
    EXPECT_TRUE(tenths);
    // The 95 minutes split into 1 hour and 35 minutes, the 30 into 0 and 30, and the other values
    // appear as stored. The loop puts a space after each field, hence the one at the end.
    EXPECT_EQ(fields, u"1 35 0 30 15 40 20 ");
}

// ---- Ranges ----

struct EntryCase {
    const char16_t* field;  // what the case is about
    // The entries are text, not numbers, so that a case can hold an empty field or a number too
    // large for 32 bits.
    const char16_t* hoursA;
    const char16_t* minutesA;
    bool sameAsA;
    const char16_t* hoursB;
    const char16_t* minutesB;
    const char16_t* increment;
    const char16_t* moves;
    const char16_t* stageMinutes;
    const char16_t* refusal;  // null: accepted
};

const char16_t kSideA[] = u"Side A's time is between 1 minute and 10 hours (or 600 minutes).";
const char16_t kSideB[] = u"Side B's time is between 1 minute and 10 hours (or 600 minutes).";
const char16_t kIncrement[] = u"The increment or delay is between 0 and 600 seconds.";
const char16_t kMoves[] = u"The moves before stage 2 are between 0 (no stage 2) and 999.";
const char16_t kStageMinutes[] = u"The minutes of stage 2 are between 0 and 600.";

class Entry : public ::testing::TestWithParam<EntryCase> {};

// One chain of steps serves both outcomes. After a refusal the third step dismisses the box and
// the fourth finds the dialog still open and leaves it with Escape. After an accepted entry both
// find nothing and do nothing, and the last step sees the dialog closed either way.
TEST_P(Entry, EachFieldIsRefusedOutsideItsRangeWithItsMessage) {
    const EntryCase& c = GetParam();
    ProgramRun run;
    int boxes = 0;
    bool rightText = false, kept = false, closed = false;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([&] {
            HWND d = Dialog();
            ASSERT_NE(d, nullptr);
            // Setting the text directly gets past the limit on typed length. That is how "1000"
            // reaches the check of the stage 2 moves here, while the Typed suite shows that typing
            // it leaves "100".
            SetDlgItemTextW(d, IDC_HOURS_A, c.hoursA);
            SetDlgItemTextW(d, IDC_MINUTES_A, c.minutesA);
            SendMessageW(GetDlgItem(d, IDC_SAME_AS_A), BM_SETCHECK, c.sameAsA ? BST_CHECKED : BST_UNCHECKED, 0);
            SetDlgItemTextW(d, IDC_HOURS_B, c.hoursB);
            SetDlgItemTextW(d, IDC_MINUTES_B, c.minutesB);
            SetDlgItemTextW(d, IDC_INCREMENT, c.increment);
            SetDlgItemTextW(d, IDC_STAGE2_MOVES, c.moves);
            SetDlgItemTextW(d, IDC_STAGE2_MINUTES, c.stageMinutes);
            // BM_SETCHECK does not clear the other radio buttons of a group as a click does, so
            // sudden death is unchecked by hand. Fischer is not the mode the dialog opens with, so
            // finding 1 stored shows that OK wrote it.
            SendMessageW(GetDlgItem(d, IDC_MODE_FISCHER), BM_SETCHECK, BST_CHECKED, 0);
            SendMessageW(GetDlgItem(d, IDC_MODE_SUDDEN_DEATH), BM_SETCHECK, BST_UNCHECKED, 0);
            PressEnter();
        })
        .Step([&] {
            if (HWND box = FindCaption(u"Error!")) {
                ++boxes;
                // The test for null comes first because accepted cases have no message to look
                // for. A box that appears for one of them is still counted and fails the check on
                // boxes.
                rightText = c.refusal && HasChildText(box, c.refusal);
                // Closes the box only. The dialog stays open, and the next step looks at its
                // fields.
                PressEnter();
            }
        })
        .Step([&] {
            if (HWND d = Dialog()) {
                // Stays false when the entry was accepted, since the dialog is gone by then; it is
                // checked only for refusals.
                kept = FieldText(d, IDC_INCREMENT) == c.increment && FieldText(d, IDC_MINUTES_A) == c.minutesA;
                PressEscape();
            }
        })
        .Step([&] { closed = Dialog() == nullptr; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(closed);
    // Narrows the UTF-16 text to char for the failure messages, one unit at a time, which is
    // enough for the plain ASCII case names.
    std::string what(c.field, c.field + std::char_traits<char16_t>::length(c.field));
    if (c.refusal) {
        EXPECT_EQ(boxes, 1) << what;
        EXPECT_TRUE(rightText) << what;
        EXPECT_TRUE(kept) << what << ": the dialog stays open as left";
        EXPECT_TRUE(NothingStored()) << what;
    } else {
        EXPECT_EQ(boxes, 0) << what;
        // Starts at a value that is not expected, so a read that leaves it untouched cannot pass
        // for a stored mode.
        DWORD mode = 9;
        EXPECT_TRUE(ReadSetting(u"TimeControl", &mode));
        EXPECT_EQ(mode, 1u);
    }
}

// The first row puts the increment, moves and stage minutes at their upper limits. "A 601" is 1
// hour and 541 minutes, 60 + 541 = 601, so the sum is what gets refused. "increment wraps" is 2 to
// the power 32, which would turn into an acceptable 0 if it were cut to 32 bits. The stage minutes
// rows give 40 moves, because 0 moves means no stage 2.
INSTANTIATE_TEST_SUITE_P(
    Fields, Entry,
    ::testing::Values(EntryCase{u"all in range", u"1", u"30", false, u"0", u"45", u"600", u"999", u"600", nullptr},
                      EntryCase{u"A empty", u"", u"30", true, u"", u"", u"0", u"0", u"0", kSideA},
                      EntryCase{u"A zero", u"0", u"0", true, u"", u"", u"0", u"0", u"0", kSideA},
                      EntryCase{u"A 601", u"1", u"541", true, u"", u"", u"0", u"0", u"0", kSideA},
                      EntryCase{u"A 10 hours", u"10", u"0", true, u"", u"", u"0", u"0", u"0", kSideA},
                      EntryCase{u"B zero", u"0", u"5", false, u"0", u"0", u"0", u"0", u"0", kSideB},
                      EntryCase{u"B 601", u"0", u"5", false, u"0", u"601", u"0", u"0", u"0", kSideB},
                      EntryCase{u"B ignored when same", u"0", u"5", true, u"", u"", u"0", u"0", u"0", nullptr},
                      EntryCase{u"increment 601", u"0", u"5", true, u"", u"", u"601", u"0", u"0", kIncrement},
                      EntryCase{u"increment empty", u"0", u"5", true, u"", u"", u"", u"0", u"0", kIncrement},
                      EntryCase{u"increment wraps", u"0", u"5", true, u"", u"", u"4294967296", u"0", u"0",
                                kIncrement},
                      EntryCase{u"moves 1000", u"0", u"5", true, u"", u"", u"0", u"1000", u"0", kMoves},
                      EntryCase{u"stage minutes 601", u"0", u"5", true, u"", u"", u"0", u"40", u"601",
                                kStageMinutes},
                      EntryCase{u"stage minutes empty", u"0", u"5", true, u"", u"", u"0", u"40", u"",
                                kStageMinutes}));

// ---- Typing ----

// The field under a tap takes the typed digits in place of its text.
void TypeInto(ProgramRun& run, int id, const std::u16string& digits) {
    // The steps run after this function has returned, so id and digits are captured by value;
    // references would dangle. Typing waits for a second step, so that the tap has been handled
    // and the focus has moved.
    run.Step([id] { TapWindow(GetDlgItem(Dialog(), id)); }).Step([id, digits] {
        HWND field = GetDlgItem(Dialog(), id);
        // A disabled field does not take the focus, so "same as A" must be unchecked before
        // anything is typed into side B's time.
        EXPECT_EQ(GetFocus(), field) << id;
        SendMessageW(field, EM_SETSEL, 0, -1);
        platform_test::TypeText(digits);
    });
}

struct TypedCase {
    // The field under test. When it is not side A's hours, the test first types 0 there.
    int id;
    const char16_t* typed;
    const char16_t* shown;    // what the field holds after the typing
    const char16_t* refusal;  // null: accepted, and `stored` under `name`
    const char16_t* name;
    DWORD stored;
};

class Typed : public ::testing::TestWithParam<TypedCase> {};

// Unlike Entry, this goes through taps and keys, so a field can drop digits before OK judges the
// rest. "Same as A" is tapped off first in every case, which lets the side B rows take the focus.
TEST_P(Typed, EachFieldTakesTheDigitsOfItsRange) {
    const TypedCase& c = GetParam();
    ProgramRun run;
    std::u16string shown;
    bool refusedRight = false;
    int boxes = 0;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([] { TapWindow(GetDlgItem(Dialog(), IDC_SAME_AS_A)); });
    // Side A's hours 0, so that its minutes alone make its time.
    if (c.id != IDC_HOURS_A) TypeInto(run, IDC_HOURS_A, u"0");
    TypeInto(run, c.id, c.typed);
    run.Step([&] {
           // Read before Enter, because an accepted OK closes the dialog and the field with it.
           shown = FieldText(Dialog(), c.id);
           PressEnter();
       })
        .Step([&] {
            if (HWND box = FindCaption(u"Error!")) {
                ++boxes;
                refusedRight = c.refusal && HasChildText(box, c.refusal);
                PressEnter();
            }
        })
        .Step([] {
            if (Dialog()) PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, c.shown);
    if (c.refusal) {
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(refusedRight);
    } else {
        EXPECT_EQ(boxes, 0);
        DWORD value = 0;
        // Only accepted rows get here; refused rows carry a null name that must not be looked up.
        EXPECT_TRUE(ReadSetting(c.name, &value));
        EXPECT_EQ(value, c.stored);
    }
}

// Typing "1000" into the moves leaves "100", as the fourth digit is not taken, and 100 is then
// stored. "601" fits into three digits, so OK has to refuse it. The hours row keeps the default 5
// minutes, making 10 hours 5 minutes, or 605 minutes, past the limit of 600.
INSTANTIATE_TEST_SUITE_P(
    Fields, Typed,
    ::testing::Values(TypedCase{IDC_MINUTES_A, u"120", u"120", nullptr, u"PlayTime", 120},
                      TypedCase{IDC_MINUTES_A, u"601", u"601", kSideA, nullptr, 0},
                      TypedCase{IDC_HOURS_A, u"10", u"10", kSideA, nullptr, 0},
                      TypedCase{IDC_MINUTES_B, u"150", u"150", nullptr, u"PlayTimeB", 150},
                      TypedCase{IDC_MINUTES_B, u"601", u"601", kSideB, nullptr, 0},
                      TypedCase{IDC_INCREMENT, u"123", u"123", nullptr, u"IncrementSeconds", 123},
                      TypedCase{IDC_INCREMENT, u"601", u"601", kIncrement, nullptr, 0},
                      TypedCase{IDC_STAGE2_MOVES, u"456", u"456", nullptr, u"Stage2Moves", 456},
                      TypedCase{IDC_STAGE2_MOVES, u"1000", u"100", nullptr, u"Stage2Moves", 100},
                      TypedCase{IDC_STAGE2_MINUTES, u"150", u"150", nullptr, u"Stage2Minutes", 150},
                      TypedCase{IDC_STAGE2_MINUTES, u"601", u"601", kStageMinutes, nullptr, 0}));

// ---- OK and Cancel ----

TEST(TimeControlDialog, OkStoresEveryValue) {
    // The mode and "same as A" are changed by real taps, because the checks that follow depend on
    // what a click does: clearing the previous mode and enabling side B's fields.
    ProgramRun run;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_MODE_BRONSTEIN)); })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_SAME_AS_A)); })
        .Step([] {
            HWND d = Dialog();
            EXPECT_TRUE(Checked(d, IDC_MODE_BRONSTEIN));
            EXPECT_FALSE(Checked(d, IDC_MODE_SUDDEN_DEATH)) << "one mode at a time";
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_MINUTES_B))) << "side B's own time now";
            SetDlgItemTextW(d, IDC_HOURS_A, u"1");
            SetDlgItemTextW(d, IDC_MINUTES_A, u"30");
            SetDlgItemTextW(d, IDC_HOURS_B, u"0");
            SetDlgItemTextW(d, IDC_MINUTES_B, u"45");
            SetDlgItemTextW(d, IDC_INCREMENT, u"5");
            SetDlgItemTextW(d, IDC_STAGE2_MOVES, u"40");
            SetDlgItemTextW(d, IDC_STAGE2_MINUTES, u"15");
        })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_SHOW_TENTHS)); })
        .Step(PressEnter)
        .Step([] { EXPECT_EQ(Dialog(), nullptr); });
    EXPECT_EQ(run.Run(), 0);
    // In the order of kNames: Bronstein is 2, 1 hour 30 minutes is 90, side B's 0 hours 45 minutes
    // is 45, then the increment, the moves, the stage minutes and the tenths box. A name added
    // there needs its value here.
    const DWORD expected[] = {2, 90, 45, 5, 40, 15, 1};
    for (size_t i = 0; i < std::size(kNames); ++i) {
        DWORD value = 0;
        EXPECT_TRUE(ReadSetting(kNames[i], &value)) << i;
        EXPECT_EQ(value, expected[i]) << i;
    }
}

TEST(TimeControlDialog, SameAsAStoresNoOwnTimeForB) {
    // With a time of its own stored for side B the dialog opens with "same as A" unchecked, so the
    // single tap below checks it.
    StoreSetting(u"PlayTimeB", 30);
    ProgramRun run;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_SAME_AS_A)); })
        .Step(PressEnter);
    EXPECT_EQ(run.Run(), 0);
    DWORD minutesB = 9;
    // The setting must still be readable and hold 0. The earlier 30, had it been left behind,
    // would keep giving side B its own time.
    EXPECT_TRUE(ReadSetting(u"PlayTimeB", &minutesB));
    EXPECT_EQ(minutesB, 0u);
}

TEST(TimeControlDialog, CancelStoresNothingAndLeavesTheGame) {
    ProgramRun run;
    GameState before = {}, after = {};
    // This tap on side B's half starts the game, so the dialog opens over a running one.
    run.Step([] { TapClient(120, 200); })
        .Step([&] {
            // Copies the state just before the dialog opens, as the baseline for the comparisons
            // after Run().
            before = gameState;
            PostCommand(IDM_TIME_CONTROL);
        })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_MODE_FISCHER)); })
        .Step([] {
            SetDlgItemTextW(Dialog(), IDC_INCREMENT, u"30");
            // 1000 minutes is over the limit of 600, so Cancel is tried after a refused OK as well
            // as after changed fields.
            SetDlgItemTextW(Dialog(), IDC_MINUTES_A, u"1000");
            PressEnter();  // refused first
        })
        .Step([] {
            if (HWND box = FindCaption(u"Error!")) {
                EXPECT_TRUE(HasChildText(box, kSideA));
                PressEnter();
            }
        })
        .Step(PressEscape)
        .Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(NothingStored());
    EXPECT_EQ(after.timeControl, before.timeControl);
    EXPECT_EQ(after.moveNumberA, before.moveNumberA);
    EXPECT_EQ(after.awaitingStart, 0) << "the game in progress goes on";
}

TEST(TimeControlDialog, PlaySetupGameStartsTheStoredControl) {
    ProgramRun run;
    GameState after = {};
    // OK only stores the control; the Play Setup Game command posted afterwards starts a game from
    // it.
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([] { TapWindow(GetDlgItem(Dialog(), IDC_MODE_FISCHER)); })
        .Step([] {
            SetDlgItemTextW(Dialog(), IDC_MINUTES_A, u"3");
            SetDlgItemTextW(Dialog(), IDC_INCREMENT, u"2");
            PressEnter();
        })
        .Step([] { PostCommand(IDM_PLAY_SETUP_GAME); })
        .Step([&] { after = gameState; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(after.timeControl, TC_FISCHER);
    // 3 minutes are 3 * 60 * 1000 = 180000 ms. Side B gets the same because "same as A" was left
    // checked, and the 2 second increment becomes 2000 ms.
    EXPECT_EQ(after.exactA, 180000);
    EXPECT_EQ(after.exactB, 180000);
    EXPECT_EQ(after.incrementMs, 2000);
}


// ---- Seconds and side B's own increment ----

const char16_t kSecondsA[] = u"Side A's seconds are between 0 and 59.";
const char16_t kSecondsB[] = u"Side B's seconds are between 0 and 59.";
const char16_t kIncrementB[] =
    u"Side B's own increment or delay is between 0 and 600 seconds (empty: as side A's).";

std::u16string StoredControl() {
    // The last argument 0 reads; the test at the end of the file passes 1 to write. A setting that
    // cannot be read gives the same empty string as one stored empty.
    WCHAR text[CONTROL_LINE_SIZE] = {};
    if (!AccessSettingString(nullptr, u"Control", text, CONTROL_LINE_SIZE, 0)) return u"";
    return text;
}

struct SecondsCase {
    const char* name;
    bool ownB;  // "same as A" unchecked first
    bool fischer;
    std::vector<std::pair<int, const char16_t*>> typed;  // in order, each field emptied first
    const char16_t* refusal;                              // null: accepted
    // In milliseconds. Refused cases leave them at 0, since the test returns before comparing
    // them.
    INT msA, msB, incrementA, incrementB;                 // the stored control's first stage
    bool asLine;                                          // stored as a line of text, not today's values
};

class Seconds : public ::testing::TestWithParam<SecondsCase> {};

// An accepted entry is checked twice: the control line shown in the dialog must parse to the
// expected times, and the stored form must agree with it. A refused one must leave both the
// numeric settings and the text setting untouched.
TEST_P(Seconds, FieldsTakeSecondsAndSideBsIncrement) {
    const SecondsCase& c = GetParam();
    ProgramRun run;
    std::u16string line;
    int boxes = 0;
    bool refusedRight = false;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); });
    // Comes before the typing, as side B's time fields are disabled while "same as A" is checked.
    if (c.ownB) run.Step([] { TapWindow(GetDlgItem(Dialog(), IDC_SAME_AS_A)); });
    if (c.fischer) run.Step([] { TapWindow(GetDlgItem(Dialog(), IDC_MODE_FISCHER)); });
    for (const auto& [id, text] : c.typed) TypeInto(run, id, text);
    run.Step([&] {
           line = FieldText(Dialog(), IDC_CONTROL_LINE);
           PressEnter();
       })
        .Step([&] {
            if (HWND box = FindCaption(u"Error!")) {
                ++boxes;
                refusedRight = c.refusal && HasChildText(box, c.refusal);
                PressEnter();
            }
        })
        .Step([] {
            if (Dialog()) PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    if (c.refusal) {
        EXPECT_EQ(boxes, 1) << c.name;
        EXPECT_TRUE(refusedRight) << c.name;
        EXPECT_TRUE(NothingStored()) << c.name;
        EXPECT_EQ(StoredControl(), u"") << c.name;
        return;
    }
    EXPECT_EQ(boxes, 0) << c.name;
    // The line followed the fields, and what is stored plays what the fields said.
    ControlPlan shown = {}, stored = {};
    // Fatal, because the stages compared below mean nothing if the line did not parse.
    ASSERT_TRUE(ParseControlText(reinterpret_cast<LPCWSTR>(line.c_str()), &shown, nullptr)) << c.name;
    EXPECT_EQ(shown.stages[0].msA, c.msA) << c.name;
    EXPECT_EQ(shown.stages[0].msB, c.msB) << c.name;
    EXPECT_EQ(shown.stages[0].incrementA, c.incrementA) << c.name;
    EXPECT_EQ(shown.stages[0].incrementB, c.incrementB) << c.name;
    std::u16string kept = StoredControl();
    if (c.asLine) {
        ASSERT_TRUE(ParseControlText(reinterpret_cast<LPCWSTR>(kept.c_str()), &stored, nullptr)) << c.name;
        // Compares the parsed plans instead of the strings, so a different spelling of the same
        // control would still pass.
        EXPECT_TRUE(PlansEqual(&stored, &shown)) << c.name;
    } else {
        EXPECT_EQ(kept, u"") << c.name << ": today's values hold it";
        DWORD minutes = 0;
        EXPECT_TRUE(ReadSetting(u"PlayTime", &minutes));
        // Without a line, the time has to be whole minutes in PlayTime: 7 minutes give 7 * 60000 =
        // 420000 ms.
        EXPECT_EQ(INT(minutes) * 60000, c.msA);
    }
}

// 2 minutes 30 seconds are 150000 ms and side B's 3:15 is 195000 ms; such seconds, or an increment
// of side B's own, need the line. Whole minutes with equal increments do not. 9 hours, 60 minutes
// and 1 second make 36001 seconds, one past 10 hours, and 59 seconds alone are one short of the
// minimum.
INSTANTIATE_TEST_SUITE_P(
    Fields, Seconds,
    ::testing::Values(
        SecondsCase{"side A's seconds, side B the same", false, false,
                    {{IDC_HOURS_A, u"0"}, {IDC_MINUTES_A, u"2"}, {IDC_SECONDS_A, u"30"}}, nullptr, 150000, 150000, 0,
                    0, true},
        SecondsCase{"side B's own seconds", true, false,
                    {{IDC_MINUTES_B, u"3"}, {IDC_SECONDS_B, u"15"}}, nullptr, 300000, 195000, 0, 0, true},
        SecondsCase{"whole minutes stay today's values", false, false,
                    {{IDC_MINUTES_A, u"7"}, {IDC_SECONDS_A, u"00"}}, nullptr, 420000, 420000, 0, 0, false},
        SecondsCase{"side B's own increment", false, true,
                    {{IDC_INCREMENT, u"5"}, {IDC_INCREMENT_B, u"10"}}, nullptr, 300000, 300000, 5000, 10000, true},
        SecondsCase{"side B's increment left empty plays A's", false, true,
                    {{IDC_INCREMENT, u"5"}, {IDC_INCREMENT_B, u""}}, nullptr, 300000, 300000, 5000, 5000, false},
        SecondsCase{"side A's seconds 60", false, false, {{IDC_SECONDS_A, u"60"}}, kSecondsA, 0, 0, 0, 0, false},
        SecondsCase{"side B's seconds 75", true, false, {{IDC_SECONDS_B, u"75"}}, kSecondsB, 0, 0, 0, 0, false},
        SecondsCase{"under a minute", false, false,
                    {{IDC_HOURS_A, u"0"}, {IDC_MINUTES_A, u"0"}, {IDC_SECONDS_A, u"59"}}, kSideA, 0, 0, 0, 0, false},
        SecondsCase{"past 10 hours", false, false,
                    {{IDC_HOURS_A, u"9"}, {IDC_MINUTES_A, u"60"}, {IDC_SECONDS_A, u"1"}}, kSideA, 0, 0, 0, 0, false},
        SecondsCase{"side B's increment 601", false, true,
                    {{IDC_INCREMENT, u"5"}, {IDC_INCREMENT_B, u"601"}}, kIncrementB, 0, 0, 0, 0, false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so other
        // characters become underscores. Two case names that differ only in such characters would
        // collide. The cast keeps isalnum defined for negative char values.
        std::string name;
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

// A stored line with seconds and side B's own times comes back into the fields; typing one there does too.
// The line as the dialog writes it: a Fischer control of each side's seconds and increment.
std::u16string FischerLine(INT secondsA, INT secondsB, INT incrementA, INT incrementB) {
    ControlPlan plan = {};
    plan.stageCount = 1;
    plan.stages[0] = ControlStage{0, secondsA * 1000, secondsB * 1000, STAGE_FISCHER, incrementA * 1000,
                                  incrementB * 1000};
    WCHAR text[CONTROL_LINE_SIZE] = {};
    // Not ASSERT_TRUE: a fatal assertion needs a function returning void, and this one returns the
    // text.
    EXPECT_TRUE(FormatControlText(&plan, text, CONTROL_LINE_SIZE));
    return text;
}

TEST(TimeControlDialog, ShowsSecondsAndSideBsIncrementFromTheLine) {
    // 150 seconds have to show as 0 2 30 and 200 seconds as 0 3 20. The increments differ, so side
    // B's field must show its own 3.
    std::u16string line = FischerLine(150, 200, 2, 3);
    std::vector<WCHAR> stored(line.begin(), line.end());
    // Copying from begin() to end() leaves out the terminating zero, so it is added here.
    stored.push_back(0);
    ASSERT_TRUE(AccessSettingString(nullptr, u"Control", stored.data(), CONTROL_LINE_SIZE, 1));
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The increments are equal this time, which
    // should leave side B's increment field empty.
    const std::u16string typedLine = FischerLine(3725, 3600, 4, 4);
    ProgramRun run;
    std::u16string atOpen, typed;
    bool ownB = false;
    auto fields = [](HWND d) {
        std::u16string all;
        for (int id : {IDC_HOURS_A, IDC_MINUTES_A, IDC_SECONDS_A, IDC_HOURS_B, IDC_MINUTES_B, IDC_SECONDS_B,
                       IDC_INCREMENT, IDC_INCREMENT_B})
            all += FieldText(d, id) + u" ";
        return all;
    };
    run.Step([] { PostCommand(IDM_TIME_CONTROL); }).Step([&] {
        HWND d = Dialog();
        ASSERT_NE(d, nullptr);
        atOpen = fields(d);
        ownB = !Checked(d, IDC_SAME_AS_A) && Checked(d, IDC_MODE_FISCHER);
    });
    // The dialog is still open from the step before. The typed line replaces the stored one, and
    // the fields must follow it without OK.
    TypeInto(run, IDC_CONTROL_LINE, typedLine);
    run.Step([&] {
        typed = fields(Dialog());
        PressEscape();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(atOpen, u"0 2 30 0 3 20 2 3 ");
    EXPECT_TRUE(ownB);
    // Seconds keep two digits, "05" and "00". The two spaces at the end are the one after the 4
    // and the one after side B's empty increment.
    EXPECT_EQ(typed, u"1 2 05 1 0 00 4  ") << "side B's increment as side A's: empty";
}

}  // namespace
