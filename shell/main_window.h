// SPDX-License-Identifier: MIT
// The shell's main window: start-up, its message routing, the menu bar, exit, close and About.
#pragma once

#include <win/platform.h>

// Taskbar and input-panel button kept, Start icon hidden.
#define MAIN_SHELL_STATE (SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_HIDESTARTICON)

// FALSE when another instance runs or no window could be made.
BOOL CreateMainWindow(HINSTANCE instance, int showCommand);
BOOL RegisterMainClass(HINSTANCE instance, LPCWSTR className);
// FALSE (after telling the user) when the menu bar could not be made.
BOOL BuildMenuBar(HWND window);
// The menu bar's pause button given the picture drawn for the loaded pictures' dpi, where it shows another.
void MatchMenuBarPictures(HWND window);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shell commands.
LRESULT OnExit(HWND window);
LRESULT OnClose(HWND window);
LRESULT OnAbout(HWND window);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
