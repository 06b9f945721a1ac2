// SPDX-License-Identifier: MIT
// The Speech and contrast dialog, beside Options on the Tools menu: the high-contrast board, the speaking clock and the moments
// it says, and whether the speech service answers.
#include <win/platform.h>

#include "resource.h"
#include "dialogs.h"
#include "palette.h"
#include "settings_store.h"
#include "shell.h"
#include "spoken_clock.h"

static const struct {
    int id;
    LPCWSTR name;
} speechOptions[] = {
    {IDC_HIGH_CONTRAST, u"HighContrast"}, {IDC_SPEECH, u"Speech"},     {IDC_SAY_MINUTES, u"SayMinutes"},
    {IDC_SAY_LAST_TEN, u"SayLastTen"},    {IDC_SAY_FLAG, u"SayFlag"}, {IDC_SAY_STAGE, u"SayStage"},
    {IDC_SAY_PAUSE, u"SayPause"},
};

// The moments mean something only while the clock speaks.
static void EnableMoments(HWND dialog)
{
    BOOL speaks = SendMessageW(GetDlgItem(dialog, IDC_SPEECH), BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int id = IDC_SAY_MINUTES; id <= IDC_SAY_PAUSE; ++id) {
        EnableWindow(GetDlgItem(dialog, id), speaks);
    }
}

static void ShowServiceState(HWND dialog)
{
    WCHAR text[160];
    UINT id = SpeechServiceReady() ? IDS_SPEECH_FOUND : IDS_SPEECH_MISSING;
    if (LoadStringW(appInstance, id, text, 160) > 0) {
        SetDlgItemTextW(dialog, IDC_SPEECH_STATUS, text);
    }
}

LRESULT OnSpeechContrast(HWND window)
{
    RunDialog(window, IDD_SPEECH_CONTRAST, SpeechContrastDlgProc);
    return 0;
}

static INT_PTR OnSpeechContrastInit(HWND dialog)
{
    if (!PlaceDialog(dialog, 3)) {
        return TRUE;
    }
    for (const auto& option : speechOptions) {
        WPARAM check = IsOptionStored(option.name) ? BST_CHECKED : BST_UNCHECKED;
        SendMessageW(GetDlgItem(dialog, option.id), BM_SETCHECK, check, 0);
    }
    EnableMoments(dialog);
    ShowServiceState(dialog);
    return TRUE;
}

// Every value is written on OK; the board and the clock take them at once.
static INT_PTR ConfirmSpeechContrast(HWND dialog)
{
    for (const auto& option : speechOptions) {
        DWORD value = SendMessageW(GetDlgItem(dialog, option.id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        AccessSettingDword(option.name, &value, 1);
    }
    ReadSpeechOptions();
    ChoosePalette();
    HWND main = GetParent(dialog);
    if (main) {
        InvalidateRect(main, nullptr, TRUE);
    }
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR CALLBACK SpeechContrastDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return OnSpeechContrastInit(dialog);
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmSpeechContrast(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_SPEECH:
        EnableMoments(dialog);
        ShowServiceState(dialog);
        return TRUE;
    default:
        return FALSE;
    }
}
