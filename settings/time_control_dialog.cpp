// SPDX-License-Identifier: MIT
// The Time control dialog: the mode, each side's time, the increment or delay and when a Fischer increment is
// added, the second stage and the tenths, stored for "Play Setup Game". The game in progress is not touched.
#include <win/platform.h>

#include "clock.h"
#include "resource.h"
#include "dialogs.h"
#include "settings_store.h"
#include "shell.h"

#define HOURS_LIMIT 10
#define NUMBER_TEXT_SIZE 12

// The mode buttons in the order of the stored TimeControl values.
static const int modeButtons[] = {IDC_MODE_SUDDEN_DEATH, IDC_MODE_FISCHER, IDC_MODE_BRONSTEIN,
                                  IDC_MODE_SIMPLE_DELAY};

// The board cannot be used beside it, so the game in progress is held while it is open.
LRESULT OnTimeControl(HWND window)
{
    RunHeldDialog(window, IDD_TIME_CONTROL, TimeControlDlgProc);
    return 0;
}

static void SetFieldNumber(HWND dialog, int id, INT number)
{
    WCHAR text[NUMBER_TEXT_SIZE];
    wsprintfW(text, u"%i", number);
    SetDlgItemTextW(dialog, id, text);
}

static void SetCheck(HWND dialog, int id, BOOL checked)
{
    SendMessageW(GetDlgItem(dialog, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

static BOOL IsChecked(HWND dialog, int id)
{
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

static DWORD StoredDword(LPCWSTR name, DWORD low, DWORD high)
{
    DWORD value = 0;
    if (!AccessSettingDword(name, &value, 0) || value < low || value > high) {
        return 0;
    }
    return value;
}

static void CopyField(HWND dialog, int from, int to)
{
    WCHAR text[NUMBER_TEXT_SIZE];
    GetDlgItemTextW(dialog, from, text, NUMBER_TEXT_SIZE);
    SetDlgItemTextW(dialog, to, text);
}

// Side B's fields show side A's time, greyed, while "same as A" is checked.
static void ShowSideB(HWND dialog)
{
    BOOL same = IsChecked(dialog, IDC_SAME_AS_A);
    if (same) {
        CopyField(dialog, IDC_HOURS_A, IDC_HOURS_B);
        CopyField(dialog, IDC_MINUTES_A, IDC_MINUTES_B);
    }
    EnableWindow(GetDlgItem(dialog, IDC_HOURS_B), !same);
    EnableWindow(GetDlgItem(dialog, IDC_MINUTES_B), !same);
}

// Each field takes the digits its range needs: the hours up to 10, so that 10 can be typed and refused.
struct FieldDigits {
    int id;
    WPARAM digits;
};

static const FieldDigits fieldDigits[] = {
    {IDC_HOURS_A, 2},   {IDC_MINUTES_A, 3},    {IDC_HOURS_B, 2},        {IDC_MINUTES_B, 3},
    {IDC_INCREMENT, 3}, {IDC_STAGE2_MOVES, 3}, {IDC_STAGE2_MINUTES, 3},
};

static void LimitFields(HWND dialog)
{
    for (const FieldDigits& field : fieldDigits) {
        SendMessageW(GetDlgItem(dialog, field.id), EM_LIMITTEXT, field.digits, 0);
    }
}

static void ShowTime(HWND dialog, int hoursId, int minutesId, DWORD minutes)
{
    SetFieldNumber(dialog, minutesId, (INT)(minutes % 60));
    SetFieldNumber(dialog, hoursId, (INT)(minutes / 60));
}

// The fields show the stored control, or its defaults, not that of the game in progress.
static INT_PTR OnTimeControlInit(HWND dialog)
{
    if (!PlaceDialog(dialog, 3)) {
        return TRUE;
    }
    DWORD minutesA = StoredDword(u"PlayTime", 1, MAX_PLAY_MINUTES);
    if (minutesA == 0) {
        minutesA = 5;
    }
    DWORD minutesB = StoredDword(u"PlayTimeB", 1, MAX_PLAY_MINUTES);
    DWORD mode = StoredDword(u"TimeControl", 0, 3);
    SetCheck(dialog, modeButtons[mode], TRUE);
    LimitFields(dialog);
    ShowTime(dialog, IDC_HOURS_A, IDC_MINUTES_A, minutesA);
    ShowTime(dialog, IDC_HOURS_B, IDC_MINUTES_B, minutesB ? minutesB : minutesA);
    SetCheck(dialog, IDC_SAME_AS_A, minutesB == 0);
    ShowSideB(dialog);
    SetFieldNumber(dialog, IDC_INCREMENT, (INT)StoredDword(u"IncrementSeconds", 0, MAX_INCREMENT_SECONDS));
    SetFieldNumber(dialog, IDC_STAGE2_MOVES, (INT)StoredDword(u"Stage2Moves", 0, MAX_STAGE2_MOVES));
    SetFieldNumber(dialog, IDC_STAGE2_MINUTES, (INT)StoredDword(u"Stage2Minutes", 0, MAX_PLAY_MINUTES));
    SetCheck(dialog, IDC_SHOW_TENTHS, IsOptionStored(u"ShowTenths"));
    SetCheck(dialog, IDC_INCREMENT_FROM_MOVE1, IsOptionStored(u"IncrementFromMove1"));
    // Posted, so the focus moves once the dialog manager has set its own.
    PostMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_MINUTES_A), TRUE);
    return TRUE;
}

// The dialog stays open with the fields as the user left them; the message names the field.
static INT_PTR RefuseEntry(HWND dialog, LPCWSTR message)
{
    MessageBoxW(dialog, message, ProgramText(IDS_ERROR_BANG), MB_OK);
    return FALSE;
}

// Hours below 10 and 1 to 600 minutes in all, as the play-time dialog takes them; FALSE when outside.
static BOOL ReadPlayTime(HWND dialog, int hoursId, int minutesId, DWORD* total)
{
    BOOL translated = FALSE;
    UINT hours = GetDlgItemInt(dialog, hoursId, &translated, FALSE);
    if (!translated || hours >= HOURS_LIMIT) {
        return FALSE;
    }
    UINT minutes = GetDlgItemInt(dialog, minutesId, &translated, FALSE);
    if (!translated) {
        return FALSE;
    }
    // 64 bits, so a long minutes entry cannot wrap into the valid range.
    uint64_t sum = (uint64_t)hours * 60 + minutes;
    if (sum == 0 || sum > MAX_PLAY_MINUTES) {
        return FALSE;
    }
    *total = (DWORD)sum;
    return TRUE;
}

static BOOL ReadNumber(HWND dialog, int id, DWORD high, DWORD* value)
{
    BOOL translated = FALSE;
    UINT number = GetDlgItemInt(dialog, id, &translated, FALSE);
    if (!translated || number > high) {
        return FALSE;
    }
    *value = number;
    return TRUE;
}

static void StoreDword(LPCWSTR name, DWORD value)
{
    AccessSettingDword(name, &value, 1);
}

static INT_PTR ConfirmTimeControl(HWND dialog)
{
    DWORD minutesA = 0;
    DWORD minutesB = 0;
    DWORD increment = 0;
    DWORD stageMoves = 0;
    DWORD stageMinutes = 0;
    if (!ReadPlayTime(dialog, IDC_HOURS_A, IDC_MINUTES_A, &minutesA)) {
        return RefuseEntry(dialog, ProgramText(IDS_TIME_A_RANGE));
    }
    BOOL same = IsChecked(dialog, IDC_SAME_AS_A);
    if (!same && !ReadPlayTime(dialog, IDC_HOURS_B, IDC_MINUTES_B, &minutesB)) {
        return RefuseEntry(dialog, ProgramText(IDS_TIME_B_RANGE));
    }
    if (!ReadNumber(dialog, IDC_INCREMENT, MAX_INCREMENT_SECONDS, &increment)) {
        return RefuseEntry(dialog, ProgramText(IDS_INCREMENT_RANGE));
    }
    if (!ReadNumber(dialog, IDC_STAGE2_MOVES, MAX_STAGE2_MOVES, &stageMoves)) {
        return RefuseEntry(dialog, ProgramText(IDS_STAGE2_MOVES_RANGE));
    }
    if (!ReadNumber(dialog, IDC_STAGE2_MINUTES, MAX_PLAY_MINUTES, &stageMinutes)) {
        return RefuseEntry(dialog, ProgramText(IDS_STAGE2_MINUTES_RANGE));
    }
    DWORD mode = 0;
    for (DWORD i = 0; i < 4; ++i) {
        if (IsChecked(dialog, modeButtons[i])) {
            mode = i;
        }
    }
    StoreDword(u"TimeControl", mode);
    StoreDword(u"PlayTime", minutesA);
    StoreDword(u"PlayTimeB", same ? 0 : minutesB);
    StoreDword(u"IncrementSeconds", increment);
    StoreDword(u"Stage2Moves", stageMoves);
    StoreDword(u"Stage2Minutes", stageMinutes);
    StoreDword(u"ShowTenths", IsChecked(dialog, IDC_SHOW_TENTHS) ? 1 : 0);
    StoreDword(u"IncrementFromMove1", IsChecked(dialog, IDC_INCREMENT_FROM_MOVE1) ? 1 : 0);
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR CALLBACK TimeControlDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return OnTimeControlInit(dialog);
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmTimeControl(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_SAME_AS_A:
        ShowSideB(dialog);
        return TRUE;
    case IDC_HOURS_A:
    case IDC_MINUTES_A:
        if (HIWORD(wParam) == EN_CHANGE && IsChecked(dialog, IDC_SAME_AS_A)) {
            ShowSideB(dialog);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
