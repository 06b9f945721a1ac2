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
// The dpi the loaded knights and heart are drawn for (96, 144, 192, 288 or 384), the set nearest the screen's.
extern INT pictureDpi;
// The dpi the loaded turn marker is drawn for: 144 in the 144-dpi set, else 96 (its letter of whole pixels is
// enlarged evenly at the whole multiples).
extern INT turnMarkerDpi;
// Of the picture sets there are, the dpi of the one nearest `screenDpi`: a dpi a set is drawn for gets that set,
// and between two the larger, which is cut down rather than blown up.
INT PictureDpiNearest(INT screenDpi);
// The pause button's bitmap drawn for `pictureDpi` (one of PictureDpiNearest's answers).
WORD PauseBitmapFor(INT pictureDpi);
// The pictures loaded again where the screen's dpi, laid out anew, asks for another set; else nothing.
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
