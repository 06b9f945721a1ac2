// SPDX-License-Identifier: MIT
// The Options, Set play time and Time control dialogs and the commands that open them.
#pragma once

#include <win/platform.h>

// IDM_SET_PLAY_TIME.
LRESULT OnSetPlayTime(HWND window);
INT_PTR CALLBACK PlayTimeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// IDM_OPTIONS.
LRESULT OnOptions(HWND window);
INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// IDM_SPEECH_CONTRAST.
LRESULT OnSpeechContrast(HWND window);
INT_PTR CALLBACK SpeechContrastDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// IDM_TIME_CONTROL.
LRESULT OnTimeControl(HWND window);
INT_PTR CALLBACK TimeControlDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The Time control dialog's "Advanced...": edits `plan` in its own dialog over `owner`; TRUE when it was
// confirmed, and `plan` then holds the control it shows.
struct ControlPlan;
BOOL EditControlMore(HWND owner, ControlPlan* plan);
