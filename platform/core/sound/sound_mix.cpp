// SPDX-License-Identifier: MIT
// Conversion to the output format and the copy loop of the audio callback.
#include "sound/sound_mix.h"

#include <algorithm>
#include <cstdint>

namespace plat {

namespace {

// One input frame as a mono 16-bit value.
int Sample(const WavSound& sound, size_t frame) {
    // Nothing here checks the range, so callers pass a frame below sound.Frames().
    const uint8_t* p = sound.samples.data() + frame * sound.BytesPerFrame();
    auto one = [&](const uint8_t* s) {
        // Eight-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512;
        // 16-bit ones are read low byte first.
        return sound.bitsPerSample == 8 ? (int(s[0]) - 128) * 256 : int(int16_t(uint16_t(s[0] | s[1] << 8)));
    };
    if (sound.channels == 1) return one(p);
    return (one(p) + one(p + sound.bitsPerSample / 8)) / 2;
}

}  // namespace

size_t MixFrames(const WavSound& sound) {
    const uint64_t inFrames = sound.Frames();
    if (!inFrames || !sound.sampleRate) return 0;
    // Rounds down: 44100 frames at 44100 Hz become 48000, and one frame at 96000 Hz becomes none.
    return size_t(std::min<uint64_t>(inFrames * kMixRate / sound.sampleRate, SIZE_MAX));
}

bool ConvertToMix(const WavSound& sound, std::vector<int16_t>& out) {
    const uint64_t inFrames = sound.Frames();
    const uint64_t outFrames = MixFrames(sound);
    // Checked before the resize, so a refusal leaves `out` as it was.
    if (outFrames > kMaxMixFrames) return false;
    out.resize(size_t(outFrames));
    for (uint64_t i = 0; i < outFrames; ++i) {
        // Output frame i sits at input position i * rate / kMixRate, always below inFrames.
        uint64_t at = i * sound.sampleRate;
        size_t index = size_t(at / kMixRate);
        int64_t fraction = int64_t(at % kMixRate);
        int a = Sample(sound, index);
        // The last input frame has no successor, so it is held. At 24000 Hz, output frame 1 gets
        // index 0 and fraction 24000, halfway between frames 0 and 1.
        int b = index + 1 < inFrames ? Sample(sound, index + 1) : a;
        out[i] = int16_t(a + (b - a) * fraction / kMixRate);
    }
    return true;
}

bool MixInto(Voice& voice, int16_t* out, size_t count) {
    bool ended = false;
    size_t done = 0;
    while (done < count && voice.data) {
        size_t n = std::min(count - done, voice.frames - voice.position);
        std::copy_n(voice.data + voice.position, n, out + done);
        done += n;
        voice.position += n;
        if (voice.position < voice.frames) break;
        // The test of `frames` keeps an empty looping voice from spinning here forever.
        if (voice.loop && voice.frames) {
            voice.position = 0;
        } else {
            // Clearing sets `data` to null, which also ends the loop.
            voice = Voice{};
            ended = true;
        }
    }
    std::fill(out + done, out + count, int16_t(0));
    return ended;
}

}  // namespace plat
