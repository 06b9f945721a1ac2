// SPDX-License-Identifier: MIT
// The shell's menu bar: where it sits, what its buttons show and send, its popups driven by taps and keys,
// the check button, its lifetime, refused resources, and the program's own bar at work.
#include "app_run.h"
#include "message_log.h"
#include "res_builder.h"

#include "clock/game_state.h"
#include "shell/menu_bar.h"
#include "user/startup.h"
#include "user/popup_menu.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// The items of the two popups of menu 110, in order.
constexpr int kPlaySetupItem = 0, kGame5Item = 2, kGame15Item = 3, kExitItem = 14;
// Positions count separators as well as items: in the NewGame popup entry 1 is a separator, so its
// first fixed-time game is at 2. These are the numbers that the rectangle, highlight and
// screen-reader calls take; command ids are a separate thing.
constexpr int kSetPlayTimeItem = 0, kAboutItem = 2, kOptionsItem = 3;
// The additions: the presets, "More presets" and undo between the fixed-time games and Exit, the time-control,
// adjust and move-times dialogs after Options.
constexpr int kPreset3Item = 7, kPreset90Item = 10, kMorePresetsItem = 11, kUndoItem = 12, kTimeControlItem = 5,
              kAdjustItem = 6, kMoveTimesItem = 7;
// The buttons of menu-bar data 110.
constexpr size_t kNewGameButton = 0, kToolsButton = 1, kSeparatorButton = 2, kPauseButton = 3;

// Integer division is fine here because right and bottom lie just outside a RECT: the bar's rows
// 294 to 320 give 307, which is inside. Tests tap this point, so the rectangle must not be empty.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Gives each test a logging parent window and the helpers that drive its bar. Input helpers queue
// a tap or key and then drain the queue, so handlers have run when they return; Commands() then
// reads what reached the parent from the log. The log is shared and only grows until it is
// cleared, so a test that wants the commands of one action alone clears it first.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Window creation below fails for a class that is not registered, so this has to come
        // before it.
        StartLoggedWindows();
        parent_ = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // tests can use parent_ without checking it.
        ASSERT_NE(parent_, nullptr);
        DrainMessages();
    }
    // Several tests end with a popup or bar still open and rely on this call rather than closing
    // their windows themselves.
    void TearDown() override { platform_test::ResetPlatform(); }

    // The program's own request for its bar.
    SHMENUBARINFO Info(HINSTANCE module = plat::ModuleMain()) const {
        // Fields not set below stay zero, hwndMB among them. The refusal tests take this accepted
        // request and spoil one thing in it, so a refusal can be traced to that one change.
        SHMENUBARINFO info = {};
        info.cbSize = sizeof info;
        info.hwndParent = parent_;
        info.nToolBarId = IDR_MENUBAR;
        info.hInstRes = module;
        info.nBmpId = IDB_PAUSE;
        info.cBmpImages = 1;
        return info;
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
    // fit only void functions. If creation fails the test goes on with whatever hwndMB holds.
    HWND MakeBar() {
        SHMENUBARINFO info = Info();
        EXPECT_TRUE(SHCreateMenuBar(&info));
        DrainMessages();
        // The log is cleared after the drain, not before, so that messages queued while the bar
        // was created do not show up later as the effect of a tap.
        MessageLog().clear();
        return info.hwndMB;
    }
    // The command ids that reached the parent as WM_COMMAND, and their notification codes.
    std::vector<WORD> Commands() const {
        // Reading takes nothing out of the log. Two taps on the pause button therefore give two
        // ids here, in the order they arrived, until MessageLog() is cleared.
        std::vector<WORD> ids;
        for (const auto& m : MessageLog())
            if (m.window == parent_ && m.message == WM_COMMAND) {
                ids.push_back(LOWORD(m.wParam));
                EXPECT_EQ(HIWORD(m.wParam), 0) << "a menu command carries notification code 0";
            }
        return ids;
    }
    void TapRect(const RECT& r) {
        POINT p = Centre(r);
        platform_test::Tap(p.x, p.y);
        DrainMessages();
    }
    // `vk` is the virtual key and `ch` the character typed with it. Arrows and Escape leave `ch`
    // at 0, Enter passes a carriage return, and letters pass both, as in 'S' with u's'.
    void Press(WORD vk, char16_t ch = 0) {
        platform_test::Key(vk, ch);
        DrainMessages();
    }
    // Returns null when the tap opened nothing. Call it only while no popup is open: a tap on a
    // bar button with one open closes that popup instead, and the result would be null.
    HWND OpenByTap(HWND bar, size_t button) {
        TapRect(plat::MenuBarButtonRect(bar, button));
        return plat::MenuBarOpenPopup(bar);
    }

    HWND parent_ = nullptr;
};

// ---- The bar itself ----

TEST_F(MenuBarTest, CoversTheBottomRowsWithItsFourButtonsInOrder) {
    // The record is cleared before the bar is made because its labels are painted while MakeBar
    // drains the queue; clearing afterwards would lose the texts looked for at the end.
    platform_test::ClearTextRecord();
    HWND bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(plat::MenuBarOf(parent_), bar);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT r = {};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 0);
    // The screen here is 240 by 320 and the bar 26 rows high, so it starts at 320 - 26 = 294. That
    // 294 is the plain number other checks in these tests use.
    EXPECT_EQ(r.top, 320 - 26);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(plat::WindowFromScreenPoint(120, 310, nullptr), bar) << "over the parent's bottom rows";
    EXPECT_EQ(GetForegroundWindow(), parent_) << "the bar never takes the foreground";

    // Left to right, each button as tall as the bar, none overlapping.
    LONG x = 0;
    // The separator counts as a button here. Each button must begin exactly where the one before
    // ended, which rules out both gaps and overlaps.
    for (size_t i = 0; i < 4; ++i) {
        RECT b = plat::MenuBarButtonRect(bar, i);
        EXPECT_EQ(b.left, x) << i;
        EXPECT_GT(b.right, b.left) << i;
        EXPECT_EQ(b.top, 294) << i;
        EXPECT_EQ(b.bottom, 320) << i;
        x = b.right;
    }
    EXPECT_LE(x, 240);
    // Index 4 is one past the last button; the answer is an empty rectangle, not a failure.
    RECT none = plat::MenuBarButtonRect(bar, 4);
    EXPECT_EQ(none.right - none.left, 0);

    // Texts of other windows are left out by the window check. Only presence is tested below, so a
    // bar painted more than once still passes.
    std::vector<std::u16string> labels;
    for (const auto& t : platform_test::TextRecord())
        if (t.window == bar) labels.push_back(t.text);
    EXPECT_NE(std::find(labels.begin(), labels.end(), u"NewGame"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), u"Tools"), labels.end());
}

TEST_F(MenuBarTest, ThePauseButtonShowsItsImage) {
    HWND bar = MakeBar();
    RECT b = plat::MenuBarButtonRect(bar, kPauseButton);
    // The 16 x 16 image sits in the middle of its button; its bars are columns 4-6 and 8-10, rows 3-13.
    int left = (b.left + b.right - 16) / 2, top = (b.top + 1 + b.bottom - 16) / 2;
    // With rows 294 to 320, `top` is (294 + 1 + 320 - 16) / 2 = 299. Column 5 is in the first bar
    // and column 9 in the second, whose first row is 3, so row 302 on the screen. Column 7 falls
    // in the gap and row 2 just above the bars, so the four points pin the image to its exact
    // place.
    EXPECT_EQ(platform_test::ScreenPixelColorref(left + 5, top + 8), RGB(4, 4, 4));
    EXPECT_EQ(platform_test::ScreenPixelColorref(left + 9, top + 3), RGB(4, 4, 4));
    EXPECT_EQ(platform_test::ScreenPixelColorref(left + 7, top + 8), RGB(192, 192, 192)) << "between the bars";
    EXPECT_EQ(platform_test::ScreenPixelColorref(left + 5, top + 2), RGB(192, 192, 192)) << "above the bars";
}

// ---- Drop-down buttons and their popups ----

TEST_F(MenuBarTest, ADropDownOpensItsPopupAboveTheBarAndSendsNothingItself) {
    HWND bar = MakeBar();
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    RECT p = {}, button = plat::MenuBarButtonRect(bar, kNewGameButton);
    GetWindowRect(popup, &p);
    EXPECT_EQ(p.bottom, 294) << "just above the bar";
    EXPECT_EQ(p.left, button.left);
    EXPECT_TRUE(Commands().empty()) << "IDM_NEWGAME_MENU itself is never sent";
    // Sixteen entries: the last one of the popup is a separator, and the items' rows follow each other.
    EXPECT_GT(plat::PopupMenuItemRect(popup, 15).bottom, plat::PopupMenuItemRect(popup, 14).bottom);
    // An index past the end gives a rectangle whose bottom is 0, while a real entry lies lower on
    // the screen. Checking entries 15 and 16 together thus proves that there are exactly sixteen.
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 16).bottom, 0);
    // With "More presets" the popup is taller than the room below the taskbar: it reaches into the taskbar's
    // rows, whole on the screen.
    EXPECT_GE(p.top, 0) << "the whole popup on the screen";
    EXPECT_EQ(GetFocus(), popup);

    // The Tools popup instead: the first one closes, the second opens over its own button.
    TapRect(plat::MenuBarButtonRect(bar, kToolsButton));
    EXPECT_FALSE(IsWindow(popup)) << "a tap outside an open popup closes it";
    // A second tap is needed because the first was used up in closing the other popup. Had it also
    // opened Tools, this one would close it again and return null.
    HWND tools = OpenByTap(bar, kToolsButton);
    ASSERT_NE(tools, nullptr);
    GetWindowRect(tools, &p);
    EXPECT_EQ(p.left, plat::MenuBarButtonRect(bar, kToolsButton).left);
    EXPECT_GT(plat::PopupMenuItemRect(tools, 10).bottom, 0) << "Face to face, the eleventh entry";
    EXPECT_EQ(plat::PopupMenuItemRect(tools, 11).bottom, 0) << "eleven entries";
    EXPECT_TRUE(Commands().empty());
}

// One case: the bar button to open, the position of the entry to tap in its popup, and the command
// the parent must then receive.
struct ItemTap {
    size_t button;
    int item;
    WORD command;
};

// Joins the window fixture with a parameter, so each case runs as a test of its own, with its own
// parent, bar and empty log.
class MenuBarItemTap : public MenuBarTest, public ::testing::WithParamInterface<ItemTap> {};

TEST_P(MenuBarItemTap, SendsTheItemsCommandToTheParentAndCloses) {
    const ItemTap& c = GetParam();
    HWND bar = MakeBar();
    HWND popup = OpenByTap(bar, c.button);
    ASSERT_NE(popup, nullptr);
    TapRect(plat::PopupMenuItemRect(popup, c.item));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr);
    // Comparing the whole vector, not just looking for the id, also catches a command sent twice
    // or an extra one sent by the button.
    EXPECT_EQ(Commands(), std::vector<WORD>{c.command});
    EXPECT_EQ(GetFocus(), parent_) << "the keyboard goes back where it was";
}

INSTANTIATE_TEST_SUITE_P(Items, MenuBarItemTap,
                         ::testing::Values(ItemTap{kNewGameButton, kPlaySetupItem, IDM_PLAY_SETUP_GAME},
                                           ItemTap{kNewGameButton, kGame5Item, IDM_GAME_5},
                                           ItemTap{kNewGameButton, 5, IDM_GAME_45},
                                           ItemTap{kNewGameButton, kExitItem, IDM_EXIT},
                                           ItemTap{kNewGameButton, kPreset3Item, IDM_PRESET_3_2},
                                           ItemTap{kNewGameButton, kPreset90Item, IDM_PRESET_90_30},
                                           ItemTap{kToolsButton, kTimeControlItem, IDM_TIME_CONTROL},
                                           ItemTap{kNewGameButton, kUndoItem, IDM_UNDO_PRESS},
                                           ItemTap{kToolsButton, kAdjustItem, IDM_ADJUST_CLOCKS},
                                           ItemTap{kToolsButton, kMoveTimesItem, IDM_MOVE_TIMES},
                                           ItemTap{kToolsButton, kSetPlayTimeItem, IDM_SET_PLAY_TIME},
                                           ItemTap{kToolsButton, kAboutItem, IDM_ABOUT},
                                           ItemTap{kToolsButton, kOptionsItem, IDM_OPTIONS}));

// Goes through the ways to touch a menu without choosing: a separator, a tap beside it, its own
// button, and a drag that ends outside. The log is cleared once, before the tap beside the popup,
// so the last Commands() check covers all the steps after it.
TEST_F(MenuBarTest, TapsThatChooseNothingCloseThePopupWithoutACommand) {
    HWND bar = MakeBar();
    // On a separator: nothing is chosen and the popup stays.
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    TapRect(plat::PopupMenuItemRect(popup, 1));
    EXPECT_TRUE(IsWindow(popup));
    // Outside, on the parent, beside the popup (which now reaches into the taskbar's rows, so that no row of the
    // parent is left above it): closed, and the tap goes no further.
    MessageLog().clear();
    RECT shown = {};
    GetWindowRect(popup, &shown);
    // Guards the tap below: five columns right of the popup must still be on the 240-wide screen.
    // With right at most 229 the tap lands at column 234 or less, and row 200 is above the bar.
    ASSERT_LT(shown.right, 230);
    platform_test::Tap(shown.right + 5, 200);
    DrainMessages();
    EXPECT_FALSE(IsWindow(popup));
    // Commands() would not notice a stray tap, as it looks at WM_COMMAND alone, so the parent's
    // button-down messages are searched for directly.
    for (UINT m : MessagesOf(parent_)) EXPECT_NE(m, UINT(WM_LBUTTONDOWN));
    // Its own button again: closed.
    popup = OpenByTap(bar, kToolsButton);
    ASSERT_NE(popup, nullptr);
    TapRect(plat::MenuBarButtonRect(bar, kToolsButton));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr);
    // The highlight follows the stylus; pressed on an item but lifted outside the popup: nothing.
    popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    POINT item = Centre(plat::PopupMenuItemRect(popup, kGame5Item));
    POINT other = Centre(plat::PopupMenuItemRect(popup, kGame15Item));
    // The press, the moves and the release are sent one by one, with a drain after each, because
    // the highlight has to be read between them. Tap() would leave no moment to look.
    platform_test::MouseDown(item.x, item.y);
    DrainMessages();
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kGame5Item);
    platform_test::MouseMove(other.x, other.y);
    DrainMessages();
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kGame15Item);
    // `shown` was measured on the popup closed earlier; this one comes from the same button of the
    // same bar, so its top row is the same.
    int above = shown.top - 4;  // the popup reaches into the taskbar's rows; this row stays outside it
    platform_test::MouseMove(item.x, above);
    DrainMessages();
    // -1 means that no item is lit, so there is nothing for the release that follows to choose.
    EXPECT_EQ(plat::PopupMenuHighlight(popup), -1);
    platform_test::MouseUp(item.x, above);
    DrainMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(IsWindow(popup)) << "lifting outside closes nothing; a tap outside does";
}

// Walks the highlight by keys alone. Down from nothing lights entry 0, the next Down skips
// separator 1 and lights 2, and two Ups go back to 0 and then round the end to 14, passing the
// trailing separator at 15. Enter then chooses whatever is lit.
TEST_F(MenuBarTest, KeysMoveThroughAnOpenPopupPastSeparators) {
    HWND bar = MakeBar();
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), -1);
    Press(VK_DOWN);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kPlaySetupItem);
    Press(VK_DOWN);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kGame5Item) << "the separator is skipped";
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kExitItem) << "up from the first item wraps to the last";
    Press(VK_DOWN);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kPlaySetupItem) << "down from the last wraps past the trailing separator";
    // From entry 0 the first Down reaches 2, the 5 minutes game, and the second reaches 3, the 15
    // minutes game that Enter chooses below.
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kGame15Item);
    EXPECT_TRUE(Commands().empty());
    Press(VK_RETURN, u'\r');
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_GAME_15});
}

// Follows one popup opened from an item of another, first by taps and then by keys. Tap and key
// differ: a tap opens the inner popup with nothing lit, while Right or the item's letter opens it
// with its first item lit, so that the keys can go on from there.
TEST_F(MenuBarTest, MorePresetsOpensBesideItsRowByTapAndByKeys) {
    HWND bar = MakeBar();
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    TapRect(plat::PopupMenuItemRect(popup, kMorePresetsItem));
    HWND more = plat::PopupMenuChild(popup);
    ASSERT_NE(more, nullptr) << "a tap on the item opens its popup";
    EXPECT_TRUE(IsWindow(popup)) << "and the menu it came from stays";
    EXPECT_EQ(GetFocus(), more);
    RECT shown = {}, parent = {};
    GetWindowRect(more, &shown);
    GetWindowRect(popup, &parent);
    EXPECT_GE(shown.top, 26) << "below the taskbar";
    EXPECT_LE(shown.bottom, 294) << "above the bar";
    // The screen has room on neither side of the NewGame menu: at the screen's right edge, over the menu's
    // right end, so that its texts stay in sight.
    EXPECT_EQ(shown.right, 240);
    // At least the first hundred columns of the outer menu must stay uncovered, while the next
    // check requires the two to overlap at all.
    EXPECT_GT(shown.left, parent.left + 100);
    EXPECT_LT(shown.left, parent.right);
    EXPECT_EQ(plat::PopupMenuHighlight(more), -1) << "a tap lights nothing";
    EXPECT_EQ(plat::PopupMenuItemRect(more, 7).bottom > 0 && plat::PopupMenuItemRect(more, 8).bottom == 0, true)
        << "eight common controls and nothing more while no preset is saved";
    TapRect(plat::PopupMenuItemRect(more, 2));
    EXPECT_FALSE(IsWindow(more));
    EXPECT_FALSE(IsWindow(popup)) << "a choice closes both";
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_PRESET_10_5});
    EXPECT_EQ(GetFocus(), parent_);

    // From the keyboard: the item takes the highlight, Right opens it with its first item lit, Left goes back.
    MessageLog().clear();
    popup = OpenByTap(bar, kNewGameButton);
    // Opened by a tap, the menu has nothing lit, so the first Up starts from its lower end; three
    // presses reach entry 11 more quickly than going down through all the games.
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kMorePresetsItem);
    Press(VK_RIGHT);
    more = plat::PopupMenuChild(popup);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(plat::PopupMenuHighlight(more), 0);
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), popup) << "Right opened the item rather than the next menu";
    Press(VK_LEFT);
    EXPECT_FALSE(IsWindow(more));
    EXPECT_EQ(GetFocus(), popup);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kMorePresetsItem);
    // Left closed the inner popup but kept its item lit in the outer one, so Enter acts on that
    // item without any further movement.
    Press(VK_RETURN, u'\r');
    more = plat::PopupMenuChild(popup);
    ASSERT_NE(more, nullptr) << "Enter opens it too";
    Press(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(more));
    EXPECT_TRUE(IsWindow(popup)) << "Escape closes only the popup it is pressed in";
    Press('S', u's');
    more = plat::PopupMenuChild(popup);
    ASSERT_NE(more, nullptr) << "its letter opens it";
    // The letter opened the popup with entry 0 lit, so one Down lights entry 1, whose command is
    // IDM_PRESET_5_0.
    Press(VK_DOWN);
    Press(VK_RETURN, u'\r');
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_PRESET_5_0});
    EXPECT_TRUE(plat::MenuBarOpenPopup(bar) == nullptr);

    // Right on an item that opens nothing goes on to the bar's next menu, closing both.
    popup = OpenByTap(bar, kNewGameButton);
    Press('S', u's');
    more = plat::PopupMenuChild(popup);
    ASSERT_NE(more, nullptr);
    // The same key has two meanings: on an item with a popup it opens that popup, and on a plain
    // item, like the lit first preset here, it leaves the whole chain for the bar's next menu.
    Press(VK_RIGHT);
    EXPECT_FALSE(IsWindow(more));
    EXPECT_FALSE(IsWindow(popup));
    HWND tools = plat::MenuBarOpenPopup(bar);
    ASSERT_NE(tools, nullptr);
    RECT p = {};
    GetWindowRect(tools, &p);
    EXPECT_EQ(p.left, plat::MenuBarButtonRect(bar, kToolsButton).left);
    EXPECT_EQ(GetFocus(), tools);
}

TEST_F(MenuBarTest, LeftAndRightMoveToTheNeighbouringMenu) {
    HWND bar = MakeBar();
    HWND newGame = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(newGame, nullptr);
    Press(VK_RIGHT);
    HWND tools = plat::MenuBarOpenPopup(bar);
    EXPECT_FALSE(IsWindow(newGame));
    ASSERT_NE(tools, nullptr);
    RECT p = {};
    GetWindowRect(tools, &p);
    EXPECT_EQ(p.left, plat::MenuBarButtonRect(bar, kToolsButton).left);
    EXPECT_EQ(GetFocus(), tools) << "the keys go on to the new popup";
    // Past the last drop-down it comes round to the first; Left goes back.
    Press(VK_RIGHT);
    // Pause and the separator come after Tools on the bar but are not drop-downs, so the step
    // passes over them and wraps round to NewGame. The handle is fetched anew because each step
    // opens another popup window.
    HWND again = plat::MenuBarOpenPopup(bar);
    ASSERT_NE(again, nullptr);
    GetWindowRect(again, &p);
    EXPECT_EQ(p.left, plat::MenuBarButtonRect(bar, kNewGameButton).left);
    Press(VK_LEFT);
    // Left from the first drop-down wraps the other way, to the last one, which is Tools.
    GetWindowRect(plat::MenuBarOpenPopup(bar), &p);
    EXPECT_EQ(p.left, plat::MenuBarButtonRect(bar, kToolsButton).left);
    // A menu reached by Left or Right has no item lit, so this Down lights its first item and
    // Enter sends that item's command.
    Press(VK_DOWN);
    Press(VK_RETURN, u'\r');
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr);
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_SET_PLAY_TIME});
    // Four popups were opened one after another. The window to return to must be the one that had
    // the focus before the first, not the popup that came just before.
    EXPECT_EQ(GetFocus(), parent_) << "focus goes back to where it was before the first popup";
}

TEST_F(MenuBarTest, EscapeClosesAndMnemonicsChoose) {
    HWND bar = MakeBar();
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    // Lights an item first, so that the test proves Escape drops a lit choice rather than merely
    // closing an untouched menu.
    Press(VK_DOWN);
    Press(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(GetFocus(), parent_);

    struct Mnemonic {
        size_t button;
        WORD vk;
        char16_t ch;
        WORD command;
    };
    // A letter belongs to the open menu: 'T' is About in Tools and the 3+2 preset in NewGame. Case
    // does not matter, as the capital u'M' for the 15 minutes game shows beside the small letters.
    const Mnemonic cases[] = {
        {kNewGameButton, 'X', u'x', IDM_EXIT},       {kNewGameButton, 'M', u'M', IDM_GAME_15},
        {kNewGameButton, 'A', u'a', IDM_GAME_45},    {kNewGameButton, '5', u'5', IDM_GAME_5},
        {kToolsButton, 'T', u't', IDM_ABOUT},        {kToolsButton, 'O', u'o', IDM_OPTIONS},
        {kToolsButton, 'S', u's', IDM_SET_PLAY_TIME},
        {kNewGameButton, 'T', u't', IDM_PRESET_3_2}, {kNewGameButton, 'B', u'b', IDM_PRESET_5_3},
        {kNewGameButton, 'R', u'r', IDM_PRESET_15_10}, {kNewGameButton, 'C', u'c', IDM_PRESET_90_30},
        {kToolsButton, 'C', u'c', IDM_TIME_CONTROL}, {kNewGameButton, 'U', u'u', IDM_UNDO_PRESS},
        {kToolsButton, 'A', u'a', IDM_ADJUST_CLOCKS}, {kToolsButton, 'M', u'm', IDM_MOVE_TIMES},
    };
    for (const Mnemonic& c : cases) {
        // Cleared for each case, so that the comparison below sees the one command this letter
        // sent and not those of earlier cases.
        MessageLog().clear();
        popup = OpenByTap(bar, c.button);
        ASSERT_NE(popup, nullptr);
        Press(c.vk, c.ch);
        EXPECT_FALSE(IsWindow(popup)) << char(c.ch);
        EXPECT_EQ(Commands(), std::vector<WORD>{c.command}) << char(c.ch);
    }
    // A letter that no item has does nothing.
    MessageLog().clear();
    popup = OpenByTap(bar, kToolsButton);
    Press('Q', u'q');
    EXPECT_TRUE(IsWindow(popup));
    EXPECT_TRUE(Commands().empty());
}

// ---- The check button ----

TEST_F(MenuBarTest, ThePauseButtonFlipsItsLookAndSendsItsCommandAtEachTap) {
    HWND bar = MakeBar();
    RECT b = plat::MenuBarButtonRect(bar, kPauseButton);
    // A point near the button's edge, clear of the centred image, so it shows the button's own
    // face. Its colour at rest is kept for comparison with the pressed look and with the look
    // after the second tap.
    COLORREF corner = platform_test::ScreenPixelColorref(b.left + 2, b.top + 3);
    EXPECT_FALSE(plat::MenuBarButtonChecked(bar, kPauseButton));
    TapRect(b);
    EXPECT_TRUE(plat::MenuBarButtonChecked(bar, kPauseButton));
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_PAUSE});
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr) << "its popup index opens nothing";
    EXPECT_NE(platform_test::ScreenPixelColorref(b.left + 2, b.top + 3), corner) << "pressed look";
    // The image's grey lets the pressed face show through; its bars stay (shifted by the press).
    POINT mid = Centre(b);
    // The middle of the button is column 8 of the unpressed image, the first column of the second
    // bar. The press moves the image one column to the right, so the same point now falls in
    // column 7, the gap, and must show the same colour as the face beside the image.
    EXPECT_EQ(platform_test::ScreenPixelColorref(mid.x, mid.y), platform_test::ScreenPixelColorref(b.left + 2, mid.y));
    // Looks along the whole middle row for the bars' colour, so that this check does not depend on
    // how far the press shifts the image.
    bool barsShown = false;
    for (int x = b.left; x < b.right; ++x) barsShown |= platform_test::ScreenPixelColorref(x, mid.y) == RGB(4, 4, 4);
    EXPECT_TRUE(barsShown);
    TapRect(b);
    EXPECT_FALSE(plat::MenuBarButtonChecked(bar, kPauseButton));
    // The log was not cleared between the taps, so both commands are there: switching off sends
    // the same id as switching on, and the parent has to keep track of the state itself.
    EXPECT_EQ(Commands(), (std::vector<WORD>{IDM_PAUSE, IDM_PAUSE}));
    EXPECT_EQ(platform_test::ScreenPixelColorref(b.left + 2, b.top + 3), corner);

    // Lifted off the button: no flip, no command.
    POINT c = Centre(b);
    // Pressed on the button, dragged up to row 100 and released there. Only a release on the
    // button counts, so the look and the log must both stay as the second tap left them.
    platform_test::MouseDown(c.x, c.y);
    platform_test::MouseMove(c.x, 100);
    platform_test::MouseUp(c.x, 100);
    DrainMessages();
    EXPECT_FALSE(plat::MenuBarButtonChecked(bar, kPauseButton));
    EXPECT_EQ(Commands().size(), 2u);
    // The separator takes taps and does nothing.
    TapRect(plat::MenuBarButtonRect(bar, kSeparatorButton));
    EXPECT_EQ(Commands().size(), 2u);
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr);
}

// ---- Lifetime ----

TEST_F(MenuBarTest, TakesNoTapsWhileItsParentIsDisabledAndGoesWithIt) {
    HWND bar = MakeBar();
    // The bar is a window of its own, so it has to follow its parent's enabled state; otherwise
    // the menus would still work behind an open dialog.
    EnableWindow(parent_, FALSE);  // as a modal box does
    MessageLog().clear();
    TapRect(plat::MenuBarButtonRect(bar, kPauseButton));
    EXPECT_EQ(OpenByTap(bar, kNewGameButton), nullptr);
    EXPECT_TRUE(Commands().empty());
    EnableWindow(parent_, TRUE);
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);

    // A second bar for the same window replaces the first.
    SHMENUBARINFO info = Info();
    // The old bar still has its popup open at this point, so replacing it must take down both
    // windows, and MenuBarOf must answer with the new one.
    ASSERT_TRUE(SHCreateMenuBar(&info));
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(plat::MenuBarOf(parent_), info.hwndMB);

    // Nothing destroys the bar directly: it has to go with its parent, and the lookup by parent
    // must then give null.
    DestroyWindow(parent_);
    EXPECT_FALSE(IsWindow(info.hwndMB));
    EXPECT_EQ(plat::MenuBarOf(parent_), nullptr);
}

// ---- What screen readers are told of it ----

TEST_F(MenuBarTest, TellsItsButtonsAndItemsByNameWithTheOpenMenuAndItsLitItem) {
    HWND bar = MakeBar();
    // Three tips serve four buttons. The separator has none, so entry 2 belongs to the pause
    // button, although its index on the bar is 3.
    LPCWSTR tips[] = {u"", u"", u"Pause"};
    EXPECT_TRUE(SendMessageW(bar, TB_SETTOOLTIPS, 3, reinterpret_cast<LPARAM>(tips)));
    auto access = plat::MenuBarAccess(bar);
    // From here on a position in `access` differs from a button index once past the separator:
    // access[2] describes button 3. The `index` field holds the button's real number, which the
    // calls taking a button need.
    ASSERT_EQ(access.size(), 3u) << "the separator is left out";
    struct Expected {
        size_t index;
        plat::MenuAccessKind kind;
        const char16_t* name;
        size_t items;
    };
    // The item counts include separators, 16 and 11, matching the entries counted through the
    // popup rectangles. The check button has no items.
    const Expected expected[] = {{kNewGameButton, plat::MenuAccessKind::Menu, u"NewGame", 16},
                                 {kToolsButton, plat::MenuAccessKind::Menu, u"Tools", 11},
                                 {kPauseButton, plat::MenuAccessKind::Check, u"Pause", 0}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(access[k].index, expected[k].index);
        EXPECT_EQ(access[k].kind, expected[k].kind);
        EXPECT_EQ(access[k].name, expected[k].name) << "a label without its marks, a picture by its tip";
        EXPECT_EQ(access[k].items.size(), expected[k].items);
        EXPECT_TRUE(access[k].enabled);
        EXPECT_FALSE(access[k].open);
        const RECT r = plat::MenuBarButtonRect(bar, expected[k].index);
        EXPECT_EQ(access[k].rect.left, r.left);
        EXPECT_EQ(access[k].rect.bottom, r.bottom);
    }
    // Refers into the `access` snapshot, which is assigned again after F10 below, so use this
    // reference only before that.
    const auto& newGame = access[0].items;
    EXPECT_EQ(newGame[kPlaySetupItem].name, u"Play Setup Game");
    EXPECT_EQ(newGame[kPlaySetupItem].mnemonic, u'p');
    EXPECT_EQ(newGame[kGame15Item].name, u"15 Minutes Game");
    EXPECT_EQ(newGame[kGame15Item].mnemonic, u'm');
    EXPECT_EQ(newGame[kUndoItem].name, u"Undo last press");
    EXPECT_TRUE(newGame[1].separator);
    EXPECT_FALSE(newGame[1].enabled);
    EXPECT_TRUE(newGame[kExitItem].enabled);
    EXPECT_TRUE(newGame[kExitItem].accelerator.empty());

    // Opened by F10: the first menu is open with its first item lit; the arrows move the lit item.
    Press(VK_F10);
    // The description is a copy of one moment and does not follow the menus, so it has to be
    // fetched again after each key.
    access = plat::MenuBarAccess(bar);
    ASSERT_TRUE(access[0].open);
    EXPECT_EQ(access[0].lit, kPlaySetupItem);
    EXPECT_FALSE(access[1].open);
    Press(VK_DOWN);
    EXPECT_EQ(plat::MenuBarAccess(bar)[0].lit, kGame5Item);
    Press(VK_RIGHT);
    access = plat::MenuBarAccess(bar);
    EXPECT_FALSE(access[0].open);
    EXPECT_TRUE(access[1].open);
    EXPECT_EQ(access[1].lit, -1) << "a menu stepped to has no item lit yet";
    Press(VK_ESCAPE);
    EXPECT_FALSE(plat::MenuBarAccess(bar)[1].open);

    // A dialog over the parent holds the bar.
    EnableWindow(parent_, FALSE);
    for (const auto& b : plat::MenuBarAccess(bar)) EXPECT_FALSE(b.enabled);
    EnableWindow(parent_, TRUE);
}

// Pressing a button and choosing an item as screen readers do: as a tap, and as choosing in the open menu.
TEST_F(MenuBarTest, ScreenReadersPressItsButtonsAndChooseItsItems) {
    HWND bar = MakeBar();
    EXPECT_TRUE(plat::MenuBarAccessPress(bar, kToolsButton));
    DrainMessages();
    HWND popup = plat::MenuBarOpenPopup(bar);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), kSetPlayTimeItem) << "opened with its first item lit";
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(plat::MenuBarAccessChoose(bar, kToolsButton, kAboutItem));
    DrainMessages();
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_ABOUT});

    // With the menu closed an item is chosen all the same; a separator, the bar's check button or a grey bar
    // chooses nothing.
    MessageLog().clear();
    EXPECT_TRUE(plat::MenuBarAccessChoose(bar, kNewGameButton, kGame15Item));
    // Three refusals: entry 1 is a separator, the pause button has no menu, and 99 is past the
    // end. The log check after them still expects the one command of the accepted choice.
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kNewGameButton, 1));
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kPauseButton, 0));
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kNewGameButton, 99));
    DrainMessages();
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_GAME_15});

    MessageLog().clear();
    EXPECT_TRUE(plat::MenuBarAccessPress(bar, kPauseButton));
    DrainMessages();
    EXPECT_TRUE(plat::MenuBarButtonChecked(bar, kPauseButton));
    EXPECT_TRUE(plat::MenuBarAccess(bar)[2].checked);
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_PAUSE});
    EXPECT_FALSE(plat::MenuBarAccessPress(bar, kSeparatorButton));

    // A second press on an open menu closes it; a dialog over the parent refuses both.
    ASSERT_TRUE(plat::MenuBarAccessPress(bar, kNewGameButton));
    ASSERT_NE(plat::MenuBarOpenPopup(bar), nullptr);
    EXPECT_TRUE(plat::MenuBarAccessPress(bar, kNewGameButton));
    DrainMessages();
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr);
    MessageLog().clear();
    EnableWindow(parent_, FALSE);
    EXPECT_FALSE(plat::MenuBarAccessPress(bar, kNewGameButton));
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kNewGameButton, kGame5Item));
    DrainMessages();
    EXPECT_TRUE(Commands().empty());
    EnableWindow(parent_, TRUE);
}

// Checks the description and the choosing of items two levels deep. A choice is given as a path
// with one position for each level, so {11, 2} means entry 2 of the popup that entry 11 of the
// bar's menu opens, and {11} alone means opening that popup.
TEST_F(MenuBarTest, ScreenReadersFollowAndChooseTheItemsOfAPopupOpenedFromAnItem) {
    HWND bar = MakeBar();
    auto access = plat::MenuBarAccess(bar);
    ASSERT_GT(access[0].items.size(), size_t(kMorePresetsItem));
    // Refers into the first snapshot. `access` is replaced once the menu has been opened, so the
    // later checks take a new reference instead of using this one.
    const plat::MenuAccessItem& more = access[0].items[kMorePresetsItem];
    EXPECT_TRUE(more.popup);
    EXPECT_FALSE(more.open);
    ASSERT_EQ(more.items.size(), 8u) << "the common controls while no preset is saved";
    EXPECT_EQ(more.items[2].name, u"10+5");
    EXPECT_TRUE(more.items[2].enabled);
    EXPECT_FALSE(more.items[2].popup);
    EXPECT_LE(more.items[2].rect.bottom, more.items[2].rect.top) << "shown nowhere while closed";
    EXPECT_FALSE(access[0].items[kGame5Item].popup);

    // RECT has no == of its own. The last condition also demands some height; without it two empty
    // rectangles, such as those of items not shown, would count as a match.
    const auto Same = [](RECT a, RECT b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.bottom > a.top;
    };
    // Open from the keyboard: the item stays lit in its menu, its popup's first item lit, each at its row.
    HWND popup = OpenByTap(bar, kNewGameButton);
    ASSERT_NE(popup, nullptr);
    Press('S', u's');
    HWND child = plat::PopupMenuChild(popup);
    ASSERT_NE(child, nullptr);
    access = plat::MenuBarAccess(bar);
    // Both levels have a lit item at once: entry 11 in the outer menu, and entry 0 in the popup it
    // opened.
    EXPECT_EQ(access[0].lit, kMorePresetsItem);
    const plat::MenuAccessItem& open = access[0].items[kMorePresetsItem];
    EXPECT_TRUE(open.open);
    EXPECT_EQ(open.lit, 0);
    EXPECT_TRUE(Same(open.rect, plat::PopupMenuItemRect(popup, kMorePresetsItem)));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Same(open.items[size_t(i)].rect, plat::PopupMenuItemRect(child, i))) << i;
    Press(VK_DOWN);
    EXPECT_EQ(plat::MenuBarAccess(bar)[0].items[kMorePresetsItem].lit, 1);
    Press(VK_LEFT);
    access = plat::MenuBarAccess(bar);
    EXPECT_FALSE(access[0].items[kMorePresetsItem].open);
    EXPECT_EQ(access[0].items[kMorePresetsItem].lit, -1);
    EXPECT_EQ(access[0].lit, kMorePresetsItem);

    // Chosen in the open chain as Enter would; with the menu closed, its command sent all the same; the item
    // that opens the popup, alone, opens it.
    MessageLog().clear();
    // At this point the outer menu is open with its inner popup closed, so the path {11} only has
    // to open the second level. The next call then goes through the open chain and closes it with
    // its choice.
    EXPECT_TRUE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{kMorePresetsItem}));
    ASSERT_NE(plat::PopupMenuChild(popup), nullptr);
    EXPECT_TRUE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{kMorePresetsItem, 2}));
    DrainMessages();
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_PRESET_10_5});
    MessageLog().clear();
    // Both menus are closed now. A full path to an item sends its command without showing any
    // popup, while the shorter path tried next has to open both levels to reach its end.
    EXPECT_TRUE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{kMorePresetsItem, 1}));
    DrainMessages();
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr) << "nothing opened to send it";
    EXPECT_EQ(Commands(), std::vector<WORD>{IDM_PRESET_5_0});
    EXPECT_TRUE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{kMorePresetsItem}));
    popup = plat::MenuBarOpenPopup(bar);
    ASSERT_NE(popup, nullptr);
    child = plat::PopupMenuChild(popup);
    ASSERT_NE(child, nullptr) << "the bar's menu, then the item's popup";
    EXPECT_EQ(plat::PopupMenuHighlight(child), 0);
    EXPECT_TRUE(plat::MenuBarAccess(bar)[0].items[kMorePresetsItem].open);

    // Paths that lead nowhere choose nothing: through an item that opens no popup, past the end, empty.
    MessageLog().clear();
    // Entry 2 is a plain game and has no second level, entry 8 is one past the eight presets 0 to
    // 7, and an empty path names no item. The two popups opened above stay open through all three.
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{kGame5Item, 0}));
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{kMorePresetsItem, 8}));
    EXPECT_FALSE(plat::MenuBarAccessChoose(bar, kNewGameButton, std::vector<int>{}));
    EXPECT_TRUE(IsWindow(child)) << "and leave what is open as it was";
    // One Escape for each level: the first closes the inner popup, the second the bar's menu.
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    DrainMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(plat::MenuBarOpenPopup(bar), nullptr);
}

TEST_F(MenuBarTest, DrawsNoObjectOfTheProgramsAndLeaksNone) {
    // Taken before the bar exists. The count must be back at this number while the bar is still
    // alive, so whatever the bar keeps for its drawing must not count among the program's objects,
    // and again after the bar is destroyed.
    int before = platform_test::LiveGdiObjects();
    HWND bar = MakeBar();
    HWND popup = OpenByTap(bar, kToolsButton);
    ASSERT_NE(popup, nullptr);
    Press(VK_ESCAPE);
    TapRect(plat::MenuBarButtonRect(bar, kPauseButton));
    EXPECT_EQ(platform_test::LiveGdiObjects(), before);
    DestroyWindow(bar);
    EXPECT_EQ(platform_test::LiveGdiObjects(), before);
    EXPECT_EQ(platform_test::LiveDcs(), 0);
}

// ---- Refused requests ----

std::vector<uint8_t> Words(std::initializer_list<WORD> words) {
    std::vector<uint8_t> out;
    for (WORD w : words) ResBuilder::PutWord(out, w);
    return out;
}

// The program's resources, with the menu-bar data, the menu or the bitmap replaced or left out.
struct Broken {
    // Also the source of the test's name, in which anything but letters and digits becomes an
    // underscore. Two cases must therefore differ in more than punctuation.
    const char* what = "";
    bool keepBar = false;
    std::vector<uint8_t> bar;  // used when keepBar is false and it is not empty
    bool dropMenu = false;
    bool dropBitmap = false;
    bool dropStrings = false;
    // Goes into the request, not into the module that BuildModule makes. The test copies it to
    // cBmpImages; with a picture 16 columns wide, 17 images would leave less than one column for
    // each.
    int images = 1;
};

// Builds a module from copies of the program's resources, leaving out what the case drops. Only
// the parts a menu bar needs are copied, so a refusal cannot come from anything else in the
// program.
std::vector<uint8_t> BuildModule(const Broken& b) {
    using R = ResBuilder;
    ResBuilder res;
    // Strings are stored in blocks of sixteen, and block n begins at id (n - 1) * 16. Block 2503
    // thus starts at 40032 and holds the label 40039 used in the cases below, while 555 would be
    // in block 35, which is not copied.
    if (!b.dropStrings)
        for (WORD block : {1, 2502, 2503}) res.Copy(R::Id(6), R::Id(block));
    if (!b.dropBitmap) res.Copy(R::Id(2), R::Id(IDB_PAUSE));
    if (!b.dropMenu) res.Copy(R::Id(4), R::Id(IDR_MENUBAR));
    // There are three outcomes: the program's own data, the bytes given by the case, or no entry
    // at all when the case gives no bytes.
    if (b.keepBar)
        res.Copy(R::Id(10), R::Id(IDR_MENUBAR));
    else if (!b.bar.empty())
        res.Entry(R::Id(10), R::Id(IDR_MENUBAR), b.bar);
    return res.bytes();
}

// Replaced menu-bar data.
Broken Data(const char* what, std::vector<uint8_t> bar) {
    Broken b;
    b.what = what;
    b.bar = std::move(bar);
    return b;
}
// The program's own menu-bar data, with something around it changed.
Broken Around(const char* what, void (*change)(Broken&)) {
    // `change` is a plain function pointer, so only lambdas without captures fit. It runs last and
    // could thus override keepBar as well.
    Broken b;
    b.what = what;
    b.keepBar = true;
    change(b);
    return b;
}

// The data starts with the menu id and the number of buttons, followed by seven words for each
// button: the image comes first, the state third, the label string fifth and the popup index last.
// Most replaced rows spoil one of these values. The short one announces four buttons, which would
// take 2 + 4 * 7 = 30 words, but holds nine.
const std::vector<Broken> kBroken = {
    Data("no menu-bar data", {}),
    Data("data shorter than its count", Words({110, 4, 0xFFFE, 40014, 4, 0x18, 40039, 0, 0})),
    Data("header cut short", Words({110})),
    Data("no buttons", Words({110, 0})),
    Data("state beyond a byte", Words({110, 1, 0xFFFE, 40014, 0x104, 0x18, 40039, 0, 0})),
    Data("popup index beyond the menu", Words({110, 1, 0xFFFE, 40014, 4, 0x18, 40039, 0, 5})),
    Data("drop-down without a popup", Words({110, 1, 0xFFFE, 40014, 4, 0x18, 40039, 0, 0xFFFF})),
    Data("image index beyond the strip", Words({110, 1, 1, 40032, 4, 0x12, 0, 0, 2})),
    Data("label string missing", Words({110, 1, 0xFFFE, 40014, 4, 0x18, 555, 0, 0})),
    Data("menu id without a menu", Words({111, 1, 0xFFFE, 40014, 4, 0x18, 40039, 0, 0})),
    Around("menu missing", [](Broken& b) { b.dropMenu = true; }),
    Around("bitmap missing", [](Broken& b) { b.dropBitmap = true; }),
    Around("strings missing", [](Broken& b) { b.dropStrings = true; }),
    Around("no images given", [](Broken& b) { b.images = 0; }),
    Around("more images than pixels", [](Broken& b) { b.images = 17; }),
};

// Adds a broken module as the parameter to the usual fixture, so each refusal is tried on a parent
// that has no bar yet.
class MenuBarRefused : public MenuBarTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(MenuBarRefused, GivesFalseAndMakesNoWindow) {
    // Static, so the bytes are still there after the test body returns. When the outer vector
    // grows it moves the inner ones, which keep their heap buffers, so bytes handed out for
    // earlier cases stay at the same address.
    static std::vector<std::vector<uint8_t>> keep;  // a module's bytes outlive it
    keep.push_back(BuildModule(GetParam()));
    HINSTANCE module = plat::ModuleFromBytes(keep.back());
    SHMENUBARINFO info = Info(module);
    info.cBmpImages = GetParam().images;
    // Starts as a made-up value that is not null, so that the null found afterwards proves the
    // failed call cleared the field.
    info.hwndMB = reinterpret_cast<HWND>(1);
    // Counted before the call, so that a bar window created and then left behind by a refusal
    // would show up, even if MenuBarOf did not know of it.
    size_t windows = plat::WindowZOrder().size();
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(info.hwndMB, nullptr);
    EXPECT_EQ(plat::WindowZOrder().size(), windows);
    EXPECT_EQ(plat::MenuBarOf(parent_), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Resources, MenuBarRefused, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                             std::string name;
                             // Gtest allows only letters, digits and underscores in these names:
                             // "drop-down without a popup" becomes drop_down_without_a_popup. The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The control for the refused cases: the same builder with nothing dropped or replaced must give a
// module that is accepted.
TEST_F(MenuBarTest, ACopyOfTheProgramsResourcesIsAccepted) {
    // The builder itself is sound: the refusals above come from what each case breaks.
    static const std::vector<uint8_t> bytes = BuildModule(Around("whole", [](Broken&) {}));
    SHMENUBARINFO info = Info(plat::ModuleFromBytes(bytes));
    EXPECT_TRUE(SHCreateMenuBar(&info));
    EXPECT_NE(info.hwndMB, nullptr);
}

// Each case starts again from a good request and spoils one field, so that no refusal hides behind
// an earlier one. The last check makes sure that none of them left a bar on the parent.
TEST_F(MenuBarTest, RefusesABadRequest) {
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    SHMENUBARINFO info = Info();
    info.cbSize = 8;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    info = Info();
    info.hwndParent = nullptr;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    info = Info();
    info.nToolBarId = 111;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    info = Info();
    info.hInstRes = reinterpret_cast<HINSTANCE>(0x1234);  // no module
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(plat::MenuBarOf(parent_), nullptr);
}

// Does not use the fixture, whose SetUp would start the platform before the variable below could
// be set. It therefore makes its own class, parent window and request.
TEST(MenuBarScreen, SitsAtTheBottomOfAnyScreenSize) {
    if (plat::PlatformStarted()) GTEST_SKIP() << "the screen size is read once, when the platform starts";
    setenv("PENDRALL_SCREEN", "480x640@192", 1);
    RegisterLoggingClass();
    HWND parent = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = parent;
    info.nToolBarId = IDR_MENUBAR;
    info.hInstRes = plat::ModuleMain();
    info.nBmpId = IDB_PAUSE;
    info.cBmpImages = 1;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    RECT r = {};
    GetWindowRect(info.hwndMB, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 640);
    // 26 * 192 / 96 = 52, so the bar's top row is 640 - 52 = 588.
    EXPECT_EQ(r.top, 640 - 26 * 192 / 96) << "the bar is dpi/96 as high as at 96 dpi";
    RECT last = plat::MenuBarButtonRect(info.hwndMB, kPauseButton);
    EXPECT_LE(last.right, 480);
    EXPECT_GT(last.left, 0);
    unsetenv("PENDRALL_SCREEN");
    platform_test::ResetPlatform();
}

// ---- The program's bar at work ----

TEST(ProgramMenuBar, ItsButtonsAndItemsDriveTheGame) {
    using namespace app_test;
    app_test::ProgramRun run;
    HWND bar = nullptr;
    // 9 is neither of the values expected below, so a step that did not run cannot pass for a
    // correct reading.
    BYTE pausedAfterTap = 9, pausedAfterSecond = 9;
    int32_t remainingAfterChoice = 0;
    bool menuOpen = false;
    // Only queues the tap. The program's own loop handles it between steps, which is why each step
    // reads the effect of the tap made in the step before.
    auto tapButton = [&](size_t button) {
        POINT p = Centre(plat::MenuBarButtonRect(bar, button));
        platform_test::Tap(p.x, p.y);
    };
    run.Step([&] {
           bar = plat::MenuBarOf(MainWindow());
           // Inside a lambda this leaves only the current step; the steps after it still run.
           ASSERT_NE(bar, nullptr);
           tapButton(kPauseButton);
       })
        .Step([&] {
            pausedAfterTap = gameState.paused;
            tapButton(kPauseButton);
        })
        .Step([&] {
            pausedAfterSecond = gameState.paused;
            tapButton(kNewGameButton);
        })
        .Step([&] {
            HWND popup = plat::MenuBarOpenPopup(bar);
            menuOpen = popup != nullptr;
            // Without a popup there is nothing to tap. The step ends quietly and the failure is
            // reported through menuOpen after the run.
            if (!popup) return;
            POINT p = Centre(plat::PopupMenuItemRect(popup, kGame15Item));
            platform_test::Tap(p.x, p.y);
        })
        .Step([&] { remainingAfterChoice = gameState.remainingA; });
    // The steps above are only collected until this call runs them, so the checks of the captured
    // variables have to come after it.
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(pausedAfterTap, 1);
    EXPECT_EQ(pausedAfterSecond, 0);
    EXPECT_TRUE(menuOpen);
    // The clock holds whole seconds, so a new 15 minutes game begins at 15 * 60 = 900.
    EXPECT_EQ(remainingAfterChoice, 15 * 60);
}

}  // namespace
