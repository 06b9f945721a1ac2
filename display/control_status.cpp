// SPDX-License-Identifier: MIT
// What a control of stages adds to the board: each side's move number, the moves left to its next stage, its
// byo-yomi periods, Canadian block or Scrabble penalty, right-aligned on its half's status row.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "palette.h"
#include "resource.h"
#include "shell.h"
#include "time_control.h"

#define FORMAT_SIZE 40
#define INFO_SIZE 64

// The texts come from the string table once, so the tick never loads a resource.
static WCHAR formatMove[FORMAT_SIZE];
static WCHAR formatStage[FORMAT_SIZE];
static WCHAR formatPeriods[FORMAT_SIZE];
static WCHAR formatBlock[FORMAT_SIZE];
static WCHAR formatPenalty[FORMAT_SIZE];

static void LoadInfoTexts(void)
{
    if (formatMove[0]) {
        return;
    }
    LoadStringW(appInstance, IDS_SIDE_MOVE, formatMove, FORMAT_SIZE);
    LoadStringW(appInstance, IDS_SIDE_TO_STAGE, formatStage, FORMAT_SIZE);
    LoadStringW(appInstance, IDS_SIDE_PERIODS, formatPeriods, FORMAT_SIZE);
    LoadStringW(appInstance, IDS_SIDE_BLOCK, formatBlock, FORMAT_SIZE);
    LoadStringW(appInstance, IDS_SIDE_PENALTY, formatPenalty, FORMAT_SIZE);
}

// The side's state in the control; FALSE when there is nothing to say beyond its time.
static BOOL DescribeSide(BYTE side, WCHAR* text)
{
    const SideControl& s = gameState.sides[side];
    INT moves = side ? gameState.moveNumberA : gameState.moveNumberB;
    INT exact = side ? gameState.exactA : gameState.exactB;
    text[0] = 0;
    if (s.overtime && gamePlan.rule == RULE_BYOYOMI) {
        wsprintfW(text, formatPeriods, s.periods, gamePlan.overtimeMs / 1000);
    } else if (s.overtime && gamePlan.rule == RULE_CANADIAN) {
        wsprintfW(text, formatBlock, s.blockLeft);
    } else if (gamePlan.rule == RULE_SCRABBLE && exact < 0) {
        // 10 points for each minute begun over.
        INT over = -exact;
        wsprintfW(text, formatPenalty, ((over + 59999) / 60000) * SCRABBLE_POINTS_PER_MINUTE);
    } else if (s.stageEnd > 0) {
        // Moves still to play in this stage, the running one included.
        INT done = moves - (side == gameState.activeSide && !gameState.awaitingStart ? 1 : 0);
        wsprintfW(text, formatStage, s.stageEnd - done, s.stage + 2);
    }
    return text[0] != 0;
}

static void DrawInfo(HDC dc, const RECT& rect, LPCWSTR text, UINT format)
{
    RECT box = rect;
    DrawTextW(dc, text, -1, &box, format | DT_SINGLELINE);
}

void PaintRunningControlStatus(HDC dc, const RECT& status)
{
    if (!gameState.planned || gameState.awaitingStart) {
        return;
    }
    LoadInfoTexts();
    WCHAR text[INFO_SIZE];
    SetBkMode(dc, TRANSPARENT);
    if (DescribeSide(gameState.activeSide, text)) {
        DrawInfo(dc, status, text, DT_RIGHT);
    }
    SetBkMode(dc, OPAQUE);
}

void PaintIdleControlStatus(HDC dc, const RECT& status)
{
    if (!gameState.planned || gameState.awaitingStart) {
        return;
    }
    LoadInfoTexts();
    // The waiting side's row is its own: its move number, and its state.
    BYTE idle = !gameState.activeSide;
    WCHAR text[INFO_SIZE];
    SetBkColor(dc, HalfColor(idle));
    ExtTextOutW(dc, status.left, status.top, ETO_OPAQUE, &status, u"", 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, HalfTextColor(idle, FALSE));
    wsprintfW(text, formatMove, idle ? gameState.moveNumberA : gameState.moveNumberB);
    DrawInfo(dc, status, text, DT_LEFT);
    if (DescribeSide(idle, text)) {
        DrawInfo(dc, status, text, DT_RIGHT);
    }
    SetTextColor(dc, RunningTextColor());
    SetBkMode(dc, OPAQUE);
}
