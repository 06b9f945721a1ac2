// SPDX-License-Identifier: MIT
// SDL's events turned into the platform's input events: the mouse, keys and the desktop's requests.
#include "sdl_video.h"

#include "gdi/screen.h"
#include "user/input.h"

#include <win/user.h>

namespace plat {

namespace {

BYTE Modifiers(Uint16 mod) {
    BYTE m = 0;
    if (mod & KMOD_SHIFT) m |= FSHIFT;
    if (mod & KMOD_CTRL) m |= FCONTROL;
    if (mod & KMOD_ALT) m |= FALT;
    return m;
}

// The virtual key of an SDL key, and the character it types (US layout for shifted symbols).
void MapKey(const SDL_Keysym& k, WORD* vk, char16_t* ch) {
    bool shift = (k.mod & KMOD_SHIFT) != 0;
    SDL_Keycode c = k.sym;
    *ch = 0;
    *vk = 0;
    if (c >= SDLK_a && c <= SDLK_z) {
        *vk = WORD('A' + (c - SDLK_a));
        *ch = char16_t(shift ? 'A' + (c - SDLK_a) : c);
    } else if (c >= SDLK_0 && c <= SDLK_9) {
        *vk = WORD(c);
        *ch = shift ? char16_t(u")!@#$%^&*("[c - SDLK_0]) : char16_t(c);
    } else if (c >= SDLK_KP_1 && c <= SDLK_KP_0) {
        int d = c == SDLK_KP_0 ? 0 : int(c - SDLK_KP_1) + 1;
        *vk = WORD(0x60 + d);
        *ch = char16_t('0' + d);
    } else if (c >= SDLK_F1 && c <= SDLK_F12) {
        *vk = WORD(VK_F1 + (c - SDLK_F1));
    } else {
        switch (c) {
        case SDLK_BACKSPACE: *vk = VK_BACK, *ch = 8; break;
        case SDLK_TAB: *vk = VK_TAB, *ch = 9; break;
        case SDLK_RETURN: case SDLK_KP_ENTER: *vk = VK_RETURN, *ch = 13; break;
        case SDLK_ESCAPE: *vk = VK_ESCAPE, *ch = 27; break;
        case SDLK_SPACE: *vk = VK_SPACE, *ch = ' '; break;
        case SDLK_LEFT: *vk = VK_LEFT; break;
        case SDLK_RIGHT: *vk = VK_RIGHT; break;
        case SDLK_UP: *vk = VK_UP; break;
        case SDLK_DOWN: *vk = VK_DOWN; break;
        case SDLK_HOME: *vk = VK_HOME; break;
        case SDLK_END: *vk = VK_END; break;
        case SDLK_DELETE: *vk = VK_DELETE; break;
        case SDLK_LSHIFT: case SDLK_RSHIFT: *vk = VK_SHIFT; break;
        case SDLK_LCTRL: case SDLK_RCTRL: *vk = VK_CONTROL; break;
        case SDLK_LALT: case SDLK_RALT: *vk = VK_MENU; break;
        case SDLK_SLASH: *vk = 0xBF, *ch = shift ? '?' : '/'; break;
        case SDLK_MINUS: *vk = 0xBD, *ch = shift ? '_' : '-'; break;
        case SDLK_PERIOD: *vk = 0xBE, *ch = shift ? '>' : '.'; break;
        case SDLK_COMMA: *vk = 0xBC, *ch = shift ? '<' : ','; break;
        default: break;
        }
    }
}

}  // namespace

void SdlHandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            InputPush(InputEvent{e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp,
                                 e.button.x / SdlWindowScale(), e.button.y / SdlWindowScale()});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK)
            InputPush(InputEvent{InputEvent::MouseMove, e.motion.x / SdlWindowScale(), e.motion.y / SdlWindowScale()});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WORD vk;
        char16_t ch;
        MapKey(e.key.keysym, &vk, &ch);
        if (vk)
            InputPush(InputEvent{e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp, 0, 0, vk,
                                 e.type == SDL_KEYDOWN ? ch : char16_t(0), Modifiers(e.key.keysym.mod)});
        break;
    }
    case SDL_QUIT:
        InputPush(InputEvent{InputEvent::CloseRequest});
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) InputPush(InputEvent{InputEvent::CloseRequest});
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
