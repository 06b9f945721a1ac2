// SPDX-License-Identifier: MIT
// The Set play time dialog: hours and minutes, stored as PlayTime for "Play Setup Game".
#include <win/platform.h>

#include "game_state.h"
#include "resource.h"
#include "dialogs.h"
#include "settings_store.h"
#include "shell.h"

#define HOURS_LIMIT 10
#define NUMBER_TEXT_SIZE 12

LRESULT OnSetPlayTime(HWND window)
{
    RunDialog(window, IDD_PLAY_TIME, PlayTimeDlgProc);
    return 0;
}

static void SetFieldNumber(HWND dialog, int id, INT number)
{
    WCHAR text[NUMBER_TEXT_SIZE];
    wsprintfW(text, u"%i", number);
    SetDlgItemTextW(dialog, id, text);
}

// The fields show the stored play time, not that of the game in progress.
static INT_PTR OnPlayTimeInit(HWND dialog)
{
    if (!PlaceDialog(dialog, 3)) {
        return TRUE;
    }
    LoadPlayTime();
    SetFieldNumber(dialog, IDC_MINUTES, gameState.playMinutes % 60);
    SetFieldNumber(dialog, IDC_HOURS, gameState.playMinutes / 60);
    // Posted, so the focus moves once the dialog manager has set its own.
    PostMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_MINUTES), TRUE);
    return TRUE;
}

// The dialog stays open with the fields as the user left them.
static INT_PTR RefusePlayTime(HWND dialog)
{
    MessageBoxW(dialog, ProgramText(IDS_PLAY_TIME_RANGE), ProgramText(IDS_ERROR_BANG), MB_OK);
    return FALSE;
}

static INT_PTR ConfirmPlayTime(HWND dialog)
{
    BOOL translated = FALSE;
    UINT hours = GetDlgItemInt(dialog, IDC_HOURS, &translated, FALSE);
    if (!translated || hours >= HOURS_LIMIT) {
        return RefusePlayTime(dialog);
    }
    UINT minutes = GetDlgItemInt(dialog, IDC_MINUTES, &translated, FALSE);
    if (!translated) {
        return RefusePlayTime(dialog);
    }
    // 64 bits, so a long minutes entry cannot wrap into the valid range.
    uint64_t total = (uint64_t)hours * 60 + minutes;
    if (total == 0 || total > MAX_PLAY_MINUTES) {
        return RefusePlayTime(dialog);
    }
    gameState.playMinutes = (INT)total;
    DWORD value = (DWORD)total;
    AccessSettingDword(u"PlayTime", &value, 1);
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR CALLBACK PlayTimeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return OnPlayTimeInit(dialog);
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmPlayTime(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
