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

// The answer to --help is the program's string 3999, in the user's language.
constexpr UINT kHelpText = 3999;

void PrintHelp() {
    // The platform hands out the stored characters with a size of 0: no length limit on the text.
    LPCWSTR stored = nullptr;
    int length = LoadStringW(plat::ModuleMain(), kHelpText, reinterpret_cast<LPWSTR>(&stored), 0);
    std::string text = plat::Utf16ToUtf8Lenient(std::u16string_view(stored, size_t(length > 0 ? length : 0)));
    std::fputs(text.c_str(), stdout);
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
