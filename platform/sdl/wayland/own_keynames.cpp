// SPDX-License-Identifier: MIT
// SDL's names for the keys of the own Wayland window, so that its keys reach the program as SDL's own would:
// the place of a key (its scancode) from evdev's code, and its name (its keycode) from the first level of the
// layout's keysyms, the keypad by its place.
#include "wayland/own_wayland.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace plat {

SDL_Scancode OwnKeyPlace(uint32_t code) {
    static const struct {
        uint32_t code;
        SDL_Scancode scancode;
    } kPlaces[] = {
        {KEY_A, SDL_SCANCODE_A}, {KEY_B, SDL_SCANCODE_B}, {KEY_C, SDL_SCANCODE_C}, {KEY_D, SDL_SCANCODE_D},
        {KEY_E, SDL_SCANCODE_E}, {KEY_F, SDL_SCANCODE_F}, {KEY_G, SDL_SCANCODE_G}, {KEY_H, SDL_SCANCODE_H},
        {KEY_I, SDL_SCANCODE_I}, {KEY_J, SDL_SCANCODE_J}, {KEY_K, SDL_SCANCODE_K}, {KEY_L, SDL_SCANCODE_L},
        {KEY_M, SDL_SCANCODE_M}, {KEY_N, SDL_SCANCODE_N}, {KEY_O, SDL_SCANCODE_O}, {KEY_P, SDL_SCANCODE_P},
        {KEY_Q, SDL_SCANCODE_Q}, {KEY_R, SDL_SCANCODE_R}, {KEY_S, SDL_SCANCODE_S}, {KEY_T, SDL_SCANCODE_T},
        {KEY_U, SDL_SCANCODE_U}, {KEY_V, SDL_SCANCODE_V}, {KEY_W, SDL_SCANCODE_W}, {KEY_X, SDL_SCANCODE_X},
        {KEY_Y, SDL_SCANCODE_Y}, {KEY_Z, SDL_SCANCODE_Z}, {KEY_1, SDL_SCANCODE_1}, {KEY_2, SDL_SCANCODE_2},
        {KEY_3, SDL_SCANCODE_3}, {KEY_4, SDL_SCANCODE_4}, {KEY_5, SDL_SCANCODE_5}, {KEY_6, SDL_SCANCODE_6},
        {KEY_7, SDL_SCANCODE_7}, {KEY_8, SDL_SCANCODE_8}, {KEY_9, SDL_SCANCODE_9}, {KEY_0, SDL_SCANCODE_0},
        {KEY_SEMICOLON, SDL_SCANCODE_SEMICOLON}, {KEY_EQUAL, SDL_SCANCODE_EQUALS}, {KEY_COMMA, SDL_SCANCODE_COMMA},
        {KEY_MINUS, SDL_SCANCODE_MINUS}, {KEY_DOT, SDL_SCANCODE_PERIOD}, {KEY_SLASH, SDL_SCANCODE_SLASH},
        {KEY_GRAVE, SDL_SCANCODE_GRAVE}, {KEY_LEFTBRACE, SDL_SCANCODE_LEFTBRACKET},
        {KEY_BACKSLASH, SDL_SCANCODE_BACKSLASH}, {KEY_RIGHTBRACE, SDL_SCANCODE_RIGHTBRACKET},
        {KEY_APOSTROPHE, SDL_SCANCODE_APOSTROPHE}, {KEY_102ND, SDL_SCANCODE_NONUSBACKSLASH},
    };
    for (const auto& p : kPlaces)
        if (p.code == code) return p.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

namespace {

// The keypad's keys by their place, whatever Num Lock and the layout make of them, as SDL names them.
SDL_Keycode KeypadOf(uint32_t code) {
    switch (code) {
    case KEY_KP0: return SDLK_KP_0;
    case KEY_KP1: return SDLK_KP_1;
    case KEY_KP2: return SDLK_KP_2;
    case KEY_KP3: return SDLK_KP_3;
    case KEY_KP4: return SDLK_KP_4;
    case KEY_KP5: return SDLK_KP_5;
    case KEY_KP6: return SDLK_KP_6;
    case KEY_KP7: return SDLK_KP_7;
    case KEY_KP8: return SDLK_KP_8;
    case KEY_KP9: return SDLK_KP_9;
    case KEY_KPDOT: return SDLK_KP_PERIOD;
    case KEY_KPSLASH: return SDLK_KP_DIVIDE;
    case KEY_KPASTERISK: return SDLK_KP_MULTIPLY;
    case KEY_KPMINUS: return SDLK_KP_MINUS;
    case KEY_KPPLUS: return SDLK_KP_PLUS;
    case KEY_KPENTER: return SDLK_KP_ENTER;
    default: return SDLK_UNKNOWN;
    }
}

// SDL's name for a key the layout gives the keysym `sym` at its first level: a character key is its
// (lower-case) character, the others their SDL names.
SDL_Keycode KeycodeOf(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) return SDLK_F1 + SDL_Keycode(sym - XKB_KEY_F1);
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9)
        return sym == XKB_KEY_KP_0 ? SDLK_KP_0 : SDLK_KP_1 + SDL_Keycode(sym - XKB_KEY_KP_1);
    switch (sym) {
    case XKB_KEY_BackSpace: return SDLK_BACKSPACE;
    case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: return SDLK_TAB;
    case XKB_KEY_Return: return SDLK_RETURN;
    case XKB_KEY_Escape: return SDLK_ESCAPE;
    case XKB_KEY_space: return SDLK_SPACE;
    case XKB_KEY_Left: return SDLK_LEFT;
    case XKB_KEY_Right: return SDLK_RIGHT;
    case XKB_KEY_Up: return SDLK_UP;
    case XKB_KEY_Down: return SDLK_DOWN;
    case XKB_KEY_Home: return SDLK_HOME;
    case XKB_KEY_End: return SDLK_END;
    case XKB_KEY_Delete: return SDLK_DELETE;
    case XKB_KEY_Pause: return SDLK_PAUSE;
    case XKB_KEY_Shift_L: return SDLK_LSHIFT;
    case XKB_KEY_Shift_R: return SDLK_RSHIFT;
    case XKB_KEY_Control_L: return SDLK_LCTRL;
    case XKB_KEY_Control_R: return SDLK_RCTRL;
    case XKB_KEY_Alt_L: case XKB_KEY_Meta_L: return SDLK_LALT;
    case XKB_KEY_Alt_R: case XKB_KEY_Meta_R: case XKB_KEY_ISO_Level3_Shift: return SDLK_RALT;
    case XKB_KEY_KP_Divide: return SDLK_KP_DIVIDE;
    case XKB_KEY_KP_Multiply: return SDLK_KP_MULTIPLY;
    case XKB_KEY_KP_Add: return SDLK_KP_PLUS;
    case XKB_KEY_KP_Subtract: return SDLK_KP_MINUS;
    case XKB_KEY_KP_Decimal: case XKB_KEY_KP_Separator: return SDLK_KP_PERIOD;
    case XKB_KEY_KP_Enter: return SDLK_KP_ENTER;
    default: break;
    }
    uint32_t c = xkb_keysym_to_utf32(xkb_keysym_to_lower(sym));
    return c >= 0x20 && c != 0x7F ? SDL_Keycode(c) : SDLK_UNKNOWN;
}

}  // namespace

SDL_Keycode OwnKeyName(uint32_t code, uint32_t firstLevelSym) {
    SDL_Keycode pad = KeypadOf(code);
    return pad != SDLK_UNKNOWN ? pad : KeycodeOf(firstLevelSym);
}

Uint16 OwnModifierSide(SDL_Keycode k) {
    switch (k) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    default: return 0;
    }
}

}  // namespace plat
