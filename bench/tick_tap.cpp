// SPDX-License-Identifier: MIT
// The two hot paths of a running game, each with its drawing and the presentation of the changed pixels: a clock
// tick (the running side's time and the status line) and a tap (the switch, its click and the full repaint).
// The real program runs in-process under the platform's manual clock and SDL's dummy drivers, in a throw-away
// HOME, so that nothing of the user's is read or written and no second instance is seen.
#include "clock/game_state.h"
#include "kernel/module.h"
#include "gdi/screen.h"
#include "resource.h"

#include <win/platform.h>
#include <win/testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr int kClientTop = 26;                       // the client area starts below the taskbar
constexpr int kSideAY = kClientTop + 50;             // a screen row inside side A's half
constexpr int kSideBY = kClientTop + 200;            // a screen row inside side B's half
constexpr INT kPlentyOfTime = 600 * 60;              // the longest play time, so no benchmark ends the game

HWND MainWindow() { return FindWindowW(u"Pendrall", u"Pendrall"); }

// Handles everything due, then shows the changed pixels, as one turn of the message loop does.
void RunLoopTurn() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    plat::ScreenPresent();
}

// Keeps both clocks far from zero, outside the measured time.
void TopUp(benchmark::State& state) {
    if (gameState.remainingA > 600 && gameState.remainingB > 600) return;
    state.PauseTiming();
    gameState.remainingA = gameState.remainingB = kPlentyOfTime;
    state.ResumeTiming();
}

void BM_Tick(benchmark::State& state) {
    RunLoopTurn();
    DWORD base = gameState.tickBase;
    for (auto _ : state) {
        platform_test::AdvanceClock(250);  // the clock timer's period: one WM_TIMER becomes due
        RunLoopTurn();
        TopUp(state);
    }
    if (!gameState.clockTimerId || (state.iterations() >= 4 && gameState.tickBase == base))
        state.SkipWithError("the clock did not run");
}

void BM_Tap(benchmark::State& state) {
    RunLoopTurn();
    INT moves = gameState.moveNumberA + gameState.moveNumberB;
    for (auto _ : state) {
        // The running side taps its own half.
        platform_test::Tap(120, gameState.activeSide ? kSideAY : kSideBY);
        RunLoopTurn();
        TopUp(state);
    }
    if (gameState.moveNumberA + gameState.moveNumberB - moves != INT(state.iterations()))
        state.SkipWithError("a tap did not switch the clocks");
}

BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Tap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The first idle turn starts the game; the second runs the benchmarks inside the program's own loop; then exit.
int g_idleTurn = 0;

void OnIdle() {
    switch (g_idleTurn++) {
    case 0:
        platform_test::Tap(120, kSideBY);  // the start tap
        break;
    case 1:
        benchmark::RunSpecifiedBenchmarks();
        PostMessageW(MainWindow(), WM_COMMAND, IDM_EXIT, 0);
        break;
    default:
        PostQuitMessage(0);
        break;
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
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string home = MakePrivateHome();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::AddCustomContext("screen", std::getenv("PENDRALL_SCREEN") ? std::getenv("PENDRALL_SCREEN")
                                                                          : "240x320@96");
    gameState.playMinutes = kPlentyOfTime / 60;  // the first game's play time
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
