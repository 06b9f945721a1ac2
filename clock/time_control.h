// SPDX-License-Identifier: MIT
// The time controls beyond the equal sudden death: each side's own time, increment and delay, the second stage,
// and the millisecond accounting of modes 1-3.
#pragma once

#include <win/platform.h>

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
