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
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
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
