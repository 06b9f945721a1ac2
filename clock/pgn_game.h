// SPDX-License-Identifier: MIT
// A PGN game as a player keeps it: read in the export format and with the import format's common liberties
// (move numbers missing, wrong or with "...", "0-0" for castling, "!" and "?" after a move, ';' and '%' lines,
// no result at the end), and written in the export format.
//
// Not read: several games are not merged (the first is read and the rest said to be there), and moves are read
// for their shape only: whether a move is legal is for a chess program to say.
#pragma once

#include <win/platform.h>

#include <string>
#include <vector>

struct PgnMove;

// A line of moves: the main line, or a variation, with the comments before its first move.
struct PgnLine {
    std::vector<std::string> leading;
    std::vector<PgnMove> moves;
};

// What follows a move, in the order read: a comment, or a variation (an alternative to the move).
struct PgnAfter {
    BOOL isLine;
    std::string comment;
    PgnLine line;
};

struct PgnMove {
    std::string san;  // castling with letters O, a suffix annotation moved into nags
    std::vector<INT> nags;
    std::vector<PgnAfter> after;
};

struct PgnTag {
    std::string name;
    std::string value;  // unescaped
};

struct PgnGame {
    std::vector<PgnTag> tags;
    PgnLine moves;
    std::string result;  // "1-0", "0-1", "1/2-1/2" or "*"
    INT firstPly;        // the ply of the first move: 0 White's move 1, 1 Black's, 2 White's move 2...
};

// Why a text was refused, and where (1-based line, and column in bytes).
struct PgnError {
    INT line;
    INT column;
    std::string what;
};

// The texts read and written are at most this long, and variations nest at most this deep.
#define PGN_MAX_BYTES (8 * 1024 * 1024)
#define PGN_MAX_DEPTH 64

// Reads the first game of `text`; FALSE with `error` when it cannot. *more is set when anything but white space
// follows the game.
BOOL ReadPgnGame(const char* text, size_t length, PgnGame* game, PgnError* error, BOOL* more);
// The game in the export format: the seven tags first ("?" for any missing), the others in their order, then the
// moves with their numbers, lines of at most 79 characters.
std::string WritePgnGame(const PgnGame& game);
// The value of a tag; nullptr when the game has none.
const std::string* FindPgnTag(const PgnGame& game, const char* name);
// Sets a tag's value, adding it at the end when missing.
void SetPgnTag(PgnGame& game, const char* name, const std::string& value);
