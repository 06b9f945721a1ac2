// SPDX-License-Identifier: MIT
// What the shell holds for the whole program: the instance, the pictures loaded at start-up, and the running
// of dialogs over the main window, modal or modeless. Every room includes it; the main window itself is main_window.h.
#pragma once

#include <win/platform.h>

extern HINSTANCE appInstance;
extern HANDLE instanceMutex;
extern HBITMAP knightLightBitmap;
extern HBITMAP knightDarkBitmap;
extern HBITMAP turnMarkerBitmap;
extern HBITMAP heartBitmap;
// The knights and the heart are loaded at this multiple of their 96-dpi size (1 to 4), as the screen's dpi
// asks; the turn marker, a letter of whole pixels, is always loaded at its own size.
extern INT pictureScale;
// The pictures loaded again where the screen's dpi, laid out anew, asks for another multiple; else nothing.
void ReloadBoardBitmaps(void);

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
// The program's own text `id` from the string table in the user's language, loaded once and kept for the run
// (so drawing needs no lookup); an empty text when the table has none.
LPCWSTR ProgramText(UINT id);
