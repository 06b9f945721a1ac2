// SPDX-License-Identifier: MIT
// The time controls beyond the equal sudden death: each side's own time, increment and delay, the second stage,
// and the millisecond accounting of modes 1-3.
#pragma once

#include <win/platform.h>

#include "control.h"

// TRUE when this game charges milliseconds (Fischer, Bronstein, simple delay).
BOOL IsExactControl(void);
// Copies the next set-up's control into the game and fills both clocks; run by ResetGame.
void SetUpTimeControl(void);
// Charges the running side the time since tickBase, less the simple delay still to wait, and moves tickBase to
// `now`; remainingA and remainingB follow as whole seconds rounded up. Modes 1-3 only.
void ChargeExactTime(DWORD now);
// TRUE when the running side has no time left.
BOOL RunningTimeUsedUp(void);
// What the running side gains by its press (not the start tap): the increment or the regained time, and the
// second stage at its stage2Moves-th press.
void CreditPress(void);
// The newly running side's turn begins: nothing used yet, the whole simple delay to wait.
void BeginTurn(void);
// What the newly running side gains as its clock starts: the Fischer increment when it is added from move 1.
void CreditTurnStart(void);
// The time the running side has used in its turn so far, to the ms: what it was charged and the simple delay it
// waited.
DWORD TurnTimeUsed(void);
// The game in progress goes on under `mode` with `incrementMs` (Adjust clocks); the running turn keeps what it
// has used and waits no delay.
void ChangeTimeControl(BYTE mode, INT incrementMs);
// Fills `text` (CONTROL_TEXT_SIZE characters) with line `line` (0 or 1) of the control's description; FALSE
// when the line is empty.
BOOL DescribeControl(int line, WCHAR* text);

#define CONTROL_TEXT_SIZE 40
// The longest time a clock can hold, so that increments never overflow it: 99:59:59.
#define MAX_CLOCK_MS (100 * 3600 * 1000 - 1000)

// ---- Controls of stages (control_play.cpp), played while gameState.planned ----

// This game's control, and the next set-up's while gameState.nextPlanned.
extern ControlPlan gamePlan;
extern ControlPlan nextPlan;

// Copies nextPlan into the game and fills both clocks and each side's place in it; run by SetUpTimeControl.
void SetUpPlannedControl(void);
// Charges the running side `elapsed` ms (the simple delay already waited) under the plan's rule.
void ChargePlannedTime(DWORD elapsed);
// TRUE when a clock at `exact` has no time left under the plan's rule (never when it counts up).
BOOL PlannedTimeUsedUp(INT exact);
// What the running side's press gains: its stage's increment, the kept period or the next block, the next stage.
void CreditPlannedPress(void);
// The simple delay the newly running side waits this turn.
INT PlannedTurnDelay(void);
// The Fischer increment the newly running side gains as its clock starts, when it is added from move 1.
void CreditPlannedTurnStart(void);
// Adjust clocks: every stage plays `mode` with `incrementMs` for the rest of the game.
void ChangePlannedMode(BYTE mode, INT incrementMs);
// Puts `side` (1: A) into the stage its move number falls in (after a correction of it).
void PlaceSideInStage(BYTE side);
// TRUE when the plan has periods (byo-yomi) or blocks (Canadian) a correction can set.
BOOL PlanHasOvertimeCount(void);
// The periods left (byo-yomi) or moves left in the block (Canadian) of `side`, and the most it can have.
INT OvertimeCountOf(BYTE side);
INT OvertimeCountLimit(void);
// Adjust clocks: `side` has `count` periods or moves left in its block; a side whose main time was set to 0
// begins its overtime with a whole period or block.
void CorrectOvertime(BYTE side, INT count);
// The whole seconds a clock at `exact` shows: left rounded up, over rounded up, or counted up rounded down.
INT PlannedShownSeconds(INT exact);
