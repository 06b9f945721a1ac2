// SPDX-License-Identifier: MIT
// The RIFF/WAVE reader. Every offset is checked against the end of the RIFF chunk before it is read, so
// truncated or lying sizes are refused instead of read past.
#include "formats/wav.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxSampleRate = 384000;
// The tail of the PCM sub-format GUID, after its first two bytes (the format tag 1).
constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
bool Is(const uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// The format chunk's body; false unless it describes 8/16-bit mono or stereo PCM at a usable rate.
bool ReadFormat(std::span<const uint8_t> body, WavSound& sound) {
    if (body.size() < 16) return false;
    const uint8_t* p = body.data();
    uint16_t tag = Le16(p);
    sound.channels = Le16(p + 2);
    sound.sampleRate = Le32(p + 4);
    uint16_t blockAlign = Le16(p + 12);
    sound.bitsPerSample = Le16(p + 14);
    if (tag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID.
        if (body.size() < 40 || Le16(p + 16) < 22) return false;
        if (Le16(p + 24) != kFormatPcm || std::memcmp(p + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0) return false;
    } else if (tag != kFormatPcm) {
        return false;
    }
    if (sound.channels != 1 && sound.channels != 2) return false;
    if (sound.bitsPerSample != 8 && sound.bitsPerSample != 16) return false;
    if (sound.sampleRate == 0 || sound.sampleRate > kMaxSampleRate) return false;
    // The byte rate is redundant and often wrong in files written by hand; the block size is not.
    return blockAlign == sound.BytesPerFrame();
}

}  // namespace

bool ParseWav(std::span<const uint8_t> bytes, WavSound* out) {
    if (!out || bytes.size() < 12) return false;
    const uint8_t* base = bytes.data();
    if (!Is(base, "RIFF") || !Is(base + 8, "WAVE")) return false;
    uint32_t riffSize = Le32(base + 4);
    if (riffSize < 4 || riffSize > bytes.size() - 8) return false;
    const size_t end = size_t(riffSize) + 8;

    WavSound sound;
    bool haveFormat = false, haveData = false;
    size_t pos = 12;
    while (pos < end) {
        if (end - pos < 8) return false;
        const uint8_t* header = base + pos;
        uint32_t size = Le32(header + 4);
        size_t body = pos + 8;
        if (size > end - body) return false;
        std::span<const uint8_t> chunk = bytes.subspan(body, size);
        if (Is(header, "fmt ")) {
            if (haveFormat || !ReadFormat(chunk, sound)) return false;
            haveFormat = true;
        } else if (Is(header, "data")) {
            if (haveData) return false;
            sound.samples = chunk;
            haveData = true;
        }
        // An odd-sized chunk is followed by a pad byte; writers often leave it off the last chunk.
        pos = body + size + (size & 1u);
        if (pos > end) pos = end;
    }
    if (!haveFormat || !haveData) return false;
    size_t frameBytes = sound.BytesPerFrame();
    sound.samples = sound.samples.first(sound.samples.size() / frameBytes * frameBytes);
    *out = sound;
    return true;
}

}  // namespace plat
