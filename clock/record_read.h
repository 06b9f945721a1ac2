// SPDX-License-Identifier: MIT
// A finished game record read back: its rows (this version's columns, or an earlier version's header and lines)
// and the facts of the header file beside it. Reading never writes: a record is left exactly as it was.
#pragma once

#include <win/platform.h>

#include <string>
#include <vector>

#include "press_log.h"

#define RECORD_MAX_BYTES (16 * 1024 * 1024)

struct RecordRow {
    INT move;
    BYTE side;     // 1: side A
    BYTE kind;     // PRESS_*
    BYTE undone;
    INT usedMs;    // -1: not said
    INT leftMs;    // -1: not said
};

struct RecordGame {
    std::vector<RecordRow> rows;
    std::string date;         // 2026.12.23, or "????.??.??"
    std::string time;         // 19:40:05, or ""
    std::string control;      // the PGN TimeControl text, or "?"
    std::string result;       // "1-0", "0-1" or "*"
    std::string termination;  // "time forfeit", "unterminated", "emergency", or ""
    BOOL earlier;             // in an earlier version's form
};

// Reads the record at `path` (its .csv; a .pgn names the record beside it); FALSE with `why` (one line, without
// the path) when it cannot be read.
BOOL ReadGameRecord(const WCHAR* path, RecordGame* game, std::string* why);
// Reads a whole regular file of at most `limit` bytes (never through a link at its last step); FALSE with `why`.
BOOL ReadWholeFile(const WCHAR* path, DWORD limit, std::string* text, std::string* why);
// The standing moves of a record (no start, correction, control, flag or undone press), in order.
INT RecordMoveCount(const RecordGame& game);
