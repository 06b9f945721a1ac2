// SPDX-License-Identifier: MIT
// The Time control dialog's "Advanced..." place: one row per stage (its moves, its time, its increment or delay)
// with "Add stage", and what follows the stages (byo-yomi, Canadian overtime, Scrabble overtime) or replaces
// them (hourglass, count up), each with the fields that apply to it. It edits a copy of the control, which the
// Time control dialog takes back into its line of text.
#include <win/platform.h>

#include "clock.h"
#include "control.h"
#include "dialogs.h"
#include "resource.h"
#include "settings_store.h"
#include "shell.h"

#define FIELD_TEXT_SIZE 16
#define MAX_STAGE_MINUTES 6000

INT_PTR CALLBACK ControlMoreDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The control being edited, and the rows on show.
static ControlPlan morePlan;
static INT rowsShown;
static BOOL moreTaken;

// The overtime buttons in the order of their rules.
struct RuleButton {
    int id;
    BYTE rule;
};

static const RuleButton ruleButtons[] = {
    {IDC_MORE_NONE, RULE_STAGES},        {IDC_MORE_BYOYOMI, RULE_BYOYOMI}, {IDC_MORE_CANADIAN, RULE_CANADIAN},
    {IDC_MORE_SCRABBLE, RULE_SCRABBLE},  {IDC_MORE_HOURGLASS, RULE_HOURGLASS}, {IDC_MORE_COUNT_UP, RULE_COUNT_UP},
};

BOOL EditControlMore(HWND owner, ControlPlan* plan)
{
    morePlan = *plan;
    moreTaken = FALSE;
    RunDialog(owner, IDD_CONTROL_MORE, ControlMoreDlgProc);
    if (moreTaken) {
        *plan = morePlan;
    }
    return moreTaken;
}

static void SetNumber(HWND dialog, int id, INT number)
{
    WCHAR text[FIELD_TEXT_SIZE];
    wsprintfW(text, u"%i", number);
    SetDlgItemTextW(dialog, id, text);
}

// A stage's time as minutes, with ":ss" where it has seconds.
static void SetStageTime(HWND dialog, int id, INT ms)
{
    WCHAR text[FIELD_TEXT_SIZE];
    INT seconds = ms / 1000;
    if (seconds % 60) {
        wsprintfW(text, u"%i:%02i", seconds / 60, seconds % 60);
    } else {
        wsprintfW(text, u"%i", seconds / 60);
    }
    SetDlgItemTextW(dialog, id, text);
}

static void ShowControl(HWND window, BOOL shown)
{
    ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
}

// Rows past the ones in use stand hidden until "Add stage"; it goes once all five are there.
static void ShowRows(HWND dialog)
{
    for (INT i = 0; i < CONTROL_MAX_STAGES; i++) {
        BOOL shown = i < rowsShown;
        ShowControl(GetDlgItem(dialog, IDC_MORE_STAGE_LABEL + i), shown);
        ShowControl(GetDlgItem(dialog, IDC_MORE_STAGE_MOVES + i), shown);
        ShowControl(GetDlgItem(dialog, IDC_MORE_STAGE_TIME + i), shown);
        ShowControl(GetDlgItem(dialog, IDC_MORE_STAGE_INCREMENT + i), shown);
    }
    EnableWindow(GetDlgItem(dialog, IDC_MORE_ADD_STAGE), rowsShown < CONTROL_MAX_STAGES);
}

static BYTE CheckedRule(HWND dialog)
{
    for (const RuleButton& button : ruleButtons) {
        if (SendMessageW(GetDlgItem(dialog, button.id), BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return button.rule;
        }
    }
    return RULE_STAGES;
}

// Byo-yomi's periods and their seconds, or a Canadian block's moves and its minutes, in the same two fields:
// shown while either rule is chosen, each rule's values kept while the other is.
static INT overtimeCount[2] = {5, 25};
static INT overtimeTime[2] = {30, 5};
static BYTE fieldsRule;

static void ShowRuleFields(HWND dialog)
{
    BYTE rule = CheckedRule(dialog);
    BOOL shown = rule == RULE_BYOYOMI || rule == RULE_CANADIAN;
    static const int fields[] = {IDC_MORE_COUNT, IDC_MORE_COUNT_LABEL, IDC_MORE_TIME, IDC_MORE_TIME_LABEL};
    for (int id : fields) {
        ShowControl(GetDlgItem(dialog, id), shown);
    }
    if (!shown || rule == fieldsRule) {
        return;
    }
    // What the other rule's fields held stays for a return to it.
    if (fieldsRule == RULE_BYOYOMI || fieldsRule == RULE_CANADIAN) {
        INT k = fieldsRule == RULE_CANADIAN;
        BOOL translated = FALSE;
        UINT value = GetDlgItemInt(dialog, IDC_MORE_COUNT, &translated, FALSE);
        overtimeCount[k] = translated ? (INT)value : overtimeCount[k];
        value = GetDlgItemInt(dialog, IDC_MORE_TIME, &translated, FALSE);
        overtimeTime[k] = translated ? (INT)value : overtimeTime[k];
    }
    INT k = rule == RULE_CANADIAN;
    fieldsRule = rule;
    SetNumber(dialog, IDC_MORE_COUNT, overtimeCount[k]);
    SetNumber(dialog, IDC_MORE_TIME, overtimeTime[k]);
    SetDlgItemTextW(dialog, IDC_MORE_COUNT_LABEL, ProgramText(k ? IDS_MORE_BLOCK_LABEL : IDS_MORE_PERIODS_LABEL));
    SetDlgItemTextW(dialog, IDC_MORE_TIME_LABEL, ProgramText(k ? IDS_MORE_MINUTES_LABEL : IDS_MORE_SECONDS_LABEL));
}

static INT_PTR OnMoreInit(HWND dialog)
{
    if (!PlaceDialogOnProgram(dialog, 2)) {
        return TRUE;
    }
    BOOL countUp = morePlan.rule == RULE_COUNT_UP || morePlan.rule == RULE_UNKNOWN;
    rowsShown = countUp || morePlan.stageCount < 1 ? 1 : morePlan.stageCount;
    for (INT i = 0; i < CONTROL_MAX_STAGES; i++) {
        const ControlStage& stage = morePlan.stages[i];
        BOOL used = !countUp && i < morePlan.stageCount;
        SetNumber(dialog, IDC_MORE_STAGE_MOVES + i, used ? stage.moves : 0);
        SetStageTime(dialog, IDC_MORE_STAGE_TIME + i, used ? stage.msA : (i == 0 ? 300000 : 0));
        SetNumber(dialog, IDC_MORE_STAGE_INCREMENT + i, used ? stage.incrementA / 1000 : 0);
    }
    BYTE rule = morePlan.rule == RULE_UNKNOWN ? RULE_COUNT_UP : morePlan.rule;
    for (const RuleButton& button : ruleButtons) {
        SendMessageW(GetDlgItem(dialog, button.id), BM_SETCHECK, button.rule == rule ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    overtimeCount[0] = rule == RULE_BYOYOMI ? morePlan.periods : 5;
    overtimeTime[0] = rule == RULE_BYOYOMI ? morePlan.overtimeMs / 1000 : 30;
    overtimeCount[1] = rule == RULE_CANADIAN ? morePlan.blockMoves : 25;
    overtimeTime[1] = rule == RULE_CANADIAN ? morePlan.overtimeMs / 60000 : 5;
    fieldsRule = RULE_STAGES;
    ShowRows(dialog);
    ShowRuleFields(dialog);
    PostMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_MORE_STAGE_MOVES), TRUE);
    return TRUE;
}

static BOOL ReadMoreNumber(HWND dialog, int id, UINT low, UINT high, INT* value)
{
    BOOL translated = FALSE;
    UINT number = GetDlgItemInt(dialog, id, &translated, FALSE);
    if (!translated || number < low || number > high) {
        return FALSE;
    }
    *value = (INT)number;
    return TRUE;
}

// Minutes, or minutes:seconds; FALSE for anything else or beyond MAX_STAGE_MINUTES.
static BOOL ReadStageTime(HWND dialog, int id, INT* ms)
{
    WCHAR text[FIELD_TEXT_SIZE];
    GetDlgItemTextW(dialog, id, text, FIELD_TEXT_SIZE);
    INT minutes = 0;
    INT seconds = 0;
    INT digits = 0;
    INT i = 0;
    for (; text[i] >= u'0' && text[i] <= u'9' && digits < 5; i++, digits++) {
        minutes = minutes * 10 + (text[i] - u'0');
    }
    if (digits == 0) {
        return FALSE;
    }
    if (text[i] == u':') {
        i++;
        if (!(text[i] >= u'0' && text[i] <= u'5') || !(text[i + 1] >= u'0' && text[i + 1] <= u'9')) {
            return FALSE;
        }
        seconds = (text[i] - u'0') * 10 + (text[i + 1] - u'0');
        i += 2;
    }
    if (text[i] != 0 || minutes > MAX_STAGE_MINUTES) {
        return FALSE;
    }
    *ms = (minutes * 60 + seconds) * 1000;
    return TRUE;
}

static INT_PTR RefuseMore(HWND dialog, int focusId, UINT textId, INT stage)
{
    WCHAR message[200];
    wsprintfW(message, ProgramText(textId), stage);
    MessageBoxW(dialog, message, ProgramText(IDS_ERROR_BANG), MB_OK);
    SetFocus(GetDlgItem(dialog, focusId));
    return FALSE;
}

static INT_PTR ConfirmMore(HWND dialog)
{
    ControlPlan plan = morePlan;
    BYTE rule = CheckedRule(dialog);
    plan.rule = rule;
    plan.periods = 0;
    plan.overtimeMs = 0;
    plan.blockMoves = 0;
    // The mode of the first stage is the one the Time control dialog chose; a stage added plays it too.
    BYTE mode = morePlan.stageCount > 0 ? morePlan.stages[0].mode : STAGE_NONE;
    // Counting up has no stages; the hourglass has one, for the rest of the game, whatever its row's moves say.
    INT rows = rule == RULE_COUNT_UP ? 0 : rule == RULE_HOURGLASS ? 1 : rowsShown;
    for (INT i = 0; i < rows; i++) {
        ControlStage& stage = plan.stages[i];
        const ControlStage& before = morePlan.stages[i];
        BOOL had = i < morePlan.stageCount;
        INT ms = 0;
        INT increment = 0;
        INT moves = 0;
        BOOL last = i + 1 == rows;
        if (!ReadMoreNumber(dialog, IDC_MORE_STAGE_MOVES + i, 0, CONTROL_MAX_MOVES, &moves) || (!last && moves == 0)) {
            return RefuseMore(dialog, IDC_MORE_STAGE_MOVES + i, last ? IDS_MORE_LAST_MOVES : IDS_MORE_MOVES, i + 1);
        }
        if (rule == RULE_HOURGLASS) {
            moves = 0;
        }
        if (!ReadStageTime(dialog, IDC_MORE_STAGE_TIME + i, &ms) || (i == 0 && ms == 0)) {
            return RefuseMore(dialog, IDC_MORE_STAGE_TIME + i, IDS_MORE_TIME, i + 1);
        }
        if (!ReadMoreNumber(dialog, IDC_MORE_STAGE_INCREMENT + i, 0, MAX_INCREMENT_SECONDS, &increment)) {
            return RefuseMore(dialog, IDC_MORE_STAGE_INCREMENT + i, IDS_MORE_INCREMENT, i + 1);
        }
        // Side B keeps a time or an increment of its own where the row left side A's as it was.
        BOOL sameTime = had && before.msA == ms;
        BOOL sameIncrement = had && before.incrementA == increment * 1000;
        stage.moves = moves;
        stage.msA = ms;
        stage.msB = sameTime ? before.msB : ms;
        stage.mode = had ? before.mode : mode;
        if (rule == RULE_HOURGLASS) {
            stage.mode = STAGE_NONE;
        } else if (stage.mode == STAGE_NONE && increment > 0) {
            // An increment typed where none was played is a Fischer increment.
            stage.mode = STAGE_FISCHER;
        }
        stage.incrementA = stage.mode == STAGE_NONE ? 0 : increment * 1000;
        stage.incrementB = stage.mode == STAGE_NONE ? 0 : (sameIncrement ? before.incrementB : increment * 1000);
    }
    plan.stageCount = (BYTE)rows;
    if (rule == RULE_BYOYOMI) {
        INT seconds = 0;
        if (!ReadMoreNumber(dialog, IDC_MORE_COUNT, 1, CONTROL_MAX_PERIODS, &plan.periods)) {
            return RefuseMore(dialog, IDC_MORE_COUNT, IDS_MORE_PERIODS, CONTROL_MAX_PERIODS);
        }
        if (!ReadMoreNumber(dialog, IDC_MORE_TIME, 1, CONTROL_MAX_PERIOD_MS / 1000, &seconds)) {
            return RefuseMore(dialog, IDC_MORE_TIME, IDS_MORE_PERIOD_SECONDS, CONTROL_MAX_PERIOD_MS / 1000);
        }
        plan.overtimeMs = seconds * 1000;
    } else if (rule == RULE_CANADIAN) {
        INT minutes = 0;
        if (!ReadMoreNumber(dialog, IDC_MORE_COUNT, 1, CONTROL_MAX_MOVES, &plan.blockMoves)) {
            return RefuseMore(dialog, IDC_MORE_COUNT, IDS_MORE_BLOCK_MOVES, CONTROL_MAX_MOVES);
        }
        if (!ReadMoreNumber(dialog, IDC_MORE_TIME, 1, CONTROL_MAX_BLOCK_MS / 60000, &minutes)) {
            return RefuseMore(dialog, IDC_MORE_TIME, IDS_MORE_BLOCK_MINUTES, CONTROL_MAX_BLOCK_MS / 60000);
        }
        plan.overtimeMs = minutes * 60000;
    } else if (rule == RULE_SCRABBLE) {
        plan.overtimeMs = SCRABBLE_LOST_MS;
    }
    if (!IsPlanValid(&plan)) {
        return RefuseMore(dialog, IDC_MORE_STAGE_MOVES + rows - 1, IDS_MORE_LAST_MOVES, rows);
    }
    morePlan = plan;
    moreTaken = TRUE;
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR CALLBACK ControlMoreDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return OnMoreInit(dialog);
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmMore(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_MORE_ADD_STAGE:
        if (rowsShown < CONTROL_MAX_STAGES) {
            // The stage before the new one cannot last the rest of the game: it is given the common 40 moves.
            if (GetDlgItemInt(dialog, IDC_MORE_STAGE_MOVES + rowsShown - 1, nullptr, FALSE) == 0) {
                SetDlgItemTextW(dialog, IDC_MORE_STAGE_MOVES + rowsShown - 1, u"40");
            }
            rowsShown++;
            ShowRows(dialog);
            SetFocus(GetDlgItem(dialog, IDC_MORE_STAGE_MOVES + rowsShown - 1));
        }
        return TRUE;
    default:
        for (const RuleButton& button : ruleButtons) {
            if (LOWORD(wParam) == button.id && HIWORD(wParam) == BN_CLICKED) {
                ShowRuleFields(dialog);
                return TRUE;
            }
        }
        return FALSE;
    }
}
