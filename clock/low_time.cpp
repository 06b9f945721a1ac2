// SPDX-License-Identifier: MIT
// The low-time warning: a tone of its own, apart from the clicks and the game-over alarm.
#include <win/platform.h>

#include "clock.h"
#include "game_state.h"
#include "shell.h"
#include "time_control.h"

#define WARN_BELOW_SECONDS 60
#define WARN_LAST_SECONDS 10
#define WARN_LAST_PERIOD_SECONDS 3

void SoundLowTime(void)
{
    if (!gameState.lowTimeWarning || gameState.awaitingStart || gameState.paused) {
        return;
    }
    BYTE side = gameState.activeSide;
    INT exact = side ? gameState.exactA : gameState.exactB;
    BOOL counting = gameState.planned ? (gamePlan.rule != RULE_COUNT_UP && gamePlan.rule != RULE_UNKNOWN) : TRUE;
    INT shown = side ? gameState.remainingA : gameState.remainingB;
    if (gameState.planned) {
        shown = exact > 0 ? PlannedShownSeconds(exact) : 0;
    }
    INT& last = gameState.warnedSecond[side];
    // A time that went up (an increment, a stage, a new period) is looked at afresh from where it now stands.
    BOOL fell = shown < last;
    INT before = last;
    last = shown;
    if (!counting || !fell || shown <= 0) {
        return;
    }
    BOOL inPeriod = gameState.planned && gamePlan.rule == RULE_BYOYOMI && gameState.sides[side].overtime;
    BOOL warn = inPeriod ? shown <= WARN_LAST_PERIOD_SECONDS
                         : (before >= WARN_BELOW_SECONDS && shown < WARN_BELOW_SECONDS) || shown <= WARN_LAST_SECONDS;
    if (warn) {
        PlaySoundW(u"IDR_LOWTIME", appInstance, SND_RESOURCE | SND_ASYNC);
    }
}
