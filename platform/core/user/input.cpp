// SPDX-License-Identifier: MIT
// Input: desktop events and test input become mouse and key messages for the window they concern.
#include "user/input.h"

#include "backend.h"
#include "user/startup.h"
#include "user/window.h"


#include <win/user.h>

#include <array>
#include <mutex>

namespace plat {
namespace {

constexpr size_t kCapacity = 256;
std::mutex g_lock;  // a raise request may be posted from any thread (InputRequestRaise)
std::array<InputEvent, kCapacity> g_events;
size_t g_head = 0, g_count = 0;
bool g_raiseRequested = false;
// The latest re-layout the window system asked for, not yet made.
bool g_relayOutRequested = false;
InputEvent g_relayOut{InputEvent::ScreenResize};

BYTE g_modifiers = 0;
char16_t g_keyPlace = 0;  // the last key down's character at its US place, on a layout that is not Latin
HWND g_capture = nullptr;
bool g_buttonDown = false;
std::array<char16_t, 256> g_keyChar{};  // what each virtual key typed at its last press
bool g_textEntry = false;

// The fingers down beyond the first, which acts as the stylus does: each went down on a window of its own.
struct ExtraFinger {
    uint32_t id;
    HWND target;
};
std::array<ExtraFinger, 10> g_fingers{};
size_t g_fingerCount = 0;
bool g_primaryFinger = false;
uint32_t g_primaryId = 0;

LPARAM PointParam(Window& w, int x, int y) {
    return MAKELPARAM(WORD(int16_t(x - w.client.left)), WORD(int16_t(y - w.client.top)));
}

void Mouse(const InputEvent& e) {
    UINT message = e.type == InputEvent::MouseDown ? WM_LBUTTONDOWN : e.type == InputEvent::MouseUp ? WM_LBUTTONUP
                                                                                                : WM_MOUSEMOVE;
    if (message == WM_MOUSEMOVE && !g_buttonDown && !g_capture) return;  // a stylus only moves while down
    bool inFrame = false;
    HWND target = WindowGet(g_capture) ? g_capture : WindowFromScreenPoint(e.x, e.y, &inFrame);
    if (message == WM_LBUTTONDOWN) g_buttonDown = true;
    if (message == WM_LBUTTONUP) g_buttonDown = false;
    Window* w = WindowGet(target);
    if (!w) return;
    if (inFrame) {
        if (GetFrameHooks().mouse) GetFrameHooks().mouse(*w, message, e.x, e.y);
        return;
    }
    if (message == WM_LBUTTONDOWN) {
        Window* top = WindowTopLevel(w);
        if (top && !top->topmost && GetForegroundWindow() != top->handle) SetForegroundWindow(top->handle);
        if (!WindowGet(target)) return;
        // The stylus holds the window it went down on until it lifts.
        if (!g_capture) g_capture = target;
    }
    PostMessageW(target, message, message == WM_LBUTTONUP ? 0 : 1, PointParam(*WindowGet(target), e.x, e.y));
    if (message == WM_LBUTTONUP && g_capture == target) g_capture = nullptr;
}

// Every finger that comes down taps where it is. The first is the stylus (capture, frames and all); one that
// comes down while another rests is a tap of its own on the window under it, so a resting finger blocks nobody.
void Finger(const InputEvent& e) {
    auto mouse = [&](InputEvent::Type type) {
        InputEvent m = e;
        m.type = type;
        Mouse(m);
    };
    if (e.type == InputEvent::FingerDown) {
        if (!g_primaryFinger && !g_buttonDown) {
            g_primaryFinger = true;
            g_primaryId = e.finger;
            mouse(InputEvent::MouseDown);
            return;
        }
        if (g_fingerCount == g_fingers.size()) return;
        bool inFrame = false;
        HWND target = WindowFromScreenPoint(e.x, e.y, &inFrame);
        // An open popup menu holds every tap: one outside it closes it.
        if (HWND held = InputCapture(); held && WindowGet(held)->topmost) target = held, inFrame = false;
        Window* w = WindowGet(target);
        if (!w || inFrame || !WindowEffectivelyEnabled(w)) return;
        g_fingers[g_fingerCount++] = ExtraFinger{e.finger, target};
        PostMessageW(target, WM_LBUTTONDOWN, 1, PointParam(*w, e.x, e.y));
        return;
    }
    if (g_primaryFinger && e.finger == g_primaryId) {
        if (e.type == InputEvent::FingerUp) g_primaryFinger = false;
        mouse(e.type == InputEvent::FingerUp ? InputEvent::MouseUp : InputEvent::MouseMove);
        return;
    }
    for (size_t i = 0; i < g_fingerCount; ++i) {
        if (g_fingers[i].id != e.finger) continue;
        if (e.type == InputEvent::FingerUp) {
            if (Window* w = WindowGet(g_fingers[i].target))
                PostMessageW(w->handle, WM_LBUTTONUP, 0, PointParam(*w, e.x, e.y));
            g_fingers[i] = g_fingers[--g_fingerCount];
        }
        return;
    }
}

// A typed character goes to the focus as WM_CHAR, as a key's own character would after TranslateMessage.
void CharEvent(const InputEvent& e) {
    HWND target = GetFocus();
    if (!target) target = GetForegroundWindow();
    Window* w = WindowGet(target);
    if (!w || !WindowEffectivelyEnabled(w) || !e.ch) return;
    PostMessageW(target, WM_CHAR, e.ch, 1);
}

// F11 switches full screen, and Escape leaves it when nothing else (a popup, a dialog) would take the key.
bool FullScreenKey(const InputEvent& e) {
    const VideoBackend& video = *ActiveBackend().video;
    if (e.modifiers & (FALT | FCONTROL)) return false;
    if (e.vk == VK_F11) {
        if (e.type == InputEvent::KeyDown) video.setFullScreen(!video.fullScreen());
        return true;
    }
    if (e.vk != VK_ESCAPE || !video.fullScreen()) return false;
    HWND main = WindowMain();
    HWND focus = GetFocus();
    if (!main || (focus && focus != main) || !WindowEffectivelyEnabled(WindowGet(main))) return false;
    if (e.type == InputEvent::KeyDown) video.setFullScreen(false);
    return true;
}

void KeyEvent(const InputEvent& e) {
    g_modifiers = e.modifiers;
    if (e.type == InputEvent::KeyDown) g_keyPlace = e.place;
    if (FullScreenKey(e)) return;
    HWND target = GetFocus();
    if (!target) target = GetForegroundWindow();
    Window* w = WindowGet(target);
    if (!w || !WindowEffectivelyEnabled(w)) return;
    bool alt = (e.modifiers & FALT) != 0;
    bool down = e.type == InputEvent::KeyDown;
    if (down) g_keyChar[e.vk & 0xFF] = e.ch;
    // F10 is a system key as well: it is the menu bar's.
    bool system = alt || e.vk == VK_F10;
    UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    LPARAM lp = 1 | (alt ? (1 << 29) : 0) | (down ? 0 : (LPARAM(3) << 30));
    PostMessageW(target, message, e.vk, lp);
}

// The window to bring forward: the topmost one that takes input (an open dialog rather than its owner).
void Raise() {
    ActiveBackend().video->raise();
    const auto& z = WindowZOrder();
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        Window* w = WindowGet(*it);
        if (w && w->visible && !w->topmost && w->enabled) {
            SetForegroundWindow(w->handle);
            return;
        }
    }
}

void Handle(const InputEvent& e) {
    switch (e.type) {
    case InputEvent::MouseDown:
    case InputEvent::MouseUp:
    case InputEvent::MouseMove:
        Mouse(e);
        break;
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
        KeyEvent(e);
        break;
    case InputEvent::Char:
        CharEvent(e);
        break;
    case InputEvent::FingerDown:
    case InputEvent::FingerUp:
    case InputEvent::FingerMove:
        Finger(e);
        break;
    case InputEvent::CloseRequest:
        if (HWND main = WindowMain()) PostMessageW(main, WM_CLOSE, 0, 0);
        break;
    case InputEvent::RaiseRequest:
        Raise();
        break;
    case InputEvent::Expose:
        break;
    case InputEvent::ScreenResize:
        ScreenRelayOut(e.x, e.y, e.dpi);
        break;
    }
}

}  // namespace

void InputPush(const InputEvent& e) {
    std::lock_guard lock(g_lock);
    if (g_count == kCapacity) return;  // a flood of events beyond the ring is dropped
    g_events[(g_head + g_count) % kCapacity] = e;
    ++g_count;
}

void InputRelayOutScreen(int width, int height, int dpi) {
    {
        std::lock_guard lock(g_lock);
        g_relayOut = InputEvent{InputEvent::ScreenResize};
        g_relayOut.x = width;
        g_relayOut.y = height;
        g_relayOut.dpi = dpi;
        g_relayOutRequested = true;
    }
    ActiveBackend().video->wake();
}

void InputRequestRaise() {
    {
        std::lock_guard lock(g_lock);
        g_raiseRequested = true;
    }
    ActiveBackend().video->wake();
}

bool InputDrainOne() {
    InputEvent e;
    {
        std::lock_guard lock(g_lock);
        if (g_raiseRequested) {
            g_raiseRequested = false;
            e = InputEvent{InputEvent::RaiseRequest};
        } else if (g_relayOutRequested) {
            // Ahead of queued input: what the desktop sends from now on is in the new screen's pixels.
            g_relayOutRequested = false;
            e = g_relayOut;
        } else if (g_count) {
            e = g_events[g_head];
            g_head = (g_head + 1) % kCapacity;
            --g_count;
        } else {
            return false;
        }
    }
    Handle(e);
    return true;
}

BYTE InputModifiers() { return g_modifiers; }

char16_t InputKeyPlace() { return g_keyPlace; }
HWND InputCapture() { return WindowGet(g_capture) ? g_capture : nullptr; }
void InputSetCapture(HWND window) { g_capture = window; }

void InputReset() {
    if (g_textEntry && PlatformStarted()) ActiveBackend().video->textInput(false);
    std::lock_guard lock(g_lock);
    g_head = g_count = 0;
    g_raiseRequested = false;
    g_relayOutRequested = false;
    g_modifiers = 0;
    g_keyPlace = 0;
    g_capture = nullptr;
    g_buttonDown = false;
    g_keyChar.fill(0);
    g_fingerCount = 0;
    g_primaryFinger = false;
    g_textEntry = false;
}

void InputSetTextEntry(bool on) {
    if (on == g_textEntry) return;
    g_textEntry = on;
    if (PlatformStarted()) ActiveBackend().video->textInput(on);
}

bool InputTextEntry() { return g_textEntry; }

}  // namespace plat

using namespace plat;

// Characters come from the key presses the desktop reported, so WM_CHAR follows the key that typed it.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    char16_t ch = g_keyChar[msg->wParam & 0xFF];
    if (!ch) return FALSE;
    return PostMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
}
