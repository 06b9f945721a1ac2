// SPDX-License-Identifier: MIT
// The clock's times put into a player's PGN game (merge_clock.h).
#include <win/platform.h>

#include "merge_clock.h"

#include <cstdio>

// h:mm:ss
static std::string Hms(INT seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// A comment without the clock commands it held ([%clk ...] and [%emt ...]), trimmed.
static std::string WithoutClockCommands(const std::string& comment)
{
    std::string text = comment;
    for (const char* command : {"[%clk", "[%emt"}) {
        for (size_t at = text.find(command); at != std::string::npos; at = text.find(command)) {
            size_t end = text.find(']', at);
            text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        }
    }
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Puts `clock` first in the move's comment: into its first comment when one follows the move at once, else as a
// comment of its own. A clock comment the game held already is replaced.
static void PutClockComment(PgnMove& move, const std::string& clock)
{
    for (PgnAfter& after : move.after) {
        if (!after.isLine) {
            after.comment = WithoutClockCommands(after.comment);
        }
    }
    if (!move.after.empty() && !move.after[0].isLine) {
        std::string rest = move.after[0].comment;
        move.after[0].comment = rest.empty() ? clock : clock + " " + rest;
        return;
    }
    PgnAfter after = {};
    after.comment = clock;
    move.after.insert(move.after.begin(), after);
}

INT MergeClockTimes(PgnGame& game, const RecordGame& record)
{
    // Each side's standing moves by their number; a press taken back and made again counts once, as made.
    std::vector<const RecordRow*> bySide[2];
    for (const RecordRow& row : record.rows) {
        if (row.kind != PRESS_MOVE || row.undone || row.move < 1 || row.move > 100000) {
            continue;
        }
        std::vector<const RecordRow*>& moves = bySide[row.side ? 1 : 0];
        if ((INT)moves.size() < row.move) {
            moves.resize((size_t)row.move, nullptr);
        }
        moves[(size_t)row.move - 1] = &row;
    }
    INT placed = 0;
    std::vector<PgnMove>& line = game.moves.moves;
    for (size_t ply = 0; ply < line.size(); ++ply) {
        // Side A's clock runs first: the side that moves first, White or (from a setup) Black.
        const std::vector<const RecordRow*>& moves = bySide[ply % 2 == 0 ? 1 : 0];
        size_t number = ply / 2;
        if (number >= moves.size() || !moves[number]) {
            continue;
        }
        const RecordRow& row = *moves[number];
        // The time left as the clock showed it (rounded up where it counts milliseconds), and the time the move
        // took to the nearest second.
        INT left = row.leftMs < 0 ? 0 : (row.leftMs + 999) / 1000;
        INT used = row.usedMs < 0 ? 0 : (row.usedMs + 500) / 1000;
        PutClockComment(line[ply], "[%clk " + Hms(left) + "] [%emt " + Hms(used) + "]");
        ++placed;
    }
    SetPgnTag(game, "TimeControl", record.control);
    if (record.result == "1-0" || record.result == "0-1") {
        // Side A is White unless the game began with Black to move.
        BOOL aIsWhite = game.firstPly % 2 == 0;
        game.result = aIsWhite || record.result == "*" ? record.result : (record.result == "1-0" ? "0-1" : "1-0");
        SetPgnTag(game, "Termination", "time forfeit");
    }
    return RecordMoveCount(record) - placed;
}

// "pendrall: <what>: <path>..." names a file by its path as given.
static std::string Narrow(const WCHAR* path)
{
    std::string text;
    for (const WCHAR* c = path; *c; ++c) {
        char16_t u = *c;
        if (u < 0x80) {
            text.push_back((char)u);
        } else if (u < 0x800) {
            text.push_back((char)(0xC0 | (u >> 6)));
            text.push_back((char)(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
            char32_t full = 0x10000 + (((char32_t)u - 0xD800) << 10) + ((char32_t)c[1] - 0xDC00);
            ++c;
            text.push_back((char)(0xF0 | (full >> 18)));
            text.push_back((char)(0x80 | ((full >> 12) & 0x3F)));
            text.push_back((char)(0x80 | ((full >> 6) & 0x3F)));
            text.push_back((char)(0x80 | (full & 0x3F)));
        } else {
            text.push_back((char)(0xE0 | (u >> 12)));
            text.push_back((char)(0x80 | ((u >> 6) & 0x3F)));
            text.push_back((char)(0x80 | (u & 0x3F)));
        }
    }
    return text;
}

BOOL MergeClockFiles(const WCHAR* record, const WCHAR* pgn, std::string* output, std::string* note,
                     std::string* why)
{
    note->clear();
    RecordGame clock;
    std::string reason;
    if (!ReadGameRecord(record, &clock, &reason)) {
        *why = "cannot read the game record " + Narrow(record) + ": " + reason;
        return FALSE;
    }
    std::string text;
    if (!ReadWholeFile(pgn, PGN_MAX_BYTES, &text, &reason)) {
        *why = "cannot read the PGN game " + Narrow(pgn) + ": " + reason;
        return FALSE;
    }
    PgnGame game;
    PgnError error;
    BOOL more = FALSE;
    if (!ReadPgnGame(text.data(), text.size(), &game, &error, &more)) {
        *why = Narrow(pgn) + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
               error.what;
        return FALSE;
    }
    INT unplaced = MergeClockTimes(game, clock);
    *output = WritePgnGame(game);
    if (unplaced > 0) {
        *note = "the game record has " + std::to_string(unplaced) + " more move" + (unplaced == 1 ? "" : "s") +
                " than the game in " + Narrow(pgn) + ": " + (unplaced == 1 ? "it has" : "they have") +
                " no move to go with";
    } else if (more) {
        *note = Narrow(pgn) + " holds more than one game: the first is merged";
    }
    return TRUE;
}

BOOL RecordHeaderText(const WCHAR* record, std::string* output, std::string* why)
{
    RecordGame clock;
    std::string reason;
    if (!ReadGameRecord(record, &clock, &reason)) {
        *why = "cannot read the game record " + Narrow(record) + ": " + reason;
        return FALSE;
    }
    PgnGame game;
    game.result = clock.result;
    game.firstPly = 0;
    SetPgnTag(game, "Date", clock.date);
    if (!clock.time.empty()) {
        SetPgnTag(game, "Time", clock.time);
    }
    SetPgnTag(game, "TimeControl", clock.control);
    if (!clock.termination.empty()) {
        SetPgnTag(game, "Termination", clock.termination);
    }
    *output = WritePgnGame(game);
    return TRUE;
}
