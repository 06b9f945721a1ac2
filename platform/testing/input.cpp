// SPDX-License-Identifier: MIT
// Test hooks: synthetic input, entering the same queue as the desktop's events.
#include <win/testing.h>

#include "user/input.h"

using plat::InputEvent;
using plat::InputPush;

namespace platform_test {

void MouseDown(int x, int y) { InputPush(InputEvent{InputEvent::MouseDown, x, y}); }
void MouseMove(int x, int y) { InputPush(InputEvent{InputEvent::MouseMove, x, y}); }
void MouseUp(int x, int y) { InputPush(InputEvent{InputEvent::MouseUp, x, y}); }
void Tap(int x, int y) {
    MouseDown(x, y);
    MouseUp(x, y);
}
// The character rides on the key-down event alone; the key-up carries 0, so one call types it
// once.
void Key(WORD vk, char16_t ch, BYTE modifiers) {
    InputPush(InputEvent{InputEvent::KeyDown, 0, 0, vk, ch, modifiers});
    InputPush(InputEvent{InputEvent::KeyUp, 0, 0, vk, 0, modifiers});
}
void TypeText(const std::u16string& text) {
    for (char16_t c : text) {
        // 'a' (97) becomes 65, the virtual key of A; digits and capitals already equal theirs. No
        // modifier is sent, not even for a capital.
        WORD vk = (c >= 'a' && c <= 'z') ? WORD(c - 32) : WORD(c);
        Key(vk, c, 0);
    }
}

void TextInput(const std::u16string& text) {
    // Queues a character event with no key down or up around it, unlike TypeText.
    for (char16_t c : text) InputPush(InputEvent{InputEvent::Char, 0, 0, 0, c, 0});
}

bool TextInputOn() { return plat::InputTextEntry(); }

void FingerDown(uint32_t finger, int x, int y) {
    InputEvent e{InputEvent::FingerDown, x, y};
    // The finger is set by name because the braces above fill only the event's type and position.
    e.finger = finger;
    InputPush(e);
}

void FingerUp(uint32_t finger, int x, int y) {
    InputEvent e{InputEvent::FingerUp, x, y};
    e.finger = finger;
    InputPush(e);
}

}  // namespace platform_test
