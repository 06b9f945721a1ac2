// SPDX-License-Identifier: MIT
// A player's PGN game with the clock's times: `pendrall --merge-clock RECORD GAME.pgn` and the games window's
// Export PGN.
#pragma once

#include <win/platform.h>

#include <string>

#include "pgn_game.h"
#include "record_read.h"

// Puts the record's times into `game`: {[%clk h:mm:ss] [%emt h:mm:ss]} after each move of the main line, by its
// move number and colour (side A moves first), the record's TimeControl tag, and the result when the clock
// decided it (a flag). Returns the number of the record's moves that found no move in the game.
INT MergeClockTimes(PgnGame& game, const RecordGame& record);
// The merge of the files `record` and `pgn` into `output`; FALSE with one line in `why` (naming the file) when
// either cannot be read. `note` receives a line to say when the record is longer than the game, else "".
BOOL MergeClockFiles(const WCHAR* record, const WCHAR* pgn, std::string* output, std::string* note,
                     std::string* why);
// The header file of a record as a PGN game alone (the export without a game of the player's).
BOOL RecordHeaderText(const WCHAR* record, std::string* output, std::string* why);
