// SPDX-License-Identifier: MIT
// A time control as data: up to five stages, each with its moves, each side's time and its own increment or delay,
// and one rule for what follows the last stage (byo-yomi, Canadian overtime, Scrabble overtime) or replaces the
// stages' accounting (hourglass, count up). Every mode the clock plays is one of these.
#pragma once

#include <win/platform.h>

#define CONTROL_MAX_STAGES 5

// A stage's increment or delay: the TC_* modes of the game record.
#define STAGE_NONE 0
#define STAGE_FISCHER 1
#define STAGE_BRONSTEIN 2
#define STAGE_SIMPLE_DELAY 3

// The rule over the stages.
#define RULE_STAGES 0     // the stages alone; the last one's time running out is the flag
#define RULE_BYOYOMI 1    // then `periods` periods of `overtimeMs`; a move within one keeps it
#define RULE_CANADIAN 2   // then blocks of `blockMoves` moves in `overtimeMs`
#define RULE_HOURGLASS 3  // one stage; the time one side uses goes to the other
#define RULE_COUNT_UP 4   // no limit: each side's total
#define RULE_SCRABBLE 5   // the clock runs on past zero; lost at `overtimeMs` over
#define RULE_UNKNOWN 6    // the PGN "?": played as count up

// The bounds every reader and the dialog hold a control to.
#define CONTROL_MAX_MOVES 999
#define CONTROL_MAX_STAGE_MS (100 * 3600 * 1000 - 1000)
#define CONTROL_MAX_INCREMENT_MS (600 * 1000)
#define CONTROL_MAX_PERIODS 99
#define CONTROL_MAX_PERIOD_MS (3600 * 1000)
#define CONTROL_MAX_BLOCK_MS (10 * 3600 * 1000)
// Scrabble's rule: 10 points for each started minute over, the game lost at 10 minutes over.
#define SCRABBLE_LOST_MS (10 * 60 * 1000)
#define SCRABBLE_POINTS_PER_MINUTE 10

struct ControlStage {
    INT moves;  // the moves a side plays in this stage; 0: the rest of the game
    INT msA;    // the time each side gains as the stage begins (the first stage's is the starting time)
    INT msB;
    BYTE mode;  // STAGE_*
    INT incrementA;  // ms: the Fischer increment or the delay of each side
    INT incrementB;
};

struct ControlPlan {
    BYTE stageCount;  // 1..CONTROL_MAX_STAGES
    ControlStage stages[CONTROL_MAX_STAGES];
    BYTE rule;        // RULE_*
    INT periods;      // byo-yomi: the periods each side has
    INT overtimeMs;   // byo-yomi: a period; Canadian: a block; Scrabble: the time over at which the game is lost
    INT blockMoves;   // Canadian: the moves of a block
};

// Fills `plan` with the control today's stored values describe: mode (TC_*), each side's minutes (minutesB 0: as
// A), the increment or delay in seconds, and a second stage of stage2Minutes after move stage2Moves (either 0:
// none). Values out of their ranges count as the store reads them: 0, side A's time, or 5 minutes for A.
void PlanFromStoredValues(ControlPlan* plan, INT mode, INT minutesA, INT minutesB, INT incrementSeconds,
                          INT stage2Moves, INT stage2Minutes);
// TRUE when `plan` holds every bound above and can end (a first stage with time, or a rule that needs none).
BOOL IsPlanValid(const ControlPlan* plan);
// TRUE when both plans describe the same control.
BOOL PlansEqual(const ControlPlan* a, const ControlPlan* b);
