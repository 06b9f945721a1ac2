// SPDX-License-Identifier: MIT
// The character a key types on the desktop's current keyboard layout, read from the X server's keyboard map:
// SDL names a key by what its first level types, and drops the other levels where no text input is on.
#include "x11/x11.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <xkbcommon/xkbcommon.h>

#include <unordered_map>

namespace plat {
namespace {

// The keys of the current layout group by the character their first level types: SDL names a character key by
// that character, and the X key code is what the layout's other levels are read from.
struct LayoutKeys {
    Display* display = nullptr;
    int group = -1;
    std::unordered_map<char32_t, KeyCode> byCharacter;
    bool latin = true;  // some key of the group types a Latin letter
};
LayoutKeys g_layout;

// Unicode of an X key symbol: Latin-1 symbols are their own code, Unicode symbols carry 0x01000000, and the
// keypad's printing symbols sit 0xFF80 above their ASCII code; the older symbols of other scripts (Cyrillic,
// Greek, ...) are xkbcommon's to translate. Others (dead keys, functions) type nothing.
char32_t KeysymCharacter(KeySym ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return char32_t(ks);
    if ((ks & 0xFF000000) == 0x01000000) return char32_t(ks & 0x00FFFFFF);
    if (ks == 0xFF80 || (ks >= 0xFFAA && ks <= 0xFFB9) || ks == 0xFFBD) return char32_t(ks - 0xFF80);
    if (ks >= 0x100 && ks < 0x2000) {
        uint32_t c = xkb_keysym_to_utf32(xkb_keysym_t(ks));
        return c >= 0x20 && c != 0x7F ? char32_t(c) : 0;
    }
    return 0;
}

char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The keys of the current group learnt anew where the group or the display changed; false where the server
// cannot say which group is current.
bool LearnLayout(Display* display, XkbStateRec* state) {
    if (XkbGetState(display, XkbUseCoreKbd, state) != Success) return false;
    if (g_layout.display != display || g_layout.group != state->group) {
        g_layout = LayoutKeys{display, state->group, {}, false};
        int first = 0, last = 0;
        XDisplayKeycodes(display, &first, &last);
        for (int code = first; code <= last; ++code) {
            char32_t c = Lower(KeysymCharacter(XkbKeycodeToKeysym(display, KeyCode(code), state->group, 0)));
            if (c) g_layout.byCharacter.emplace(c, KeyCode(code));  // the main block comes before the keypad
            if (c >= 'a' && c <= 'z') g_layout.latin = true;
        }
    }
    return true;
}

}  // namespace

void X11LayoutChanged() { g_layout = LayoutKeys{}; }

bool X11LayoutLatin() {
    Display* display = X11Display();
    XkbStateRec state{};
    return !display || !LearnLayout(display, &state) || g_layout.latin;
}

char32_t X11LayoutCharacter(int32_t sym, uint16_t sdlModifiers) {
    Display* display = X11Display();
    if (!display) return 0;
    XkbStateRec state{};
    if (!LearnLayout(display, &state)) return 0;
    auto found = g_layout.byCharacter.find(Lower(char32_t(sym)));
    if (found == g_layout.byCharacter.end()) return 0;
    unsigned int modifiers = 0;
    if (sdlModifiers & KMOD_SHIFT) modifiers |= ShiftMask;
    if (sdlModifiers & KMOD_CAPS) modifiers |= LockMask;
    if (sdlModifiers & KMOD_NUM) modifiers |= Mod2Mask;
    if (sdlModifiers & KMOD_MODE) modifiers |= Mod5Mask;
    unsigned int consumed = 0;
    KeySym ks = NoSymbol;
    if (!XkbLookupKeySym(display, found->second, XkbBuildCoreState(modifiers, state.group), &consumed, &ks)) return 0;
    return KeysymCharacter(ks);
}

}  // namespace plat
