// SPDX-License-Identifier: MIT
// Builders for RIFF/WAVE images and .res files holding them, for the sound tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wav_bytes {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// One chunk: id, size, body and the pad byte after an odd body (unless `pad` is false).
inline Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
    Bytes b(id, id + 4);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
    return b;
}

// A format chunk body; blockAlign 0 means the right one.
inline Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign = 0) {
    if (!blockAlign) blockAlign = uint16_t(channels * bits / 8);
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * blockAlign);
    Put16(b, blockAlign);
    Put16(b, bits);
    return b;
}

// "RIFF", size, "WAVE" and the chunks; `sizeDelta` is added to the RIFF size (to make it lie).
inline Bytes Riff(const std::vector<Bytes>& chunks, int64_t sizeDelta = 0) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(b, uint32_t(int64_t(body.size()) + sizeDelta));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A plain PCM WAV of the given samples (8-bit: one byte each; 16-bit: low byte first).
inline Bytes Pcm(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples) {
    return Riff({Chunk("fmt ", FmtBody(1, channels, rate, bits)), Chunk("data", samples)});
}

inline Bytes Samples16(const std::vector<int16_t>& values) {
    Bytes b;
    for (int16_t v : values) Put16(b, uint16_t(v));
    return b;
}

// A .res file: the leading empty entry, then one entry of type "WAVE" per (name, data).
inline Bytes ResOfWaves(const std::vector<std::pair<std::u16string, Bytes>>& waves) {
    Bytes b;
    auto align = [&b] {
        while (b.size() % 4) b.push_back(0);
    };
    // The empty entry: sizes 0 and 32, ordinal type and name 0.
    Put32(b, 0);
    Put32(b, 32);
    Put16(b, 0xFFFF), Put16(b, 0), Put16(b, 0xFFFF), Put16(b, 0);
    Put32(b, 0), Put16(b, 0), Put16(b, 0), Put32(b, 0), Put32(b, 0);
    for (const auto& [name, data] : waves) {
        Bytes names;
        for (char16_t c : std::u16string(u"WAVE")) Put16(names, c);
        Put16(names, 0);
        for (char16_t c : name) Put16(names, c);
        Put16(names, 0);
        while (names.size() % 4) names.push_back(0);
        Put32(b, uint32_t(data.size()));
        Put32(b, uint32_t(8 + names.size() + 16));
        b.insert(b.end(), names.begin(), names.end());
        Put32(b, 0);           // data version
        Put16(b, 0x1030);      // memory flags
        Put16(b, 0x0409);      // language
        Put32(b, 0), Put32(b, 0);  // version, characteristics
        b.insert(b.end(), data.begin(), data.end());
        align();
    }
    return b;
}

}  // namespace wav_bytes
