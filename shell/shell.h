// SPDX-License-Identifier: MIT
// The shell: start-up, the main window and its message routing, the menu bar, exit, close and About.
#pragma once

#include <win/platform.h>

extern HINSTANCE appInstance;
extern HANDLE instanceMutex;
extern HBITMAP knightLightBitmap;
extern HBITMAP knightDarkBitmap;
extern HBITMAP turnMarkerBitmap;
extern HBITMAP heartBitmap;
// The knights and the heart are loaded at this multiple of their 96-dpi size (1, 2 or 3), as the screen's dpi
// asks; the turn marker, a letter of whole pixels, is always loaded at its own size.
extern INT pictureScale;

// Taskbar and input-panel button kept, Start icon hidden.
#define MAIN_SHELL_STATE (SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_HIDESTARTICON)

// FALSE when another instance runs or no window could be made.
BOOL CreateMainWindow(HINSTANCE instance, int showCommand);
BOOL RegisterMainClass(HINSTANCE instance, LPCWSTR className);
// FALSE (after telling the user) when the menu bar could not be made.
BOOL BuildMenuBar(HWND window);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Moves a dialog over its parent's client size; FALSE when the dialog's rectangle cannot be read.
BOOL PlaceDialog(HWND dialog, int verticalDivisor);
// Finds, loads and runs the dialog template `templateId` modal to `window`; FALSE when it cannot be found or
// loaded (nothing is shown then).
BOOL RunDialog(HWND window, WORD templateId, DLGPROC procedure);
// The open modeless dialog, or null. Its procedure sets it back to null when the dialog is destroyed.
extern HWND modelessDialog;
// Opens the dialog template `templateId` modeless beside `window`, which stays usable, and makes it
// modelessDialog; null when it cannot be made.
HWND OpenModelessDialog(HWND window, WORD templateId, DLGPROC procedure);

// Shell commands.
LRESULT OnExit(HWND window);
LRESULT OnClose(HWND window);
LRESULT OnAbout(HWND window);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
