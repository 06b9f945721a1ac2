// SPDX-License-Identifier: MIT
// The built-in sounds are synthesised rather than stored: a few lines of arithmetic instead of a blob.
#include "sound/builtin_sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat {

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double hz;
    double seconds;
    double attack;  // seconds of fade-in
    double decay;   // time constant of the exponential fade, seconds
};

// Appends the tones one after another as little-endian 16-bit samples, each faded in and out so that no
// step in the waveform clicks.
void Synthesise(std::initializer_list<Tone> tones, std::vector<uint8_t>& out) {
    for (const Tone& tone : tones) {
        int frames = int(tone.seconds * kRate);
        for (int i = 0; i < frames; ++i) {
            double t = double(i) / kRate;
            double left = tone.seconds - t;
            double envelope = std::min({1.0, t / tone.attack, left / 0.004}) * std::exp(-t / tone.decay);
            auto value = int16_t(std::lround(0.55 * 32767.0 * envelope * std::sin(2 * kPi * tone.hz * t)));
            out.push_back(uint8_t(uint16_t(value) & 0xFF));
            out.push_back(uint8_t(uint16_t(value) >> 8));
        }
    }
}

WavSound Make(std::initializer_list<Tone> tones, std::vector<uint8_t>& storage) {
    Synthesise(tones, storage);
    WavSound sound;
    sound.sampleRate = kRate;
    sound.channels = 1;
    sound.bitsPerSample = 16;
    sound.samples = storage;
    return sound;
}

}  // namespace

const WavSound& BuiltinTick() {
    static std::vector<uint8_t> storage;
    static const WavSound sound = Make({{2800.0, 0.018, 0.0005, 0.004}}, storage);
    return sound;
}

const WavSound& BuiltinChirp() {
    static std::vector<uint8_t> storage;
    static const WavSound sound = Make({{1046.5, 0.07, 0.003, 0.08}, {1568.0, 0.11, 0.003, 0.07}}, storage);
    return sound;
}

}  // namespace plat
