// SPDX-License-Identifier: MIT
// The dialog manager's internal interface, shared by dialogs built from templates and the message box.
#pragma once

#include "user/window.h"

#include <win/user.h>

#include <string>

namespace plat {

// How a modal loop ends: EndDialog sets it, the loop reads it.
struct ModalRun {
    bool ended = false;
    INT_PTR result = 0;
};

// Per-dialog state, kept in the dialog window's WindowExtra.
struct DialogState : WindowExtra {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;      // a platform font (see UiFont), never deleted by the dialog
    SIZE baseUnits{};          // average character width and height of `font`, for dialog units
    HWND lastFocus = nullptr;  // the control that had the focus, given back when the dialog regains it
    ModalRun* run = nullptr;   // the modal loop of the dialog, set before WM_INITDIALOG
};

// The state of a dialog window, or null when `dialog` is not one.
DialogState* DialogStateOf(HWND dialog);

// A hidden window of the standard dialog class with this style, title and owner, its procedure `proc` and
// its font `font` (sent as WM_SETFONT); its rectangle is set by the caller. Null on failure.
HWND DialogCreateWindow(DWORD style, DWORD exStyle, const std::u16string& title, HWND owner, DLGPROC proc,
                        HFONT font, HINSTANCE instance);

// The dialog base units of `font`: the average width of the 52 Latin letters, rounded, and the cell height;
// what dialog units are scaled by (x * width / 4, y * height / 8). `window` supplies the device context.
SIZE DialogFontBaseUnits(HWND window, HFONT font);

// Gives the focus to a control as the dialog manager does: edits (DLGC_HASSETSEL) get their text selected.
void DialogSetFocus(HWND dialog, HWND control, bool selectText);

// The initial part and the loop of a modal dialog, after WM_INITDIALOG: the owner is disabled, the dialog
// shown and messages dispatched (IsDialogMessageW first) until EndDialog; a WM_QUIT read here is posted
// again and ends the dialog. The owner is then enabled and activated again (so it hears WM_SETFOCUS) and
// the dialog destroyed. Returns the EndDialog result (0 after WM_QUIT or an outside DestroyWindow).
INT_PTR DialogRunModal(HWND dialog, HWND owner, ModalRun& run);

// The top-level window that owns dialogs opened over `window` (a child's top-level window).
HWND DialogOwnerFor(HWND window);

}  // namespace plat
