// SPDX-License-Identifier: MIT
// Presets: the common controls the NewGame menu's "More presets" starts at once, and the player's own, saved
// by name under the subkey Presets (one string value each, the control's line of text as Control holds it, in
// the order saved) and listed below the common ones with a "Remove preset" popup of their own.
#pragma once

#include <win/platform.h>

#include "control_text.h"

// The player's own presets (the menu scrolls past what fits at 240x320: a command range each), and the longest name.
#define PRESET_MAX 20
#define PRESET_NAME_MAX 24

// What SavePreset did.
#define PRESET_SAVED 0
#define PRESET_NAME_EMPTY 1
#define PRESET_NAME_LONG 2
#define PRESET_FULL 3
#define PRESET_CONTROL_UNREADABLE 4
#define PRESET_NOT_STORED 5

// Stores `line` under `name` (spaces at either end dropped): a name already saved takes the new control in its
// own place; a new one goes last. The line must read as a control; it is stored as the dialog shows it.
INT SavePreset(LPCWSTR name, LPCWSTR line);
// The saved presets that read as controls, in their order: names and lines of PRESET_MAX entries; how many.
// Values of another type, names too long and lines that cannot be read are passed over.
INT LoadPresets(WCHAR names[][PRESET_NAME_MAX + 1], WCHAR lines[][CONTROL_LINE_SIZE]);
// Removes the preset `name`; TRUE when it was there.
BOOL RemovePreset(LPCWSTR name);
// The NewGame menu's "More presets" lists the saved presets again, as they stand now.
void BuildPresetMenu(HWND window);
// The commands of "More presets": a common control, a saved one or its removal. FALSE for any other command.
BOOL OnPresetCommand(HWND window, WORD command);
// The Time control dialog's "Save as preset...": asks for a name and saves the control the dialog shows.
INT_PTR OnSavePreset(HWND dialog);
INT_PTR CALLBACK SavePresetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The control the Time control dialog shows, as OK would take it, in the form Control stores; FALSE after
// the refusal OK would give.
BOOL DialogControlLine(HWND dialog, WCHAR* line, INT size);
