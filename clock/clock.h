// SPDX-License-Identifier: MIT
// The running game: taps, clock ticks, pause and new games.
#pragma once

#include <win/platform.h>

#include "game_state.h"

#define CLOCK_PERIOD_MS 250

// WM_LBUTTONDOWN: y is the high word of lParam, unsigned.
LRESULT OnTap(HWND window, UINT x, UINT y);
// Every WM_TIMER that reaches the main window.
LRESULT OnClockTick(HWND window);
// IDM_PAUSE.
LRESULT TogglePause(HWND window);
// Sets the pause flag and keeps the game time's pause count; no sound, no drawing.
void MarkPause(BYTE paused);
// IDM_UNDO_PRESS, Ctrl+Z and Backspace: takes back the last press.
LRESULT OnUndoPress(HWND window);
// IDM_ADJUST_CLOCKS: both clocks, move numbers and the side on move set by hand, the game held meanwhile.
LRESULT OnAdjustClocks(HWND window);
// Runs a modal dialog of the program's own with the game held meanwhile, as Adjust clocks holds it, and
// repaints the board after; RunDialog's result.
BOOL RunHeldDialog(HWND window, WORD templateId, DLGPROC procedure);
// IDM_MOVE_TIMES: the last moves of the game in progress, in a window beside the board, which stays usable.
LRESULT OnMoveTimes(HWND window);
// IDM_GAMES: the recorded games and the picture of each, with Export PGN and Delete.
LRESULT OnGames(HWND window);
// Draws the picture of `game` into `area`: each side's used times as bars, its time left as a line, the stage
// changes, corrections and the flag marked; at the device's dpi.
struct RecordGame;
void DrawGamePicture(HDC dc, const RECT& area, const RecordGame& game);
// Has the Move times window, if open, show the game as it now stands (after a press, undo, correction or new
// game).
void RefreshMoveTimes(void);
// The running side's flag has fallen: takes the flag move's time for Move times.
void NoteFlagFall(void);

// Kills the clock timer, if set, and forgets its id; the one place it is killed, beside the one it is set.
void StopClockTimer(HWND window);
// Kills the clock and keep-awake timers that are set (each by the room that set it), and forgets their ids.
void StopGameTimers(HWND window);
// Frees the game's drawing objects, stops both timers and any sound.
void TeardownGame(HWND window);
// Tears the game down and sets up a new one with playMinutes and the next set-up's control.
void StartNewGame(HWND window);

// "Play Setup Game": the stored play time and control.
LRESULT OnPlaySetupGame(HWND window);
// The games the NewGame menu starts at once (5, 15, 30 and 45 minutes, and the presets 3+2, 5+3, 15+10 and
// 90/40+30); FALSE, doing nothing, when `command` is not one of them.
BOOL StartMenuGame(HWND window, WORD command);

// The keyboard alone: a side's key acts exactly as a tap on that side's half, Space as a tap on the armed
// half, and the pause key as a press of the menu bar's pause button.
LRESULT OnPressSideA(HWND window);
LRESULT OnPressSideB(HWND window);
LRESULT OnPressArmed(HWND window);
LRESULT OnPressPause(HWND window);

// LowTimeWarning: after a tick's charge, a short tone as the running side's time falls below a minute and at
// each of its last ten seconds (the last three of a byo-yomi period); nothing when the option is off, the clock
// counts up or the time is past zero.
void SoundLowTime(void);
