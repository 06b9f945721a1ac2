// SPDX-License-Identifier: MIT
// The thread's message queue, timers and the generation of WM_PAINT and WM_TIMER.
#pragma once

#include <win/user.h>

#include <functional>

namespace plat {

// Drops queued messages and timers of a window being destroyed.
void MessageForgetWindow(HWND window);
// The foreground window changed: the taskbar shows its title.
void MessageForegroundChanged();
// Runs the loop's idle step once: present the screen, then run the test hook or wait for input or a timer.
void MessageWaitForWork();
// Milliseconds until the next timer is due (0 when one is due now), or -1 when none runs.
int MessageNextTimerDelay();
void MessageReset();
// True, with the timer's window and id, while a timer's callback runs (called from inside it).
bool MessageDispatchingTimer(HWND* window, UINT_PTR* id);
// Runs `hook` in place of every wait of a message loop (tests drive the clock and input from it); an empty
// function restores the real wait. MessageReset removes it.
void MessageSetIdleHook(std::function<void()> hook);
// What F10 alone does in a top-level window: the shell's menu bar registers its own when it makes a bar.
void MessageSetMenuKeyHook(void (*hook)(HWND topLevel));

}  // namespace plat
