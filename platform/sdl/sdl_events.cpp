// SPDX-License-Identifier: MIT
// SDL's events turned into the platform's input events: the mouse, fingers, keys, typed text and the desktop's
// requests. Keys are named by the desktop's layout: the virtual key from SDL's layout keycode (a letter key is
// its letter wherever the layout puts it; the digit row and the punctuation keys by their place), and the
// character from the layout's own levels, so that an accelerator on a character matches however it is typed.
// While an edit field has the focus, SDL's text input supplies the characters instead (dead keys, composed
// characters, input methods); it is off otherwise.
#include "sdl_video.h"

#include "gdi/screen.h"
#include "window_driver.h"
#include "user/input.h"

#include <win/user.h>

#include <string>

namespace plat {

namespace {

bool g_textInput = false;
// A keypad key types its character at once, also while text input is on; the text event the desktop sends
// after it, when Num Lock is on, is the same character and is dropped.
char16_t g_keypadTyped = 0;

BYTE Modifiers(Uint16 mod) {
    BYTE m = 0;
    if (mod & KMOD_SHIFT) m |= FSHIFT;
    if (mod & KMOD_CTRL) m |= FCONTROL;
    if (mod & KMOD_ALT) m |= FALT;
    return m;
}

// The virtual keys of the punctuation keys, by their place on the keyboard, as the desktop's own layouts give.
WORD PunctuationKey(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    default: return 0;
    }
}

// The character a key types at its place on a US keyboard, unshifted; 0 for a key that types none there.
char16_t UsPlaceCharacter(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return char16_t(u'a' + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return char16_t(u'1' + (s - SDL_SCANCODE_1));
    switch (s) {
    case SDL_SCANCODE_0: return u'0';
    case SDL_SCANCODE_SEMICOLON: return u';';
    case SDL_SCANCODE_EQUALS: return u'=';
    case SDL_SCANCODE_COMMA: return u',';
    case SDL_SCANCODE_MINUS: return u'-';
    case SDL_SCANCODE_PERIOD: return u'.';
    case SDL_SCANCODE_SLASH: return u'/';
    case SDL_SCANCODE_GRAVE: return u'`';
    case SDL_SCANCODE_LEFTBRACKET: return u'[';
    case SDL_SCANCODE_BACKSLASH: return u'\\';
    case SDL_SCANCODE_RIGHTBRACKET: return u']';
    case SDL_SCANCODE_APOSTROPHE: return u'\'';
    default: return 0;
    }
}

// Without an X server to ask, the character of a key is its keycode, Shift giving capitals.
char32_t FallbackCharacter(SDL_Keycode c, bool shift) {
    if (c >= SDLK_a && c <= SDLK_z) return char32_t(shift ? c - 32 : c);
    if (c >= SDLK_0 && c <= SDLK_9) return shift ? char32_t(u")!@#$%^&*("[c - SDLK_0]) : char32_t(c);
    if (c >= 0x20 && c < 0x7F && !shift) return char32_t(c);
    if (c >= 0xA0 && c < 0x10000 && !(c & SDLK_SCANCODE_MASK)) return char32_t(c);
    return 0;
}

// The keypad's keys: their virtual key and character, whatever the layout and Num Lock.
bool KeypadKey(SDL_Keycode c, WORD* vk, char16_t* ch) {
    if (c >= SDLK_KP_1 && c <= SDLK_KP_0) {
        int d = c == SDLK_KP_0 ? 0 : int(c - SDLK_KP_1) + 1;
        *vk = WORD(VK_NUMPAD0 + d);
        *ch = char16_t('0' + d);
        return true;
    }
    switch (c) {
    case SDLK_KP_DIVIDE: *vk = VK_DIVIDE, *ch = '/'; return true;
    case SDLK_KP_MULTIPLY: *vk = 0x6A, *ch = '*'; return true;
    case SDLK_KP_PLUS: *vk = 0x6B, *ch = '+'; return true;
    case SDLK_KP_MINUS: *vk = 0x6D, *ch = '-'; return true;
    case SDLK_KP_PERIOD: *vk = 0x6E, *ch = '.'; return true;
    case SDLK_KP_ENTER: *vk = VK_RETURN, *ch = 13; return true;
    default: return false;
    }
}

WORD ControlKey(SDL_Keycode c, char16_t* ch) {
    if (c >= SDLK_F1 && c <= SDLK_F12) return WORD(VK_F1 + (c - SDLK_F1));
    switch (c) {
    case SDLK_BACKSPACE: *ch = 8; return VK_BACK;
    case SDLK_TAB: *ch = 9; return VK_TAB;
    case SDLK_RETURN: *ch = 13; return VK_RETURN;
    case SDLK_ESCAPE: *ch = 27; return VK_ESCAPE;
    case SDLK_SPACE: *ch = ' '; return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

// The virtual key of an SDL key, and the character it types (0 for none, or when the text comes as text input).
void MapKey(const SDL_Keysym& k, WORD* vk, char16_t* ch) {
    SDL_Keycode c = k.sym;
    *ch = 0;
    *vk = 0;
    bool command = (k.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
    if (KeypadKey(c, vk, ch)) return;
    if ((*vk = ControlKey(c, ch))) {
        if (*ch == ' ' && g_textInput && !command) *ch = 0;  // the space comes as text input
        return;
    }
    if (c >= SDLK_a && c <= SDLK_z) {
        *vk = WORD('A' + (c - SDLK_a));
    } else if (c >= SDLK_0 && c <= SDLK_9) {
        *vk = WORD(c);
    } else if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_0) {
        // The digit row keeps its digits' keys where the layout puts other characters first (AZERTY).
        *vk = WORD(k.scancode == SDL_SCANCODE_0 ? '0' : '1' + (k.scancode - SDL_SCANCODE_1));
    } else if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) {
        *vk = WORD('A' + (k.scancode - SDL_SCANCODE_A));  // a layout whose letters are not Latin
    } else {
        *vk = PunctuationKey(k.scancode);
    }
    if (!*vk) return;
    if (g_textInput && !command) return;  // the character comes as text input
    if ((k.mod & KMOD_CTRL) && *vk >= 'A' && *vk <= 'Z') {
        *ch = char16_t(*vk - 'A' + 1);  // Ctrl with a letter types its control character
        return;
    }
    auto layout = ActiveWindowDriver().layoutCharacter;
    char32_t typed = layout ? layout(c, k.mod) : FallbackCharacter(c, (k.mod & KMOD_SHIFT) != 0);
    *ch = typed < 0x10000 ? char16_t(typed) : 0;
}

void Key(const SDL_KeyboardEvent& key, bool down) {
    WORD vk;
    char16_t ch;
    MapKey(key.keysym, &vk, &ch);
    g_keypadTyped = 0;
    if (!vk) return;
    if (down && g_textInput && vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) g_keypadTyped = ch;
    InputEvent e{down ? InputEvent::KeyDown : InputEvent::KeyUp, 0, 0, vk, down ? ch : char16_t(0),
                 Modifiers(key.keysym.mod)};
    // On a layout whose letters are not Latin, menus and shortcuts written in Latin letters go by the key's place
    // (the layout is asked only for a key that has a character there).
    const char16_t place = down ? UsPlaceCharacter(key.keysym.scancode) : char16_t(0);
    auto latin = ActiveWindowDriver().layoutLatin;
    if (place && latin && !latin()) e.place = place;
    InputPush(e);
}

// Text input arrives as UTF-8; each UTF-16 unit becomes a typed character.
void Text(const char* utf8) {
    // Ctrl and Alt combinations are commands, not text.
    if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return;
    std::u16string units;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        char32_t c = *p;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        ++p;
        for (int i = 0; i < more && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
        if (c >= 0x10000) {
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += char16_t(c);
        }
    }
    if (g_keypadTyped && units.size() == 1 && units[0] == g_keypadTyped) units.clear();
    g_keypadTyped = 0;
    for (char16_t u : units) InputPush(InputEvent{InputEvent::Char, 0, 0, 0, u, 0});
}

void Finger(const SDL_TouchFingerEvent& f) {
    int w = 0, h = 0;
    ActiveWindowDriver().windowSize(SdlMainWindow(), &w, &h);
    int x = 0, y = 0;
    bool inside = SdlToScreen(int(f.x * float(w)), int(f.y * float(h)), &x, &y);
    InputEvent e{f.type == SDL_FINGERDOWN ? InputEvent::FingerDown
                 : f.type == SDL_FINGERUP ? InputEvent::FingerUp : InputEvent::FingerMove, x, y};
    e.finger = uint32_t(f.fingerId);
    // A finger that comes down on the fill around the screen touches nothing; one that lifts there still lifts.
    if (!inside && e.type == InputEvent::FingerDown) return;
    InputPush(e);
}

}  // namespace

void SdlSetTextInput(bool on) {
    if (on == g_textInput) return;
    g_textInput = on;
    g_keypadTyped = 0;
    SDL_EventState(SDL_TEXTINPUT, on ? SDL_ENABLE : SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, on ? SDL_ENABLE : SDL_DISABLE);
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    if (auto input = ActiveWindowDriver().textInput) input(on);
}

void SdlHandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Fingers come as finger events of their own, every one of them; SDL's mouse copy of the first is dropped.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        int x = 0, y = 0;
        bool inside = SdlToScreen(e.button.x, e.button.y, &x, &y);
        if (!inside && e.type == SDL_MOUSEBUTTONDOWN) break;  // the fill around the full screen takes no taps
        InputPush(InputEvent{e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp, x, y});
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK)) {
            int x = 0, y = 0;
            SdlToScreen(e.motion.x, e.motion.y, &x, &y);
            InputPush(InputEvent{InputEvent::MouseMove, x, y});
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        Finger(e.tfinger);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(e.key, e.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        if (g_textInput) Text(e.text.text);
        break;
    case SDL_SYSWMEVENT:
        if (auto text = ActiveWindowDriver().systemText) {
            const char* typed = text(e.syswm.msg);
            if (g_textInput && typed) Text(typed);
        }
        break;
    case SDL_KEYMAPCHANGED:
        if (auto changed = ActiveWindowDriver().layoutChanged) changed();
        break;
    case SDL_QUIT:
        InputPush(InputEvent{InputEvent::CloseRequest});
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) InputPush(InputEvent{InputEvent::CloseRequest});
        if (e.window.event == SDL_WINDOWEVENT_HIDDEN) {
            if (auto hidden = ActiveWindowDriver().windowHidden) hidden();  // another program may have destroyed it
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
            SdlWindowResized();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
            ScreenMarkAllDirty();
        break;
    default:
        break;
    }
}

void SdlPumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) SdlHandleEvent(e);
}

}  // namespace plat
