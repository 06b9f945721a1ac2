// SPDX-License-Identifier: MIT
// The launcher: answers --help and --version, opens the display, and runs the program's WinMain.
#include "formats/utf.h"
#include "kernel/module.h"
#include "user/startup.h"

#include <win/platform.h>

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// The program's merge of a game record into a player's PGN game (clock/merge_clock.cpp).
BOOL MergeClockFiles(const WCHAR* record, const WCHAR* pgn, std::string* output, std::string* note,
                     std::string* why);

#ifndef PENDRALL_VERSION
#define PENDRALL_VERSION "1.0.0"
#endif

namespace {

void PrintHelp() {
    std::printf(
        "Usage: pendrall [--help] [--version]\n"
        "       pendrall --merge-clock RECORD GAME.pgn\n"
        "A two-player game clock: tap your half of the screen to stop your clock and start your opponent's.\n"
        "\n"
        "--merge-clock writes GAME.pgn to standard output with the times of the game record RECORD (a .csv of\n"
        "the games folder) as {[%%clk h:mm:ss] [%%emt h:mm:ss]} after each move, its TimeControl and result.\n"
        "\n"
        "Keys:\n"
        "  Left Shift, A   side A's move (a tap on the top half)\n"
        "  Right Shift, L  side B's move (a tap on the bottom half)\n"
        "  Space           a tap on the half whose clock runs\n"
        "  Pause, P        the pause button\n"
        "  F2, Ctrl+N      a new game with the stored play time\n"
        "  F10             the NewGame menu\n"
        "  F11             full screen and back (Escape leaves it too)\n"
        "  Alt+/           the About box\n"
        "  Alt+F4          close the program\n"
        "  Ctrl+Z, Backspace  take back the last press\n"
        "\n"
        "Environment:\n"
        "  PENDRALL_SCREEN=WxH@DPI  size and dots per inch of the handheld screen (default 240x320@96,\n"
        "                           or 2 or 3 times that on a desktop scaled as much)\n"
        "  PENDRALL_SCALE=N         whole magnification of the desktop window (default: largest that fits)\n");
}

// The exit code once an answer was printed: 1 when it did not reach standard output (a full disk, a closed pipe).
int Written(const char* what) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "pendrall: cannot write %s: %s\n", what, std::strerror(errno));
    return 1;
}

// --merge-clock RECORD GAME.pgn: the merged game on stdout, one line on stderr for what went wrong.
int MergeClock(const char* record, const char* game) {
    // The program opens absolute paths only; a relative one is taken from the working folder, its "." and ".."
    // parts resolved by name (a link at the last step is still refused when it is opened).
    auto absolute = [](const char* path) {
        std::error_code error;
        std::filesystem::path whole = std::filesystem::absolute(path, error).lexically_normal();
        return plat::Utf8ToUtf16Lenient(error ? std::string(path) : whole.string());
    };
    std::u16string recordPath = absolute(record);
    std::u16string gamePath = absolute(game);
    std::string output, note, why;
    if (!MergeClockFiles(recordPath.c_str(), gamePath.c_str(), &output, &note, &why)) {
        std::fprintf(stderr, "pendrall: %s\n", why.c_str());
        return 1;
    }
    if (!note.empty()) std::fprintf(stderr, "pendrall: %s\n", note.c_str());
    std::fwrite(output.data(), 1, output.size(), stdout);
    return Written("the merged game");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--merge-clock")) {
        if (argc != 4) {
            std::fprintf(stderr, "pendrall: --merge-clock takes a game record and a PGN game (try --help)\n");
            return 2;
        }
        return MergeClock(argv[2], argv[3]);
    }
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintHelp();
            return Written("the help");
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("pendrall %s\n", PENDRALL_VERSION);
            return Written("the version");
        }
        std::fprintf(stderr, "pendrall: unknown option '%s' (try --help)\n", argv[i]);
        return 2;
    }
    // One heap for every thread: the short-lived helpers (fontconfig's start, the audio thread) would otherwise
    // each keep an arena of their own, resident for the rest of the run.
    mallopt(M_ARENA_MAX, 1);
    std::string error;
    if (!plat::PlatformStart(&error)) {
        std::fprintf(stderr, "pendrall: cannot open the display: %s\n", error.c_str());
        return 1;
    }
    WCHAR noCommandLine[1] = {0};
    int code = WinMain(plat::ModuleMain(), nullptr, noCommandLine, SW_SHOW);
    plat::PlatformShutdown();
    return code;
}
