// SPDX-License-Identifier: MIT
// The desktop's input as SDL reports it: keys named by the layout (keypad, the digit row of AZERTY, the two
// Shift keys), text input only while an edit field has the focus, dead keys and composed characters in a
// digits-only field, every finger a tap of its own, and full screen with F11, Escape and taps outside.
#include "message_log.h"

#include "backend.h"
#include "gdi/screen.h"
#include "sdl_video.h"

#include <win/testing.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

using namespace test_support;

namespace {

class DesktopInput : public ::testing::Test {
protected:
    void SetUp() override {
        StartLoggedWindows();
        main_ = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        DrainMessages();
        MessageLog().clear();
    }
    void TearDown() override { platform_test::ResetPlatform(); }

    static void SdlKey(SDL_Keycode sym, SDL_Scancode code, Uint16 mod, bool down = true) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        plat::SdlHandleEvent(e);
    }
    static void SdlText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        plat::SdlHandleEvent(e);
    }
    static void SdlButton(int x, int y, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        plat::SdlHandleEvent(e);
    }
    // The messages of one kind that `window` received, their word parameters in order.
    static std::vector<WPARAM> Received(HWND window, UINT message) {
        std::vector<WPARAM> out;
        for (const LoggedMessage& m : MessageLog())
            if (m.window == window && m.message == message) out.push_back(m.wParam);
        return out;
    }
    HWND main_ = nullptr;
};

// ---- Keys named by the layout ----

struct KeyCase {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode code;
    Uint16 mod;
    UINT message;  // WM_KEYDOWN or WM_SYSKEYDOWN
    WPARAM vk;
    WPARAM ch;  // the WM_CHAR (WM_SYSCHAR with Alt) it types; 0 for none
};

class KeyNames : public DesktopInput, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyNames, VirtualKeyAndCharacter) {
    const KeyCase& c = GetParam();
    SdlKey(c.sym, c.code, c.mod);
    SdlKey(c.sym, c.code, c.mod, false);
    DrainMessages();
    EXPECT_EQ(Received(main_, c.message), std::vector<WPARAM>{c.vk});
    UINT charMessage = c.message == WM_SYSKEYDOWN && (c.mod & KMOD_ALT) ? WM_SYSCHAR : WM_CHAR;
    EXPECT_EQ(Received(main_, charMessage), c.ch ? std::vector<WPARAM>{c.ch} : std::vector<WPARAM>{});
}

INSTANTIATE_TEST_SUITE_P(
    Layout, KeyNames,
    ::testing::Values(
        KeyCase{"a letter", SDLK_a, SDL_SCANCODE_A, 0, WM_KEYDOWN, 'A', 'a'},
        KeyCase{"a capital", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, WM_KEYDOWN, 'A', 'A'},
        KeyCase{"the AZERTY A, where QWERTY has Q", SDLK_a, SDL_SCANCODE_Q, 0, WM_KEYDOWN, 'A', 'a'},
        KeyCase{"the AZERTY digit row keeps its digit keys", SDLK_AMPERSAND, SDL_SCANCODE_1, 0, WM_KEYDOWN, '1', '&'},
        KeyCase{"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, WM_KEYDOWN, VK_NUMPAD0, '0'},
        KeyCase{"keypad 7", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, WM_KEYDOWN, VK_NUMPAD0 + 7, '7'},
        KeyCase{"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, WM_KEYDOWN, VK_NUMPAD0 + 9, '9'},
        KeyCase{"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, WM_KEYDOWN, VK_DIVIDE, '/'},
        KeyCase{"Alt and keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_LALT, WM_SYSKEYDOWN, VK_DIVIDE, '/'},
        KeyCase{"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, WM_KEYDOWN, VK_RETURN, '\r'},
        KeyCase{"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, WM_KEYDOWN, VK_LSHIFT, 0},
        KeyCase{"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, WM_KEYDOWN, VK_RSHIFT, 0},
        KeyCase{"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, WM_KEYDOWN, VK_PAUSE, 0},
        KeyCase{"F2", SDLK_F2, SDL_SCANCODE_F2, 0, WM_KEYDOWN, VK_F2, 0},
        KeyCase{"F10 is a system key", SDLK_F10, SDL_SCANCODE_F10, 0, WM_SYSKEYDOWN, VK_F10, 0},
        KeyCase{"Ctrl+N types its control character", SDLK_n, SDL_SCANCODE_N, KMOD_LCTRL, WM_KEYDOWN, 'N', 0x0E},
        KeyCase{"Alt+/", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LALT, WM_SYSKEYDOWN, 0xBF, '/'}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// ---- Text input in an edit field ----

class TextEntry : public DesktopInput {
protected:
    HWND Edit(DWORD style) {
        HWND edit = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 120, 20, main_,
                                    reinterpret_cast<HMENU>(uintptr_t(30)), nullptr, nullptr);
        DrainMessages();
        return edit;
    }
    static std::u16string Text(HWND w) {
        WCHAR text[128] = {};
        GetWindowTextW(w, text, 128);
        return text;
    }
};

TEST_F(TextEntry, OnOnlyWhileAnEditFieldHasTheFocus) {
    HWND edit = Edit(0);
    SetFocus(main_);
    EXPECT_FALSE(platform_test::TextInputOn());
    EXPECT_FALSE(SDL_IsTextInputActive());
    SetFocus(edit);
    EXPECT_TRUE(platform_test::TextInputOn());
    EXPECT_TRUE(SDL_IsTextInputActive());
    SetFocus(main_);
    EXPECT_FALSE(platform_test::TextInputOn());
    SetFocus(edit);
    DestroyWindow(edit);
    EXPECT_FALSE(platform_test::TextInputOn()) << "a field destroyed with the focus turns it off";
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(TextEntry, CharactersComeFromTheTextAndKeysTypeNothingTwice) {
    HWND edit = Edit(ES_AUTOHSCROLL);
    SetFocus(edit);
    // A key that types a character sends its key, and the character comes as text (here an AZERTY "1").
    SdlKey(SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_LSHIFT);
    SdlText("1");
    SdlKey(SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_LSHIFT, false);
    // A dead key types nothing itself; the character it composes comes as text.
    SdlKey(SDLK_CARET, SDL_SCANCODE_LEFTBRACKET, 0);
    SdlKey(SDLK_CARET, SDL_SCANCODE_LEFTBRACKET, 0, false);
    SdlText("\xC3\xAA");  // ê
    // A keypad digit types at once; the same text after it is not typed again.
    SdlKey(SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM);
    SdlText("4");
    // Space types through the text as well, once.
    SdlKey(SDLK_SPACE, SDL_SCANCODE_SPACE, 0);
    SdlText(" ");
    DrainMessages();
    EXPECT_EQ(Text(edit), u"1\u00EA4 ");
}

TEST_F(TextEntry, DigitsOnlyFieldRefusesComposedCharactersAndTakesKeypadDigits) {
    HWND edit = Edit(ES_NUMBER);
    SetFocus(edit);
    SdlText("2");
    SdlText("\xC3\xA9");  // é, as an AZERTY 2 without Shift types
    SdlKey(SDLK_CARET, SDL_SCANCODE_LEFTBRACKET, 0);
    SdlText("\xC3\xAA");
    SdlKey(SDLK_KP_5, SDL_SCANCODE_KP_5, 0);  // Num Lock off: the desktop sends no text, the key types anyway
    platform_test::TextInput(u"x7");
    DrainMessages();
    EXPECT_EQ(Text(edit), u"257");
}

TEST_F(TextEntry, TextIsIgnoredWhileOffAndWithCtrlOrAlt) {
    HWND edit = Edit(0);
    SetFocus(main_);
    SdlText("q");
    DrainMessages();
    SetFocus(edit);
    SDL_SetModState(KMOD_LCTRL);
    SdlText("z");
    SDL_SetModState(KMOD_NONE);
    DrainMessages();
    EXPECT_EQ(Text(edit), u"");
    EXPECT_TRUE(Received(main_, WM_CHAR).empty());
}

// ---- Fingers ----

TEST_F(DesktopInput, EveryFingerThatComesDownIsAStylusDownAtItsPoint) {
    platform_test::FingerDown(1, 50, 100);
    platform_test::FingerDown(2, 120, 250);  // while the first still rests
    platform_test::FingerUp(2, 120, 250);
    platform_test::FingerDown(3, 200, 60);
    platform_test::FingerUp(1, 50, 100);
    platform_test::FingerUp(3, 200, 60);
    DrainMessages();
    std::vector<std::pair<int, int>> downs;
    for (const LoggedMessage& m : MessageLog())
        if (m.window == main_ && m.message == WM_LBUTTONDOWN)
            downs.emplace_back(int16_t(LOWORD(m.lParam)), int16_t(HIWORD(m.lParam)));
    // Client coordinates: the main window starts below the 26-pixel taskbar.
    EXPECT_EQ(downs, (std::vector<std::pair<int, int>>{{50, 74}, {120, 224}, {200, 34}}));
    EXPECT_EQ(Received(main_, WM_LBUTTONUP).size(), 3u);
}

TEST_F(DesktopInput, SdlsMouseCopyOfAFingerIsDropped) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 100;
    plat::SdlHandleEvent(e);
    DrainMessages();
    EXPECT_TRUE(Received(main_, WM_LBUTTONDOWN).empty());
}

// ---- Full screen ----

TEST_F(DesktopInput, F11ShowsTheScreenCentredAtAWholeScaleAndEscapeReturns) {
    const plat::VideoBackend& video = *plat::ActiveBackend().video;
    ASSERT_FALSE(video.fullScreen());
    int x = -1, y = -1, scale = 0;
    plat::SdlScreenPlacement(&x, &y, &scale);
    const int windowScale = scale;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    platform_test::Key(VK_F11, 0);
    DrainMessages();
    ASSERT_TRUE(video.fullScreen());
    EXPECT_TRUE(Received(main_, WM_KEYDOWN).empty()) << "F11 is the platform's, not the window's";
    platform_test::Key(VK_ESCAPE, 27);
    DrainMessages();
    EXPECT_FALSE(video.fullScreen());
    EXPECT_TRUE(Received(main_, WM_KEYDOWN).empty()) << "Escape that leaves full screen goes no further";
    plat::SdlScreenPlacement(&x, &y, &scale);
    EXPECT_EQ(scale, windowScale);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    platform_test::Key(VK_F11, 0);
    platform_test::Key(VK_F11, 0);
    DrainMessages();
    EXPECT_FALSE(video.fullScreen()) << "F11 again returns as well";
    platform_test::Key(VK_ESCAPE, 27);
    DrainMessages();
    EXPECT_EQ(Received(main_, WM_KEYDOWN), std::vector<WPARAM>{VK_ESCAPE})
        << "out of full screen Escape is the window's";

    // The window grown by the desktop, as its maximise or full screen does (the dummy display does not grow it
    // itself, so the test does).
    const int w = 1024, h = 768;
    SDL_SetWindowSize(plat::SdlMainWindow(), w, h);
    SDL_PumpEvents();
    plat::SdlPumpEvents();
    plat::SdlScreenPlacement(&x, &y, &scale);
    int expected = std::max(1, std::min(w / 240, h / 320));
    EXPECT_EQ(scale, expected);
    EXPECT_EQ(x, (w - 240 * scale) / 2);
    EXPECT_EQ(y, (h - 320 * scale) / 2);

    // A tap on the fill around the screen does nothing; one on the screen lands where it points.
    ASSERT_GT(x, 0);
    SdlButton(x - 1, y + 10, true);
    SdlButton(x - 1, y + 10, false);
    SdlButton(x + 50 * scale, y + 100 * scale, true);
    SdlButton(x + 50 * scale, y + 100 * scale, false);
    DrainMessages();
    auto downs = Received(main_, WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    const LoggedMessage* down = nullptr;
    for (const LoggedMessage& m : MessageLog())
        if (m.message == WM_LBUTTONDOWN) down = &m;
    EXPECT_EQ(int16_t(LOWORD(down->lParam)), 50);
    EXPECT_EQ(int16_t(HIWORD(down->lParam)), 100 - 26);

}

TEST_F(DesktopInput, EscapeInFullScreenGoesToAFocusedChildFirst) {
    const plat::VideoBackend& video = *plat::ActiveBackend().video;
    HWND child = CreateWindowExW(0, u"TestLog", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main_, nullptr, nullptr,
                                 nullptr);
    platform_test::Key(VK_F11, 0);
    DrainMessages();
    ASSERT_TRUE(video.fullScreen());
    SetFocus(child);
    platform_test::Key(VK_ESCAPE, 27);
    DrainMessages();
    EXPECT_TRUE(video.fullScreen());
    EXPECT_EQ(Received(child, WM_KEYDOWN), std::vector<WPARAM>{VK_ESCAPE});
    video.setFullScreen(false);
}

struct StartCase {
    int desktopW, desktopH;
    bool fullScreen;
};

class StartsFullScreen : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartsFullScreen, OnAPortraitDesktopNoLargerThanTheScreenAtThreeTimes) {
    const StartCase& c = GetParam();
    EXPECT_EQ(plat::SdlStartsFullScreen(c.desktopW, c.desktopH, 240, 320), c.fullScreen);
}

INSTANTIATE_TEST_SUITE_P(Desktops, StartsFullScreen,
                         ::testing::Values(StartCase{720, 960, true},     // exactly three times
                                           StartCase{480, 800, true},     // a phone
                                           StartCase{721, 960, false},    // wider than three times
                                           StartCase{720, 961, false},    // taller than three times
                                           StartCase{1024, 768, false},   // landscape
                                           StartCase{640, 640, false},    // square
                                           StartCase{1920, 1080, false}));

}  // namespace
