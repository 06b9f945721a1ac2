// SPDX-License-Identifier: MIT
// RIFF/WAVE images: the PCM format and sample bytes of a sound file or WAVE resource (pure, no I/O).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plat {

// The PCM sound of a WAV image. 8-bit samples are unsigned, 16-bit ones signed little-endian; stereo frames
// hold the left sample first.
struct WavSound {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;       // 1 or 2
    uint16_t bitsPerSample = 0;  // 8 or 16
    std::span<const uint8_t> samples;  // whole frames only, inside the parsed bytes

    size_t BytesPerFrame() const { return size_t(channels) * bitsPerSample / 8; }
    size_t Frames() const { return BytesPerFrame() ? samples.size() / BytesPerFrame() : 0; }
};

// Reads a RIFF/WAVE image: chunks are walked with their odd-size padding, unknown chunks skipped. False, with
// `out` untouched, for anything but one well-formed PCM format chunk (8 or 16 bits, 1 or 2 channels) and one
// data chunk that both lie inside the RIFF chunk and inside `bytes`. Never reads outside `bytes`.
bool ParseWav(std::span<const uint8_t> bytes, WavSound* out);

}  // namespace plat
