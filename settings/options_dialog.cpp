// SPDX-License-Identifier: MIT
// The Options dialog: keep the device awake during a game, and silence the game-over sound.
#include <win/platform.h>

#include "resource.h"
#include "dialogs.h"
#include "settings_store.h"
#include "shell.h"

LRESULT OnOptions(HWND window)
{
    RunDialog(window, IDD_OPTIONS, OptionsDlgProc);
    return 0;
}

// An option is on only when its stored value is exactly 1; a failed read shows it off.
static void ShowStoredOption(HWND dialog, int id, LPCWSTR name)
{
    WPARAM check = IsOptionStored(name) ? BST_CHECKED : BST_UNCHECKED;
    SendMessageW(GetDlgItem(dialog, id), BM_SETCHECK, check, 0);
}

static void StoreOption(HWND dialog, int id, LPCWSTR name)
{
    DWORD value = (DWORD)SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0);
    AccessSettingDword(name, &value, 1);
}

static INT_PTR OnOptionsInit(HWND dialog)
{
    if (!PlaceDialog(dialog, 3)) {
        return TRUE;
    }
    ShowStoredOption(dialog, IDC_NO_POWER_OFF, u"DisablePowerSave");
    ShowStoredOption(dialog, IDC_NO_GAMEOVER_SOUND, u"DisableGameOverSound");
    return TRUE;
}

// Both values are written on every OK, changed or not; they take effect at the next start tap or set-up.
static INT_PTR ConfirmOptions(HWND dialog)
{
    StoreOption(dialog, IDC_NO_POWER_OFF, u"DisablePowerSave");
    StoreOption(dialog, IDC_NO_GAMEOVER_SOUND, u"DisableGameOverSound");
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return OnOptionsInit(dialog);
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmOptions(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
