// SPDX-License-Identifier: MIT
// The speaking clock: the times and move numbers said on a key, and the moments the player chose said as they
// come; through the desktop's speech service, and only while the stored Speech is 1.
#pragma once

#include <win/platform.h>

#include "game_state.h"

// The moments a player can choose, each stored as its own dword (on only when 1).
#define SAY_MINUTES 0x01   // SayMinutes: each whole minute under 5 minutes of the running side
#define SAY_LAST_TEN 0x02  // SayLastTen: each of the running side's last 10 seconds
#define SAY_FLAG 0x04      // SayFlag: a fallen flag
#define SAY_STAGE 0x08     // SayStage: a side's next stage reached
#define SAY_PAUSE 0x10     // SayPause: the pause and its end

// Reads Speech and the moments; called at every set-up and after the options change.
void ReadSpeechOptions(void);
// 1 while the clock speaks (Speech stored as 1).
extern BYTE speechOn;

// A duration as words ("4 minutes 58 seconds") into `text` of `size` characters, from the string table.
void SayDuration(INT seconds, WCHAR* text, INT size);
// A side's description a screen reader reads: "Side A, white, 4 minutes 58 seconds left, move 12, running".
void DescribeHalf(BOOL sideA, WCHAR* text, INT size);

// The keys: T says the time of the side on move, then the other side's; M their move numbers.
LRESULT OnSayTimes(HWND window);
LRESULT OnSayMoves(HWND window);

// The moments, called where the game moves: after every tick that charged the running side, after a press
// (`before`: the game as it stood before it), at the flag and at the pause's switch.
void SpeakTick(void);
void SpeakPress(const GameState& before);
void SpeakFlag(void);
void SpeakPause(void);
