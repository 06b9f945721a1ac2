// SPDX-License-Identifier: MIT
// Fuzzes the WAV reader; what it accepts must lie inside the input.
#include "formats/wav.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::WavSound sound;
    if (plat::ParseWav(std::span<const uint8_t>(data, size), &sound)) {
        if (sound.samples.data() < data || sound.samples.data() + sound.samples.size() > data + size) std::abort();
        volatile uint8_t sink = 0;
        for (uint8_t b : sound.samples) sink = sink ^ b;
    }
    return 0;
}
