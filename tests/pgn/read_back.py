#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The PGN that `pendrall --merge-clock` writes, read back by chess.js (which checks every move): for a table of
game shapes, each move of the main line has the record's clock comment, to the second, and the tags say the
control and the result. Skipped (77) when node or chess.js is not there; `./dev.sh test` installs both.

Usage: read_back.py PENDRALL NODE_MODULES"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

PENDRALL, MODULES = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))

# Side A's move n took n s and B's 2n s (plus 400 ms, rounded away); each left what the row says.
MOVES = 6


def record_rows():
    rows = ["move,side,colour,used_ms,left_ms,clock,note", "0,B,black,0,600000,0:10:00,start"]
    for n in range(1, MOVES // 2 + 1):
        rows.append("%d,A,white,%d,%d,," % (n, n * 1000, 600000 - n * 1000 + 1))
        rows.append("%d,B,black,%d,%d,," % (n, n * 2000 + 400, 600000 - n * 2000))
    return rows


def clock(ply):
    """The comment the ply-th move (0: the first) gets from the record."""
    n = ply // 2 + 1
    left, used = (600 - n + 1, n) if ply % 2 == 0 else (600 - 2 * n, 2 * n)
    hms = lambda s: "%d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60)
    return "[%%clk %s] [%%emt %s]" % (hms(left), hms(used))


SETUP = '[SetUp "1"]\n[FEN "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"]\n\n'
# name, game, plies with a clock, the player's own comment text after a ply's clock, whether the record is said
# to be longer than the game
CASES = [
    ("export", '[Event "Club"]\n[White "Me"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n', 6, {}, False),
    ("comments_variations_nags", "1. e4! {best by test} e5 (1... c5 2. Nf3) 2. Nf3 $1 Nc6 3. Bb5 a6 *", 6,
     {0: " best by test"}, False),
    ("import_liberties", "% escape\n1.e4 e5 2.Nf3 ; a comment\nNc6 3.Bc4 Bc5 4.0-0\n", 6, {2: " a comment"}, False),
    ("longer_than_the_record", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O Nf6 *", 6, {}, False),
    ("shorter_than_the_record", "1. e4 e5 *", 2, {}, True),
    ("black_first_from_a_setup", SETUP + "1... e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O *", 6, {}, False),
]


def main():
    if not shutil.which("node"):
        print("skipped: no node on the PATH")
        return 77
    if not os.path.isdir(os.path.join(MODULES, "chess.js")):
        print("skipped: chess.js is not installed in %s (./dev.sh test installs it)" % MODULES)
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "2026-12-23_194005.csv")
        with open(record, "w") as f:
            f.write("\n".join(record_rows()) + "\n")
        with open(record[:-4] + ".pgn", "w") as f:
            f.write('[Date "2026.12.23"]\n[Time "19:40:05"]\n[TimeControl "600+2"]\n[Result "*"]\n\n*\n')
        before = open(record, "rb").read()
        for name, game, clocked, extra, longer in CASES:
            source = os.path.join(folder, name + ".pgn")
            with open(source, "w") as f:
                f.write(game)
            run = subprocess.run([PENDRALL, "--merge-clock", record, source], capture_output=True, text=True,
                                 timeout=30)
            if run.returncode != 0:
                failures.append("%s: exit %d: %s" % (name, run.returncode, run.stderr.strip()))
                continue
            said = run.stderr.strip()
            if longer != ("more move" in said) or (said and not longer):
                failures.append("%s: stderr %r" % (name, said))
            merged = os.path.join(folder, name + ".merged.pgn")
            with open(merged, "w") as f:
                f.write(run.stdout)
            read = subprocess.run(["node", os.path.join(HERE, "read_back.js"), merged], capture_output=True,
                                  text=True, timeout=60, env=dict(os.environ, NODE_PATH=MODULES))
            try:
                back = json.loads(read.stdout)
            except ValueError:
                failures.append("%s: chess.js said %r %r" % (name, read.stdout, read.stderr))
                continue
            if "error" in back:
                failures.append("%s: chess.js refused it: %s\n%s" % (name, back["error"], run.stdout))
                continue
            expected = [clock(ply) + extra.get(ply, "") for ply in range(clocked)]
            if back["comments"] != expected:
                failures.append("%s: comments %r, expected %r\n%s" % (name, back["comments"], expected, run.stdout))
            headers = back["headers"]
            if headers.get("TimeControl") != "600+2" or headers.get("Result") != "*":
                failures.append("%s: tags %r" % (name, headers))
            print("%s: %d moves, %d clock comments read back" % (name, back["moves"], len(back["comments"])))
        if open(record, "rb").read() != before:
            failures.append("the record was changed by reading it")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
