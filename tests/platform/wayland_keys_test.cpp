// SPDX-License-Identifier: MIT
// The keys of the program's own Wayland window: each key as the compositor sends it (evdev's code, on a keymap
// compiled from the layout's names as the compositor would send it) reaches the program as SDL's key would,
// named by the layout (the two Shift keys apart, AZERTY's letters and digit row), and while an edit field has
// the focus its text comes through the locale's compose sequences (dead keys).
#include "message_log.h"

#include "wayland/own_wayland.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace test_support;

namespace {

class WaylandKeys : public ::testing::Test {
protected:
    void SetUp() override {
        StartLoggedWindows();
        main_ = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        DrainMessages();
        MessageLog().clear();
    }
    void TearDown() override {
        plat::OwnInputClose();
        platform_test::ResetPlatform();
    }
    static void Press(std::initializer_list<uint32_t> codes) {
        for (uint32_t c : codes) plat::OwnInputKeyForTest(c, true);
        for (auto it = std::rbegin(codes); it != std::rend(codes); ++it) plat::OwnInputKeyForTest(*it, false);
    }
    static std::vector<WPARAM> Received(HWND window, UINT message) {
        std::vector<WPARAM> out;
        for (const LoggedMessage& m : MessageLog())
            if (m.window == window && m.message == message) out.push_back(m.wParam);
        return out;
    }
    HWND main_ = nullptr;
};

struct KeyCase {
    const char* what;
    const char* layout;
    std::vector<uint32_t> codes;  // held down in turn, the last one the key
    UINT message;
    WPARAM vk;  // of the last key
    WPARAM ch;  // what it types; 0 for none
};

TEST_F(WaylandKeys, EachKeyIsNamedByTheLayout) {
    const KeyCase cases[] = {
        {"a letter", "us", {KEY_A}, WM_KEYDOWN, 'A', 'a'},
        {"a capital", "us", {KEY_LEFTSHIFT, KEY_A}, WM_KEYDOWN, 'A', 'A'},
        {"left Shift, side A's move", "us", {KEY_LEFTSHIFT}, WM_KEYDOWN, VK_LSHIFT, 0},
        {"right Shift, side B's move", "us", {KEY_RIGHTSHIFT}, WM_KEYDOWN, VK_RSHIFT, 0},
        {"the AZERTY A, where QWERTY has Q", "fr", {KEY_Q}, WM_KEYDOWN, 'A', 'a'},
        {"the AZERTY digit row keeps its digit keys", "fr", {KEY_1}, WM_KEYDOWN, '1', '&'},
        {"the German Z, where QWERTY has Y", "de", {KEY_Y}, WM_KEYDOWN, 'Z', 'z'},
        {"keypad 7", "us", {KEY_KP7}, WM_KEYDOWN, VK_NUMPAD0 + 7, '7'},
        {"keypad Enter", "us", {KEY_KPENTER}, WM_KEYDOWN, VK_RETURN, '\r'},
        {"Space", "us", {KEY_SPACE}, WM_KEYDOWN, VK_SPACE, ' '},
        {"Pause", "us", {KEY_PAUSE}, WM_KEYDOWN, VK_PAUSE, 0},
        {"F2, a new game", "us", {KEY_F2}, WM_KEYDOWN, VK_F2, 0},
        {"Backspace, the undo", "us", {KEY_BACKSPACE}, WM_KEYDOWN, VK_BACK, 8},
        {"F10 is a system key", "us", {KEY_F10}, WM_SYSKEYDOWN, VK_F10, 0},
        {"Ctrl+N types its control character", "us", {KEY_LEFTCTRL, KEY_N}, WM_KEYDOWN, 'N', 0x0E},
        {"Alt+/ (the About box)", "us", {KEY_LEFTALT, KEY_SLASH}, WM_SYSKEYDOWN, 0xBF, '/'},
    };
    for (const KeyCase& c : cases) {
        ASSERT_TRUE(plat::OwnInputKeymapForTest(c.layout, "")) << c.layout;
        MessageLog().clear();
        for (uint32_t code : c.codes) plat::OwnInputKeyForTest(code, true);
        for (auto it = c.codes.rbegin(); it != c.codes.rend(); ++it) plat::OwnInputKeyForTest(*it, false);
        DrainMessages();
        std::vector<WPARAM> downs = Received(main_, c.message);
        ASSERT_FALSE(downs.empty()) << c.what;
        EXPECT_EQ(downs.back(), c.vk) << c.what;
        UINT charMessage = c.message == WM_SYSKEYDOWN && c.codes.front() == KEY_LEFTALT ? WM_SYSCHAR : WM_CHAR;
        EXPECT_EQ(Received(main_, charMessage), c.ch ? std::vector<WPARAM>{c.ch} : std::vector<WPARAM>{}) << c.what;
    }
}

// A Russian layout types Cyrillic letters, so menus and shortcuts in Latin letters go by the keys' places there;
// the Latin layouts are left alone. Its "P" key still names 'P' and types its own letter.
TEST_F(WaylandKeys, ARussianLayoutIsNoLatinOneAndItsKeysKeepTheirPlaces) {
    for (auto [layout, latin] : {std::pair{"us", true}, {"fr", true}, {"de", true}, {"ru", false}, {"gr", false}}) {
        ASSERT_TRUE(plat::OwnInputKeymapForTest(layout, "")) << layout;
        EXPECT_EQ(plat::OwnInputLayoutLatin(), latin) << layout;
    }
    ASSERT_TRUE(plat::OwnInputKeymapForTest("ru", ""));
    MessageLog().clear();
    Press({KEY_P});
    DrainMessages();
    EXPECT_EQ(Received(main_, WM_KEYDOWN), std::vector<WPARAM>{'P'});
    EXPECT_EQ(Received(main_, WM_CHAR), std::vector<WPARAM>{0x0437});
}

TEST_F(WaylandKeys, AnEditFieldTakesTheLayoutsTextAndItsComposeSequences) {
    setenv("LC_ALL", "en_US.UTF-8", 1);  // the compose sequences of a common locale, read at the first need
    ASSERT_TRUE(plat::OwnInputKeymapForTest("us", "intl"));
    HWND edit = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 120, 20,
                                main_, reinterpret_cast<HMENU>(uintptr_t(30)), nullptr, nullptr);
    DrainMessages();
    SetFocus(edit);
    Press({KEY_1});
    Press({KEY_APOSTROPHE});  // a dead acute: nothing yet
    Press({KEY_E});           // ... composed with e
    Press({KEY_LEFTSHIFT, KEY_2});
    Press({KEY_SPACE});
    DrainMessages();
    WCHAR text[32] = {};
    GetWindowTextW(edit, text, 32);
    unsetenv("LC_ALL");
    EXPECT_EQ(std::u16string(text), u"1\u00E9@ ");
}

}  // namespace
