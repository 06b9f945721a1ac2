// SPDX-License-Identifier: MIT
// The clock's times merged into a player's PGN game: a table of game shapes (comments, variations, NAGs, the
// import format's liberties, a game longer and shorter than the record, Black to move first from a setup), the
// reader's refusals with their line and column, the export it writes read back the same, and records of both
// forms read without a byte of them changed.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/merge_clock.h"
#include "clock/pgn_game.h"
#include "clock/record_read.h"
#include "record_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace record_files;
namespace fs = std::filesystem;

namespace {

// A record of `moves` standing moves: side A's move n took n s and left 300 - n s... side B's took 2n s.
RecordGame ScriptedRecord(int moves, const char* result = "*") {
    // The rows stand in press order, as a clock would log them: the start first, then for each of
    // side A's moves an undone press followed by the one that stands.
    RecordGame record;
    record.control = "300+2";
    record.result = result;
    // The start row has move number 0 and shows the full 300000 ms. It is no move, so the merge
    // must give it no place in the game.
    record.rows.push_back(RecordRow{0, 0, PRESS_START, 0, 0, 300000});
    for (int i = 0; i < moves; ++i) {
        int n = i / 2 + 1;
        bool a = i % 2 == 0;
        // An undone press before each of side A's, which must not count.
        if (a) record.rows.push_back(RecordRow{n, 1, PRESS_MOVE, 1, 99000, 1000});
        // The side is 1 for A and 0 for B. For i = 0 this is move 1 of A with 1000 ms used and
        // 299001 ms left; for i = 1 it is move 1 of B with 2400 ms used and 298000 ms left. The
        // odd 1 ms and 400 ms are there to make the rounding visible.
        record.rows.push_back(RecordRow{n, BYTE(a ? 1 : 0), PRESS_MOVE, 0, a ? n * 1000 : n * 2000 + 400,
                                        a ? 300000 - n * 1000 + 1 : 300000 - n * 2000});
    }
    return record;
}

// The clock comment side A's or B's move n gets from ScriptedRecord.
std::string Clock(int n, bool a) {
    // Worked for n = 1: side A gets "[%clk 0:05:00] [%emt 0:00:01]" from 299001 and 1000 ms, and
    // side B gets "[%clk 0:04:58] [%emt 0:00:02]" from 298000 and 2400 ms.
    char text[64];
    int left = a ? 300 - n + 1 : 300 - 2 * n;  // side A's left is 1 ms over the second: rounded up
    int used = a ? n : 2 * n;                   // side B's used is 0.4 s over: rounded to the nearest
    // The doubled percent signs print one each. The hour of the used time is a fixed 0, which
    // holds while a move takes less than an hour.
    std::snprintf(text, sizeof text, "[%%clk %d:%02d:%02d] [%%emt 0:%02d:%02d]", left / 3600, left / 60 % 60,
                  left % 60, used / 60, used % 60);
    return text;
}

// One row of the merge table: a game and the length and result of the scripted record go in, the
// movetext and the count of unplaced moves come out.
struct MergeCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* pgn;
    // Counts the moves of both sides together: 3 gives A1, B1 and A2.
    int recordMoves;
    const char* result;    // the record's result
    const char* movetext;  // expected after the tags, with {A1} {B1} ... for the clock comments
    // Standing moves of the record for which the game has no move: a record of 5 against "1. e4
    // e5" leaves 3.
    int unplaced;
};

// Turns the table's short placeholders into full clock comments. "{A1}" becomes a whole comment,
// while "{A1 the best}" keeps its own text after the times. Move numbers must be a single digit,
// since the key for A1 would also match the start of "{A10".
std::string Expand(std::string text) {
    for (int n = 1; n <= 9; ++n)
        for (char side : {'A', 'B'}) {
            // The key has no closing brace, so one search finds both forms of placeholder. The
            // replacement starts with "{[", which no key matches, so the inner loop comes to an
            // end.
            std::string key = "{" + std::string(1, side) + std::to_string(n);
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
                // The placeholder ends at a brace or a space, and one of them must follow it, as
                // the next line indexes the text there without a check.
                size_t close = text.find_first_of("} ", at + 1);
                bool alone = text[close] == '}';
                // Standing alone, the placeholder is replaced with its closing brace, which is
                // then put back. With text after it the replacement stops before the space, so the
                // player's words and their brace stay.
                text.replace(at, close - at + (alone ? 1 : 0),
                             "{" + Clock(n, side == 'A') + (alone ? "}" : ""));
            }
        }
    return text;
}

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, PutsEachMovesTimesAfterItByNumberAndColour) {
    const MergeCase& c = GetParam();
    PgnGame game;
    PgnError error;
    BOOL more = FALSE;
    // An assertion that ends the test, because the steps below need a game that was read in full.
    ASSERT_TRUE(ReadPgnGame(c.pgn, strlen(c.pgn), &game, &error, &more))
        << error.line << ":" << error.column << " " << error.what;
    // The merge changes the game in place and returns how many of the record's moves found no
    // place.
    EXPECT_EQ(MergeClockTimes(game, ScriptedRecord(c.recordMoves, c.result)), c.unplaced);
    std::string written = WritePgnGame(game);
    // The first empty line parts the tags from the movetext; the 2 added below skips both of its
    // newlines.
    size_t body = written.find("\n\n");
    ASSERT_NE(body, std::string::npos) << written;
    std::string movetext = written.substr(body + 2);
    // Line breaks become spaces, so the table need not know where the export wraps. The newline
    // that ends the export becomes the one space added to the expected text.
    for (char& ch : movetext) ch = ch == '\n' ? ' ' : ch;
    EXPECT_EQ(movetext, Expand(c.movetext) + " ") << written;
    EXPECT_NE(written.find("[TimeControl \"300+2\"]\n"), std::string::npos) << written;
    // The game's result is read after the merge, so a result taken over from the record must show
    // in the tag as well as at the end of the movetext.
    EXPECT_NE(written.find("[Result \"" + game.result + "\"]\n"), std::string::npos) << written;
    // Every line of the export within 79 characters, the seven tags first.
    size_t from = 0;
    // Each pass measures one line without its newline and then starts behind it.
    for (size_t end = written.find('\n'); end != std::string::npos; from = end + 1, end = written.find('\n', from))
        EXPECT_LE(end - from, 79u) << written.substr(from, end - from);
    // A reverse search limited to position 0 can match only at the very start of the text.
    EXPECT_EQ(written.rfind("[Event ", 0), 0u) << written;
    // Read back, it is the same game.
    PgnGame again;
    ASSERT_TRUE(ReadPgnGame(written.data(), written.size(), &again, &error, &more)) << error.what << "\n" << written;
    // Comparing the two exports covers whatever is written out, and shows that writing a game read
    // from an export changes nothing.
    EXPECT_EQ(WritePgnGame(again), written);
}

// Where Black moves first, side A is Black: A1 goes to 1... e5 and B1 to 2. Nf3, and a record's
// "0-1", side A's loss, becomes "1-0". A record's "*" leaves the game's own result alone, while a
// decided one replaces it. Written numbers are not trusted for placing: "7. e4 7... e5 1... Nf3"
// comes out as moves 1 and 2. Moves inside variations get no times, and old clock comments give
// way to new ones.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Merge,
    ::testing::Values(
        MergeCase{"export", "[Event \"Club\"]\n[White \"Me\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n", 4, "*",
                  "1. e4 {A1} 1... e5 {B1} 2. Nf3 {A2} 2... Nc6 {B2} *", 0},
        MergeCase{"comments_and_nags", "1. e4! {the best} e5?! $14 {a reply} 2. Nf3 *", 3, "*",
                  "1. e4 $1 {A1 the best} 1... e5 $6 $14 {B1 a reply} 2. Nf3 {A2} *", 0},
        MergeCase{"variations", "1. e4 (1. d4 d5 (1... Nf6) 2. c4) e5 2. Nf3 *", 3, "*",
                  "1. e4 {A1} (1. d4 d5 (1... Nf6) 2. c4) 1... e5 {B1} 2. Nf3 {A2} *", 0},
        MergeCase{"import_liberties",
                  "% an escape line\n1.e4 e5 2 Nf3 ; to the end of the line\nNc6 3.Bc4 Bc5 4.0-0 Nf6 5.d3\n", 9,
                  "*",
                  "1. e4 {A1} 1... e5 {B1} 2. Nf3 {A2 to the end of the line} 2... Nc6 {B2} 3. Bc4 {A3} 3... Bc5 "
                  "{B3} 4. O-O {A4} 4... Nf6 {B4} 5. d3 {A5} *",
                  0},
        MergeCase{"wrong_numbers_and_dots", "7. e4 7... e5 1... Nf3 *", 3, "*",
                  "1. e4 {A1} 1... e5 {B1} 2. Nf3 {A2} *", 0},
        MergeCase{"longer_than_the_record", "1. e4 e5 2. Nf3 Nc6 3. Bb5 *", 2, "*",
                  "1. e4 {A1} 1... e5 {B1} 2. Nf3 Nc6 3. Bb5 *", 0},
        MergeCase{"shorter_than_the_record", "1. e4 e5 *", 5, "*", "1. e4 {A1} 1... e5 {B1} *", 3},
        MergeCase{"black_first_from_a_setup",
                  "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n\n"
                  "1... e5 2. Nf3 Nc6 *",
                  3, "*", "1... e5 {A1} 2. Nf3 {B1} 2... Nc6 {A2} *", 0},
        MergeCase{"clock_comments_replaced", "1. e4 {[%clk 1:00:00] mine [%emt 0:00:09]} e5 *", 2, "*",
                  "1. e4 {A1 mine} 1... e5 {B1} *", 0},
        MergeCase{"flag_gives_the_result", "1. e4 e5 1-0", 2, "0-1", "1. e4 {A1} 1... e5 {B1} 0-1", 0},
        MergeCase{"flag_of_side_a_as_black",
                  "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n\n1... e5 *", 1, "0-1",
                  "1... e5 {A1} 1-0", 0},
        MergeCase{"unfinished_clock_keeps_the_games_result", "1. e4 e5 1/2-1/2", 2, "*",
                  "1. e4 {A1} 1... e5 {B1} 1/2-1/2", 0},
        MergeCase{"no_result_at_the_end", "1. e4 e5", 2, "*", "1. e4 {A1} 1... e5 {B1} *", 0},
        MergeCase{"tags_alone", "[Event \"?\"]\n\n*", 2, "*", "*", 2}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct RefusalCase {
    const char* name;
    // A string with its own length, not a plain pointer, because two of the cases hold NUL bytes.
    std::string pgn;
    // Both count from 1.
    int line, column;
    const char* what;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysTheLineAndColumn) {
    const RefusalCase& c = GetParam();
    PgnGame game;
    PgnError error;
    BOOL more = FALSE;
    // Passing the size lets the reader see the bytes behind a NUL.
    EXPECT_FALSE(ReadPgnGame(c.pgn.data(), c.pgn.size(), &game, &error, &more));
    EXPECT_EQ(error.line, c.line) << error.what;
    EXPECT_EQ(error.column, c.column) << error.what;
    EXPECT_NE(error.what.find(c.what), std::string::npos) << error.what;
}

// Open comments and tag values are reported where they begin, an open variation at the end of the
// text: "1. e4 (1. d4" has 12 characters, hence column 13. In the deep case the first parenthesis
// is at column 7 and each repeat adds 7, so 7 + 7 * 63 = 448 is the 64th one, the first to be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, Refusal,
    ::testing::Values(RefusalCase{"open_comment", "[Event \"x\"]\n\n1. e4 {not\nclosed", 3, 7, "not closed"},
                      RefusalCase{"not_a_move", "1. e4 e5\n2. Zf3 *", 2, 4, "not a move"},
                      RefusalCase{"stray_parenthesis", "1. e4 ) e5", 1, 7, "closes no variation"},
                      RefusalCase{"open_variation", "1. e4 (1. d4", 1, 13, "not closed"},
                      RefusalCase{"variation_first", "( 1. e4 )", 1, 1, "before any move"},
                      RefusalCase{"utf16", std::string("\xff\xfe[\0E\0", 6), 1, 1, "no place"},
                      RefusalCase{"nul", std::string("1. e4 \0 e5", 10), 1, 7, "NUL"},
                      RefusalCase{"open_tag", "[Event \"x\n1. e4", 1, 8, "not closed"},
                      RefusalCase{"nag_out_of_range", "1. e4 $256", 1, 7, "NAG"},
                      RefusalCase{"bad_annotation", "1. e4!!! e5", 1, 6, "annotation"},
                      RefusalCase{"deep_variations", "1. e4 " + Repeat("(1. d4 ", 100), 1, 7 + 7 * 63, "deep"},
                      RefusalCase{"fen_without_side", "[FEN \"8/8/8/8/8/8/8/8\"]\n\n*", 1, 1, "FEN"},
                      RefusalCase{"empty", "  \n ", 2, 2, "no PGN game"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- Records read from files ----

class RecordFiles : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's files.
    fs::path folder = fs::path(testing::TempDir()) / ("merge_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(folder); }
    // Runs after a failed assertion too, so the next test starts with an empty folder. A symbolic
    // link is removed itself, not followed.
    void TearDown() override { fs::remove_all(folder); }
    fs::path Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the path is returned.
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
};

// The record and merge functions take UTF-16 paths. The callers use the pointer within the same
// full expression, while this temporary string is still alive.
std::u16string Wide(const fs::path& path) { return path.u16string(); }

TEST_F(RecordFiles, ThisFormAndTheEarlierOneReadTheSameAndStayAsTheyWere) {
    fs::path now = Write("2026-12-23_194005.csv",
                         "move,side,colour,used_ms,left_ms,clock,note\n0,B,black,0,300000,0:05:00,start\n"
                         "1,A,white,3200,298800,0:04:59,\n1,A,white,500,301000,0:05:01,undone\n"
                         "1,B,black,4500,297500,0:04:58,\n1,B,black,,200000,0:03:20,correction from move 1 at x\n"
                         "2,A,white,60000,0,0:00:00,flag\n");
    // The CSV has no column for the time control or the result; this file of the same stem holds
    // them as PGN tags.
    Write("2026-12-23_194005.pgn", "[Date \"2026.12.23\"]\n[Time \"19:40:05\"]\n[TimeControl \"300\"]\n"
                                   "[Result \"0-1\"]\n[Termination \"time forfeit\"]\n\n0-1\n");
    // The same six rows in the other form, which has its header lines in the same file and writes
    // times as h:mm:ss.mmm, so 0:00:03.200 must read as 3200 ms.
    fs::path earlier = Write(
        "2025-01-02_030405.csv",
        "Pendrall game record\nStarted,2025-01-02 03:04:05\nTime control,Fischer\nIncrement or delay,2 s\n"
        "Side A start,0:05:00.000\nSide B start,0:05:00.000\nResult,Side A's time ran out\n\n"
        "Move,Side,Used,Left,Note\n0,B,0:00:00.000,0:05:00.000,start\n1,A,0:00:03.200,0:04:58.800,\n"
        "1,A,0:00:00.500,0:05:01.000,undone\n1,B,0:00:04.500,0:04:57.500,\n"
        "1,B,,0:03:20.000,correction from move 1 at x\n2,A,0:01:00.000,0:00:00.000,flag\n");
    // Modification time to the nanosecond plus size: a rewrite with the very same bytes would
    // still move the time.
    auto stamp = [](const fs::path& p) {
        struct stat s = {};
        stat(p.c_str(), &s);
        return std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec) + "/" +
               std::to_string(s.st_size);
    };
    // Taken after the last write and before the first read, so a difference later can come only
    // from the reading.
    std::string before = stamp(now) + stamp(earlier) + stamp(folder / "2026-12-23_194005.pgn");
    RecordGame a, b;
    std::string why;
    ASSERT_TRUE(ReadGameRecord(Wide(now).c_str(), &a, &why)) << why;
    ASSERT_TRUE(ReadGameRecord(Wide(earlier).c_str(), &b, &why)) << why;
    EXPECT_FALSE(a.earlier);
    EXPECT_TRUE(b.earlier);
    for (const RecordGame* g : {&a, &b}) {
        // The rows are indexed up to 5 below, so another count must end the test here.
        ASSERT_EQ(g->rows.size(), 6u);
        // Two presses stand as moves, A's 3200 ms and B's 4500 ms at move 1; the other four rows
        // are the start, an undone press, a correction and the flag.
        EXPECT_EQ(RecordMoveCount(*g), 2);
        EXPECT_EQ(g->rows[1].usedMs, 3200);
        EXPECT_EQ(g->rows[2].undone, 1);
        EXPECT_EQ(g->rows[4].kind, PRESS_CORRECTION);
        // A correction has an empty used time, and -1 keeps that apart from a move that took 0 ms.
        EXPECT_EQ(g->rows[4].usedMs, -1);
        EXPECT_EQ(g->rows[5].kind, PRESS_FLAG);
        EXPECT_EQ(g->result, "0-1");
        EXPECT_EQ(g->termination, "time forfeit");
    }
    EXPECT_EQ(a.date + " " + a.time + " " + a.control, "2026.12.23 19:40:05 300");
    // The control is put together from the header lines: 0:05:00.000 is 300 s and "2 s" is the
    // increment, giving "300+2". The date's hyphens become the dots of PGN.
    EXPECT_EQ(b.date + " " + b.time + " " + b.control, "2025.01.02 03:04:05 300+2");
    EXPECT_EQ(stamp(now) + stamp(earlier) + stamp(folder / "2026-12-23_194005.pgn"), before) << "nothing rewritten";
}

TEST_F(RecordFiles, AnythingElseIsRefusedWithOneLine) {
    fs::create_directories(folder / "folder.csv");
    fs::path real = Write("real.csv", "move,side,colour,used_ms,left_ms,clock,note\n");
    // The link leads to a file with the right header line, and the reason expected is the link
    // itself.
    fs::create_symlink(real, folder / "link.csv");
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(mkfifo((folder / "fifo.csv").c_str(), 0600), 0);
    {
        std::ofstream huge(folder / "huge.csv", std::ios::binary);
        huge << "move,side,colour,used_ms,left_ms,clock,note\n";
    }
    // One byte over the limit is the smallest size to refuse. Growing the file fills it with zero
    // bytes after a correct header line.
    fs::resize_file(folder / "huge.csv", RECORD_MAX_BYTES + 1);
    Write("text.csv", "a,b,c\n1,2,3\n");
    Write("torn.csv", "move,side,colour,used_ms,left_ms,clock,note\n1,A,white,12x,5,0:00:00,\n");
    // The lone byte E9 is Latin-1 and not valid UTF-8 before a newline.
    Write("latin1.csv", "move,side,colour,used_ms,left_ms,clock,note\n1,A,white,1,5,0:00:00,caf\xe9\n");
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {{"folder.csv", "folder"}, {"link.csv", "link"},    {"fifo.csv", "not a regular file"},
                 {"huge.csv", "larger"},   {"text.csv", "not a game record"}, {"torn.csv", "line 2"},
                 {"latin1.csv", "line 2"}, {"missing.csv", "no such file"}};
    for (const Case& c : cases) {
        RecordGame game;
        std::string why;
        EXPECT_FALSE(ReadGameRecord(Wide(folder / c.name).c_str(), &game, &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        // The reason has to stay on one line, whatever the kind of refusal.
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
    // The header line with its newline is 44 bytes, so the link's target was neither cut nor added
    // to.
    EXPECT_EQ(fs::file_size(real), 44u);
}

TEST_F(RecordFiles, TheMergeOfFilesSaysARecordLongerThanTheGame) {
    // Three standing moves against the two of the game below. The first test uses this name too,
    // but its PGN header file went with the folder in TearDown.
    fs::path record = Write("2026-12-23_194005.csv",
                            "move,side,colour,used_ms,left_ms,clock,note\n0,B,black,0,300000,0:05:00,start\n"
                            "1,A,white,3200,298800,0:04:59,\n1,B,black,4500,297500,0:04:58,\n"
                            "2,A,white,1000,299800,0:05:00,\n");
    fs::path pgn = Write("game.pgn", "1. e4 e5 *");
    std::string output, note, why;
    ASSERT_TRUE(MergeClockFiles(Wide(record).c_str(), Wide(pgn).c_str(), &output, &note, &why)) << why;
    // 298800 ms left rounds up to 299 s, 0:04:59, and 297500 to 298 s, 0:04:58. Used times go to
    // the nearest second: 3200 ms gives 3 and the half in 4500 ms goes up to 5.
    EXPECT_NE(output.find("1. e4 {[%clk 0:04:59] [%emt 0:00:03]} 1... e5 {[%clk 0:04:58] [%emt 0:00:05]} *"),
              std::string::npos)
        << output;
    EXPECT_NE(note.find("1 more move"), std::string::npos) << note;
    EXPECT_NE(output.find("[TimeControl \"?\"]"), std::string::npos) << "no header file: the control is unknown";
    fs::path bad = Write("bad.pgn", "1. e4 e5\n2. Nf3 {open");
    EXPECT_FALSE(MergeClockFiles(Wide(record).c_str(), Wide(bad).c_str(), &output, &note, &why));
    EXPECT_EQ(why, bad.string() + ":2:8: a comment that is not closed with '}'");
}

}  // namespace
