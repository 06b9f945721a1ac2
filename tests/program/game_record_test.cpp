// SPDX-License-Identifier: MIT
// The game records: the lines of a scripted game against an independent count, undone presses marked, a file
// for each ended, replaced and exited game and none for a game without a press, KeepGameRecords, and a write
// killed at any moment (or cut off as it took its name) leaving no torn record.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "clock/press_log.h"
#include "record_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace app_test;
using namespace record_files;
namespace fs = std::filesystem;

namespace {

constexpr int kSideAY = 50;
constexpr int kSideBY = 200;

void StartTap() { TapClient(120, kSideBY); }
void Press() { TapClient(120, gameState.activeSide ? kSideAY : kSideBY); }

void StoreFischer(DWORD minutes, DWORD increment) {
    StoreSetting(u"TimeControl", TC_FISCHER);
    StoreSetting(u"PlayTime", minutes);
    StoreSetting(u"IncrementSeconds", increment);
}

TEST(Record, AScriptedGameWithAnUndoneMove) {
    StoreFischer(1, 10);
    const long a1 = 3200, b1 = 4500, a2 = 1000, undoneAfter = 300, a2Rest = 700;
    ProgramRun run;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap);
    run.Advance(a1, 100).Step(Press).Advance(b1, 100).Step(Press).Advance(a2, 100).Step(Press);
    run.Advance(undoneAfter, 100).Step([] { platform_test::Key('Z', 0, FCONTROL); });
    run.Advance(a2Rest, 100).Step(Press);
    EXPECT_EQ(run.Run(), 0);

    auto records = Records();
    ASSERT_EQ(records.size(), 1u) << "the exited game";
    auto lines = Lines(records[0]);
    const long start = 60000, inc = 10000;
    const long leftA1 = start - a1 + inc, leftB1 = start - b1 + inc;
    const long usedA2 = a2 + undoneAfter + a2Rest, leftA2 = leftA1 - usedA2 + inc;
    std::vector<std::string> expected = {
        "move,side,colour,used_ms,left_ms,clock,note",
        Row(0, 'B', 0, start, true, "start"),
        Row(1, 'A', a1, leftA1, true, ""),
        Row(1, 'B', b1, leftB1, true, ""),
        Row(2, 'A', usedA2, leftA2, true, ""),
    };
    // The undone press stays, marked, where it was made; the presses that stand are as they were.
    const std::string undone = Row(2, 'A', a2, leftA1 - a2 + inc, true, "undone");
    auto marked = std::find(lines.begin(), lines.end(), undone);
    EXPECT_NE(marked, lines.end()) << "no line " << undone;
    EXPECT_EQ(marked - lines.begin(), ptrdiff_t(expected.size() - 1)) << "the undone press is out of its place";
    std::vector<std::string> standing;
    for (const auto& line : lines)
        if (line.find(",undone") == std::string::npos) standing.push_back(line);
    EXPECT_EQ(standing, expected);
    // The game's facts beside it, a PGN game without moves.
    auto header = Lines(HeaderFile(records[0]));
    std::string date = Tag(records[0], "Date"), time = Tag(records[0], "Time");
    std::string endDate = Tag(records[0], "EndDate"), endTime = Tag(records[0], "EndTime");
    EXPECT_EQ(header, (std::vector<std::string>{
                          "[Event \"?\"]", "[Site \"?\"]", "[Date \"" + date + "\"]", "[Round \"?\"]",
                          "[White \"?\"]", "[Black \"?\"]", "[Result \"*\"]", "[Time \"" + time + "\"]",
                          "[EndDate \"" + endDate + "\"]", "[EndTime \"" + endTime + "\"]",
                          "[TimeControl \"60+10\"]", "[Termination \"unterminated\"]",
                          "[WhiteClock \"0:01:00\"]", "[BlackClock \"0:01:00\"]", "", "*"}));
    ASSERT_EQ(date.size(), std::string("2026.12.23").size()) << date;
    EXPECT_EQ(time.size(), std::string("19:40:05").size()) << time;
    ASSERT_EQ(endDate.size(), date.size()) << endDate;
    ASSERT_EQ(endTime.size(), time.size()) << endTime;
    EXPECT_LE(date + " " + time, endDate + " " + endTime) << "the game ends before it starts";
    // Named by the start time.
    std::string name = records[0].filename().string();
    EXPECT_EQ(name.size(), std::string("2026-12-23_194005.csv").size()) << name;
    std::string dashed = date;
    std::replace(dashed.begin(), dashed.end(), '.', '-');
    EXPECT_EQ(name.substr(0, 10), dashed);
    std::string compact = time;
    compact.erase(std::remove(compact.begin(), compact.end(), ':'), compact.end());
    EXPECT_EQ(name.substr(11, 6), compact);
}

TEST(Record, AFlaggedGameNamesTheSideAndItsLastTurn) {
    StoreSetting(u"PlayTime", 1);
    ProgramRun run;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap).Advance(1000).Step(Press).Advance(61000);
    run.Step([] { EXPECT_EQ(gameState.gameOver, 1); });
    EXPECT_EQ(run.Run(), 0);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    auto lines = Lines(records[0]);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Tag(records[0], "TimeControl"), "60");
    EXPECT_EQ(Tag(records[0], "Result"), "1-0") << "side B, Black, lost on time";
    EXPECT_EQ(Tag(records[0], "Termination"), "time forfeit");
    EXPECT_EQ(lines[lines.size() - 2], Row(1, 'A', 1000, 59000, false, ""));
    EXPECT_EQ(lines.back(), Row(1, 'B', 60000, 0, false, "flag"));
}

TEST(Record, OneFileForEachEndedReplacedAndExitedGameNoneWithoutAPress) {
    StoreSetting(u"PlayTime", 1);
    ProgramRun run;
    // Ended by the flag, then replaced (no second file for it).
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap).Advance(61000);
    run.Step([] { PostCommand(IDM_GAME_5); });
    // Replaced while it runs.
    run.Step(StartTap).Advance(2000).Step([] { PostCommand(IDM_GAME_15); });
    // A game without a press, replaced: no file.
    run.Step([] { PostCommand(IDM_GAME_30); });
    // Undone back to the start: no press left, no file.
    run.Step(StartTap).Advance(500).Step([] { platform_test::Key(VK_BACK, 0); }).Step([] {
        PostCommand(IDM_GAME_45);
    });
    // Left running at exit.
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    std::vector<std::string> results;
    for (const auto& r : records) results.push_back(Tag(r, "Result") + " " + Tag(r, "Termination"));
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"* unterminated", "* unterminated", "0-1 time forfeit"}));
    // Never one record over another: games begun within one second get their own names.
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.filename().string());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST(Record, KeepGameRecordsZeroWritesNothing) {
    StoreSetting(u"KeepGameRecords", 0);
    ProgramRun run;
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(fs::exists(GamesFolder()));
}

TEST(Record, AnyOtherValueKeepsThem) {
    StoreSetting(u"KeepGameRecords", 2);
    ProgramRun run;
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(Records().size(), 1u);
}

// A write cut off between its file taking its name and the hidden name going (on a file system whose moves take
// two steps) leaves both names on one finished record: the next game's record leaves that one whole.
TEST(Record, AHiddenNameLeftOnAFinishedRecordIsNeverWrittenThrough) {
    ProgramRun run;
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    std::ifstream before(records[0], std::ios::binary);
    std::stringstream whole;
    whole << before.rdbuf();
    fs::create_hard_link(records[0], GamesFolder() / ".writing");

    ProgramRun again;
    again.Step(StartTap).Advance(2000).Step(Press).Advance(500).Step(Press);
    EXPECT_EQ(again.Run(), 0);
    std::ifstream after(records[0], std::ios::binary);
    std::stringstream kept;
    kept << after.rdbuf();
    EXPECT_EQ(kept.str(), whole.str()) << "the first game's record was written over";
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_FALSE(fs::exists(GamesFolder() / ".writing"));
}

// A child process writes records of a long game over and over and is killed at a random moment; every record
// left is whole, and the hidden file being written is replaced by the next write.
TEST(Record, AWriteKilledAtAnyMomentLeavesNoTornRecord) {
    constexpr int kRounds = 25;
    std::mt19937 random(12345);
    std::string wholeText;
    for (int round = 0; round < kRounds; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The games of a long match, logged without a window, one after the other: the press log and the
            // writer alone.
            gameState.exactA = gameState.exactB = 60000;
            for (;;) {
                ClearPressLog();
                LogPress(gameState, 0, PRESS_START, 0, 0);
                for (INT i = 1; i < MAX_PRESSES; ++i) LogPress(gameState, DWORD(i * 100), PRESS_MOVE, BYTE(i % 2), i);
                WriteGameRecord(FALSE);
            }
        }
        if (round + 1 < kRounds) {
            usleep(std::uniform_int_distribution<int>(0, 40000)(random));
        } else {
            // The last round runs until a write has finished, however slow the machine.
            for (int waited = 0; waited < 1000 && Records().empty(); ++waited) usleep(10000);
            usleep(std::uniform_int_distribution<int>(0, 40000)(random));
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        for (const auto& record : Records()) {
            std::ifstream in(record, std::ios::binary);
            std::stringstream read;
            read << in.rdbuf();
            // The start time differs from round to round; all the rest must be whole.
            std::string text = read.str();
            size_t started = text.find("\nStarted,");
            size_t afterStarted = started == std::string::npos ? 0 : text.find('\n', started + 1);
            std::string rest = afterStarted ? text.substr(afterStarted) : text;
            if (wholeText.empty()) wholeText = rest;
            EXPECT_EQ(rest, wholeText) << record << " is torn";
        }
    }
    auto records = Records();
    EXPECT_FALSE(records.empty()) << "some writes must have finished";
    ASSERT_FALSE(wholeText.empty());
    EXPECT_EQ(wholeText.substr(wholeText.size() - 1), "\n");
    EXPECT_NE(wholeText.find(std::to_string(MAX_PRESSES - 1) + ",A,"), std::string::npos);
}

}  // namespace
