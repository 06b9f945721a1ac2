// SPDX-License-Identifier: MIT
// The time control's model: today's stored values as a plan, and the bounds a plan must hold.
#include <win/platform.h>

#include "control.h"
#include "game_state.h"

// A value outside the range becomes 0 rather than the nearest bound, so the caller decides what 0
// stands for: a default, the other side's time or no second stage.
static INT InRange(INT value, INT low, INT high)
{
    return value < low || value > high ? 0 : value;
}

void PlanFromStoredValues(ControlPlan* plan, INT mode, INT minutesA, INT minutesB, INT incrementSeconds,
                          INT stage2Moves, INT stage2Minutes)
{
    *plan = ControlPlan{};
    mode = InRange(mode, TC_SUDDEN_DEATH, TC_SIMPLE_DELAY);
    // The play time the store does not take is the default 5 minutes.
    minutesA = InRange(minutesA, 1, 600);
    if (minutesA == 0) {
        minutesA = 5;
    }
    minutesB = InRange(minutesB, 1, 600);
    // This runs after side A's minutes are settled, so 0 for both sides gives 5 minutes each, and
    // A 10 with B 700 gives 10 each.
    if (minutesB == 0) {
        minutesB = minutesA;
    }
    // Sudden death plays no increment, whatever is stored for the other modes.
    INT incrementMs = mode == TC_SUDDEN_DEATH ? 0 : InRange(incrementSeconds, 0, 600) * 1000;
    stage2Moves = InRange(stage2Moves, 0, 999);
    stage2Minutes = InRange(stage2Minutes, 0, 600);
    plan->rule = RULE_STAGES;
    // A second stage needs both numbers. With 40 moves and 0 minutes the plan keeps one stage,
    // whose moves stay 0, the rest of the game.
    plan->stageCount = stage2Moves > 0 && stage2Minutes > 0 ? 2 : 1;
    for (INT i = 0; i < plan->stageCount; i++) {
        ControlStage& stage = plan->stages[i];
        stage.mode = (BYTE)mode;
        stage.incrementA = incrementMs;
        stage.incrementB = incrementMs;
    }
    plan->stages[0].msA = minutesA * 60000;
    plan->stages[0].msB = minutesB * 60000;
    if (plan->stageCount == 2) {
        // The last stage's moves stay 0 from the clearing above, as IsPlanValid wants of a stage
        // that ends the game. Moves 40 and minutes 30 give stage 0 its 40 moves and stage 1
        // 1,800,000 ms for each side.
        plan->stages[0].moves = stage2Moves;
        plan->stages[1].msA = stage2Minutes * 60000;
        plan->stages[1].msB = stage2Minutes * 60000;
    }
}

static BOOL StageValid(const ControlStage& stage, BOOL first)
{
    if (stage.moves < 0 || stage.moves > CONTROL_MAX_MOVES || stage.mode > STAGE_SIMPLE_DELAY) {
        return FALSE;
    }
    // A later stage may bring no time, since a side can play on with what it saved; the first must
    // start both sides with at least 1 ms.
    INT low = first ? 1 : 0;
    if (stage.msA < low || stage.msA > CONTROL_MAX_STAGE_MS || stage.msB < low || stage.msB > CONTROL_MAX_STAGE_MS) {
        return FALSE;
    }
    if (stage.mode == STAGE_NONE) {
        return stage.incrementA == 0 && stage.incrementB == 0;
    }
    return stage.incrementA >= 0 && stage.incrementA <= CONTROL_MAX_INCREMENT_MS && stage.incrementB >= 0 &&
           stage.incrementB <= CONTROL_MAX_INCREMENT_MS;
}

BOOL IsPlanValid(const ControlPlan* plan)
{
    if (plan->rule == RULE_COUNT_UP || plan->rule == RULE_UNKNOWN) {
        return plan->stageCount == 0;
    }
    // The count is checked before the loop uses it as an index into the stages.
    if (plan->stageCount < 1 || plan->stageCount > CONTROL_MAX_STAGES || plan->rule > RULE_UNKNOWN) {
        return FALSE;
    }
    for (INT i = 0; i < plan->stageCount; i++) {
        if (!StageValid(plan->stages[i], i == 0)) {
            return FALSE;
        }
        // Only the last stage may last the rest of the game.
        if (plan->stages[i].moves == 0 && i + 1 < plan->stageCount) {
            return FALSE;
        }
    }
    // A number the rule has no use for must be 0, so one control has one valid form and PlansEqual
    // can compare field by field.
    switch (plan->rule) {
    case RULE_BYOYOMI:
        return plan->periods >= 1 && plan->periods <= CONTROL_MAX_PERIODS && plan->overtimeMs >= 1000 &&
               plan->overtimeMs <= CONTROL_MAX_PERIOD_MS && plan->blockMoves == 0;
    case RULE_CANADIAN:
        return plan->blockMoves >= 1 && plan->blockMoves <= CONTROL_MAX_MOVES && plan->overtimeMs >= 1000 &&
               plan->overtimeMs <= CONTROL_MAX_BLOCK_MS && plan->periods == 0;
    case RULE_HOURGLASS:
        return plan->stageCount == 1 && plan->stages[0].moves == 0 && plan->stages[0].mode == STAGE_NONE &&
               plan->periods == 0 && plan->overtimeMs == 0 && plan->blockMoves == 0;
    case RULE_SCRABBLE:
        return plan->overtimeMs == SCRABBLE_LOST_MS && plan->periods == 0 && plan->blockMoves == 0;
    // RULE_STAGES alone gets here: the two rules without stages returned at the top and numbers
    // past RULE_UNKNOWN were refused.
    default:
        return plan->periods == 0 && plan->overtimeMs == 0 && plan->blockMoves == 0;
    }
}

BOOL PlansEqual(const ControlPlan* a, const ControlPlan* b)
{
    if (a->stageCount != b->stageCount || a->rule != b->rule || a->periods != b->periods ||
        a->overtimeMs != b->overtimeMs || a->blockMoves != b->blockMoves) {
        return FALSE;
    }
    // Entries past stageCount are not compared, so leftovers there make no difference. The second
    // bound keeps the loop inside the array for a plan that was not validated.
    for (INT i = 0; i < a->stageCount && i < CONTROL_MAX_STAGES; i++) {
        const ControlStage& x = a->stages[i];
        const ControlStage& y = b->stages[i];
        if (x.moves != y.moves || x.msA != y.msA || x.msB != y.msB || x.mode != y.mode ||
            x.incrementA != y.incrementA || x.incrementB != y.incrementB) {
            return FALSE;
        }
    }
    return TRUE;
}
