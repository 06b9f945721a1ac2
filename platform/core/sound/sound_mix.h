// SPDX-License-Identifier: MIT
// Sounds in the one output format, and the voice the audio device plays from (pure, no I/O).
#pragma once

#include "formats/wav.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Every sound is converted once, when it is cached, to mono signed 16-bit samples at this rate, so that the
// audio callback only copies.
inline constexpr int kMixRate = 48000;
// Longer sounds are refused rather than held in memory (5 minutes of output, about 29 MB).
inline constexpr size_t kMaxMixFrames = size_t(kMixRate) * 300;

// The number of output frames `sound` becomes.
size_t MixFrames(const WavSound& sound);
// Replaces `out` by `sound` in the output format: stereo averaged to mono, 8-bit widened, the rate changed by
// linear interpolation. False, with `out` unchanged, when the result would exceed kMaxMixFrames.
bool ConvertToMix(const WavSound& sound, std::vector<int16_t>& out);

// The sound being played: a view of converted samples and how far the device has taken them.
struct Voice {
    const int16_t* data = nullptr;  // null: silence
    size_t frames = 0;
    size_t position = 0;
    bool loop = false;  // start again at the end instead of falling silent
};

// Fills `out` with the voice's next `count` samples and silence after its end. True when the voice reached
// its end in this call; it is then cleared. Never allocates (it runs on the audio thread).
bool MixInto(Voice& voice, int16_t* out, size_t count);

}  // namespace plat
