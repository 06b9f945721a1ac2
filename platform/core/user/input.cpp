// SPDX-License-Identifier: MIT
// Input: desktop events and test input become mouse and key messages for the window they concern.
#include "user/input.h"

#include "backend.h"
#include "user/window.h"


#include <win/user.h>

#include <array>
#include <mutex>

namespace plat {
namespace {

constexpr size_t kCapacity = 256;
std::mutex g_lock;  // events may arrive from the single-instance listener thread
std::array<InputEvent, kCapacity> g_events;
size_t g_head = 0, g_count = 0;
bool g_raiseRequested = false;

BYTE g_modifiers = 0;
HWND g_capture = nullptr;
bool g_buttonDown = false;
std::array<char16_t, 256> g_keyChar{};  // what each virtual key typed at its last press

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

void KeyEvent(const InputEvent& e) {
    g_modifiers = e.modifiers;
    HWND target = GetFocus();
    if (!target) target = GetForegroundWindow();
    Window* w = WindowGet(target);
    if (!w || !WindowEffectivelyEnabled(w)) return;
    bool alt = (e.modifiers & FALT) != 0;
    bool down = e.type == InputEvent::KeyDown;
    if (down) g_keyChar[e.vk & 0xFF] = e.ch;
    UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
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
    case InputEvent::CloseRequest:
        if (HWND main = WindowMain()) PostMessageW(main, WM_CLOSE, 0, 0);
        break;
    case InputEvent::RaiseRequest:
        Raise();
        break;
    case InputEvent::Expose:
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
HWND InputCapture() { return WindowGet(g_capture) ? g_capture : nullptr; }
void InputSetCapture(HWND window) { g_capture = window; }

void InputReset() {
    std::lock_guard lock(g_lock);
    g_head = g_count = 0;
    g_raiseRequested = false;
    g_modifiers = 0;
    g_capture = nullptr;
    g_buttonDown = false;
    g_keyChar.fill(0);
}

}  // namespace plat

using namespace plat;

// Characters come from the key presses the desktop reported, so WM_CHAR follows the key that typed it.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    char16_t ch = g_keyChar[msg->wParam & 0xFF];
    if (!ch) return FALSE;
    return PostMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
}
