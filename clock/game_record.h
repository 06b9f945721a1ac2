// SPDX-License-Identifier: MIT
// The game records: one UTF-8 text file a game under <data folder>\games, written as the game goes, so that a
// game cut off by a crash or a kill is kept too.
#pragma once

#include <win/platform.h>

#include "press_log.h"

// The set-up of a game: a record still open is finished as unfinished, and KeepGameRecords is read for the game.
void PrepareGameRecord(void);
// Appends the line of a press to the record (the start tap opens it) and sets entry.recordAt; no allocation and
// no sync. A record that cannot be written is said once, and the game goes on.
void RecordPress(PressEntry& entry);
// Marks a recorded press undone.
void RecordUndone(const PressEntry& entry);
// At start-up: the records an earlier run left open (killed, crashed, the machine gone down) are finished under
// their own names, marked interrupted; a record that was finished but not yet named gets its name.
void FinishInterruptedRecords(void);
// Shows a record problem said on stderr since the last call in the status line, once.
void ShowRecordNotice(HWND window);
