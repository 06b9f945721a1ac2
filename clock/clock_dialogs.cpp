// SPDX-License-Identifier: MIT
// The two dialogs on the game in progress: Adjust clocks, which sets both clocks by hand with the game held, and
// Move times, which lists the last moves while the game runs on.
#include <win/platform.h>

#include "accessible_board.h"
#include "clock.h"
#include "display.h"
#include "game_record.h"
#include "press_log.h"
#include "resource.h"
#include "shell.h"
#include "time_control.h"
#include "settings_store.h"

#define NUMBER_TEXT_SIZE 12
#define MAX_MOVE_NUMBER 9999
#define MAX_ADJUST_HOURS 99
#define SHOWN_MOVES 12
#define MOVE_LIST_SIZE 1024

INT_PTR CALLBACK AdjustClocksDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MoveTimesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The pause the game had when the adjust dialog opened; the dialog holds the game paused meanwhile.
static BYTE pausedBeforeAdjust;

// Holds or releases the game without a sound; the exact controls charge up to the hold and count from the
// release.
static void HoldGame(BYTE hold)
{
    BOOL running = !gameState.awaitingStart && !gameState.gameOver && gameState.clockTimerId;
    if (hold && !gameState.paused && IsExactControl() && running) {
        ChargeExactTime(GetTickCount());
    }
    if (!hold && gameState.paused && !pausedBeforeAdjust && IsExactControl()) {
        gameState.tickBase = GetTickCount();
    }
    MarkPause(hold ? 1 : pausedBeforeAdjust);
}

LRESULT OnAdjustClocks(HWND window)
{
    // A fallen flag stands.
    if (gameState.gameOver) {
        return 0;
    }
    pausedBeforeAdjust = gameState.paused;
    HoldGame(1);
    RunDialog(window, IDD_ADJUST_CLOCKS, AdjustClocksDlgProc);
    HoldGame(0);
    RefreshMoveTimes();
    HDC dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    // The times set are told at once, not at the next tick.
    PublishHalves(window, TRUE);
    ShowRecordNotice(window);
    return 0;
}

BOOL RunHeldDialog(HWND window, WORD templateId, DLGPROC procedure)
{
    pausedBeforeAdjust = gameState.paused;
    HoldGame(1);
    BOOL shown = RunDialog(window, templateId, procedure);
    HoldGame(0);
    HDC dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    return shown;
}

static void SetFieldNumber(HWND dialog, int id, INT number, LPCWSTR format)
{
    WCHAR text[NUMBER_TEXT_SIZE];
    wsprintfW(text, format, number);
    SetDlgItemTextW(dialog, id, text);
}

static void ShowSide(HWND dialog, int hoursId, INT seconds, int moveId, INT move)
{
    SetFieldNumber(dialog, hoursId, seconds / 3600, u"%i");
    SetFieldNumber(dialog, hoursId + 1, seconds / 60 % 60, u"%02i");
    SetFieldNumber(dialog, hoursId + 2, seconds % 60, u"%02i");
    SetFieldNumber(dialog, moveId, move, u"%i");
}

// The mode buttons in the order of the modes' values.
static const int modeButtons[] = {IDC_MODE_SUDDEN_DEATH, IDC_MODE_FISCHER, IDC_MODE_BRONSTEIN,
                                  IDC_MODE_SIMPLE_DELAY};

static INT_PTR OnAdjustInit(HWND dialog)
{
    if (!PlaceDialog(dialog, 3)) {
        return TRUE;
    }
    ShowSide(dialog, IDC_HOURS_LEFT_A, gameState.remainingA, IDC_MOVE_A, gameState.moveNumberA);
    ShowSide(dialog, IDC_HOURS_LEFT_B, gameState.remainingB, IDC_MOVE_B, gameState.moveNumberB);
    int onMove = gameState.activeSide ? IDC_ON_MOVE_A : IDC_ON_MOVE_B;
    SendMessageW(GetDlgItem(dialog, onMove), BM_SETCHECK, BST_CHECKED, 0);
    // Before the start tap side A's clock is the one the start tap starts: no side to choose.
    if (gameState.awaitingStart) {
        EnableWindow(GetDlgItem(dialog, IDC_ON_MOVE_A), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_ON_MOVE_B), FALSE);
    }
    SendMessageW(GetDlgItem(dialog, modeButtons[gameState.timeControl & 3]), BM_SETCHECK, BST_CHECKED, 0);
    SetFieldNumber(dialog, IDC_INCREMENT, gameState.incrementMs / 1000, u"%i");
    PostMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_MINUTES_LEFT_A), TRUE);
    return TRUE;
}

static BOOL ReadField(HWND dialog, int id, UINT high, UINT* value)
{
    BOOL translated = FALSE;
    *value = GetDlgItemInt(dialog, id, &translated, FALSE);
    return translated && *value <= high;
}

static INT_PTR RefuseAdjust(HWND dialog, LPCWSTR message)
{
    MessageBoxW(dialog, message, ProgramText(IDS_ERROR_BANG), MB_OK);
    return FALSE;
}

// h:mm:ss of 0:00:01 to 99:59:59; FALSE, once the field that is wrong has been named, when outside.
static BOOL ReadTimeLeft(HWND dialog, int hoursId, LPCWSTR side, INT* seconds)
{
    UINT hours = 0;
    UINT minutes = 0;
    UINT secs = 0;
    WCHAR message[200];
    if (!ReadField(dialog, hoursId, MAX_ADJUST_HOURS, &hours)) {
        wsprintfW(message, ProgramText(IDS_ADJUST_HOURS), side, MAX_ADJUST_HOURS);
    } else if (!ReadField(dialog, hoursId + 1, 59, &minutes)) {
        wsprintfW(message, ProgramText(IDS_ADJUST_MINUTES), side);
    } else if (!ReadField(dialog, hoursId + 2, 59, &secs)) {
        wsprintfW(message, ProgramText(IDS_ADJUST_SECONDS), side);
    } else {
        *seconds = (INT)(hours * 3600 + minutes * 60 + secs);
        if (*seconds > 0) {
            return TRUE;
        }
        wsprintfW(message, ProgramText(IDS_ADJUST_TIME_LEFT), side);
    }
    RefuseAdjust(dialog, message);
    return FALSE;
}

// A clock whose fields still read what they showed keeps its exact time; an edited one takes the whole seconds.
static void SetSide(BYTE sideA, INT seconds, INT move)
{
    INT& remaining = sideA ? gameState.remainingA : gameState.remainingB;
    if (seconds != remaining) {
        remaining = seconds;
        (sideA ? gameState.exactA : gameState.exactB) = seconds * 1000;
    }
    (sideA ? gameState.moveNumberA : gameState.moveNumberB) = move;
}

// A correction of a move number can move the side into another stage.
static void PlaceSidesInStages(void)
{
    if (gameState.planned) {
        PlaceSideInStage(1);
        PlaceSideInStage(0);
    }
}

static INT_PTR ConfirmAdjust(HWND dialog)
{
    INT secondsA = 0;
    INT secondsB = 0;
    UINT moveA = 0;
    UINT moveB = 0;
    UINT increment = 0;
    if (!ReadTimeLeft(dialog, IDC_HOURS_LEFT_A, u"A", &secondsA)) {
        return FALSE;
    }
    if (!ReadField(dialog, IDC_MOVE_A, MAX_MOVE_NUMBER, &moveA)) {
        return RefuseAdjust(dialog, ProgramText(IDS_ADJUST_MOVE_A));
    }
    if (!ReadTimeLeft(dialog, IDC_HOURS_LEFT_B, u"B", &secondsB)) {
        return FALSE;
    }
    if (!ReadField(dialog, IDC_MOVE_B, MAX_MOVE_NUMBER, &moveB)) {
        return RefuseAdjust(dialog, ProgramText(IDS_ADJUST_MOVE_B));
    }
    if (!ReadField(dialog, IDC_INCREMENT, MAX_INCREMENT_SECONDS, &increment)) {
        return RefuseAdjust(dialog, ProgramText(IDS_INCREMENT_RANGE));
    }
    BYTE mode = gameState.timeControl;
    for (BYTE i = 0; i < 4; ++i) {
        if (SendMessageW(GetDlgItem(dialog, modeButtons[i]), BM_GETCHECK, 0, 0) == BST_CHECKED) {
            mode = i;
        }
    }
    GameState before = gameState;
    // The new control first: from sudden death the exact clocks start from the whole seconds shown.
    ChangeTimeControl(mode, (INT)increment * 1000);
    SetSide(1, secondsA, (INT)moveA);
    SetSide(0, secondsB, (INT)moveB);
    BYTE sideA = SendMessageW(GetDlgItem(dialog, IDC_ON_MOVE_A), BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (!gameState.awaitingStart && sideA != gameState.activeSide) {
        gameState.activeSide = sideA;
        BeginTurn();
        gameState.turnStart = GameTime(GetTickCount());
    }
    // The held game counts on from here; a whole-second clock begins a fresh second.
    PlaceSidesInStages();
    gameState.tickBase = GetTickCount();
    gameState.revealCount = 0;
    LogCorrection(before);
    EndDialog(dialog, IDOK);
    return TRUE;
}

INT_PTR CALLBACK AdjustClocksDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return OnAdjustInit(dialog);
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        return ConfirmAdjust(dialog);
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Move times ----

// Asks the open Move times window to show the game as it now stands.
#define WM_REFRESH_MOVES (WM_USER + 1)

// The flag move's time: all the time its side had, and the simple delay it waited.
static DWORD flagUsedMs;

LRESULT OnMoveTimes(HWND window)
{
    // A window beside the board, which stays usable: the player on move can always stop their clock.
    if (modelessDialog) {
        SetForegroundWindow(modelessDialog);
        RefreshMoveTimes();
        return 0;
    }
    OpenModelessDialog(window, IDD_MOVE_TIMES, MoveTimesDlgProc);
    return 0;
}

void RefreshMoveTimes(void)
{
    // Posted, so a press pays only for the message; the list is made once the press is handled.
    if (modelessDialog) {
        PostMessageW(modelessDialog, WM_REFRESH_MOVES, 0, 0);
    }
}

void NoteFlagFall(void)
{
    // The exact controls know the time charged in the turn; the tick that finds the flag may come later.
    if (IsExactControl()) {
        INT waited = gameState.timeControl == TC_SIMPLE_DELAY ? gameState.incrementMs - gameState.delayLeft : 0;
        flagUsedMs = (DWORD)(gameState.turnUsed + waited);
    } else {
        flagUsedMs = GameTime(GetTickCount()) - gameState.turnStart;
    }
    RefreshMoveTimes();
}

// m:ss.t: how long a move took, rounded down to the tenth.
static void FormatShort(WCHAR* text, INT ms)
{
    if (ms < 0) {
        ms = 0;
    }
    wsprintfW(text, u"%i:%02i.%i", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
}

// A clock after a move, rounded up to the tenth as the board rounds it up, so the two never disagree.
static void FormatLeft(WCHAR* text, INT ms)
{
    FormatShort(text, ms <= 0 ? 0 : (INT)(((int64_t)ms + 99) / 100 * 100));
}

static INT AppendLine(WCHAR* list, INT length, INT move, BYTE side, LPCWSTR used, INT leftMs)
{
    WCHAR left[NUMBER_TEXT_SIZE + 8];
    FormatLeft(left, leftMs);
    return length + wsprintfW(list + length, u"\r\n%i\t%s\t%s\t%s", move, side ? u"A" : u"B", used, left);
}

// The last presses, newest first, as lines of move, side, time used and time left; a fallen flag first.
static void FillMoveList(WCHAR* list, INT size)
{
    INT length = wsprintfW(list, u"%s", ProgramText(IDS_MOVE_LIST_HEADER));
    INT shown = 0;
    WCHAR used[NUMBER_TEXT_SIZE + 8];
    if (gameState.gameOver) {
        BYTE side = gameState.activeSide;
        FormatShort(used, (INT)flagUsedMs);
        length = AppendLine(list, length, side ? gameState.moveNumberA : gameState.moveNumberB, side, used, 0);
        ++shown;
    }
    for (INT i = pressCount - 1; i >= 0 && shown < SHOWN_MOVES && length + 80 < size; --i) {
        const PressEntry& entry = pressLog[i];
        if (entry.kind != PRESS_MOVE && entry.kind != PRESS_CORRECTION) {
            continue;
        }
        FormatShort(used, (INT)entry.usedMs);
        length = AppendLine(list, length, entry.move, entry.side, entry.kind == PRESS_CORRECTION ? ProgramText(IDS_MOVE_LIST_SET) : used,
                            entry.leftMs);
        ++shown;
    }
    if (shown == 0) {
        wsprintfW(list + length, u"\r\n%s", ProgramText(IDS_MOVE_LIST_EMPTY));
    }
}

static void ShowMoveList(HWND dialog)
{
    static WCHAR list[MOVE_LIST_SIZE];
    FillMoveList(list, MOVE_LIST_SIZE);
    SetDlgItemTextW(dialog, IDC_MOVE_LIST, list);
}

INT_PTR CALLBACK MoveTimesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        if (PlaceDialog(dialog, 3)) {
            ShowMoveList(dialog);
        }
        return TRUE;
    case WM_REFRESH_MOVES:
        ShowMoveList(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (modelessDialog == dialog) {
            modelessDialog = nullptr;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
