// SPDX-License-Identifier: MIT
// The Time control dialog: the mode, each side's time, the increment or delay and when a Fischer increment is
// added, the second stage and the tenths, stored for "Play Setup Game". The game in progress is not touched.
#include <win/platform.h>

#include "clock.h"
#include "resource.h"
#include "dialogs.h"
#include "settings_store.h"
#include "shell.h"
#include "control_text.h"
#include "presets.h"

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

// The control's line of text and the fields show the same control: an edit of either updates the other, while
// `syncing` keeps the update from coming back. What was edited last is what OK stores.
#define EDITED_FIELDS 0
#define EDITED_LINE 1
static BYTE syncing;
static BYTE lastEdited;

static void ShowControlLine(HWND dialog);
static void ShowFields(HWND dialog);

// The fields show the stored control, or its defaults, not that of the game in progress.
static INT_PTR OnTimeControlInit(HWND dialog)
{
    // Half the spare height above it: with the line of text it stands taller than the other dialogs.
    if (!PlaceDialog(dialog, 2)) {
        return TRUE;
    }
    syncing = 1;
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
    SendMessageW(GetDlgItem(dialog, IDC_CONTROL_LINE), EM_LIMITTEXT, CONTROL_LINE_SIZE - 1, 0);
    // A stored line of text is the control; the fields show it where they can.
    WCHAR line[CONTROL_LINE_SIZE];
    ControlPlan plan;
    lastEdited = EDITED_FIELDS;
    if (GetDlgItem(dialog, IDC_CONTROL_LINE) && AccessSettingString(nullptr, u"Control", line, CONTROL_LINE_SIZE, 0) &&
        line[0] &&
        ParseControlText(line, &plan, nullptr) && FormatControlText(&plan, line, CONTROL_LINE_SIZE)) {
        SetDlgItemTextW(dialog, IDC_CONTROL_LINE, line);
        lastEdited = EDITED_LINE;
        syncing = 0;
        ShowFields(dialog);
    }
    syncing = 0;
    if (lastEdited == EDITED_FIELDS) {
        ShowControlLine(dialog);
    }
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

static DWORD CheckedMode(HWND dialog)
{
    DWORD mode = 0;
    for (DWORD i = 0; i < 4; ++i) {
        if (IsChecked(dialog, modeButtons[i])) {
            mode = i;
        }
    }
    return mode;
}

// The control the fields describe; FALSE while one of them does not read.
static BOOL PlanFromFields(HWND dialog, ControlPlan* plan)
{
    DWORD minutesA = 0;
    DWORD minutesB = 0;
    DWORD increment = 0;
    DWORD stageMoves = 0;
    DWORD stageMinutes = 0;
    BOOL same = IsChecked(dialog, IDC_SAME_AS_A);
    if (!ReadPlayTime(dialog, IDC_HOURS_A, IDC_MINUTES_A, &minutesA) ||
        (!same && !ReadPlayTime(dialog, IDC_HOURS_B, IDC_MINUTES_B, &minutesB)) ||
        !ReadNumber(dialog, IDC_INCREMENT, MAX_INCREMENT_SECONDS, &increment) ||
        !ReadNumber(dialog, IDC_STAGE2_MOVES, MAX_STAGE2_MOVES, &stageMoves) ||
        !ReadNumber(dialog, IDC_STAGE2_MINUTES, MAX_PLAY_MINUTES, &stageMinutes)) {
        return FALSE;
    }
    PlanFromStoredValues(plan, (INT)CheckedMode(dialog), (INT)minutesA, (INT)minutesB, (INT)increment,
                         (INT)stageMoves, (INT)stageMinutes);
    return TRUE;
}

static void ShowControlLine(HWND dialog)
{
    ControlPlan plan;
    WCHAR line[CONTROL_LINE_SIZE];
    if (syncing || !PlanFromFields(dialog, &plan) || !FormatControlText(&plan, line, CONTROL_LINE_SIZE)) {
        return;
    }
    syncing = 1;
    SetDlgItemTextW(dialog, IDC_CONTROL_LINE, line);
    syncing = 0;
}

static BOOL WholeMinutes(INT ms, INT low)
{
    return ms % 60000 == 0 && ms / 60000 >= low && ms / 60000 <= MAX_PLAY_MINUTES;
}

// TRUE when the fields can hold `plan`: one mode and increment throughout, whole minutes, at most a second
// stage for the rest of the game with equal minutes for both sides.
static BOOL FieldsCanShow(const ControlPlan& plan)
{
    if (plan.rule != RULE_STAGES || plan.stageCount < 1 || plan.stageCount > 2) {
        return FALSE;
    }
    const ControlStage& first = plan.stages[0];
    if (!WholeMinutes(first.msA, 1) || !WholeMinutes(first.msB, 1) || first.incrementA != first.incrementB ||
        first.incrementA % 1000 != 0) {
        return FALSE;
    }
    if (plan.stageCount == 1) {
        return first.moves == 0;
    }
    const ControlStage& second = plan.stages[1];
    return second.moves == 0 && second.msA == second.msB && WholeMinutes(second.msA, 1) &&
           second.mode == first.mode && second.incrementA == first.incrementA &&
           second.incrementB == first.incrementB;
}

static void ShowFields(HWND dialog)
{
    WCHAR line[CONTROL_LINE_SIZE];
    ControlPlan plan;
    GetDlgItemTextW(dialog, IDC_CONTROL_LINE, line, CONTROL_LINE_SIZE);
    if (syncing || !ParseControlText(line, &plan, nullptr) || !FieldsCanShow(plan)) {
        return;
    }
    syncing = 1;
    const ControlStage& first = plan.stages[0];
    for (DWORD i = 0; i < 4; ++i) {
        SetCheck(dialog, modeButtons[i], i == first.mode);
    }
    ShowTime(dialog, IDC_HOURS_A, IDC_MINUTES_A, (DWORD)(first.msA / 60000));
    ShowTime(dialog, IDC_HOURS_B, IDC_MINUTES_B, (DWORD)(first.msB / 60000));
    SetCheck(dialog, IDC_SAME_AS_A, first.msA == first.msB);
    ShowSideB(dialog);
    if (first.mode != STAGE_NONE) {
        SetFieldNumber(dialog, IDC_INCREMENT, first.incrementA / 1000);
    }
    SetFieldNumber(dialog, IDC_STAGE2_MOVES, plan.stageCount == 2 ? first.moves : 0);
    SetFieldNumber(dialog, IDC_STAGE2_MINUTES, plan.stageCount == 2 ? plan.stages[1].msA / 60000 : 0);
    syncing = 0;
}

// Names the part of the line that cannot be read, in the words of the resource's string table.
static INT_PTR RefuseControlLine(HWND dialog, LPCWSTR line, const ControlTextError& error)
{
    WCHAR part[CONTROL_LINE_SIZE];
    INT length = error.length < CONTROL_LINE_SIZE - 1 ? error.length : CONTROL_LINE_SIZE - 1;
    for (INT i = 0; i < length; i++) {
        part[i] = line[error.start + i];
    }
    part[length] = 0;
    UINT id = IDS_CONTROL_UNREADABLE;
    if (error.reason == CONTROL_ERR_EMPTY) {
        id = IDS_CONTROL_EMPTY;
    } else if (length == 0) {
        id = IDS_CONTROL_END;
    } else if (error.reason == CONTROL_ERR_RANGE) {
        id = IDS_CONTROL_RANGE;
    } else if (error.reason == CONTROL_ERR_STAGES) {
        id = IDS_CONTROL_STAGES;
    } else if (error.reason == CONTROL_ERR_SIDES) {
        id = IDS_CONTROL_SIDES;
    }
    WCHAR format[160];
    WCHAR message[160 + CONTROL_LINE_SIZE];
    LoadStringW(appInstance, id, format, 160);
    wsprintfW(message, format, part);
    SetFocus(GetDlgItem(dialog, IDC_CONTROL_LINE));
    return RefuseEntry(dialog, message);
}

// The line of text, last edited, is stored as it stands; the values the fields store are left as they are.
static INT_PTR ConfirmControlLine(HWND dialog)
{
    WCHAR line[CONTROL_LINE_SIZE];
    ControlPlan plan;
    ControlTextError error{};
    GetDlgItemTextW(dialog, IDC_CONTROL_LINE, line, CONTROL_LINE_SIZE);
    if (!ParseControlText(line, &plan, &error)) {
        return RefuseControlLine(dialog, line, error);
    }
    FormatControlText(&plan, line, CONTROL_LINE_SIZE);
    AccessSettingString(nullptr, u"Control", line, CONTROL_LINE_SIZE, 1);
    StoreDword(u"ShowTenths", IsChecked(dialog, IDC_SHOW_TENTHS) ? 1 : 0);
    StoreDword(u"IncrementFromMove1", IsChecked(dialog, IDC_INCREMENT_FROM_MOVE1) ? 1 : 0);
    EndDialog(dialog, IDOK);
    return TRUE;
}

static INT_PTR ConfirmTimeControl(HWND dialog)
{
    if (lastEdited == EDITED_LINE) {
        return ConfirmControlLine(dialog);
    }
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
    // The fields are the control now: a line of text stored before gives way to them, where the dialog shows
    // the line (a template without it leaves the line alone).
    WCHAR stored[CONTROL_LINE_SIZE];
    if (GetDlgItem(dialog, IDC_CONTROL_LINE) && AccessSettingString(nullptr, u"Control", stored, CONTROL_LINE_SIZE, 0) &&
        stored[0]) {
        stored[0] = 0;
        AccessSettingString(nullptr, u"Control", stored, CONTROL_LINE_SIZE, 1);
    }
    EndDialog(dialog, IDOK);
    return TRUE;
}

// What "Save as preset..." names: whichever of the line and the fields was edited last, refused as OK refuses it.
BOOL DialogControlLine(HWND dialog, WCHAR* line, INT size)
{
    ControlPlan plan;
    if (lastEdited == EDITED_LINE) {
        ControlTextError error{};
        GetDlgItemTextW(dialog, IDC_CONTROL_LINE, line, size);
        if (!ParseControlText(line, &plan, &error)) {
            RefuseControlLine(dialog, line, error);
            return FALSE;
        }
    } else if (!PlanFromFields(dialog, &plan)) {
        // The field OK would name.
        DWORD number = 0;
        UINT id = IDS_STAGE2_MINUTES_RANGE;
        if (!ReadPlayTime(dialog, IDC_HOURS_A, IDC_MINUTES_A, &number)) {
            id = IDS_TIME_A_RANGE;
        } else if (!IsChecked(dialog, IDC_SAME_AS_A) && !ReadPlayTime(dialog, IDC_HOURS_B, IDC_MINUTES_B, &number)) {
            id = IDS_TIME_B_RANGE;
        } else if (!ReadNumber(dialog, IDC_INCREMENT, MAX_INCREMENT_SECONDS, &number)) {
            id = IDS_INCREMENT_RANGE;
        } else if (!ReadNumber(dialog, IDC_STAGE2_MOVES, MAX_STAGE2_MOVES, &number)) {
            id = IDS_STAGE2_MOVES_RANGE;
        }
        RefuseEntry(dialog, ProgramText(id));
        return FALSE;
    }
    return FormatControlText(&plan, line, size);
}

// An edit of a field or a button: the line of text follows, and the fields are what OK stores.
static INT_PTR FieldEdited(HWND dialog)
{
    if (!syncing) {
        lastEdited = EDITED_FIELDS;
        ShowControlLine(dialog);
    }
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
        return FieldEdited(dialog);
    case IDC_HOURS_A:
    case IDC_MINUTES_A:
        if (HIWORD(wParam) == EN_CHANGE && IsChecked(dialog, IDC_SAME_AS_A)) {
            ShowSideB(dialog);
        }
        return HIWORD(wParam) == EN_CHANGE ? FieldEdited(dialog) : TRUE;
    case IDC_HOURS_B:
    case IDC_MINUTES_B:
    case IDC_INCREMENT:
    case IDC_STAGE2_MOVES:
    case IDC_STAGE2_MINUTES:
        return HIWORD(wParam) == EN_CHANGE ? FieldEdited(dialog) : FALSE;
    case IDC_MODE_SUDDEN_DEATH:
    case IDC_MODE_FISCHER:
    case IDC_MODE_BRONSTEIN:
    case IDC_MODE_SIMPLE_DELAY:
        return HIWORD(wParam) == BN_CLICKED ? FieldEdited(dialog) : FALSE;
    case IDC_SAVE_PRESET:
        return HIWORD(wParam) == BN_CLICKED ? OnSavePreset(dialog) : FALSE;
    case IDC_CONTROL_LINE:
        if (HIWORD(wParam) == EN_CHANGE && !syncing) {
            lastEdited = EDITED_LINE;
            ShowFields(dialog);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
