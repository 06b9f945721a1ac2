// SPDX-License-Identifier: MIT
// Menus as handles (made, changed and destroyed while the program runs) and popups that open popups of their
// own, driven by the stylus and the keys.
#include "message_log.h"

#include "user/menu.h"
#include "user/popup_menu.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace test_support;

namespace {

// Flattens one level of a menu into strings that can be compared as a whole. A separator becomes
// "-" whatever its text, and an item with a popup gets a trailing ">". The popup's own items are
// not descended into, so a nested menu needs a call with its own handle.
std::vector<std::u16string> Texts(HMENU menu) {
    std::vector<std::u16string> out;
    for (const plat::MenuItem& item : plat::MenuItemsOf(menu))
        out.push_back(item.separator ? u"-" : item.flags & plat::kMenuPopup ? item.text + u">" : item.text);
    return out;
}

TEST(MenuHandles, ItemsAreAddedInsertedAndTakenOutByPositionAndByCommand) {
    // Taken as a base, since the count covers every live menu: the checks below look at the
    // difference, so menus left by something else don't upset them.
    size_t before = plat::MenuCount();
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"Ten"));
    EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 30, u"Thirty"));
    EXPECT_TRUE(InsertMenuW(menu, 1, MF_BYPOSITION | MF_STRING, 20, u"Twenty"));
    // Command 30 sits at index 3 by now (Ten, Twenty, separator, Thirty), so the new item takes
    // index 3 and pushes Thirty to 4.
    EXPECT_TRUE(InsertMenuW(menu, 30, MF_BYCOMMAND | MF_STRING, 25, u"Before thirty"));
    EXPECT_TRUE(InsertMenuW(menu, 99, MF_BYPOSITION | MF_STRING, 40, u"Past the end: last"));
    EXPECT_EQ(Texts(menu), (std::vector<std::u16string>{u"Ten", u"Twenty", u"-", u"Before thirty", u"Thirty",
                                                        u"Past the end: last"}));
    EXPECT_EQ(GetMenuItemID(menu, 1), 20u);
    EXPECT_EQ(GetMenuItemID(menu, 2), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(menu, 6), 0xFFFFFFFFu) << "no item";

    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 50, u"Fifty");
    // The popup's handle travels in the parameter that otherwise holds the command. From here on
    // the outer menu owns it and destroys it along with itself.
    EXPECT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));
    EXPECT_EQ(GetSubMenu(menu, 6), sub);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    // The same value as for a missing item above, although index 6 now exists: the result alone
    // can't tell a popup from a position past the end.
    EXPECT_EQ(GetMenuItemID(menu, 6), 0xFFFFFFFFu) << "a popup has no command";
    // The popup already hangs in this menu, so accepting it would close a ring. Searches by
    // command go down into popups and rely on the menus forming a tree.
    EXPECT_FALSE(AppendMenuW(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"Loop")) << "a menu within itself";
    // Command 50 exists only in the popup, so the new item lands there, at index 0, and the outer
    // menu keeps its seven items.
    EXPECT_TRUE(InsertMenuW(menu, 50, MF_BYCOMMAND | MF_STRING, 45, u"Into the popup"))
        << "a command is found within the popups";
    EXPECT_EQ(Texts(sub), (std::vector<std::u16string>{u"Into the popup", u"Fifty"}));

    EXPECT_TRUE(DeleteMenu(menu, 25, MF_BYCOMMAND));
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(menu, 77, MF_BYCOMMAND));
    // Two of the seven items are gone by now, so 9 is past the end. Unlike an insertion, which
    // takes such a position as the end, a deletion fails.
    EXPECT_FALSE(DeleteMenu(menu, 9, MF_BYPOSITION));
    EXPECT_TRUE(DeleteMenu(menu, 50, MF_BYCOMMAND)) << "within the popup";
    EXPECT_EQ(Texts(menu), (std::vector<std::u16string>{u"Twenty", u"-", u"Thirty", u"Past the end: last", u"More>"}));
    // The outer menu and its popup: deleting plain items, even inside the popup, leaves both
    // handles alive.
    EXPECT_EQ(plat::MenuCount(), before + 2);

    // RemoveMenu gives a popup back to the caller; DeleteMenu and DestroyMenu destroy it.
    EXPECT_TRUE(RemoveMenu(menu, 4, MF_BYPOSITION));
    // The item left is 45, as 50 was deleted above. A destroyed handle would give -1, as it does
    // below.
    EXPECT_EQ(GetMenuItemCount(sub), 1) << "still there";
    EXPECT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Again"));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(sub), -1) << "destroyed with the menu that held it";
    EXPECT_EQ(plat::MenuCount(), before);
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
}

// Round trip from nested item structures to handles and back. Each level of items becomes a menu
// of its own, so three items, one of them with a popup, make two handles, and destroying the outer
// one has to release both.
TEST(MenuHandles, AMenuMadeFromItemsGivesThemBack) {
    std::vector<plat::MenuItem> items(3);
    items[0].id = 1;
    items[0].text = u"&One";
    items[1].separator = true;
    items[2].flags = plat::kMenuPopup;
    items[2].text = u"Two";
    items[2].items.resize(1);
    items[2].items[0].id = 2;
    items[2].items[0].text = u"Inner";
    items[2].items[0].flags = plat::kMenuGrayed;
    size_t before = plat::MenuCount();
    HMENU menu = plat::MenuFromItems(items);
    EXPECT_EQ(plat::MenuCount(), before + 2);
    std::vector<plat::MenuItem> back = plat::MenuItemsOf(menu);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].text, u"&One");
    EXPECT_EQ(back[0].id, 1);
    EXPECT_TRUE(back[1].separator);
    ASSERT_EQ(back[2].items.size(), 1u);
    EXPECT_EQ(back[2].items[0].flags, plat::kMenuGrayed);
    DestroyMenu(menu);
    EXPECT_EQ(plat::MenuCount(), before);
}

// ---- Popups within popups ----

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Fixture for popups opened over an owner window that logs its messages. The helpers send input
// and then drain the queue, so a check right after them sees the finished state; what was chosen
// is read back from the log as the owner's WM_COMMAND messages.
class CascadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartLoggedWindows();
        owner_ = CreateWindowExW(0, u"TestLog", u"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        SetFocus(owner_);
        DrainMessages();
        // First, "&Inner ▸" (Deep, "&Deeper ▸" (Deepest)), Last.
        plat::MenuItem deepest{0, 3, u"Deepest", false, {}};
        // Built from the inside out, because each item holds its children by value and they must
        // be complete before they are copied in. Only the plain items have commands, 1 to 4; the
        // two with popups carry 0.
        plat::MenuItem deeper{plat::kMenuPopup, 0, u"&Deeper", false, {deepest}};
        plat::MenuItem deep{0, 2, u"Deep", false, {}};
        plat::MenuItem inner{plat::kMenuPopup, 0, u"&Inner", false, {deep, deeper}};
        items_ = {plat::MenuItem{0, 1, u"First", false, {}}, inner, plat::MenuItem{0, 4, u"&Last", false, {}}};
        // Creating and focusing the owner may have logged messages; the tests should see only what
        // follows.
        MessageLog().clear();
    }
    void TearDown() override { platform_test::ResetPlatform(); }

    HWND Open() {
        HWND popup = plat::PopupMenuOpen(owner_, items_, 10, 250, owner_);
        DrainMessages();
        return popup;
    }
    // Keys that type nothing, such as the arrows, leave the character at 0; Return and letters
    // pass theirs along.
    void Press(WORD vk, char16_t ch = 0) {
        platform_test::Key(vk, ch);
        DrainMessages();
    }
    void Tap(POINT p) {
        platform_test::Tap(p.x, p.y);
        DrainMessages();
    }
    // Command ids sent to the owner since the log was last cleared, in order. Comparing the whole
    // list also shows that a choice was reported once and not repeated.
    std::vector<WORD> Commands() const {
        std::vector<WORD> ids;
        for (const auto& m : MessageLog())
            if (m.window == owner_ && m.message == WM_COMMAND) ids.push_back(LOWORD(m.wParam));
        return ids;
    }

    HWND owner_ = nullptr;
    std::vector<plat::MenuItem> items_;
};

TEST_F(CascadeTest, KeysGoInAndOutAndAChoiceDeepDownClosesEveryPopup) {
    HWND popup = Open();
    ASSERT_NE(popup, nullptr);
    // The first Down goes from no highlight to row 0, the second to row 1, "&Inner".
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), 1) << "the highlight rests on an item with a popup";
    EXPECT_EQ(plat::PopupMenuChild(popup), nullptr) << "which opens only when asked";
    Press(VK_RIGHT);
    HWND inner = plat::PopupMenuChild(popup);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetFocus(), inner);
    // Opened by key, a popup starts with its first row highlighted; opened by a tap it has none,
    // as the stylus test shows.
    EXPECT_EQ(plat::PopupMenuHighlight(inner), 0);
    RECT outer = {}, shown = {};
    GetWindowRect(popup, &outer);
    GetWindowRect(inner, &shown);
    RECT row = plat::PopupMenuItemRect(popup, 1);
    EXPECT_GT(shown.left, outer.left) << "beside the menu it came from";
    EXPECT_LE(shown.top, row.top) << "level with its row, or lifted to fit";
    EXPECT_LE(shown.bottom, outer.bottom);

    // The highlight is on "Deep", which also starts with D but has no marked letter. The "&" in
    // "&Deeper" is what the key matches.
    Press('D', u'd');
    HWND deeper = plat::PopupMenuChild(inner);
    ASSERT_NE(deeper, nullptr) << "its letter opens the next one";
    Press(VK_LEFT);
    EXPECT_FALSE(IsWindow(deeper));
    EXPECT_TRUE(IsWindow(inner));
    EXPECT_EQ(GetFocus(), inner) << "Left goes back one popup";
    Press(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_EQ(GetFocus(), popup) << "so does Escape";
    EXPECT_TRUE(Commands().empty());

    // No arrow is needed first: the highlight in the outer popup stayed on row 1 while the inner
    // one was open.
    Press(VK_RETURN, u'\r');
    inner = plat::PopupMenuChild(popup);
    ASSERT_NE(inner, nullptr);
    Press(VK_DOWN);
    Press(VK_RIGHT);
    deeper = plat::PopupMenuChild(inner);
    ASSERT_NE(deeper, nullptr);
    Press(VK_RETURN, u'\r');
    EXPECT_FALSE(IsWindow(deeper));
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{3});
    EXPECT_EQ(GetFocus(), owner_) << "the keys go back where they were";
}

TEST_F(CascadeTest, TheStylusOpensChoosesAndClosesAcrossThePopups) {
    HWND popup = Open();
    ASSERT_NE(popup, nullptr);
    Tap(Centre(plat::PopupMenuItemRect(popup, 1)));
    HWND inner = plat::PopupMenuChild(popup);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(plat::PopupMenuHighlight(inner), -1);
    // A tap on the first menu while the second is open goes to the first: here, its last item.
    Tap(Centre(plat::PopupMenuItemRect(popup, 2)));
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{4});

    // Without this the 4 chosen above would still be in the list that is expected to be empty
    // below.
    MessageLog().clear();
    popup = Open();
    Tap(Centre(plat::PopupMenuItemRect(popup, 1)));
    inner = plat::PopupMenuChild(popup);
    ASSERT_NE(inner, nullptr);
    Tap(Centre(plat::PopupMenuItemRect(inner, 1)));
    HWND deeper = plat::PopupMenuChild(inner);
    ASSERT_NE(deeper, nullptr);
    // Outside all three: every one closes and the tap goes no further.
    Tap(POINT{235, 5});
    EXPECT_FALSE(IsWindow(deeper));
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_TRUE(Commands().empty());
    // The press that closes the popups must be swallowed, or the owner would take it as a tap on
    // whatever lies under it.
    for (const auto& m : MessageLog()) EXPECT_FALSE(m.window == owner_ && m.message == WM_LBUTTONDOWN);

    MessageLog().clear();
    popup = Open();
    Tap(Centre(plat::PopupMenuItemRect(popup, 1)));
    inner = plat::PopupMenuChild(popup);
    ASSERT_NE(inner, nullptr);
    Tap(Centre(plat::PopupMenuItemRect(inner, 0)));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{2});
}

TEST_F(CascadeTest, ClosingTheFirstClosesTheRest) {
    HWND popup = Open();
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RIGHT);
    HWND inner = plat::PopupMenuChild(popup);
    ASSERT_NE(inner, nullptr);
    // Closed by a call while the inner popup has the focus, so the focus has to skip the dying
    // popups and return to the owner.
    plat::PopupMenuClose(popup);
    DrainMessages();
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_EQ(GetFocus(), owner_);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CascadeTest, APopupTallerThanTheRoomScrollsBetweenItsBands) {
    // Commands run from 100 to 129, so row i has command 100 + i. The letters start again after Z
    // (row 26 is "Item A" once more), so the checks go by row, not text.
    std::vector<plat::MenuItem> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(plat::MenuItem{0, uint16_t(100 + i), u"Item " + std::u16string(1, char16_t(u'A' + i % 26)), false, {}});
    HWND popup = plat::PopupMenuOpen(owner_, many, 10, 250, owner_);
    DrainMessages();
    ASSERT_NE(popup, nullptr);
    RECT shown = {};
    GetWindowRect(popup, &shown);
    EXPECT_EQ(shown.top, 0);
    EXPECT_EQ(shown.bottom, 250) << "as high as the room, no higher";
    RECT first = plat::PopupMenuItemRect(popup, 0);
    EXPECT_GT(first.top, shown.top + 4) << "below the top band";
    EXPECT_TRUE(first.bottom > 0);
    // A row scrolled out of sight has a rectangle with bottom 0. All the visibility checks in this
    // test rest on that, as a row in sight ends below the top band and so above 0.
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 29).bottom, 0) << "the last row out of sight";
    int visible = 0;
    for (int i = 0; i < 30; ++i) visible += plat::PopupMenuItemRect(popup, i).bottom > 0;
    EXPECT_GT(visible, 5);
    EXPECT_LT(visible, 30);
    for (int i = 0; i < 30; ++i) {
        RECT r = plat::PopupMenuItemRect(popup, i);
        if (r.bottom > 0) {
            EXPECT_LE(r.bottom, shown.bottom - 6) << "above the bottom band: " << i;
        }
    }

    // The bottom band scrolls a row down: the first row goes out of sight, the next comes first.
    RECT second = plat::PopupMenuItemRect(popup, 1);
    // Four pixels in from the edge hits the band and no row, since the loop above showed that rows
    // end at least six pixels short of it.
    Tap(POINT{(shown.left + shown.right) / 2, shown.bottom - 4});
    EXPECT_TRUE(IsWindow(popup)) << "a band chooses nothing";
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 0).bottom, 0);
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 1).top, first.top);
    Tap(POINT{(shown.left + shown.right) / 2, shown.top + 4});
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 1).top, second.top) << "the top band scrolls back";
    Tap(POINT{(shown.left + shown.right) / 2, shown.top + 4});
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 0).top, first.top) << "and no further than the first row";
    EXPECT_TRUE(Commands().empty());

    // Up from no highlight wraps to the last row, which scrolls into sight; a tap on a row in sight chooses it.
    Press(VK_UP);
    EXPECT_EQ(plat::PopupMenuHighlight(popup), 29);
    RECT last = plat::PopupMenuItemRect(popup, 29);
    EXPECT_GT(last.bottom, 0);
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 0).bottom, 0);
    Press(VK_DOWN);
    EXPECT_EQ(plat::PopupMenuItemRect(popup, 0).top, first.top) << "down from the last wraps to the top";
    // Row 3 can be aimed at only because the wrap scrolled back to the top, where more than five
    // rows are in sight. Its command is 100 + 3.
    Tap(Centre(plat::PopupMenuItemRect(popup, 3)));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Commands(), std::vector<WORD>{103});
}

}  // namespace
