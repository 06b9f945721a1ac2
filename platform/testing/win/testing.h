// SPDX-License-Identifier: MIT
// Hooks for in-process tests. The program never includes this header.
#pragma once

#include <win/platform.h>

#include <functional>
#include <string>
#include <vector>

namespace platform_test {

// Replaces the monotonic clock by a manual one that starts at `start` ms; timers fire only as it is advanced.
void UseManualClock(uint64_t start);
void AdvanceClock(uint32_t milliseconds);
// GetLocalTime gives `time` until called again with null; the manual clock does not move it.
void FixLocalTime(const SYSTEMTIME* time);
// Runs `hook` whenever a message loop (main or modal) would wait; it may inspect state, advance the clock,
// inject input or post messages. An empty function removes it.
void SetIdleHook(std::function<void()> hook);

// Synthetic input, entering the same queue as the desktop's events. Coordinates are screen pixels.
void Tap(int x, int y);
void MouseDown(int x, int y);
void MouseMove(int x, int y);
void MouseUp(int x, int y);
// `vk` is a virtual key; `ch` the character it types (0 for none). Modifiers: FSHIFT, FCONTROL, FALT.
void Key(WORD vk, char16_t ch, BYTE modifiers = 0);
void TypeText(const std::u16string& text);
// Text as the desktop's text input delivers it to an edit field (composed characters, input methods).
void TextInput(const std::u16string& text);
// Whether the desktop's text input is on (it is while an edit field has the focus).
bool TextInputOn();
// One finger of a touch screen, told apart by `finger`.
void FingerDown(uint32_t finger, int x, int y);
void FingerUp(uint32_t finger, int x, int y);

// The 32-bit XRGB framebuffer of the whole screen, row after row.
int ScreenWidth();
int ScreenHeight();
uint32_t ScreenPixel(int x, int y);  // 0x00RRGGBB
COLORREF ScreenPixelColorref(int x, int y);
bool SaveScreenshotPpm(const std::string& path);

// Live drawing objects of the program (brushes, fonts, bitmaps; stock objects not counted).
int LiveGdiObjects();
int LiveDcs();
// The objects DeleteObject has deleted since the last ClearDeletedObjects, oldest first (the latest 256).
std::vector<HGDIOBJ> DeletedObjects();
void ClearDeletedObjects();

// The texts drawn since the last ClearTextRecord, oldest first (a bounded ring keeps the latest).
struct DrawnText {
    HWND window;
    std::u16string text;  // the characters actually drawn
    int count;            // the count the caller passed (-1 for zero-terminated)
    RECT rect;            // the rectangle given, in client coordinates
    int x, y;             // reference point, in client coordinates
    COLORREF textColor;
    COLORREF bkColor;
    int bkMode;
    UINT flags;  // ETO_ or DT_ flags
    bool viaDrawText;
};
std::vector<DrawnText> TextRecord();
void ClearTextRecord();

// The sounds asked for since the last ClearSoundRecord: name or path, module given, flags, result.
struct PlayedSound {
    std::u16string name;  // empty for a stop request
    bool resource;
    DWORD flags;
    BOOL result;
};
std::vector<PlayedSound> SoundRecord();
void ClearSoundRecord();

// Resets the whole platform to a fresh process state (windows, classes, timers, queue, objects, clock),
// so that tests can run WinMain more than once in one process.
void ResetPlatform();

}  // namespace platform_test
