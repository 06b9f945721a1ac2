// SPDX-License-Identifier: MIT
// The own window's input: the seat's pointer, keyboard and touch, each event made into the SDL event SDL's own
// Wayland window would have sent and handed to the same handler (SdlHandleEvent), so that the program sees one
// kind of input whichever window it has. Keys go through xkbcommon with the compositor's keymap; while an edit
// field has the focus, typed text goes through the locale's compose sequences (loaded at the first need) and
// comes as SDL's text input. The compositor leaves key repeat to the client: it is made here, from the wait.
// SDL's names for the keys are own_keynames.cpp's.
#include "wayland/own_wayland.h"

#include "sdl_video.h"

#include <SDL.h>
#include <X11/Xcursor/Xcursor.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

struct Input {
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_touch* touch = nullptr;
    bool pointerIn = false;
    double pointerX = 0, pointerY = 0;  // window pixels
    bool leftDown = false;
    uint32_t lastSerial = 0;
    // The arrow over the window, from the desktop's cursor theme, made for the window's scale.
    wl_buffer* cursorBuffer = nullptr;
    wl_surface* cursorSurface = nullptr;
    int cursorScale = 0, cursorW = 0, cursorH = 0, cursorHotX = 0, cursorHotY = 0;
    // Keys.
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;
    bool composeTried = false;
    // The compositor's keymap not compiled yet (-1: none waiting), and the modifiers it last stated.
    int keymapFd = -1;
    uint32_t keymapSize = 0;
    uint32_t modsDepressed = 0, modsLatched = 0, modsLocked = 0, group = 0;
    bool keyboardIn = false;
    std::vector<uint32_t> held;  // evdev codes of the keys down, for their releases at a focus loss
    Uint16 sides = 0;            // the modifier keys held, by side, as SDL names them
    char32_t lastCharacter = 0;
    int repeatRate = 25, repeatDelayMs = 600;
    uint32_t repeatKey = 0;
    Clock::time_point repeatAt{};
};
Input g_input;

double ToWindowPixels(wl_fixed_t v) { return wl_fixed_to_double(v) * OwnWindowScale120() / 120.0; }

// ---- The pointer.

// The arrow over the window, read alone from the desktop's cursor theme: libwayland-cursor would load every
// cursor of the theme (an animated one has dozens of pictures) for the one the window shows.
wl_buffer* ArrowBuffer(int size, int* w, int* h, int* hotX, int* hotY) {
    XcursorImage* image = XcursorLibraryLoadImage("left_ptr", std::getenv("XCURSOR_THEME"), size);
    if (!image) image = XcursorLibraryLoadImage("default", std::getenv("XCURSOR_THEME"), size);
    if (!image) return nullptr;
    wl_buffer* buffer = nullptr;
    const size_t bytes = size_t(image->width) * image->height * 4;
    int fd = memfd_create("pendrall-cursor", MFD_CLOEXEC);
    void* map = MAP_FAILED;
    if (fd >= 0 && bytes > 0 && bytes < (1u << 24) && ftruncate(fd, off_t(bytes)) == 0)
        map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
        std::memcpy(map, image->pixels, bytes);  // premultiplied ARGB, as wl_shm takes it
        munmap(map, bytes);
        wl_shm_pool* pool = wl_shm_create_pool(OwnDisplayGet()->shm, fd, int32_t(bytes));
        buffer = wl_shm_pool_create_buffer(pool, 0, int32_t(image->width), int32_t(image->height),
                                           int32_t(image->width * 4), WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        *w = int(image->width);
        *h = int(image->height);
        *hotX = int(image->xhot);
        *hotY = int(image->yhot);
    }
    if (fd >= 0) close(fd);
    XcursorImageDestroy(image);
    return buffer;
}

void SetCursor(uint32_t serial) {
    Input& in = g_input;
    OwnDisplay* d = OwnDisplayGet();
    const int scale = std::max(1, OwnWindowScale120() / 120);
    if (in.cursorScale != scale) {
        if (in.cursorBuffer) wl_buffer_destroy(in.cursorBuffer);
        const char* size = std::getenv("XCURSOR_SIZE");
        int px = size ? std::atoi(size) : 0;
        in.cursorBuffer = ArrowBuffer((px > 0 && px <= 256 ? px : 24) * scale, &in.cursorW, &in.cursorH,
                                      &in.cursorHotX, &in.cursorHotY);
        in.cursorScale = scale;
    }
    if (!in.cursorBuffer) {
        wl_pointer_set_cursor(in.pointer, serial, nullptr, 0, 0);
        return;
    }
    if (!in.cursorSurface) in.cursorSurface = wl_compositor_create_surface(d->compositor);
    // A buffer scale must divide the picture's size.
    const int bufferScale = in.cursorW % scale == 0 && in.cursorH % scale == 0 ? scale : 1;
    wl_surface_set_buffer_scale(in.cursorSurface, bufferScale);
    wl_surface_attach(in.cursorSurface, in.cursorBuffer, 0, 0);
    wl_surface_damage(in.cursorSurface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(in.cursorSurface);
    wl_pointer_set_cursor(in.pointer, serial, in.cursorSurface, in.cursorHotX / bufferScale,
                          in.cursorHotY / bufferScale);
}

void MouseButton(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(g_input.pointerX);
    e.button.y = int(g_input.pointerY);
    SdlHandleEvent(e);
}

// Events of libdecor's frame surfaces come here too: only the window's own surface counts.
const wl_pointer_listener kPointerListener{
    [](void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        Input& in = g_input;
        in.pointerIn = surface && surface == OwnWindowSurface();
        if (!in.pointerIn) return;
        in.pointerX = ToWindowPixels(x);
        in.pointerY = ToWindowPixels(y);
        SetCursor(serial);
    },
    [](void*, wl_pointer*, uint32_t, wl_surface*) {
        Input& in = g_input;
        if (in.pointerIn && in.leftDown) MouseButton(false);  // a press does not outlive the pointer's stay
        in.pointerIn = false;
        in.leftDown = false;
    },
    [](void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Input& in = g_input;
        if (!in.pointerIn) return;
        in.pointerX = ToWindowPixels(x);
        in.pointerY = ToWindowPixels(y);
        if (!in.leftDown) return;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = int(in.pointerX);
        e.motion.y = int(in.pointerY);
        SdlHandleEvent(e);
    },
    [](void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
        Input& in = g_input;
        if (!in.pointerIn || button != BTN_LEFT) return;
        const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
        if (down) in.lastSerial = serial;
        if (down == in.leftDown) return;
        in.leftDown = down;
        MouseButton(down);
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    nullptr,  // axis_value120: bound at version 5, which has none
};

// ---- Touch.

void Finger(Uint32 type, int32_t id, double x, double y) {
    int w = 0, h = 0;
    OwnWindowSize(&w, &h);
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = w > 0 ? float(x / w) : 0.f;
    e.tfinger.y = h > 0 ? float(y / h) : 0.f;
    SdlHandleEvent(e);
}

struct TouchPoint {
    int32_t id;
    double x, y;
};
std::vector<TouchPoint> g_touches;

const wl_touch_listener kTouchListener{
    [](void*, wl_touch*, uint32_t serial, uint32_t, wl_surface* surface, int32_t id, wl_fixed_t x, wl_fixed_t y) {
        if (!surface || surface != OwnWindowSurface()) return;
        g_input.lastSerial = serial;
        g_touches.push_back(TouchPoint{id, ToWindowPixels(x), ToWindowPixels(y)});
        Finger(SDL_FINGERDOWN, id, g_touches.back().x, g_touches.back().y);
    },
    [](void*, wl_touch*, uint32_t, uint32_t, int32_t id) {
        for (auto it = g_touches.begin(); it != g_touches.end(); ++it) {
            if (it->id != id) continue;
            Finger(SDL_FINGERUP, id, it->x, it->y);
            g_touches.erase(it);
            return;
        }
    },
    [](void*, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
        for (TouchPoint& t : g_touches) {
            if (t.id != id) continue;
            t.x = ToWindowPixels(x);
            t.y = ToWindowPixels(y);
            Finger(SDL_FINGERMOTION, id, t.x, t.y);
        }
    },
    [](void*, wl_touch*) {},
    [](void*, wl_touch*) {
        // The compositor took the touches for itself: each lifts where it was.
        for (const TouchPoint& t : g_touches) Finger(SDL_FINGERUP, t.id, t.x, t.y);
        g_touches.clear();
    },
    [](void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_touch*, int32_t, wl_fixed_t) {},
};

// ---- Keys.

// The modifiers as SDL states them: the held keys by side, and the locks from the keyboard's state.
Uint16 Modifiers() {
    Input& in = g_input;
    Uint16 mod = in.sides;
    if (in.state) {
        auto active = [&](const char* name) {
            return xkb_state_mod_name_is_active(in.state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
        };
        // A modifier the compositor reports on with none of its keys held here (another keyboard): the left one.
        if (active(XKB_MOD_NAME_SHIFT) && !(mod & KMOD_SHIFT)) mod |= KMOD_LSHIFT;
        if (active(XKB_MOD_NAME_CTRL) && !(mod & KMOD_CTRL)) mod |= KMOD_LCTRL;
        if (active(XKB_MOD_NAME_ALT) && !(mod & KMOD_ALT)) mod |= KMOD_LALT;
        if (active(XKB_MOD_NAME_CAPS)) mod |= KMOD_CAPS;
        if (active(XKB_MOD_NAME_NUM)) mod |= KMOD_NUM;
    }
    return mod;
}

bool TextInputOn() { return SDL_GetEventState(SDL_TEXTINPUT) == SDL_ENABLE; }

// The locale's compose sequences, read at the first key typed into an edit field.
xkb_compose_state* Compose() {
    Input& in = g_input;
    if (!in.composeTried && in.context) {
        in.composeTried = true;
        const char* locale = std::getenv("LC_ALL");
        if (!locale || !*locale) locale = std::getenv("LC_CTYPE");
        if (!locale || !*locale) locale = std::getenv("LANG");
        if (!locale || !*locale) locale = "C";
        in.composeTable = xkb_compose_table_new_from_locale(in.context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (in.composeTable) in.compose = xkb_compose_state_new(in.composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    return in.compose;
}

// The text a key types into an edit field, after the compose sequences; empty while one is under way.
std::string TypedText(xkb_keycode_t keycode) {
    Input& in = g_input;
    xkb_keysym_t sym = xkb_state_key_get_one_sym(in.state, keycode);
    char text[64] = {};
    if (xkb_compose_state* compose = Compose(); compose && sym != XKB_KEY_NoSymbol) {
        xkb_compose_state_feed(compose, sym);
        switch (xkb_compose_state_get_status(compose)) {
        case XKB_COMPOSE_COMPOSING:
            return {};
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(compose);
            return {};
        case XKB_COMPOSE_COMPOSED:
            xkb_compose_state_get_utf8(compose, text, sizeof text);
            xkb_compose_state_reset(compose);
            return text;
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    xkb_state_key_get_utf8(in.state, keycode, text, sizeof text);
    // Control characters are keys, not text.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return {};
    return text;
}

// Compiles the keymap the compositor sent last, at the first key after it: a clock played by taps alone never
// compiles one, nor keeps one.
void CompileKeymap() {
    Input& in = g_input;
    const int fd = std::exchange(in.keymapFd, -1);
    if (fd < 0) return;
    void* map = mmap(nullptr, in.keymapSize, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(in.context, static_cast<const char*>(map),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, in.keymapSize);
    if (!keymap) return;
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    if (in.state) xkb_state_unref(in.state);
    if (in.keymap) xkb_keymap_unref(in.keymap);
    in.keymap = keymap;
    in.state = state;
    xkb_state_update_mask(in.state, in.modsDepressed, in.modsLatched, in.modsLocked, 0, 0, in.group);
    SDL_Event e{};
    e.type = SDL_KEYMAPCHANGED;
    SdlHandleEvent(e);
}

void KeyEvent(uint32_t code, bool down, bool repeat) {
    Input& in = g_input;
    CompileKeymap();
    if (!in.state) return;
    const xkb_keycode_t keycode = code + 8;  // evdev's codes start 8 below the keymap's
    const xkb_layout_index_t layout = xkb_state_key_get_layout(in.state, keycode);
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(in.keymap, keycode, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
    SDL_Keycode sym = OwnKeyName(code, n > 0 ? syms[0] : XKB_KEY_NoSymbol);
    if (Uint16 side = OwnModifierSide(sym)) in.sides = down ? Uint16(in.sides | side) : Uint16(in.sides & ~side);
    in.lastCharacter = xkb_state_key_get_utf32(in.state, keycode);
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = OwnKeyPlace(code);
    e.key.keysym.sym = sym;
    e.key.keysym.mod = Modifiers();
    SDL_SetModState(SDL_Keymod(e.key.keysym.mod));  // the text handler reads them from SDL
    SdlHandleEvent(e);
    if (!down || !TextInputOn()) return;
    std::string text = TypedText(keycode);
    if (text.empty() || text.size() >= sizeof(SDL_Event{}.text.text)) return;
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::memcpy(t.text.text, text.c_str(), text.size() + 1);
    SdlHandleEvent(t);
}

// Every key still down goes up: the keyboard left the window, or the window is closing.
void ReleaseHeld() {
    Input& in = g_input;
    std::vector<uint32_t> held;
    held.swap(in.held);
    for (uint32_t code : held) KeyEvent(code, false, false);
    in.sides = 0;
    in.repeatKey = 0;
}

void Keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    Input& in = g_input;
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    if (in.keymapFd >= 0) close(in.keymapFd);
    in.keymapFd = fd;
    in.keymapSize = size;
}

const wl_keyboard_listener kKeyboardListener{
    Keymap,
    [](void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
        g_input.keyboardIn = surface && surface == OwnWindowSurface();
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {
        ReleaseHeld();
        g_input.keyboardIn = false;
        if (g_input.compose) xkb_compose_state_reset(g_input.compose);
    },
    [](void*, wl_keyboard*, uint32_t serial, uint32_t, uint32_t code, uint32_t state) {
        Input& in = g_input;
        const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        auto it = std::find(in.held.begin(), in.held.end(), code);
        if (down) {
            in.lastSerial = serial;
            if (it == in.held.end()) in.held.push_back(code);
        } else {
            if (it == in.held.end()) return;  // pressed before the window had the keyboard
            in.held.erase(it);
        }
        KeyEvent(code, down, false);
        if (down && in.keymap && in.repeatRate > 0 && xkb_keymap_key_repeats(in.keymap, code + 8)) {
            in.repeatKey = code;
            in.repeatAt = Clock::now() + std::chrono::milliseconds(in.repeatDelayMs);
        } else if (!down && code == in.repeatKey) {
            in.repeatKey = 0;
        }
    },
    [](void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
        Input& in = g_input;
        in.modsDepressed = depressed;
        in.modsLatched = latched;
        in.modsLocked = locked;
        in.group = group;
        if (in.state && in.keymapFd < 0) xkb_state_update_mask(in.state, depressed, latched, locked, 0, 0, group);
    },
    [](void*, wl_keyboard*, int32_t rate, int32_t delay) {
        g_input.repeatRate = std::max(0, int(rate));
        g_input.repeatDelayMs = std::max(0, int(delay));
    },
};

const wl_seat_listener kSeatListener{
    [](void*, wl_seat* seat, uint32_t caps) {
        Input& in = g_input;
        if ((caps & WL_SEAT_CAPABILITY_POINTER) && !in.pointer) {
            in.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(in.pointer, &kPointerListener, nullptr);
        } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && in.pointer) {
            wl_pointer_release(in.pointer);
            in.pointer = nullptr;
            in.pointerIn = in.leftDown = false;
        }
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !in.keyboard) {
            in.keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(in.keyboard, &kKeyboardListener, nullptr);
        } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && in.keyboard) {
            ReleaseHeld();
            wl_keyboard_release(in.keyboard);
            in.keyboard = nullptr;
        }
        if ((caps & WL_SEAT_CAPABILITY_TOUCH) && !in.touch) {
            in.touch = wl_seat_get_touch(seat);
            wl_touch_add_listener(in.touch, &kTouchListener, nullptr);
        } else if (!(caps & WL_SEAT_CAPABILITY_TOUCH) && in.touch) {
            wl_touch_release(in.touch);
            in.touch = nullptr;
            g_touches.clear();
        }
    },
    [](void*, wl_seat*, const char*) {},
};

}  // namespace

void OwnInputSeat(wl_seat* seat) {
    Input& in = g_input;
    in.seat = seat;
    if (!in.context) {
        in.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // A broken compose file of the user's is theirs to mend: the keys go on without it, quietly.
        if (in.context) xkb_context_set_log_level(in.context, XKB_LOG_LEVEL_CRITICAL);
    }
    wl_seat_add_listener(seat, &kSeatListener, nullptr);
}

void OwnInputClose() {
    Input& in = g_input;
    if (in.pointer) wl_pointer_release(in.pointer);
    if (in.keyboard) wl_keyboard_release(in.keyboard);
    if (in.touch) wl_touch_release(in.touch);
    if (in.cursorSurface) wl_surface_destroy(in.cursorSurface);
    if (in.cursorBuffer) wl_buffer_destroy(in.cursorBuffer);
    if (in.compose) xkb_compose_state_unref(in.compose);
    if (in.composeTable) xkb_compose_table_unref(in.composeTable);
    if (in.state) xkb_state_unref(in.state);
    if (in.keymap) xkb_keymap_unref(in.keymap);
    if (in.context) xkb_context_unref(in.context);
    if (in.keymapFd >= 0) close(in.keymapFd);
    in = Input{};
    g_touches.clear();
}

int OwnInputRepeatTimeout() {
    const Input& in = g_input;
    if (!in.repeatKey || !in.keyboardIn) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(in.repeatAt - Clock::now()).count();
    return int(std::clamp<long long>(left + 1, 0, 60000));
}

void OwnInputRepeat() {
    Input& in = g_input;
    if (!in.repeatKey || !in.keyboardIn || in.repeatRate <= 0) return;
    const auto now = Clock::now();
    if (now < in.repeatAt) return;
    KeyEvent(in.repeatKey, true, true);
    in.repeatAt = std::max(in.repeatAt + std::chrono::milliseconds(1000 / in.repeatRate), now);
}

uint32_t OwnInputLastSerial() { return g_input.lastSerial; }

char32_t OwnInputLayoutCharacter(int32_t, uint16_t) { return g_input.lastCharacter; }

bool OwnInputLayoutLatin() {
    const Input& in = g_input;
    if (!in.state) return true;
    const xkb_layout_index_t layout = xkb_state_serialize_layout(in.state, XKB_STATE_LAYOUT_EFFECTIVE);
    // The letter rows, evdev's Q to P, A to L and Z to M: Latin where one of them types a Latin letter.
    for (uint32_t code = 16; code <= 50; ++code) {
        const xkb_keysym_t* syms = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(in.keymap, code + 8, layout, 0, &syms);
        if (n > 0 && ((syms[0] >= XKB_KEY_a && syms[0] <= XKB_KEY_z) || (syms[0] >= XKB_KEY_A && syms[0] <= XKB_KEY_Z)))
            return true;
    }
    return false;
}

bool OwnInputKeymapForTest(const char* layout, const char* variant) {
    Input& in = g_input;
    if (!in.context) in.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!in.context) return false;
    const xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(in.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    if (!state) {
        if (keymap) xkb_keymap_unref(keymap);
        return false;
    }
    if (in.state) xkb_state_unref(in.state);
    if (in.keymap) xkb_keymap_unref(in.keymap);
    in.keymap = keymap;
    in.state = state;
    return true;
}

void OwnInputKeyForTest(uint32_t code, bool down) {
    Input& in = g_input;
    if (!in.state) return;
    KeyEvent(code, down, false);
    xkb_state_update_key(in.state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
}

}  // namespace plat
