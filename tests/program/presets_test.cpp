// SPDX-License-Identifier: MIT
// Presets: saving the player's own under a name (and what is refused), their place in "More presets" in the
// order saved, removing them, a saved value that cannot be read, the common controls each starting its own
// control, and "Save as preset..." in the Time control dialog.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/control_text.h"
#include "clock/game_state.h"
#include "clock/time_control.h"
#include "settings/presets.h"
#include "settings/settings_store.h"
#include "shell/menu_bar.h"
#include "user/menu.h"
#include "user/popup_menu.h"

#include <ostream>
#include <string>
#include <vector>

using namespace app_test;

namespace {

// StoreRaw writes here directly, so this must be the subkey LoadPresets reads. Were they to
// differ, the unreadable values these tests plant would never reach the code under test.
constexpr WCHAR kPresetsKey[] = u"Software\\Orvane\\Pendrall\\Presets";

// Holds copies of both strings, since the buffers they are read into are gone once SavedPresets
// returns. The comparison is exact, case included, which lets a test prove which spelling of a
// name was kept.
struct Saved {
    std::u16string name;
    std::u16string line;
    bool operator==(const Saved&) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Saved. Each
// char16_t is narrowed to a char: text beyond ASCII prints garbled in a failure message, but
// comparisons are unaffected.
void PrintTo(const Saved& s, std::ostream* out) {
    *out << '"' << std::string(s.name.begin(), s.name.end()) << "\" = \"" << std::string(s.line.begin(), s.line.end())
         << '"';
}

// Reads the list as LoadPresets gives it, in its order. The arrays start uninitialised and only
// the first count rows are copied, so the loop must not run to PRESET_MAX.
std::vector<Saved> SavedPresets() {
    WCHAR names[PRESET_MAX][PRESET_NAME_MAX + 1];
    WCHAR lines[PRESET_MAX][CONTROL_LINE_SIZE];
    INT count = LoadPresets(names, lines);
    std::vector<Saved> out;
    for (INT i = 0; i < count; ++i) out.push_back({names[i], lines[i]});
    return out;
}

// A value put into the subkey as a hand or another program might.
void StoreRaw(LPCWSTR name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    DWORD disposition;
    // A fatal assertion needs a void function and leaves only this helper, so the calling test
    // carries on after a failure here.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPresetsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    // The size is in bytes and goes through as given, so a caller can store text without its
    // terminator or an odd number of bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void StoreRawText(LPCWSTR name, const std::u16string& text) {
    // The terminator is counted in the size: "300" is stored as (3 + 1) * 2 = 8 bytes.
    StoreRaw(name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(char16_t)));
}

// Gives the expected plan for a control text. It returns a value, so it can only use EXPECT: an
// unreadable line is reported and the test goes on with whatever plan there is.
ControlPlan Plan(const std::u16string& line) {
    ControlPlan plan{};
    EXPECT_TRUE(ParseControlText(line.c_str(), &plan, nullptr)) << std::string(line.begin(), line.end());
    return plan;
}

// "More presets" of the running program's NewGame menu, as a popup would show it now.
std::vector<plat::MenuItem> MorePresets() {
    HWND bar = plat::MenuBarOf(MainWindow());
    // The menu is asked of the live menu bar, so this helper has to be called from inside a step
    // of a ProgramRun, while the main window exists.
    HMENU newGame = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, IDM_NEWGAME_MENU));
    // Takes the first item that opens a submenu. With no such item the result is empty, which then
    // fails the caller's comparison of texts.
    for (const plat::MenuItem& item : plat::MenuItemsOf(newGame))
        if (item.flags & plat::kMenuPopup) return item.items;
    return {};
}

// Flattens one menu level for comparing: a separator becomes "-", and a submenu shows only its own
// text, so its items need a call of their own.
std::vector<std::u16string> Texts(const std::vector<plat::MenuItem>& items) {
    std::vector<std::u16string> out;
    for (const plat::MenuItem& item : items) out.push_back(item.separator ? u"-" : item.text);
    return out;
}

// In menu order, which is also the order of the command ids from IDM_PRESET_1_0 upwards. These
// eight fill indexes 0 to 7, so the separator is at 8 and the first saved preset at 9.
const std::vector<std::u16string> kCommonTexts = {u"1+0",   u"5+0",     u"10+5",       u"25+10",
                                                  u"90+30", u"G/90;d5", u"3600:b5x30", u"600:c25/300"};

// ---- Saving ----

struct SaveCase {
    const char16_t* name;
    const char16_t* line;
    INT result;
    const char16_t* storedName;  // what the list holds afterwards, when saved
    // Read only when storedName is set; a refused case leaves both null.
    const char16_t* storedLine;
};

// Each case compares the whole list with at most its own preset, so it counts on starting with
// none saved.
class SaveRefusal : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveRefusal, SavesOrRefusesWithItsReason) {
    const SaveCase& c = GetParam();
    EXPECT_EQ(SavePreset(c.name, c.line), c.result);
    // Stays empty for a refusal, so a refused preset that was stored all the same fails the test
    // too.
    std::vector<Saved> expected;
    if (c.storedName) expected.push_back({c.storedName, c.storedLine});
    EXPECT_EQ(SavedPresets(), expected);
}

// Lines are stored in seconds: 5+3 becomes 300+3, and G/90;d5 becomes 5400d5 as 90 * 60 = 5400.
// Outer spaces are trimmed from names. The two digit names mark the length limit: 24 characters
// are saved, 25 refused. A name with a line break gets the same answer as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveRefusal,
    ::testing::Values(SaveCase{u"Club night", u"5+3", PRESET_SAVED, u"Club night", u"300+3"},
                      SaveCase{u"  Blitz  ", u"3+2", PRESET_SAVED, u"Blitz", u"180+2"},
                      SaveCase{u"Go", u"3600:b5x30", PRESET_SAVED, u"Go", u"3600:b5x30"},
                      SaveCase{u"US", u"G/90;d5", PRESET_SAVED, u"US", u"5400d5"},
                      SaveCase{u"Rock & roll", u"*180", PRESET_SAVED, u"Rock & roll", u"*180"},
                      SaveCase{u"", u"5+3", PRESET_NAME_EMPTY, nullptr, nullptr},
                      SaveCase{u"    ", u"5+3", PRESET_NAME_EMPTY, nullptr, nullptr},
                      SaveCase{u"two\nlines", u"5+3", PRESET_NAME_EMPTY, nullptr, nullptr},
                      SaveCase{u"123456789012345678901234", u"300", PRESET_SAVED, u"123456789012345678901234",
                               u"300"},
                      SaveCase{u"1234567890123456789012345", u"300", PRESET_NAME_LONG, nullptr, nullptr},
                      SaveCase{u"Bad", u"abc", PRESET_CONTROL_UNREADABLE, nullptr, nullptr},
                      SaveCase{u"Empty", u"", PRESET_CONTROL_UNREADABLE, nullptr, nullptr}));

TEST(Presets, KeepTheirOrderAndANameSavedAgainKeepsItsPlace) {
    ASSERT_EQ(SavePreset(u"First", u"5+3"), PRESET_SAVED);
    ASSERT_EQ(SavePreset(u"Second", u"15+10"), PRESET_SAVED);
    ASSERT_EQ(SavePreset(u"Third", u"300"), PRESET_SAVED);
    // Replaces the line only: the entry stays second and keeps its first spelling, "Second", while
    // 15+10 gives way to 1500+10.
    EXPECT_EQ(SavePreset(u"second", u"25+10"), PRESET_SAVED) << "the same name in another case";
    EXPECT_EQ(SavedPresets(), (std::vector<Saved>{{u"First", u"300+3"}, {u"Second", u"1500+10"}, {u"Third", u"300"}}));
    EXPECT_TRUE(RemovePreset(u"First"));
    EXPECT_FALSE(RemovePreset(u"First")) << "gone already";
    // Removal gives up the place, so this counts as a new name and is added at the end.
    ASSERT_EQ(SavePreset(u"First", u"1+0"), PRESET_SAVED);
    EXPECT_EQ(SavedPresets(), (std::vector<Saved>{{u"Second", u"1500+10"}, {u"Third", u"300"}, {u"First", u"60+0"}}))
        << "saved again after its removal, it goes last";
}

TEST(Presets, AreRefusedBeyondWhatTheMenuHoldsButAKnownNameIsReplaced) {
    for (int i = 0; i < PRESET_MAX; ++i) {
        // One character counted up from '0' keeps the names distinct, and puts P1 at index 1,
        // where it is looked for below.
        std::u16string name = u"P" + std::u16string(1, char16_t(u'0' + i));
        ASSERT_EQ(SavePreset(name.c_str(), u"300"), PRESET_SAVED);
    }
    EXPECT_EQ(SavePreset(u"One more", u"300"), PRESET_FULL);
    // A full list refuses new names only; this one is known, so its line changes in place.
    EXPECT_EQ(SavePreset(u"P1", u"600"), PRESET_SAVED);
    std::vector<Saved> saved = SavedPresets();
    ASSERT_EQ(saved.size(), size_t(PRESET_MAX));
    EXPECT_EQ(saved[1], (Saved{u"P1", u"600"}));
    // Names compare as the settings file compares them, beyond ASCII too.
    ASSERT_TRUE(RemovePreset(u"P0"));
    // Takes the place that removing P0 freed. The list is full again, so the next save can succeed
    // only if both spellings count as one name.
    ASSERT_EQ(SavePreset(u"Блиц", u"3+2"), PRESET_SAVED);
    EXPECT_EQ(SavePreset(u"БЛИЦ", u"5+3"), PRESET_SAVED) << "the same name: replaced, though the list is full";
    saved = SavedPresets();
    ASSERT_EQ(saved.size(), size_t(PRESET_MAX));
    // The first spelling stays, with the line of the second save.
    EXPECT_EQ(saved.back(), (Saved{u"Блиц", u"300+3"}));
}

TEST(Presets, ValuesThatCannotBeReadArePassedOverAndLeftAlone) {
    DWORD number = 5;
    StoreRaw(u"A number", REG_DWORD, &number, sizeof number);
    StoreRawText(u"Nonsense", u"five minutes");
    StoreRawText(u"A name far too long for any menu item", u"300");
    // Ten bytes are the five characters of 300+2 without the terminator, so a reader that trusts
    // the stored text to end would run past it.
    StoreRaw(u"Not terminated", REG_SZ, u"300+2", 10);
    // Three bytes are one and a half characters, so the size does not divide evenly into char16_t.
    StoreRaw(u"Odd bytes", REG_SZ, "\x33\x00\x30", 3);
    StoreRawText(u"", u"300");
    StoreRawText(u"Good", u"5+3");
    std::vector<Saved> saved = SavedPresets();
    // Only a lower bound, because the unterminated and the odd-sized value may be either listed or
    // passed over. The loop below allows both, but demands that whatever is listed can be parsed.
    ASSERT_GE(saved.size(), 1u);
    // Stored last, so listed last. The line comes back as 5+3 and not 300+3: loading does not
    // rewrite it, saving does.
    EXPECT_EQ(saved.back(), (Saved{u"Good", u"5+3"}));
    for (const Saved& s : saved) {
        EXPECT_TRUE(s.name == u"Good" || s.name == u"Not terminated" || s.name == u"Odd bytes")
            << std::string(s.name.begin(), s.name.end());
        ControlPlan plan;
        EXPECT_TRUE(ParseControlText(s.line.c_str(), &plan, nullptr));
    }
    EXPECT_FALSE(RemovePreset(u"Missing"));
    // Removal goes by name and does not need a readable value. It also shows that loading the list
    // did not delete the entry.
    EXPECT_TRUE(RemovePreset(u"Nonsense")) << "still there to remove";
}

// ---- The menu ----

TEST(PresetMenu, ListsTheCommonControlsAndNothingElseWhileNoneIsSaved) {
    ProgramRun run;
    std::vector<plat::MenuItem> items;
    // The step fills a local by reference while Run is going, so the results are looked at only
    // after Run has returned.
    run.Step([&] { items = MorePresets(); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(Texts(items), kCommonTexts);
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id, IDM_PRESET_1_0 + i);
}

TEST(PresetMenu, ListsTheSavedOnesInOrderAndRemovesThem) {
    ASSERT_EQ(SavePreset(u"Club", u"45+15"), PRESET_SAVED);
    ASSERT_EQ(SavePreset(u"Rock & roll", u"3600:b5x30"), PRESET_SAVED);
    ProgramRun run;
    std::vector<plat::MenuItem> atStart, afterRemoval;
    // Starts as true, so the test fails if the step that sets it is never reached.
    bool gameOfRemovedOneStarted = true;
    run.Step([&] { atStart = MorePresets(); })
        .Step([] { PostCommand(IDM_REMOVE_PRESET_FIRST); })
        .Step([&] {
            afterRemoval = MorePresets();
            // Cleared first, so that a nonzero value in the next step can only come from the
            // command posted here.
            gameState.planned = 0;
            PostCommand(IDM_USER_PRESET_FIRST + 1);  // the second of the list as it was: none now
        })
        .Step([&] { gameOfRemovedOneStarted = gameState.planned != 0; });
    EXPECT_EQ(run.Run(), 0);
    std::vector<std::u16string> expected = kCommonTexts;
    // The ampersand is doubled in menu text, since a single one would mark the next letter as the
    // access key. The stored name keeps its single one.
    for (const char16_t* t : {u"-", u"Club", u"Rock && roll", u"-", u"&Remove preset"}) expected.push_back(t);
    EXPECT_EQ(Texts(atStart), expected);
    // Eight common controls, a separator, two saved presets, a separator and the removal submenu:
    // 8 + 1 + 2 + 1 + 1 = 13.
    ASSERT_EQ(atStart.size(), 13u);
    EXPECT_EQ(atStart[9].id, IDM_USER_PRESET_FIRST);
    EXPECT_EQ(atStart[10].id, IDM_USER_PRESET_FIRST + 1);
    ASSERT_TRUE(atStart[12].flags & plat::kMenuPopup);
    EXPECT_EQ(Texts(atStart[12].items), (std::vector<std::u16string>{u"Club", u"Rock && roll"}));
    // Removal ids run parallel to the ids that start a preset: the same offset means the same
    // entry of the list.
    EXPECT_EQ(atStart[12].items[1].id, IDM_REMOVE_PRESET_FIRST + 1);

    EXPECT_EQ(SavedPresets(), (std::vector<Saved>{{u"Rock & roll", u"3600:b5x30"}}));
    expected = kCommonTexts;
    for (const char16_t* t : {u"-", u"Rock && roll", u"-", u"&Remove preset"}) expected.push_back(t);
    EXPECT_EQ(Texts(afterRemoval), expected);
    EXPECT_FALSE(gameOfRemovedOneStarted) << "a command the menu no longer has starts nothing";
}

TEST(PresetMenu, APresetSpoiltSinceTheMenuWasMadeStartsNothing) {
    ASSERT_EQ(SavePreset(u"Club", u"45+15"), PRESET_SAVED);
    ProgramRun run;
    bool started = true;
    std::vector<plat::MenuItem> after;
    // Overwrites the saved value behind the running program's back, so the command posted next
    // refers to a preset that can no longer be parsed.
    run.Step([] { StoreRawText(u"Club", u"forty-five"); })
        .Step([] {
            gameState.planned = 0;
            PostCommand(IDM_USER_PRESET_FIRST);
        })
        .Step([&] {
            started = gameState.planned != 0;
            after = MorePresets();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(started);
    // The preset has gone from the menu along with its separators and the removal submenu, leaving
    // the common controls alone.
    EXPECT_EQ(Texts(after), kCommonTexts) << "the menu shows what the file holds now";
}

struct PickCase {
    WORD command;
    const char16_t* line;
    // In milliseconds: 25+10 gives 25 * 60 * 1000 = 1500000, while 3600:b5x30 is already in
    // seconds and gives 3600000.
    INT startMs;      // side A's clock at the start
    BYTE rule;
};

class PresetPick : public ::testing::TestWithParam<PickCase> {};

// Each common control reads back from its own text, and picking it starts that control at once with the
// increment from move 1, leaving the stored settings alone.
TEST_P(PresetPick, StartsItsControl) {
    const PickCase& c = GetParam();
    ControlPlan plan = Plan(c.line);
    WCHAR again[CONTROL_LINE_SIZE];
    // The text written back may differ from the one read, so the test compares the two plans
    // rather than the two strings.
    ASSERT_TRUE(FormatControlText(&plan, again, CONTROL_LINE_SIZE));
    ControlPlan reread = Plan(again);
    EXPECT_TRUE(PlansEqual(&plan, &reread)) << "round trip through " << std::string(again, again + 20);
    ProgramRun run;
    ControlPlan played{};
    BYTE planned = 0, fromMove1 = 0;
    INT exactA = 0;
    // Posting and reading are separate steps, because a posted command is handled only after the
    // step that posts it has ended.
    run.Step([&] { PostCommand(c.command); }).Step([&] {
        played = gamePlan;
        planned = gameState.planned;
        fromMove1 = gameState.incrementFromMove1;
        exactA = gameState.exactA;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(planned, 1);
    EXPECT_TRUE(PlansEqual(&played, &plan));
    EXPECT_EQ(played.rule, c.rule);
    EXPECT_EQ(fromMove1, 1);
    EXPECT_GE(exactA, c.startMs) << "before the start tap, with any increment from move 1 still to come";
    // The allowance is the largest increment among the cases, the 30 seconds of 90+30: that clock
    // may show from 5400000 to 5430000.
    EXPECT_LE(exactA, c.startMs + 30000);
    WCHAR stored[CONTROL_LINE_SIZE] = {};
    // Passes when the setting cannot be read and also when it is empty; only a stored text fails.
    EXPECT_FALSE(AccessSettingString(nullptr, u"Control", stored, CONTROL_LINE_SIZE, 0) && stored[0])
        << "nothing stored";
}

INSTANTIATE_TEST_SUITE_P(Common, PresetPick,
                         ::testing::Values(PickCase{IDM_PRESET_1_0, u"1+0", 60000, RULE_STAGES},
                                           PickCase{IDM_PRESET_5_0, u"5+0", 300000, RULE_STAGES},
                                           PickCase{IDM_PRESET_10_5, u"10+5", 600000, RULE_STAGES},
                                           PickCase{IDM_PRESET_25_10, u"25+10", 1500000, RULE_STAGES},
                                           PickCase{IDM_PRESET_90_30_INC, u"90+30", 5400000, RULE_STAGES},
                                           PickCase{IDM_PRESET_G90_D5, u"G/90;d5", 5400000, RULE_STAGES},
                                           PickCase{IDM_PRESET_BYOYOMI, u"3600:b5x30", 3600000, RULE_BYOYOMI},
                                           PickCase{IDM_PRESET_CANADIAN, u"600:c25/300", 600000, RULE_CANADIAN}));

// The four presets of before keep their texts, and their controls are the ones their texts name.
TEST(PresetPick, TheFirstFourNameTheirControls) {
    struct Old {
        const char16_t* line;
        INT ms, incrementMs, stages;
    };
    // Only the first stage's time and increment are checked. The last case has two stages, and its
    // first is 90 minutes, 5400000 ms, with 30 seconds added.
    for (const Old& o : {Old{u"3+2", 180000, 2000, 1}, Old{u"5+3", 300000, 3000, 1}, Old{u"15+10", 900000, 10000, 1},
                         Old{u"90/40+30 +30", 5400000, 30000, 2}}) {
        ControlPlan plan = Plan(o.line);
        EXPECT_EQ(plan.stageCount, o.stages);
        EXPECT_EQ(plan.stages[0].msA, o.ms);
        EXPECT_EQ(plan.stages[0].mode, STAGE_FISCHER);
        EXPECT_EQ(plan.stages[0].incrementA, o.incrementMs);
    }
}

TEST(PresetPick, ASavedPresetStartsAsTheCommonOnesDo) {
    ASSERT_EQ(SavePreset(u"Club", u"45+15"), PRESET_SAVED);
    ProgramRun run;
    ControlPlan played{};
    BYTE planned = 0, fromMove1 = 0;
    run.Step([] { PostCommand(IDM_USER_PRESET_FIRST); }).Step([&] {
        played = gamePlan;
        planned = gameState.planned;
        fromMove1 = gameState.incrementFromMove1;
    });
    EXPECT_EQ(run.Run(), 0);
    // The preset passes through its stored form on the way to the game, so an equal plan shows
    // that saving changed nothing in the control.
    ControlPlan expected = Plan(u"45+15");
    EXPECT_EQ(planned, 1);
    EXPECT_EQ(fromMove1, 1);
    EXPECT_TRUE(PlansEqual(&played, &expected));
}

// With every preset the menu keeps, "More presets" scrolls; the keys reach its end and the removal list's.
TEST(PresetMenu, AsManyAsTheMenuKeepsAreReachedByTheKeys) {
    for (int i = 0; i < PRESET_MAX; ++i) {
        std::u16string name = u"Preset " + std::u16string(1, char16_t(u'A' + i));
        ASSERT_EQ(SavePreset(name.c_str(), u"300"), PRESET_SAVED);
    }
    EXPECT_EQ(SavePreset(u"One more", u"300"), PRESET_FULL);
    ProgramRun run;
    // Kept outside the steps, because a later step needs this popup to find the removal list
    // opened from it.
    HWND more = nullptr;
    RECT shown = {}, removeRow = {}, lastInRemoval = {};
    int lit = -1;
    run.Step([] { platform_test::Key(VK_F10, 0); })
        .Step([] { platform_test::Key('S', u's'); })
        .Step([] { platform_test::Key(VK_UP, 0); })  // round to the end: "Remove preset"
        .Step([&] {
            HWND popup = plat::MenuBarOpenPopup(plat::MenuBarOf(MainWindow()));
            // A fatal assertion in a step leaves only that lambda; the remaining steps still run.
            ASSERT_NE(popup, nullptr);
            more = plat::PopupMenuChild(popup);
            ASSERT_NE(more, nullptr);
            GetWindowRect(more, &shown);
            lit = plat::PopupMenuHighlight(more);
            // Highlight and rectangles are taken before the right arrow is sent, while the item to
            // check is still the one lit in this popup.
            removeRow = plat::PopupMenuItemRect(more, lit);
            platform_test::Key(VK_RIGHT, 0);
        })
        .Step([] { platform_test::Key(VK_UP, 0); })
        .Step([&] {
            HWND removal = plat::PopupMenuChild(more);
            ASSERT_NE(removal, nullptr);
            lastInRemoval = plat::PopupMenuItemRect(removal, plat::PopupMenuHighlight(removal));
            platform_test::Key(VK_RETURN, u'\r');
        });
    EXPECT_EQ(run.Run(), 0);
    // Counted from zero: eight common controls, a separator, PRESET_MAX saved ones and a second
    // separator come before it.
    EXPECT_EQ(lit, int(8 + 1 + PRESET_MAX + 1)) << "the last item, Remove preset";
    EXPECT_GE(shown.top, 0);
    EXPECT_LE(shown.bottom, 294) << "within the room above the bar, scrolling";
    EXPECT_GT(removeRow.bottom, 0) << "scrolled into sight";
    EXPECT_GT(lastInRemoval.bottom, 0);
    std::vector<Saved> saved = SavedPresets();
    ASSERT_EQ(saved.size(), size_t(PRESET_MAX - 1));
    // The names run from A to 'A' + PRESET_MAX - 1. With the last removed, the one before it ends
    // the list.
    EXPECT_EQ(saved.back().name, u"Preset " + std::u16string(1, char16_t(u'A' + PRESET_MAX - 2)))
        << "the last one was removed";
}

// ---- "Save as preset..." in the Time control dialog ----

HWND TimeControlDialog() { return FindCaption(u"Time control"); }
HWND SaveDialog() { return FindCaption(u"Save as preset"); }
void PressEnter() { platform_test::Key(VK_RETURN, u'\r'); }
void PressEscape() { platform_test::Key(VK_ESCAPE, 0); }

// Typed text goes to whichever control has the focus, so the focus is set first, and the field is
// emptied so that the typing replaces its content instead of adding to it.
void TypeInto(HWND dialog, int id, const std::u16string& text) {
    SetFocus(GetDlgItem(dialog, id));
    SetDlgItemTextW(dialog, id, u"");
    platform_test::TypeText(text);
}

void TapWindow(HWND window) {
    POINT centre = WindowCentre(window);
    platform_test::Tap(centre.x, centre.y);
}

std::u16string TextOf(HWND dialog, int id) {
    WCHAR text[CONTROL_LINE_SIZE] = {};
    GetDlgItemTextW(dialog, id, text, CONTROL_LINE_SIZE);
    return text;
}

TEST(SaveAsPreset, NamesTheDialogsControlAndPutsItInTheMenu) {
    ProgramRun run;
    std::u16string shown, refusal;
    bool timeControlStays = false;
    std::vector<plat::MenuItem> menu;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([] { TypeInto(TimeControlDialog(), IDC_CONTROL_LINE, u"G/90;d5"); })
        .Step([] { TapWindow(GetDlgItem(TimeControlDialog(), IDC_SAVE_PRESET)); })
        .Step([&] {
            HWND save = SaveDialog();
            ASSERT_NE(save, nullptr);
            shown = TextOf(save, IDC_PRESET_CONTROL);
            // Enter with an empty name must bring up the error box, which the next step looks for.
            PressEnter();  // no name yet
        })
        .Step([&] {
            HWND box = FindCaption(u"Error!");
            ASSERT_NE(box, nullptr);
            // Guards against a box without child texts, where taking the first would be out of
            // range; the check for "name" then fails instead.
            refusal = ChildTexts(box).empty() ? u"" : ChildTexts(box)[0];
            PressEnter();
        })
        .Step([] { platform_test::TypeText(u"US tournament"); })
        .Step([] { PressEnter(); })
        .Step([&] {
            // The save dialog must have closed by itself while the Time control dialog behind it
            // stays open. The menu is read at this point to show that the preset is there before
            // that dialog ends.
            timeControlStays = SaveDialog() == nullptr && TimeControlDialog() != nullptr;
            menu = MorePresets();
            PressEscape();
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(shown, u"5400d5") << "the control as it is stored";
    EXPECT_NE(refusal.find(u"name"), std::u16string::npos) << std::string(refusal.begin(), refusal.end());
    EXPECT_TRUE(timeControlStays);
    EXPECT_EQ(SavedPresets(), (std::vector<Saved>{{u"US tournament", u"5400d5"}}));
    // With one saved preset: 8 + 1 + 1 + 1 + 1 = 12, the preset itself at index 9.
    ASSERT_EQ(menu.size(), 12u);
    EXPECT_EQ(menu[9].text, u"US tournament");
    WCHAR stored[CONTROL_LINE_SIZE] = {};
    EXPECT_FALSE(AccessSettingString(nullptr, u"Control", stored, CONTROL_LINE_SIZE, 0) && stored[0])
        << "Cancel in the Time control dialog stores no control of its own";
}

struct RefusedCase {
    int field;
    const char16_t* text;
    // Must not be empty, since an empty text would be found in any message, even one that never
    // appeared.
    const char16_t* words;  // in the message
};

class SaveAsPresetRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SaveAsPresetRefused, AsOkRefusesIt) {
    const RefusedCase& c = GetParam();
    ProgramRun run;
    std::u16string message;
    // Starts as true, so a run that never reaches the check fails.
    bool saveOpened = true;
    run.Step([] { PostCommand(IDM_TIME_CONTROL); })
        .Step([&] { TypeInto(TimeControlDialog(), c.field, c.text); })
        .Step([] { TapWindow(GetDlgItem(TimeControlDialog(), IDC_SAVE_PRESET)); })
        .Step([&] {
            saveOpened = SaveDialog() != nullptr;
            if (HWND box = FindCaption(u"Error!")) {
                // All texts of the box are joined, so the check does not depend on which child
                // holds the message. Without a box the message stays empty and the search fails.
                for (const std::u16string& t : ChildTexts(box)) message += t;
                PressEnter();
            }
        })
        .Step([] { PressEscape(); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(saveOpened);
    EXPECT_NE(message.find(c.words), std::u16string::npos) << std::string(message.begin(), message.end());
    EXPECT_TRUE(SavedPresets().empty());
}

// One case for each of three fields. "ide A" and "ncrement" leave out their first letter, so they
// match whether or not the message begins the word with a capital.
INSTANTIATE_TEST_SUITE_P(Controls, SaveAsPresetRefused,
                         ::testing::Values(RefusedCase{IDC_CONTROL_LINE, u"5+abc", u"abc"},
                                           RefusedCase{IDC_MINUTES_A, u"700", u"ide A"},
                                           RefusedCase{IDC_INCREMENT, u"999", u"ncrement"}));

}  // namespace
