// SPDX-License-Identifier: MIT
// The input queue: desktop events and synthetic test input, turned into window messages.
#pragma once

#include <win/types.h>

namespace plat {

struct InputEvent {
    enum Type : uint8_t {
        MouseDown, MouseUp, MouseMove, KeyDown, KeyUp, CloseRequest, RaiseRequest, Expose,
        Char,                               // a character typed as text (the desktop's text input): ch
        FingerDown, FingerUp, FingerMove,   // one finger of a touch screen: finger, x, y
        ScreenResize,                       // the screen laid out again at x by y pixels and dpi
    };
    Type type;
    int x = 0, y = 0;  // screen pixels
    WORD vk = 0;
    char16_t ch = 0;  // the character the key types, 0 for none
    BYTE modifiers = 0;  // FSHIFT | FCONTROL | FALT
    uint32_t finger = 0;  // which finger, for the finger events
    int dpi = 0;          // the screen's new dpi, for ScreenResize
    char16_t place = 0;   // a key down on a layout that is not Latin: what it types at its place on a US keyboard
};

// Queues an event (fixed ring, no allocation in steady state).
void InputPush(const InputEvent& e);
// Converts the oldest queued event into posted messages; false when none was queued. The queue hands out
// input only once the posted messages before it are gone, so a key's WM_CHAR comes before its WM_KEYUP.
bool InputDrainOne();
// Current modifier state, as the last key event left it.
BYTE InputModifiers();
// What the last key pressed types at its place on a US keyboard, where the desktop's layout is not Latin (a
// Russian "з" key: 'p'), for menu mnemonics and shortcuts in Latin letters; 0 on a Latin layout.
char16_t InputKeyPlace();
// Window that holds the mouse capture (a pressed button), or null.
HWND InputCapture();
void InputSetCapture(HWND window);
void InputReset();
// An edit field took (true) or lost (false) the focus: the desktop's text input runs only while one has it.
void InputSetTextEntry(bool on);
bool InputTextEntry();

}  // namespace plat

namespace plat {
// The re-layout's entry point for the window drivers: the desktop window now has room for a screen of `width` x
// `height` pixels at `dpi` (a resize, maximise or full screen). Queued, so that the message loop lays the screen
// and its windows out again (ScreenRelayOut, one full repaint) between messages; only the last of several
// requests before then counts. Main thread.
void InputRelayOutScreen(int width, int height, int dpi);
// A running instance was asked by another process to come to the front (posted from any thread).
void InputRequestRaise();
}  // namespace plat
