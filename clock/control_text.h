// SPDX-License-Identifier: MIT
// A time control as one line of text: the PGN TimeControl tag's forms, this program's extension of them, and the
// spoken forms players write.
//
// PGN (all times in seconds), fields joined by ':', each stage but the last "moves/seconds":
//   "?" unknown, "-" no control (count up), "300" sudden death, "4500+60" Fischer increment, "40/9000" moves in a
//   time (a last stage with moves repeats), "*180" hourglass, "40/7200:20/3600:900+30" stages.
// The extension, which no other reader has to understand:
//   "5400d5" a simple delay of 5 s, "5400b5" a Bronstein delay, in place of "+30";
//   a last field "b5x30" byo-yomi (5 periods of 30 s), "c25/300" Canadian overtime (25 moves in 300 s),
//   "s" Scrabble overtime (lost at 10 minutes over), e.g. "3600:b5x30", "600:c25/300", "1500:s";
//   side B's own times after '|', in the same shape: "300+3|600+3".
// Spoken forms (times in minutes, increments and delays in seconds), read when the text holds a space or ';',
// starts with "G", or is one base time, with or without "+increment", that is under 60 or no whole number of
// minutes: "5+3", "90+30", "G/90;d5", "G90;inc30", "90/40+30 +30" (90 min for 40 moves, then 30 min, 30 s a
// move throughout).
#pragma once

#include <win/platform.h>

#include "control.h"

// Room for any control's text and its terminator.
#define CONTROL_LINE_SIZE 160

// Why a text was refused, and where: the part of the text that cannot be read.
struct ControlTextError {
    INT start;   // index of the first character of the part
    INT length;  // its length; 0 at the end of the text
    INT reason;  // CONTROL_ERR_*
};

#define CONTROL_ERR_NONE 0
#define CONTROL_ERR_SYNTAX 1       // not a number or form this reader knows
#define CONTROL_ERR_RANGE 2        // a number out of its bounds
#define CONTROL_ERR_STAGES 3       // more stages than a control may have, or a stage after the rest of the game
#define CONTROL_ERR_SIDES 4        // side B's part differs in shape from side A's
#define CONTROL_ERR_EMPTY 5        // nothing to read

// Writes `plan` in the PGN form (with the extension where the PGN has no form) into `text` (`size` characters);
// FALSE when it does not fit or the plan is not valid. This is the form a record's TimeControl tag carries.
BOOL FormatPgnControl(const ControlPlan* plan, WCHAR* text, INT size);
// Reads the PGN form and its extension (seconds everywhere); FALSE, with `error` filled when given, for any text
// it cannot read whole. Reads back exactly what FormatPgnControl writes.
BOOL ParsePgnControl(LPCWSTR text, ControlPlan* plan, ControlTextError* error);
// Writes `plan` as the dialog shows it: the PGN form, with a lone base time that would read as minutes given as
// "90s". ParseControlText reads it back exactly.
BOOL FormatControlText(const ControlPlan* plan, WCHAR* text, INT size);
// Reads what a person types: the spoken forms and the PGN form (see above); FALSE, with `error`, when it cannot.
BOOL ParseControlText(LPCWSTR text, ControlPlan* plan, ControlTextError* error);
