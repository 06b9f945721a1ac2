// SPDX-License-Identifier: MIT
// Playing a control of stages: each side's stage, its increment or delay, and the rule over the stages (byo-yomi's
// periods, Canadian blocks, the hourglass, counting up, Scrabble's time over). Everything is charged to the ms;
// nothing here allocates, as it runs on the tap and tick paths.
#include <win/platform.h>

#include "control.h"
#include "game_state.h"
#include "time_control.h"

ControlPlan gamePlan;
ControlPlan nextPlan;

static INT& ExactOf(BYTE side)
{
    return side ? gameState.exactA : gameState.exactB;
}

static INT MovesOf(BYTE side)
{
    return side ? gameState.moveNumberA : gameState.moveNumberB;
}

static INT AddClampedMs(INT ms, int64_t gain)
{
    int64_t sum = (int64_t)ms + gain;
    return sum > MAX_CLOCK_MS ? MAX_CLOCK_MS : (INT)sum;
}

static INT SideIncrement(BYTE side, const ControlStage& stage)
{
    return side ? stage.incrementA : stage.incrementB;
}

// The mode a side plays now: its stage's, and none once it is past its last stage's time.
static BYTE ModeOf(BYTE side)
{
    const SideControl& s = gameState.sides[side];
    if (s.overtime || gamePlan.stageCount == 0) {
        return STAGE_NONE;
    }
    return gamePlan.stages[s.stage].mode;
}

INT PlannedShownSeconds(INT exact)
{
    if (gamePlan.rule == RULE_COUNT_UP || gamePlan.rule == RULE_UNKNOWN) {
        return exact / 1000;
    }
    // Time over (Scrabble) in whole seconds rounded up, like the time left.
    INT magnitude = exact < 0 ? -exact : exact;
    return (INT)(((int64_t)magnitude + 999) / 1000);
}

static void FollowWholeSeconds(void)
{
    gameState.remainingA = PlannedShownSeconds(gameState.exactA);
    gameState.remainingB = PlannedShownSeconds(gameState.exactB);
}

void PlaceSideInStage(BYTE side)
{
    // The move the side's next press ends: the running one's own, the other's next.
    INT next = MovesOf(side) + (side == gameState.activeSide && !gameState.awaitingStart ? 0 : 1);
    SideControl& s = gameState.sides[side];
    s.stage = 0;
    s.stageEnd = 0;
    INT end = 0;
    for (BYTE i = 0; i < gamePlan.stageCount; i++) {
        const ControlStage& stage = gamePlan.stages[i];
        s.stage = i;
        if (stage.moves == 0) {
            return;
        }
        end += stage.moves;
        if (next <= end) {
            s.stageEnd = end;
            return;
        }
    }
    // Past the moves of a last stage that has a count: it repeats.
    INT moves = gamePlan.stages[s.stage].moves;
    s.stageEnd = end + ((next - end + moves - 1) / moves) * moves;
}

void SetUpPlannedControl(void)
{
    gamePlan = nextPlan;
    gameState.planned = 1;
    const ControlStage& first = gamePlan.stages[0];
    gameState.timeControl = gamePlan.stageCount > 0 ? first.mode : TC_SUDDEN_DEATH;
    gameState.incrementMs = gamePlan.stageCount > 0 ? first.incrementA : 0;
    gameState.stage2Moves = 0;
    gameState.stage2Ms = 0;
    BOOL countUp = gamePlan.rule == RULE_COUNT_UP || gamePlan.rule == RULE_UNKNOWN;
    gameState.exactA = countUp ? 0 : first.msA;
    gameState.exactB = countUp ? 0 : first.msB;
    for (BYTE side = 0; side < 2; side++) {
        SideControl& s = gameState.sides[side];
        s = SideControl{};
        s.stageEnd = gamePlan.stageCount > 0 ? first.moves : 0;
        s.periods = gamePlan.periods;
        s.blockLeft = gamePlan.blockMoves;
    }
    FollowWholeSeconds();
    gameState.controlShown = 1;
}

// The running side's time has run out at `exact` 0: the rule gives it its next period or block; FALSE when none
// is left and its flag falls.
static BOOL EnterOvertime(SideControl& s, INT& exact)
{
    if (gamePlan.rule == RULE_BYOYOMI && (!s.overtime || s.periods > 1)) {
        if (s.overtime) {
            s.periods--;
        }
        s.overtime = 1;
        exact = gamePlan.overtimeMs;
        return TRUE;
    }
    if (gamePlan.rule == RULE_CANADIAN && !s.overtime) {
        s.overtime = 1;
        s.blockLeft = gamePlan.blockMoves;
        exact = gamePlan.overtimeMs;
        return TRUE;
    }
    return FALSE;
}

void ChargePlannedTime(DWORD elapsed)
{
    BYTE side = gameState.activeSide;
    SideControl& s = gameState.sides[side];
    INT& exact = ExactOf(side);
    switch (gamePlan.rule) {
    case RULE_COUNT_UP:
    case RULE_UNKNOWN:
        exact = AddClampedMs(exact, elapsed);
        gameState.turnUsed = AddClampedMs(gameState.turnUsed, elapsed);
        break;
    case RULE_SCRABBLE: {
        // The clock runs on past zero, up to the time over that loses the game.
        int64_t room = (int64_t)exact + gamePlan.overtimeMs;
        INT charged = room <= 0 ? 0 : (elapsed >= room ? (INT)room : (INT)elapsed);
        exact -= charged;
        gameState.turnUsed = AddClampedMs(gameState.turnUsed, charged);
        s.overtime = exact < 0 ? 1 : 0;
        break;
    }
    case RULE_HOURGLASS: {
        INT charged = exact <= 0 ? 0 : (elapsed >= (DWORD)exact ? exact : (INT)elapsed);
        exact -= charged;
        INT& other = ExactOf(!side);
        other = AddClampedMs(other, charged);
        gameState.turnUsed = AddClampedMs(gameState.turnUsed, charged);
        break;
    }
    default:
        // Each period or block runs out in its turn; bounded by the periods a side has.
        for (;;) {
            INT charged = exact <= 0 ? 0 : (elapsed >= (DWORD)exact ? exact : (INT)elapsed);
            exact -= charged;
            elapsed -= (DWORD)charged;
            gameState.turnUsed = AddClampedMs(gameState.turnUsed, charged);
            if (exact > 0 || !EnterOvertime(s, exact)) {
                break;
            }
        }
        break;
    }
    FollowWholeSeconds();
}

BOOL PlannedTimeUsedUp(INT exact)
{
    switch (gamePlan.rule) {
    case RULE_COUNT_UP:
    case RULE_UNKNOWN:
        return FALSE;
    case RULE_SCRABBLE:
        return exact <= -gamePlan.overtimeMs;
    default:
        return exact <= 0;
    }
}

void CreditPlannedPress(void)
{
    BYTE side = gameState.activeSide;
    SideControl& s = gameState.sides[side];
    INT& exact = ExactOf(side);
    if (gamePlan.stageCount == 0 || gamePlan.rule == RULE_HOURGLASS) {
        return;
    }
    if (s.overtime && gamePlan.rule == RULE_BYOYOMI) {
        // A move made within a period keeps it, whole.
        exact = gamePlan.overtimeMs;
    } else if (s.overtime && gamePlan.rule == RULE_CANADIAN) {
        // A block ended in time starts the next with its whole time again.
        s.blockLeft--;
        if (s.blockLeft <= 0) {
            s.blockLeft = gamePlan.blockMoves;
            exact = gamePlan.overtimeMs;
        }
    } else {
        const ControlStage& stage = gamePlan.stages[s.stage];
        INT increment = SideIncrement(side, stage);
        int64_t gain = 0;
        BYTE mode = ModeOf(side);
        if (mode == STAGE_FISCHER && !gameState.incrementFromMove1) {
            gain = increment;
        } else if (mode == STAGE_BRONSTEIN) {
            gain = gameState.turnUsed < increment ? gameState.turnUsed : increment;
        }
        exact = AddClampedMs(exact, gain);
    }
    // The press that ends a stage's last move brings the next stage's time; saved time carries over.
    if (!s.overtime && s.stageEnd > 0 && MovesOf(side) == s.stageEnd) {
        BYTE next = s.stage + 1 < gamePlan.stageCount ? s.stage + 1 : s.stage;
        const ControlStage& stage = gamePlan.stages[next];
        s.stage = next;
        s.stageEnd = stage.moves > 0 ? s.stageEnd + stage.moves : 0;
        exact = AddClampedMs(exact, side ? stage.msA : stage.msB);
    }
    FollowWholeSeconds();
}

INT PlannedTurnDelay(void)
{
    BYTE side = gameState.activeSide;
    if (ModeOf(side) != STAGE_SIMPLE_DELAY) {
        return 0;
    }
    return SideIncrement(side, gamePlan.stages[gameState.sides[side].stage]);
}

void CreditPlannedTurnStart(void)
{
    BYTE side = gameState.activeSide;
    if (!gameState.incrementFromMove1 || ModeOf(side) != STAGE_FISCHER) {
        return;
    }
    INT& exact = ExactOf(side);
    exact = AddClampedMs(exact, SideIncrement(side, gamePlan.stages[gameState.sides[side].stage]));
    FollowWholeSeconds();
}

void ChangePlannedMode(BYTE mode, INT incrementMs)
{
    // Adjust clocks: the rest of the game, every stage, plays the new mode.
    for (BYTE i = 0; i < gamePlan.stageCount; i++) {
        ControlStage& stage = gamePlan.stages[i];
        stage.mode = mode;
        stage.incrementA = mode == STAGE_NONE ? 0 : incrementMs;
        stage.incrementB = stage.incrementA;
    }
    gameState.timeControl = mode;
    gameState.incrementMs = mode == STAGE_NONE ? 0 : incrementMs;
    gameState.delayLeft = 0;
    FollowWholeSeconds();
}

BOOL PlanHasOvertimeCount(void)
{
    return gameState.planned && (gamePlan.rule == RULE_BYOYOMI || gamePlan.rule == RULE_CANADIAN);
}

INT OvertimeCountOf(BYTE side)
{
    const SideControl& s = gameState.sides[side];
    return gamePlan.rule == RULE_BYOYOMI ? s.periods : s.blockLeft;
}

INT OvertimeCountLimit(void)
{
    return gamePlan.rule == RULE_BYOYOMI ? gamePlan.periods : gamePlan.blockMoves;
}

void CorrectOvertime(BYTE side, INT count)
{
    SideControl& s = gameState.sides[side];
    INT& exact = ExactOf(side);
    if (!s.overtime && exact <= 0) {
        s.overtime = 1;
        exact = gamePlan.overtimeMs;
        // A block is begun whole; the count typed for it applies once it runs.
        if (gamePlan.rule == RULE_CANADIAN) {
            s.blockLeft = gamePlan.blockMoves;
            count = gamePlan.blockMoves;
        }
    }
    if (gamePlan.rule == RULE_BYOYOMI) {
        s.periods = count;
    } else if (s.overtime) {
        s.blockLeft = count;
    }
    FollowWholeSeconds();
}
