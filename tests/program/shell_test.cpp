// SPDX-License-Identifier: MIT
// The shell: start-up and the ways out, what the clean-up releases, the routing of commands, a repeated
// WM_CREATE, where dialogs are placed, and running on without a menu bar.
#include <gtest/gtest.h>

#include "app_run.h"
#include "res_builder.h"
#include "clock/clock.h"
#include "clock/game_state.h"
#include "display/display.h"
#include "shell/main_window.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace app_test;

namespace {

// Compares every byte of the two states, so a field added later is covered without a change here.
// It needs GameState to stay plain data, because padding counts too and a pointer would be
// compared by address.
bool SameGame(const GameState& a, const GameState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Start-up and the ways out ----

enum class Exit { Command, AltF4, CloseMessage, CloseCommand };

// `how` picks the branch of the switch inside the run, and `windowStays` is the answer expected
// from IsWindow once the loop has ended.
struct ExitCase {
    Exit how;
    bool windowStays;  // IDM_EXIT ends the loop without destroying the window
};

class ExitPath : public ::testing::TestWithParam<ExitCase> {};

// The handles are copied while the program runs and examined after Run returns, when the clean-up
// has had its turn. The window handle is kept for the same reason.
TEST_P(ExitPath, EndsWithZeroAndReleasesEverything) {
    const ExitCase& c = GetParam();
    ProgramRun run;
    // The other runs here end after their last step without being told to. This one has to end
    // only through the exit under test.
    run.NoAutoExit();
    HGDIOBJ startupObjects[4] = {};
    HGDIOBJ gameObjects[4] = {};
    HWND window = nullptr;
    int liveWhileRunning = 0;
    // The tap starts the game, so each way out is taken with the clock going and the later check
    // that clockTimerId is zero has something to prove.
    run.Step([] { TapClient(120, 200); }).Advance(1000).Step([&] {
        window = MainWindow();
        // The array order is the expected deletion order: it is compared element by element with
        // the tail of the deletion record, so reordering these assignments breaks that check.
        startupObjects[0] = knightDarkBitmap, startupObjects[1] = knightLightBitmap;
        startupObjects[2] = turnMarkerBitmap, startupObjects[3] = heartBitmap;
        gameObjects[0] = brushA, gameObjects[1] = brushB, gameObjects[2] = timeFont, gameObjects[3] = statusFont;
        liveWhileRunning = platform_test::LiveGdiObjects();
        EXPECT_NE(instanceMutex, nullptr);
        // Forgets the sounds of start-up and of the tap, so that the count after the run covers
        // only the exit.
        platform_test::ClearSoundRecord();
        switch (c.how) {
        case Exit::Command: PostCommand(IDM_EXIT); break;
        case Exit::AltF4: platform_test::Key(VK_F4, 0, FALT); break;
        case Exit::CloseMessage: PostMessageW(MainWindow(), WM_CLOSE, 0, 0); break;
        case Exit::CloseCommand: PostCommand(IDM_CLOSE); break;
        }
    });
    EXPECT_EQ(run.Run(), 0);

    EXPECT_EQ(instanceMutex, nullptr);
    // CreateMutexW succeeds even when the name is in use and tells the two cases apart only
    // through GetLastError, which must therefore be read before CloseHandle or any other call can
    // change it.
    HANDLE again = CreateMutexW(nullptr, FALSE, u"Pendrall");
    EXPECT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "the instance mutex must be closed";
    CloseHandle(again);
    for (HGDIOBJ object : startupObjects) {
        // GetObjectType also gives 0 for a null handle, so without this check a bitmap that was
        // never loaded would pass as a deleted one.
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(GetObjectType(object), 0u) << "a bitmap was not deleted";
    }
    // The bitmaps go last, in their order: dark knight, light knight, turn marker, heart.
    std::vector<HGDIOBJ> deleted = platform_test::DeletedObjects();
    // Stops the test when fewer than four deletions were recorded, since `end() - 4` below would
    // then reach before the start of the vector.
    ASSERT_GE(deleted.size(), 4u);
    EXPECT_EQ(std::vector<HGDIOBJ>(deleted.end() - 4, deleted.end()),
              std::vector<HGDIOBJ>(std::begin(startupObjects), std::end(startupObjects)));
    for (HGDIOBJ object : gameObjects) EXPECT_EQ(GetObjectType(object), 0u) << "a brush or font was not deleted";
    // Four bitmaps, two brushes and two fonts make the 8. The count may fall further, because the
    // clean-up may release other objects as well.
    EXPECT_LE(platform_test::LiveGdiObjects(), liveWhileRunning - 8);
    EXPECT_EQ(CountSounds(u""), 1) << "the game is torn down exactly once";
    EXPECT_EQ(gameState.clockTimerId, 0u);
    EXPECT_EQ(IsWindow(window) != FALSE, c.windowStays);
    if (c.windowStays) {
        // KillTimer returns FALSE when the window has no such timer. Only a window that still
        // exists can be asked, hence the condition: here nothing but the clean-up could have
        // stopped the timer.
        EXPECT_FALSE(KillTimer(window, IDT_CLOCK));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitPath,
                         ::testing::Values(ExitCase{Exit::Command, true}, ExitCase{Exit::AltF4, false},
                                           ExitCase{Exit::CloseMessage, false},
                                           ExitCase{Exit::CloseCommand, false}));

TEST(StartUp, OneMainWindowFillsTheScreenBelowTheTaskbar) {
    ProgramRun run;
    RECT client = {}, frame = {};
    bool visible = false;
    LONG style = 0;
    run.Step([&] {
        HWND window = MainWindow();
        // A failed ASSERT in a lambda leaves only the lambda, not the test. The variables outside
        // then keep their starting values, and the checks after the run fail as well.
        ASSERT_NE(window, nullptr);
        GetClientRect(window, &client);
        GetWindowRect(window, &frame);
        visible = IsWindowVisible(window) != FALSE;
        style = GetWindowLongW(window, GWL_STYLE);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(visible);
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 294);
    EXPECT_EQ(frame.top, kClientTop);
    // WS_CAPTION already contains the WS_BORDER bit, so the mask asks for neither a title bar nor
    // a border. Either one would take space from the client area.
    EXPECT_EQ(style & (WS_CAPTION | WS_BORDER), 0);
}

// ---- Command routing ----

TEST(Routing, IdsWithoutARouteChangeNothingAndGoToTheDefault) {
    // The ids cover the two menu headings, the standard dialog answers, unrouted numbers and both
    // ends of the WORD range. Eleven ids with three codes give 33 messages, and a new command that
    // takes one of these ids must be removed from the list.
    const WORD ids[] = {IDM_NEWGAME_MENU, IDM_TOOLS_MENU, 0, IDOK, IDCANCEL, 40001, 40004, 40033, 40038, 40043, 65535};
    const WORD codes[] = {0, 1, 0x1234};
    ProgramRun run;
    int mismatches = 0, changed = 0;
    bool quiet = false;
    size_t windowsBefore = 0, windowsAfter = 0;
    run.Step([] { TapClient(120, 200); }).Step([&] {
        // Clears what the tap drew and played, so that `quiet` speaks only of the messages sent in
        // the loop.
        platform_test::ClearTextRecord();
        platform_test::ClearSoundRecord();
        windowsBefore = plat::WindowZOrder().size();
        for (WORD id : ids)
            for (WORD code : codes) {
                // Copied anew for each message, so one stray change is counted once and does not
                // show up again in all the messages that follow.
                GameState before = gameState;
                WPARAM wParam = MAKEWPARAM(id, code);
                LRESULT routed = SendMessageW(MainWindow(), WM_COMMAND, wParam, 77);
                // Calling the default procedure directly with the same arguments gives the
                // reference result. The nonzero lParam of 77 goes to both calls alike.
                if (routed != DefWindowProcW(MainWindow(), WM_COMMAND, wParam, 77)) ++mismatches;
                if (!SameGame(before, gameState)) ++changed;
            }
        // A command that opened a dialog or any other window would raise this count even if the
        // game state stayed the same.
        windowsAfter = plat::WindowZOrder().size();
        quiet = NothingDrawnIn(MainWindow()) && platform_test::SoundRecord().empty();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(quiet);
    EXPECT_EQ(windowsAfter, windowsBefore);
}

TEST(Routing, PauseTogglesWhateverTheNotificationCode) {
    struct PauseCase {
        WORD code;
        LPARAM lParam;
    };
    // Every message must toggle, so the four cases give 1, 0, 1, 0. A code or lParam that was
    // wrongly taken into account would skip a toggle and shift the rest of the sequence.
    const PauseCase cases[] = {{0, 0}, {1, 0}, {0xFFFF, 12345}, {0x8000, -1}};
    ProgramRun run;
    std::vector<BYTE> states;
    std::vector<LRESULT> results;
    run.Step([&] {
        for (const PauseCase& c : cases) {
            // MAKEWPARAM puts the command id in the low word and the code in the high word.
            // SendMessageW returns only after the message is handled, so the next line reads the
            // state this case produced.
            results.push_back(SendMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(IDM_PAUSE, c.code), c.lParam));
            states.push_back(gameState.paused);
        }
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(states, (std::vector<BYTE>{1, 0, 1, 0}));
    EXPECT_EQ(results, (std::vector<LRESULT>(4, 0)));
}

// `code` goes into the high word of wParam and must make no difference; `seconds` is the playing
// time the new game must start with.
struct RoutedGameCase {
    WORD id;
    WORD code;
    INT seconds;
};

class RoutedNewGame : public ::testing::TestWithParam<RoutedGameCase> {};

TEST_P(RoutedNewGame, TheLowWordAloneNamesTheCommand) {
    const RoutedGameCase& c = GetParam();
    // Stored for every case, not only for the one that uses it: the fixed-length commands must
    // ignore the 75 minutes, while IDM_PLAY_SETUP_GAME turns them into 75 * 60 = 4500 seconds.
    StoreSetting(u"PlayTime", 75);
    ProgramRun run;
    // Neither -1 nor a remaining time of 0 is an expected outcome, so a step that never ran cannot
    // pass.
    LRESULT result = -1;
    INT remaining = 0;
    run.Step([&] {
        result = SendMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(c.id, c.code), 99);
        remaining = gameState.remainingB;
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(remaining, c.seconds);
}

// The expected values are minutes times 60, for instance 45 * 60 = 2700. The codes vary from case
// to case to show that the high word is ignored.
INSTANTIATE_TEST_SUITE_P(Commands, RoutedNewGame,
                         ::testing::Values(RoutedGameCase{IDM_GAME_5, 1, 300}, RoutedGameCase{IDM_GAME_15, 0, 900},
                                           RoutedGameCase{IDM_GAME_30, 0x1234, 1800},
                                           RoutedGameCase{IDM_GAME_45, 1, 2700},
                                           RoutedGameCase{IDM_PLAY_SETUP_GAME, 0xFFFF, 4500}));

struct DialogCommandCase {
    WORD id;
    const char16_t* caption;
};

class RoutedDialog : public ::testing::TestWithParam<DialogCommandCase> {};

// Each stage has its own step: the command is posted, the next step finds the dialog open and
// presses Escape, and the last one sees that it has gone. Posting lets the first step return
// before the dialog runs.
TEST_P(RoutedDialog, OpensItsDialogOverTheMainWindow) {
    const DialogCommandCase& c = GetParam();
    ProgramRun run;
    std::u16string caption;
    bool closed = false;
    run.Step([&] { PostCommand(c.id, 1); })
        .Step([&] {
            HWND dialog = OwnedWindow();
            // The text is copied while the dialog exists. If none opened, `caption` stays empty
            // and the comparison after the run fails, without a null window being asked for its
            // text.
            if (dialog) caption = WindowText(dialog);
            platform_test::Key(VK_ESCAPE, 0);
        })
        .Step([&] { closed = OwnedWindow() == nullptr; });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(caption, std::u16string(c.caption));
    EXPECT_TRUE(closed);
}

INSTANTIATE_TEST_SUITE_P(Commands, RoutedDialog,
                         ::testing::Values(DialogCommandCase{IDM_ABOUT, u"Pendrall"},
                                           DialogCommandCase{IDM_OPTIONS, u"Options"},
                                           DialogCommandCase{IDM_SET_PLAY_TIME, u"Set play time"}));

// Checks only that the accelerator brings up an owned window; the caption of the About box is
// checked by the RoutedDialog case that uses the command itself.
TEST(Routing, AltSlashOpensTheAboutBox) {
    ProgramRun run;
    bool opened = false;
    run.Step([] { platform_test::Key(0xBF, u'/', FALT); })  // 0xBF: the slash key
        .Step([&] {
            opened = OwnedWindow() != nullptr;
            platform_test::Key(VK_ESCAPE, 0);
        });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(opened);
}

// ---- WM_CREATE again ----

TEST(Recreate, ASecondWmCreateResetsTheGameAndMakesNoWindow) {
    ProgramRun run;
    HWND before = nullptr, after = nullptr;
    size_t windowsBefore = 0, windowsAfter = 0;
    LRESULT result = -1;
    GameState state = {};
    // Time passes and both halves of the board are tapped first, so that the reset has a game in
    // progress to undo.
    run.Step([] { TapClient(120, 200); }).Advance(2000).Step([] { TapClient(120, 50); }).Step([&] {
        before = MainWindow();
        windowsBefore = plat::WindowZOrder().size();
        // Sent with a null lParam, so the handler has no CREATESTRUCT to read here. Zero is the
        // WM_CREATE answer that accepts the window; -1 would refuse it.
        result = SendMessageW(MainWindow(), WM_CREATE, 0, 0);
        // Copied inside the step, because gameState is shared by the whole program and the end of
        // the run may change it before the checks below.
        state = gameState;
        after = MainWindow();
        windowsAfter = plat::WindowZOrder().size();
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(windowsAfter, windowsBefore);
    EXPECT_EQ(state.awaitingStart, 1);
    // No PlayTime is stored here, so both sides return to the default of 5 minutes, 5 * 60 = 300
    // seconds.
    EXPECT_EQ(state.remainingA, 300);
    EXPECT_EQ(state.remainingB, 300);
    EXPECT_EQ(state.moveNumberA, 0);
    EXPECT_EQ(state.moveNumberB, 0);
    EXPECT_EQ(state.clockTimerId, 0u);
}

// ---- PlaceDialog ----

HWND MakePopup(HWND owner, int x, int y, int width, int height) {
    // A window class can be registered only once under a name in one process, and several tests
    // use this helper, so the flag lasts from test to test.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = plat::ModuleMain();
        wc.lpszClassName = u"PlaceTestWindow";
        RegisterClassW(&wc);
        registered = true;
    }
    // A plain WS_POPUP has no caption or border, so its client size equals the size asked for, and
    // the test cases can give the parent's client size directly. For a popup, `owner` is also what
    // GetParent returns.
    return CreateWindowExW(0, u"PlaceTestWindow", u"", WS_POPUP | WS_VISIBLE, x, y, width, height, owner, nullptr,
                           plat::ModuleMain(), nullptr);
}

// `divisor` shares out only the spare height; the spare width is always halved. Where the dialog
// is larger than the client, the expected coordinate is 0, never a negative one.
struct PlaceCase {
    int parentWidth, parentHeight;
    int dialogWidth, dialogHeight;
    int divisor;
    int x, y;
};

class Place : public ::testing::TestWithParam<PlaceCase> {};

// The parent sits below the taskbar, yet the result is used as screen coordinates: only the sizes count.
TEST_P(Place, CentresOnTheParentsClientSize) {
    const PlaceCase& c = GetParam();
    HWND parent = MakePopup(nullptr, 0, kClientTop, c.parentWidth, c.parentHeight);
    // No case expects (5, 7), so a dialog that was left where it started fails.
    HWND dialog = MakePopup(parent, 5, 7, c.dialogWidth, c.dialogHeight);
    // PlaceDialog is given only the dialog, so the parent must be reachable from it. Without this
    // link the checks below would say nothing about the centring.
    ASSERT_EQ(GetParent(dialog), parent);
    EXPECT_TRUE(PlaceDialog(dialog, c.divisor));
    RECT box = {};
    GetWindowRect(dialog, &box);
    EXPECT_EQ(box.left, c.x);
    EXPECT_EQ(box.top, c.y);
    EXPECT_EQ(box.right - box.left, c.dialogWidth) << "the size is kept";
    EXPECT_EQ(box.bottom - box.top, c.dialogHeight);
}

// In the first case x = (240 - 181) / 2 = 29 and y = (294 - 100) / 2 = 97, both rounded down. With
// divisor 3, a dialog 194 high gets y = 100 / 3 = 33 while x stays (240 - 100) / 2 = 70.
INSTANTIATE_TEST_SUITE_P(Sizes, Place,
                         ::testing::Values(PlaceCase{240, 294, 181, 100, 2, 29, 97},
                                           PlaceCase{240, 294, 181, 400, 2, 29, 0},   // taller than the client
                                           PlaceCase{240, 294, 300, 100, 3, 0, 64},   // wider than the client
                                           PlaceCase{240, 294, 100, 194, 2, 70, 50},  // 100 rows to spare
                                           PlaceCase{240, 294, 100, 194, 3, 70, 33},
                                           PlaceCase{240, 294, 241, 295, 2, 0, 0}));  // -1 / 2 truncates to 0

TEST(Place, AnUnreadableDialogMovesNothing) {
    HWND parent = MakePopup(nullptr, 0, kClientTop, 240, 294);
    HWND dialog = MakePopup(parent, 5, 7, 100, 100);
    // Leaves a handle that is not null but names no window any more. The null handle is tried
    // separately below, and both must give FALSE.
    DestroyWindow(dialog);
    EXPECT_FALSE(PlaceDialog(dialog, 2));
    EXPECT_FALSE(PlaceDialog(nullptr, 3));
}

// ---- The launcher ----

struct LaunchResult {
    // Stays -1 unless the shell ended normally, so it cannot be mistaken for an exit status, which
    // lies between 0 and 255.
    int code = -1;
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the real executable with `arguments` and no display of its own: by default SDL goes to X11 and
// DISPLAY names a server that does not exist; `env` holds other assignments.
LaunchResult Launch(const std::string& arguments, const std::string& env = "SDL_VIDEODRIVER=x11 DISPLAY=:97531") {
    // HOME must be set, as a std::string cannot be made from a null pointer. Each launch
    // overwrites the same two files there, so launches must not overlap.
    std::string dir = std::getenv("HOME");
    // The three display variables are removed first, so only what `env` assigns reaches the
    // program. `env` stands directly before the quoted path and may therefore end in a wrapper
    // command, as the `timeout` further down does. The paths are in single quotes and must contain
    // none themselves.
    std::string command = "env -u WAYLAND_DISPLAY -u DISPLAY -u SDL_VIDEODRIVER " + env + " '" +
                          PENDRALL_BINARY + "' " + arguments + " >'" + dir + "/out' 2>'" + dir + "/err' </dev/null";
    int status = std::system(command.c_str());
    LaunchResult r;
    // system returns a wait status, not an exit code. A program killed by a signal usually still
    // appears as a normal exit of the shell, with 128 plus the signal number.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(dir + "/out");
    r.err = ReadAll(dir + "/err");
    return r;
}

TEST(Launcher, HelpAndVersionAnswerOnStdoutBeforeAnythingOpens) {
    // Without a display, anything that tried to open one would fail: these answer first.
    LaunchResult help = Launch("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: pendrall"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("PENDRALL_SCREEN"), std::string::npos);
    EXPECT_NE(help.out.find("PENDRALL_SCALE"), std::string::npos);
    for (const char* key :
         {"Keys:", "Left Shift, A", "Right Shift, L", "Space", "Pause, P", "F2, Ctrl+N", "F10", "F11"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
    EXPECT_EQ(help.err, "");
    LaunchResult version = Launch("--version");
    EXPECT_EQ(version.code, 0);
    // `rfind(text, 0) == 0` is true only when the string starts with `text`: the search may not
    // look beyond position 0.
    EXPECT_EQ(version.out.rfind("pendrall ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
    EXPECT_EQ(version.err, "");
}

TEST(Launcher, HelpAndVersionThatCannotBeWrittenExitOne) {
    for (const char* option : {"--help", "--version"}) {
        // /dev/full opens normally but fails each write for lack of space, while `>&-` starts the
        // program with no stdout at all. The two failures can surface at different points.
        for (const char* redirect : {">/dev/full", ">&-"}) {
            SCOPED_TRACE(std::string(option) + " " + redirect);
            std::string err = std::string(std::getenv("HOME")) + "/err";
            // Launch cannot be used here: it puts its own redirection of stdout after the
            // arguments, and the later redirection would win.
            std::string command = std::string("'") + PENDRALL_BINARY + "' " + option + " " + redirect + " 2>'" + err + "'";
            int status = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
            std::string said = ReadAll(err);
            EXPECT_EQ(said.rfind("pendrall: cannot write the ", 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

// Bad values of the program's variables are named on stderr and the defaults used; the program runs on. A screen
// and scale that would make a window larger than SDL allows refuse the scale, not the display.
TEST(Launcher, BadEnvironmentValuesAreNamedAndTheProgramRunsOn) {
    // `said` holds complete lines, newline included. In the second case 4096 * 8 = 32768 exceeds
    // 16384, so the scale is refused; the screen size is accepted by itself, so only one line is
    // expected.
    const struct {
        const char* env;
        std::vector<std::string> said;
    } cases[] = {
        {"PENDRALL_SCREEN=240x320garbage PENDRALL_SCALE=3abc PENDRALL_TRACE=yes",
         {"pendrall: ignoring PENDRALL_SCREEN=240x320garbage (expected WIDTHxHEIGHT or WIDTHxHEIGHT@DPI in whole "
          "numbers); using 240x320@96\n",
          "pendrall: ignoring PENDRALL_SCALE=3abc (expected a whole number from 1 to 16); using the largest scale "
          "that fits\n",
          "pendrall: ignoring PENDRALL_TRACE=yes (expected a whole number from 0 to 1); using 0\n"}},
        {"PENDRALL_SCREEN=4096x4096 PENDRALL_SCALE=8",
         {"pendrall: ignoring PENDRALL_SCALE=8 (a 4096x4096 screen 8 times over is larger than the 16384 pixels a "
          "window may have); using the largest scale that fits\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        // The program runs until it is stopped: two seconds are plenty for what it says at start.
        LaunchResult r = Launch("", std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + c.env +
                                        " timeout -s KILL 2");
        // 137 is 128 + 9, the status left when `timeout` has to use SIGKILL. A program that ended
        // by itself within the two seconds would give its own status.
        EXPECT_EQ(r.code, 137) << "the program ran until it was stopped: " << r.err;
        EXPECT_EQ(r.err.find("cannot open the display"), std::string::npos) << r.err;
        for (const std::string& line : c.said) EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        size_t notes = 0;
        // Counts each occurrence of the prefix, going on one character after the last hit.
        // Together with the search for each expected line, an equal count rules out further
        // messages: three for the first case, one for the second.
        for (size_t at = r.err.find("pendrall: "); at != std::string::npos; at = r.err.find("pendrall: ", at + 1))
            ++notes;
        EXPECT_EQ(notes, c.said.size()) << "nothing else said: " << r.err;
    }
}

TEST(Launcher, WithoutADisplayItSaysSoInOneLineAndExitsOne) {
    LaunchResult r = Launch("");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    const std::string prefix = "pendrall: cannot open the display: ";
    ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    // With only the newline after the prefix, the size would be exactly prefix + 1, so anything
    // larger means that at least one character of reason is there.
    EXPECT_GT(r.err.size(), prefix.size() + 1) << "the reason follows";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // One newline in total, and that one at the end, means a single complete line. The ASSERT
    // above has already ruled out an empty string, for which back() is not allowed.
    EXPECT_EQ(r.err.back(), '\n');
}

TEST(Launcher, NoDesktopAtAllIsNoDisplayEither) {
    // With nothing to show on, SDL would pick a driver that draws nowhere; the clock must not run unseen.
    LaunchResult r = Launch("", "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("pendrall: cannot open the display: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Launcher, AnUnknownOptionIsRefused) {
    LaunchResult r = Launch("--frobnicate");
    // A wrong command line has its own status, distinct from the 1 used when the display or the
    // output fails.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

// ---- Without a menu bar ----

using test_support::ResBuilder;

// The program's resources without the menu-bar data 110.
std::vector<uint8_t> ResourcesWithoutMenuBar() {
    using R = ResBuilder;
    // Start-up and the dialogs must find everything else they load in this set. A resource added
    // to the program may have to be copied here too, or the tests below would meet a second thing
    // missing.
    ResBuilder res;
    // A string-table block n holds the 16 ids from (n - 1) * 16, so block 2502 starts at 2501 * 16
    // = 40016 and block 2503 ends at 40047.
    for (WORD block : {1, 2502, 2503}) res.Copy(R::Id(6), R::Id(block));  // string table
    for (WORD bitmap : {IDB_PAUSE, IDB_KNIGHT_LIGHT, IDB_KNIGHT_DARK, IDB_TURN_MARKER, IDB_HEART})
        res.Copy(R::Id(2), R::Id(bitmap));
    res.Copy(R::Id(9), R::Id(IDA_MAIN));
    res.Copy(R::Id(4), R::Id(IDR_MENUBAR));  // the menu stays; only the menu-bar data is missing
    for (WORD dialog : {IDD_ABOUT, IDD_PLAY_TIME, IDD_OPTIONS}) res.Copy(R::Id(5), R::Id(dialog));
    for (const char16_t* sound : {u"IDR_PUSH", u"IDR_POP", u"IDR_GAMEOVER"}) res.Copy(R::Name(u"WAVE"), R::Name(sound));
    return res.bytes();
}

TEST(MenuBar, WithoutItsResourceTheProgramSaysSoOnceAndRunsByTaps) {
    // Static, so that the bytes outlive every use of the module handle made from them.
    static const std::vector<uint8_t> bytes = ResourcesWithoutMenuBar();
    HINSTANCE module = plat::ModuleFromBytes(bytes);
    // Checks the premise before the run. The same id also names the menu, which was copied, so the
    // lookup must ask for the RCDATA type; the bitmap shows that the module can be read at all.
    ASSERT_TRUE(plat::ModuleFind(module, RT_RCDATA, MAKEINTRESOURCEW(IDR_MENUBAR)).empty());
    ASSERT_FALSE(plat::ModuleFind(module, RT_BITMAP, MAKEINTRESOURCEW(IDB_HEART)).empty());

    ProgramRun run;
    std::vector<HWND> boxes;
    std::vector<std::u16string> captions;
    bool textShown = false;
    // Neither 0 nor 1, so the final check fails if the last step never ran.
    BYTE awaitingAfterTap = 9;
    // Every idle turn inside a message box looks at it and closes it.
    auto watchForBox = [&] {
        HWND box = FindCaption(u"Error");
        if (!box) return;
        // One box can be seen on several idle turns before the key closes it. Only a handle
        // different from the last one counts as a new box.
        if (boxes.empty() || boxes.back() != box) {
            boxes.push_back(box);
            captions.push_back(WindowText(box));
            textShown = HasChildText(box, u"SHCreateMenuBar Failed");
        }
        platform_test::Key(VK_RETURN, u'\r');
    };
    // The repeated watching gives the box several turns to appear and close before the tap;
    // without a box the watcher does nothing. The last step watches once more, so a box raised by
    // the tap would be counted too.
    run.Step(watchForBox).Step(watchForBox).Step(watchForBox).Step([] { TapClient(120, 200); }).Step([&] {
        watchForBox();
        awaitingAfterTap = gameState.awaitingStart;
    });
    EXPECT_EQ(run.Run(module), 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(textShown);
    EXPECT_EQ(awaitingAfterTap, 0) << "the board still works by taps";
}

TEST(MenuBar, BuildMenuBarReportsItsFailure) {
    static const std::vector<uint8_t> bytes = ResourcesWithoutMenuBar();
    HWND parent = MakePopup(nullptr, 0, kClientTop, 240, 294);
    // BuildMenuBar takes only the parent window, so the module it loads from is switched through
    // this global. It is set back before the last check, which also leaves it right for later
    // tests.
    appInstance = plat::ModuleFromBytes(bytes);
    platform_test::UseManualClock(kClockStart);
    int boxesSeen = 0;
    // Must be in place before the call: BuildMenuBar waits in the box's message loop until Enter
    // arrives, and only this hook can press it. If a loop waits with no box, the quit message ends
    // it, so the test fails and does not hang.
    platform_test::SetIdleHook([&] {
        if (HWND box = FindCaption(u"Error")) {
            ++boxesSeen;
            EXPECT_TRUE(HasChildText(box, u"SHCreateMenuBar Failed"));
            platform_test::Key(VK_RETURN, u'\r');
        } else {
            ADD_FAILURE() << "a loop waits without a box";
            PostQuitMessage(0);
        }
    });
    EXPECT_FALSE(BuildMenuBar(parent));
    // The hook refers to the local `boxesSeen`, so it must be gone before the test returns.
    platform_test::SetIdleHook({});
    EXPECT_GE(boxesSeen, 1);
    appInstance = plat::ModuleMain();
    // The same call with the full resources succeeds, which ties the failure above to the missing
    // data and not to the parent window.
    EXPECT_TRUE(BuildMenuBar(parent));
}

}  // namespace
