// SPDX-License-Identifier: MIT
// Reads a PGN file with chess.js, which checks every move, and prints its comments, moves and tags as JSON.
const fs = require("fs");
const { Chess } = require("chess.js");

const chess = new Chess();
try {
    chess.loadPgn(fs.readFileSync(process.argv[2], "utf8"));
} catch (error) {
    process.stdout.write(JSON.stringify({ error: String(error) }) + "\n");
    process.exit(0);
}
process.stdout.write(JSON.stringify({
    comments: chess.getComments().map((c) => c.comment),
    moves: chess.history().length,
    headers: chess.getHeaders ? chess.getHeaders() : chess.header(),
}) + "\n");
