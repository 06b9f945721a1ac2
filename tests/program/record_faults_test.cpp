// SPDX-License-Identifier: MIT
// Game records against bad luck: a run killed mid-game (its record finished at the next start, marked
// interrupted), a kill at any moment of writing losing no game and keeping none twice, games of any length,
// undone presses kept and shown, a finished record left under its hidden name, writers ending together, a
// crowded second, things standing where the hidden files go, and games folders that cannot be used, said once.
#include <gtest/gtest.h>

#include "app_run.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "clock/press_log.h"
#include "display/display.h"
#include "record_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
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
void CtrlZ() { platform_test::Key('Z', 0, FCONTROL); }

// The hidden files of the games folder (journals, .part files, anything else).
std::vector<std::string> Hidden() {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(GamesFolder(), error))
        if (entry.path().filename().string()[0] == '.') found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The press lines of a record: everything after the column line.
std::vector<std::string> PressLines(const std::vector<std::string>& lines) {
    auto columns = std::find(lines.begin(), lines.end(), "move,side,colour,used_ms,left_ms,clock,note");
    return columns == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(columns + 1, lines.end());
}


SYSTEMTIME At(int hour, int minute, int second) {
    SYSTEMTIME time = {};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 23;
    time.wHour = WORD(hour);
    time.wMinute = WORD(minute);
    time.wSecond = WORD(second);
    return time;
}

// A game of a sudden-death clock logged without a window, as the program logs it; `id` is side B's starting
// time in seconds, so that each game's start line tells it apart.
void LogGame(int id, int presses) {
    ClearPressLog();
    gameState.remainingA = 60;
    gameState.remainingB = id;
    LogPress(gameState, 0, PRESS_START, 0, 0);
    for (int i = 1; i <= presses; ++i) LogPress(gameState, DWORD(i * 100), PRESS_MOVE, BYTE(i % 2), i);
}

// The id of the game a record holds (its start line's time left), or -1.
int GameId(const fs::path& record) {
    for (const auto& line : PressLines(Lines(record)))
        if (line.rfind("0,B,black,0,", 0) == 0) {
            long ms = 0;
            if (std::sscanf(line.c_str() + 12, "%ld,", &ms) == 1) return int(ms / 1000);
        }
    return -1;
}

// ---- A run cut off mid-game ----

TEST(Interrupted, TheNextStartFinishesTheRecordUnderItsOwnNameMarkedInterrupted) {
    SYSTEMTIME started = At(19, 40, 5);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform_test::FixLocalTime(&started);
        LogGame(300, 3);
        PressEntry taken;
        PopPress(&taken);
        LogPress(gameState, 1000, PRESS_MOVE, 1, 3);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Records().empty()) << "nothing is finished by a killed run";

    testing::internal::CaptureStderr();
    ProgramRun run;
    EXPECT_EQ(run.Run(), 0);
    std::string said = testing::internal::GetCapturedStderr();
    auto records = Records();
    ASSERT_EQ(records.size(), 1u) << said;
    EXPECT_EQ(records[0].filename(), "2026-12-23_194005.csv") << "named by its own start time";
    auto lines = Lines(records[0]);
    EXPECT_EQ(Tag(records[0], "Date"), "2026.12.23");
    EXPECT_EQ(Tag(records[0], "Time"), "19:40:05");
    EXPECT_EQ(Tag(records[0], "Result"), "*");
    EXPECT_EQ(Tag(records[0], "Termination"), "emergency") << "cut off: interrupted";
    EXPECT_EQ(PressLines(lines), (std::vector<std::string>{
                                     Row(0, 'B', 0, 300000, false, "start"),
                                     Row(1, 'A', 100, 60000, false, ""),
                                     Row(2, 'B', 200, 300000, false, ""),
                                     Row(3, 'A', 300, 60000, false, "undone"),
                                     Row(3, 'A', 1000, 60000, false, ""),
                                 }));
    EXPECT_TRUE(Hidden().empty()) << Hidden().front();
    EXPECT_NE(said.find("pendrall: kept the game record an earlier run left unfinished as " + records[0].string()),
              std::string::npos)
        << said;
}

// A journal another running program holds is its own: left alone, and finished by that program.
TEST(Interrupted, ARecordAnotherRunIsWritingIsLeftAlone) {
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LogGame(300, 2);
        char go = 0;
        (void)!write(toParent[1], "r", 1);
        (void)!read(toChild[0], &go, 1);
        WriteGameRecord(FALSE);
        _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    ProgramRun run;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(Records().empty()) << "the other run's game was finished under it";
    EXPECT_EQ(write(toChild[1], "g", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Tag(records[0], "Termination"), "unterminated") << "finished by its own run";
    EXPECT_TRUE(Hidden().empty());
}

// Killed at a random moment of a match of short games, again and again; the next start keeps every game begun,
// each once, and leaves no hidden file.
TEST(Interrupted, AKillAtAnyMomentLosesNoGameAndKeepsNoneTwice) {
    std::mt19937 random(2026);
    const fs::path base = std::getenv("XDG_DATA_HOME");
    for (int round = 0; round < 12; ++round) {
        setenv("XDG_DATA_HOME", (base / ("round" + std::to_string(round))).c_str(), 1);
        int begun[2];
        ASSERT_EQ(pipe(begun), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int game = 100;; ++game) {
                LogGame(game, 40);
                (void)!write(begun[1], "g", 1);
                WriteGameRecord(FALSE);
            }
        }
        close(begun[1]);
        usleep(std::uniform_int_distribution<int>(1000, 30000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        int count = 0;
        for (char c; read(begun[0], &c, 1) == 1;) ++count;
        close(begun[0]);

        ProgramRun run;
        EXPECT_EQ(run.Run(), 0);
        std::map<int, int> kept;
        for (const auto& record : Records()) {
            ++kept[GameId(record)];
            auto lines = Lines(record);
            auto presses = PressLines(lines);
            // A game cut off keeps the presses made before the kill, each whole. (A kill between a record's
            // naming and its header file's leaves it with none, or part of one.)
            if (Tag(record, "Termination") == "unterminated") {
                EXPECT_EQ(presses.size(), 41u) << record << " is torn";
            } else {
                EXPECT_LE(presses.size(), 41u) << record;
            }
            for (size_t i = 0; i < presses.size(); ++i)
                EXPECT_EQ(presses[i].rfind(std::to_string(i) + (i % 2 ? ",A,white," : ",B,black,"), 0), 0u)
                    << record << ": " << presses[i];
        }
        // A kill after a game's first line was written and before it was counted keeps one more.
        EXPECT_TRUE(int(kept.size()) == count || int(kept.size()) == count + 1)
            << kept.size() << " games kept of " << count << " begun";
        for (const auto& [id, times] : kept) {
            EXPECT_EQ(times, 1) << "game " << id << " kept " << times << " times";
            EXPECT_GE(id, 100);
            EXPECT_LT(id, 100 + count + 1);
        }
        EXPECT_TRUE(Hidden().empty()) << "round " << round << " left " << Hidden().front();
    }
    setenv("XDG_DATA_HOME", base.c_str(), 1);
}

// Finished but cut off before it took its name: under an older run's one hidden name, or a journal's.
TEST(Interrupted, AFinishedRecordLeftUnderItsHiddenNameIsKept) {
    fs::create_directories(GamesFolder());
    const std::string older =
        "Pendrall game record\nStarted,2026-12-20 08:00:01\nTime control,Sudden death\nIncrement or delay,0 s\n"
        "Side A start,0:05:00.000\nSide B start,0:05:00.000\nResult,unfinished\n\nMove,Side,Used,Left,Note\n"
        "0,B,0:00:00.000,0:05:00.000,start\n";
    std::string newer = older;
    newer.replace(newer.find("08:00:01"), 8, "09:10:11");
    std::ofstream(GamesFolder() / ".writing") << older;
    std::ofstream(GamesFolder() / ".2026-12-20_091011-1.writing") << newer;
    ProgramRun run;
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(Read(GamesFolder() / "2026-12-20_080001.csv"), older);
    EXPECT_EQ(Read(GamesFolder() / "2026-12-20_091011.csv"), newer);
    EXPECT_EQ(Records().size(), 3u) << "and this run's game";
    EXPECT_TRUE(Hidden().empty());
}

// ---- Length, undo ----

TEST(Length, AGameOfAnyLengthIsRecordedWhole) {
    constexpr int kPresses = MAX_PRESSES + 700;
    StoreSetting(u"PlayTime", 600);
    ProgramRun run;
    run.Step([] { PostCommand(IDM_PLAY_SETUP_GAME); }).Step(StartTap);
    for (int i = 0; i < kPresses; ++i) run.Step([] {
        platform_test::AdvanceClock(10);
        Press();
    });
    EXPECT_EQ(run.Run(), 0);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    auto presses = PressLines(Lines(records[0]));
    EXPECT_EQ(presses.size(), size_t(kPresses + 1)) << "the start tap and every press";
}

TEST(Undo, TheStatusLineSaysUndoneBriefly) {
    ProgramRun run;
    int undoneShown = -1, afterwards = -1;
    run.Step(StartTap).Advance(1000).Step(Press).Advance(500).Step([] {
        platform_test::ClearTextRecord();
        CtrlZ();
    });
    run.Step([&] { undoneShown = CountDrawn(u"Undone", false); }).Advance(2500).Step([&] {
        platform_test::ClearTextRecord();
    });
    run.Advance(500).Step([&] { afterwards = CountDrawn(u"Undone", false); });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GE(undoneShown, 1);
    EXPECT_EQ(afterwards, 0) << "only briefly";
}

// ---- Many writers, a crowded second, things in the way ----

class TogetherCase : public ::testing::TestWithParam<int> {};

// Writers on one games folder, some started in the same second, all ending at one moment.
TEST_P(TogetherCase, WritersEndingAtOnceKeepEveryRecordUnderItsOwnStartTime) {
    const int writers = GetParam();
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < writers; ++k) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            SYSTEMTIME started = At(12, 0, k / 2);
            platform_test::FixLocalTime(&started);
            LogGame(100 + k, 5);
            char c = 0;
            (void)!read(go[0], &c, 1);
            WriteGameRecord(FALSE);
            _exit(0);
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]);  // all of them go at once
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto records = Records();
    ASSERT_EQ(int(records.size()), writers);
    std::set<int> ids;
    for (const auto& record : records) {
        int id = GameId(record);
        ids.insert(id);
        int second = (id - 100) / 2;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-12-23_1200%02d", second);
        EXPECT_EQ(record.filename().string().rfind(stamp, 0), 0u) << record << " holds game " << id;
        char started[40];
        std::snprintf(started, sizeof started, "12:00:%02d", second);
        EXPECT_EQ(Tag(record, "Time"), started);
    }
    EXPECT_EQ(int(ids.size()), writers);
    EXPECT_TRUE(Hidden().empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, TogetherCase, ::testing::Values(2, 5, 10));

TEST(Names, MoreThanAHundredGamesInOneSecondEachGetAName) {
    SYSTEMTIME started = At(7, 8, 9);
    platform_test::FixLocalTime(&started);
    fs::create_directories(GamesFolder());
    std::ofstream(GamesFolder() / "2026-12-23_070809.csv") << "x";
    for (int n = 2; n <= 150; ++n) std::ofstream(GamesFolder() / ("2026-12-23_070809-" + std::to_string(n) + ".csv")) << "x";
    ProgramRun run;
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    platform_test::FixLocalTime(nullptr);
    EXPECT_EQ(Tag(GamesFolder() / "2026-12-23_070809-151.csv", "Termination"), "unterminated");
}

// A folder, a FIFO, a link to nothing and a file where the hidden files would go: passed over, left as they are.
TEST(Names, ThingsWhereTheHiddenFilesGoAreStepedAround) {
    SYSTEMTIME started = At(7, 8, 9);
    platform_test::FixLocalTime(&started);
    fs::create_directories(GamesFolder() / ".writing");
    fs::create_directories(GamesFolder() / ".2026-12-23_070809-1.writing");
    ASSERT_EQ(mkfifo((GamesFolder() / ".2026-12-23_070809-2.writing").c_str(), 0600), 0);
    fs::create_symlink("nowhere", GamesFolder() / ".2026-12-23_070809-3.writing");
    std::ofstream(GamesFolder() / ".2026-12-23_070809-4.part") << "someone's";
    ASSERT_EQ(mkfifo((GamesFolder() / ".2026-12-23_070809-5.part").c_str(), 0600), 0);
    auto before = Hidden();
    ProgramRun run;
    run.Step(StartTap).Advance(1000).Step(Press);
    EXPECT_EQ(run.Run(), 0);
    platform_test::FixLocalTime(nullptr);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Tag(Records()[0], "Termination"), "unterminated");
    EXPECT_EQ(Hidden(), before);
    EXPECT_EQ(Read(GamesFolder() / ".2026-12-23_070809-4.part"), "someone's");
}

// ---- Games folders that cannot be used ----

struct UnusableCase {
    const char* name;
    // Makes the data home (given) unusable; returns the path the line must name.
    std::string (*make)(const fs::path& data);
    const char* reason;
};

std::string GamesAsFile(const fs::path& data) {
    fs::create_directories(data / "pendrall");
    std::ofstream(data / "pendrall" / "games") << "a file";
    return (data / "pendrall" / "games").string();
}
std::string GamesAsFifo(const fs::path& data) {
    fs::create_directories(data / "pendrall");
    mkfifo((data / "pendrall" / "games").c_str(), 0600);
    return (data / "pendrall" / "games").string();
}
std::string GamesAsDanglingLink(const fs::path& data) {
    fs::create_directories(data / "pendrall");
    fs::create_symlink(data / "gone", data / "pendrall" / "games");
    return (data / "pendrall" / "games").string();
}
std::string DataFolderAsFile(const fs::path& data) {
    fs::create_directories(data);
    std::ofstream(data / "pendrall") << "a file";
    return (data / "pendrall").string();
}
std::string TooLong(const fs::path& data) {
    fs::path longer = data / std::string(120, 'x') / std::string(120, 'y') / std::string(60, 'z');
    setenv("XDG_DATA_HOME", longer.c_str(), 1);
    return (longer / "pendrall").string().substr(0, MAX_PATH - 1) + "...";
}
std::string WithDots(const fs::path& data) {
    fs::create_directories(data / "a");
    fs::path dotted = data / "a" / ".." / "b";
    setenv("XDG_DATA_HOME", dotted.c_str(), 1);
    return (dotted / "pendrall").string();
}
std::string ReadOnly(const fs::path& data) {
    if (geteuid() == 0) return "";
    fs::create_directories(data / "pendrall" / "games");
    chmod((data / "pendrall" / "games").c_str(), 0500);
    return (data / "pendrall" / "games").string();
}

// A small file system of its own at `data`, in a mount namespace of this test process; false where that
// cannot be had (not root, no namespaces).
bool OwnFileSystem(const fs::path& data, const char* options) {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    fs::create_directories(data);
    if (mount("tmpfs", data.c_str(), "tmpfs", 0, options) != 0) return false;
    fs::create_directories(data / "pendrall" / "games");
    return true;
}

// The journal this test's game would write first, at its fixed start time.
std::string FirstJournal(const fs::path& data) {
    static SYSTEMTIME started = At(7, 8, 9);
    platform_test::FixLocalTime(&started);
    return (data / "pendrall" / "games" / ".2026-12-23_070809-1.writing").string();
}

std::string ReadOnlyFileSystem(const fs::path& data) {
    if (!OwnFileSystem(data, "size=1m") || mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"))
        return "";
    return FirstJournal(data);
}
std::string FullFileSystem(const fs::path& data) {
    if (!OwnFileSystem(data, "size=64k")) return "";
    std::ofstream fill(data / "fill", std::ios::binary);
    std::string block(4096, 'x');
    for (int i = 0; i < 64 && fill; ++i) fill.write(block.data(), block.size()), fill.flush();
    return FirstJournal(data);
}
std::string NoInodesLeft(const fs::path& data) {
    if (!OwnFileSystem(data, "size=1m,nr_inodes=16")) return "";
    for (int i = 0; i < 32; ++i) std::ofstream(data / ("f" + std::to_string(i)));
    return FirstJournal(data);
}

class Unusable : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(Unusable, IsSaidOnceOnStderrAndInTheStatusLineAndTheGameGoesOn) {
    const UnusableCase& c = GetParam();
    fs::path data = std::getenv("XDG_DATA_HOME");
    std::string path = c.make(data / "unusable");
    if (path.empty()) GTEST_SKIP() << "needs " << (geteuid() == 0 ? "a mount namespace" : "root") << " (or, for "
                                   << "permissions that hold, not root)";
    if (c.make != TooLong && c.make != WithDots) setenv("XDG_DATA_HOME", (data / "unusable").c_str(), 1);
    testing::internal::CaptureStderr();
    ProgramRun run;
    int movesA = 0, noticeDrawn = 0;
    LONG noticeWidth = 0, statusWidth = 0;
    run.Step([] { platform_test::ClearTextRecord(); }).Step(StartTap).Advance(1000).Step(Press).Step([&] {
        for (const auto& drawn : DrawnTexts(false))
            if (drawn.text == u"Not recorded!") {
                ++noticeDrawn;
                statusWidth = drawn.rect.right - drawn.rect.left;
            }
        HDC dc = GetDC(MainWindow());
        SelectObject(dc, statusFont);
        SIZE size = {};
        GetTextExtentPoint32W(dc, u"Not recorded!", 13, &size);
        ReleaseDC(MainWindow(), dc);
        noticeWidth = size.cx;
    });
    // A second game with the same folder is not said again.
    run.Advance(1000).Step([] { PostCommand(IDM_GAME_5); }).Step(StartTap).Advance(1000).Step(Press).Step([&] {
        movesA = gameState.moveNumberA;
    });
    int code = run.Run();
    std::string said = testing::internal::GetCapturedStderr();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    platform_test::FixLocalTime(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(movesA, 1) << "the game went on";
    std::string line = "pendrall: cannot keep the game record in " + path + ": " + c.reason + "\n";
    EXPECT_EQ(said, line);
    EXPECT_GE(noticeDrawn, 1) << "not said in the status line";
    EXPECT_LE(noticeWidth, statusWidth) << "the notice does not fit the status line";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Unusable,
    ::testing::Values(UnusableCase{"games_a_file", GamesAsFile, "not a folder"},
                      UnusableCase{"games_a_fifo", GamesAsFifo, "not a folder"},
                      UnusableCase{"games_a_dangling_link", GamesAsDanglingLink, "not a folder"},
                      UnusableCase{"data_folder_a_file", DataFolderAsFile, "not a folder"},
                      UnusableCase{"data_home_too_long", TooLong, "the path is too long"},
                      UnusableCase{"data_home_with_dots", WithDots,
                                   "the path has a \".\" or \"..\" part, or is not UTF-8"},
                      UnusableCase{"read_only_folder", ReadOnly, "permission denied"},
                      UnusableCase{"read_only_file_system", ReadOnlyFileSystem, "the file system is read-only"},
                      UnusableCase{"full", FullFileSystem, "no space left on the device"},
                      UnusableCase{"out_of_inodes", NoInodesLeft, "no space left on the device"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
