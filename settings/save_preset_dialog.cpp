// SPDX-License-Identifier: MIT
// "Save as preset..." in the Time control dialog: a small dialog names the control the dialog shows, and Save
// stores it in "More presets". The Time control dialog stays open as it was.
#include <win/platform.h>

#include "presets.h"
#include "resource.h"
#include "shell.h"

// The control being named, in the form it is stored.
static WCHAR presetLine[CONTROL_LINE_SIZE];

INT_PTR OnSavePreset(HWND dialog)
{
    if (!DialogControlLine(dialog, presetLine, CONTROL_LINE_SIZE)) {
        return TRUE;
    }
    RunDialog(dialog, IDD_SAVE_PRESET, SavePresetDlgProc);
    // The Time control dialog's owner is the main window, whose menu lists the presets.
    BuildPresetMenu(GetParent(dialog));
    return TRUE;
}

static INT_PTR Refuse(HWND dialog, UINT id, INT number)
{
    WCHAR message[200];
    wsprintfW(message, ProgramText(id), number);
    MessageBoxW(dialog, message, ProgramText(IDS_ERROR_BANG), MB_OK);
    SetFocus(GetDlgItem(dialog, IDC_PRESET_NAME));
    return TRUE;
}

static INT_PTR ConfirmSavePreset(HWND dialog)
{
    // One character more than a name may have, so that a longer one is refused rather than cut.
    WCHAR name[PRESET_NAME_MAX + 2];
    GetDlgItemTextW(dialog, IDC_PRESET_NAME, name, PRESET_NAME_MAX + 2);
    switch (SavePreset(name, presetLine)) {
    case PRESET_SAVED:
        EndDialog(dialog, IDOK);
        return TRUE;
    case PRESET_NAME_EMPTY:
        return Refuse(dialog, IDS_PRESET_NAME_EMPTY, 0);
    case PRESET_NAME_LONG:
        return Refuse(dialog, IDS_PRESET_NAME_LONG, PRESET_NAME_MAX);
    case PRESET_FULL:
        return Refuse(dialog, IDS_PRESET_FULL, PRESET_MAX);
    default:
        return Refuse(dialog, IDS_PRESET_NOT_SAVED, 0);
    }
}

INT_PTR CALLBACK SavePresetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        PlaceDialog(dialog, 3);
        SetDlgItemTextW(dialog, IDC_PRESET_CONTROL, presetLine);
        SendMessageW(GetDlgItem(dialog, IDC_PRESET_NAME), EM_LIMITTEXT, PRESET_NAME_MAX + 1, 0);
        PostMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_PRESET_NAME), TRUE);
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmSavePreset(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
