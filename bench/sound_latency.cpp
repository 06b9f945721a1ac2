// SPDX-License-Identifier: MIT
// How soon a click is heard: the time from PlaySoundW to the audio device's first take of the sound's samples,
// with the device closed (the sound opens it, as a tap after the last sound has played out does) and with it
// open.
// Each repetition is one sound, so the aggregates are over single sounds: the median is the typical delay and
// the max the worst seen. Both must stay well under 50 ms.
//
// The audio driver is SDL's choice (SDL_AUDIODRIVER picks one); where none opens, SDL's "dummy" driver stands
// in and the context line "audio_driver" says so.
#include "sound/sound.h"

#include <win/platform.h>
#include <win/testing.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kResAsync = SND_RESOURCE | SND_ASYNC;
constexpr int kWaitMs = 2000;  // a device that takes no samples for this long counts as broken

// Runs the platform's due timers, as the message loop would between waits.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Lets the silence after which the device closes pass on the platform clock, so that the platform closes the
// device as it does in a game; the decoded sounds stay cached, as they do in a game.
void SilenceUntilClosed() {
    PlaySoundW(nullptr, nullptr, SND_ASYNC);
    platform_test::AdvanceClock(plat::kSoundIdleCloseMs + 1000);
    Pump();
}

// Plays `name` and gives the seconds until the device took its first samples; false when it never did.
bool TimeFirstSamples(const char16_t* name, double* seconds) {
    if (!PlaySoundW(name, nullptr, kResAsync)) return false;
    int64_t ns = 0;
    if (!plat::SoundWaitFirstSamples(kWaitMs, &ns)) return false;
    *seconds = double(ns) / 1e9;
    return true;
}

double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

void BM_FirstSamplesDeviceClosed(benchmark::State& state) {
    for (auto _ : state) {
        SilenceUntilClosed();
        if (plat::SoundDeviceOpen()) {
            state.SkipWithError("the device did not close after the silence");
            break;
        }
        double seconds = 0;
        if (!TimeFirstSamples(u"IDR_PUSH", &seconds)) {
            state.SkipWithError("the device took no samples");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FirstSamplesDeviceOpen(benchmark::State& state) {
    double ignored = 0;
    if (!TimeFirstSamples(u"IDR_POP", &ignored)) {
        state.SkipWithError("no audio device");
        return;
    }
    // Across repetitions: each repetition is one call of this function.
    static int step = 0;
    for (auto _ : state) {
        // A sound asked for right after a device callback waits the longest; spreading the requests over the
        // buffer period measures the whole range instead of its worst end only.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (step++ * 3700) % 11000));
        double seconds = 0;
        if (!TimeFirstSamples(step % 2 ? u"IDR_PUSH" : u"IDR_POP", &seconds)) {
            state.SkipWithError("the device took no samples");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// The call itself: SND_ASYNC returns at once, whether the device is open or not.
void BM_PlaySoundCallDeviceOpen(benchmark::State& state) {
    double ignored = 0;
    if (!TimeFirstSamples(u"IDR_POP", &ignored)) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PlaySoundW(u"IDR_PUSH", nullptr, kResAsync));
}

BENCHMARK(BM_FirstSamplesDeviceClosed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstSamplesDeviceOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(200)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlaySoundCallDeviceOpen)->Unit(benchmark::kMicrosecond);

// Opens the device once with the environment's choice of driver, falling back to "dummy"; the driver's name.
std::string ChooseDriver() {
    double ignored = 0;
    bool opened = TimeFirstSamples(u"IDR_POP", &ignored);
    if (!opened) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        opened = TimeFirstSamples(u"IDR_POP", &ignored);
    }
    const char* name = opened ? SDL_GetCurrentAudioDriver() : nullptr;
    std::string driver = name ? name : "none";
    if (opened && driver == "dummy") driver += " (no sound card: SDL's timed stand-in)";
    SilenceUntilClosed();
    return driver;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform clock only moves when told, so the device closes exactly where the benchmark lets it.
    platform_test::UseManualClock(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("audio_driver", ChooseDriver());
    benchmark::AddCustomContext("device_buffer_frames", std::to_string(plat::kSoundBufferFrames));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::SoundShutdown();
    return 0;
}
