// SPDX-License-Identifier: MIT
// Opening the games window over a folder of 1,000 recorded games, until its first picture is shown, and closing
// it again. The real program runs in-process under SDL's dummy drivers in a throw-away HOME.
#include "kernel/module.h"
#include "gdi/screen.h"
#include "resource.h"

#include <win/platform.h>
#include <win/testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int kGames = 1000;
constexpr int kMoves = 80;

HWND MainWindow() { return FindWindowW(u"Pendrall", u"Pendrall"); }

int g_opened = 0;
int g_idleTurn = 0;

void BM_OpenGamesWindow(benchmark::State& state) {
    for (auto _ : state) {
        int before = g_opened;
        // Returns once the window has been shown and closed (the idle hook closes it).
        SendMessageW(MainWindow(), WM_COMMAND, IDM_GAMES, 0);
        if (g_opened != before + 1) state.SkipWithError("the games window did not open");
    }
}

BENCHMARK(BM_OpenGamesWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void OnIdle() {
    // Inside the games window's loop: it is open and drawn; closed at once.
    if (HWND games = FindWindowW(nullptr, u"Games")) {
        plat::ScreenPresent();
        ++g_opened;
        PostMessageW(games, WM_COMMAND, IDOK, 0);
        return;
    }
    switch (g_idleTurn++) {
    case 0:
        benchmark::RunSpecifiedBenchmarks();
        PostMessageW(MainWindow(), WM_COMMAND, IDM_EXIT, 0);
        break;
    default:
        PostQuitMessage(0);
        break;
    }
}

// 1,000 games of 80 moves each, as the program names and writes them.
void WriteGames(const std::string& data) {
    std::string folder = data + "/pendrall/games";
    std::filesystem::create_directories(folder);
    for (int g = 0; g < kGames; ++g) {
        char stem[64];
        std::snprintf(stem, sizeof stem, "%s/2026-%02d-%02d_%02d%02d%02d", folder.c_str(), 1 + g / 600 % 12,
                      1 + g / 24 % 25, g % 24, g % 60, (g * 7) % 60);
        std::ofstream csv(std::string(stem) + ".csv");
        csv << "move,side,colour,used_ms,left_ms,clock,note\n0,B,black,0,300000,0:05:00,start\n";
        for (int i = 1; i <= kMoves; ++i)
            csv << (i + 1) / 2 << (i % 2 ? ",A,white," : ",B,black,") << 1000 + i * 37 << "," << 300000 - i * 1500
                << ",0:04:00,\n";
        std::ofstream(std::string(stem) + ".pgn") << "[Date \"2026.01.01\"]\n[Time \"12:00:00\"]\n[TimeControl "
                                                     "\"300\"]\n[Result \"*\"]\n\n*\n";
    }
}

std::string MakePrivateHome() {
    char pattern[] = "/tmp/pendrall-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::string home = pattern;
    for (const char* sub : {"/config", "/data", "/runtime"}) std::filesystem::create_directories(home + sub);
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    WriteGames(home + "/data");
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string home = MakePrivateHome();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::AddCustomContext("games", std::to_string(kGames));
    platform_test::UseManualClock(1'000'000);
    platform_test::SetIdleHook(OnIdle);
    WCHAR commandLine[1] = {};
    int code = WinMain(plat::ModuleMain(), nullptr, commandLine, SW_SHOW);
    platform_test::SetIdleHook({});
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return code;
}
