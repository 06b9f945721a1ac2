// SPDX-License-Identifier: MIT
// The RIFF/WAVE reader: accepted layouts, refused ones, and that nothing it returns lies outside its input.
#include "formats/wav.h"

#include "wav_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace wav_bytes;

namespace {

// Parses a copy held in a buffer of exactly its size, so that a read past the end is a read past the heap
// block (which the sanitizer build reports).
bool ParseExact(const Bytes& bytes, plat::WavSound* out) {
    // An empty input still gets a one-byte block, while the span below keeps length 0, so the
    // parser is given a real pointer and no byte it may read.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    // The copy is freed on return, so any samples left in `out` point into freed memory. Callers
    // may look at the result and at plain fields such as sampleRate, never at the samples.
    return plat::ParseWav(std::span<const uint8_t>(copy.get(), bytes.size()), out);
}

// An empty sound passes without a look at its pointer, which then means nothing. Otherwise the
// samples must start at or after the first input byte and may end exactly at the last one.
bool Inside(const plat::WavSound& sound, std::span<const uint8_t> bytes) {
    return sound.samples.empty() ||
           (sound.samples.data() >= bytes.data() && sound.samples.data() + sound.samples.size() <= bytes.data() + bytes.size());
}

const Bytes kFmt8 = Chunk("fmt ", FmtBody(1, 1, 22050, 8));
// Three bytes are an odd count, so a data chunk holding them ends with a pad byte unless Chunk is
// told to leave it out.
const Bytes kThreeSamples{0x80, 0xFF, 0x00};

// The sub-format GUID of PCM, after the format tag 1.
Bytes ExtensibleBody(uint16_t subFormat, uint16_t cbSize = 22, size_t size = 40) {
    // Tag 0xFFFE marks the extensible layout, in which the real format tag stands in the first two
    // bytes of the sub-format written below.
    Bytes b = FmtBody(0xFFFE, 2, 44100, 16);
    // cbSize counts the bytes that follow it: 2 + 4 + 16 = 22, the default.
    Put16(b, cbSize);
    Put16(b, 16);  // valid bits
    Put32(b, 3);   // channel mask
    Put16(b, subFormat);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    // The body is 16 + 2 + 2 + 4 + 2 + 14 = 40 bytes by now, so the default changes nothing, and a
    // size of 30 cuts it off inside the sub-format.
    b.resize(size);
    return b;
}

struct Accepted {
    const char* what;
    Bytes bytes;
    uint32_t rate;
    uint16_t channels, bits;
    size_t frames;
    size_t firstByte;  // offset of the first sample byte in `bytes`
};

TEST(WavParse, AcceptsWellFormedPcm) {
    // Four 16-bit samples are 8 bytes: two stereo frames or four mono ones.
    Bytes data16 = Samples16({1, -1, 300, -300});
    Bytes list = Chunk("LIST", Bytes(5, 'x'));  // odd size: a pad byte follows
    // Usually the first sample is at 12 (RIFF header) + 24 (format chunk) + 8 (data header) = 44.
    // The LIST chunk adds 8 + 5 + 1 = 14, giving 58; the extensible format adds 24, giving 68;
    // data placed first starts at 12 + 8 = 20. Nine bytes of 4-byte frames give two frames, and
    // the ninth byte is dropped.
    const Accepted cases[] = {
        {"8-bit mono", Pcm(1, 22050, 8, kThreeSamples), 22050, 1, 8, 3, 44},
        {"16-bit stereo", Pcm(2, 44100, 16, data16), 44100, 2, 16, 2, 44},
        {"16-bit mono at 11025", Pcm(1, 11025, 16, data16), 11025, 1, 16, 4, 44},
        {"unknown odd chunk before fmt", Riff({list, kFmt8, Chunk("data", kThreeSamples)}), 22050, 1, 8, 3, 58},
        {"data before fmt", Riff({Chunk("data", kThreeSamples), kFmt8}), 22050, 1, 8, 3, 20},
        {"last odd chunk without its pad byte", Riff({kFmt8, Chunk("data", kThreeSamples, false)}), 22050, 1, 8, 3, 44},
        {"trailing partial frame dropped", Pcm(2, 8000, 16, Bytes(9, 1)), 8000, 2, 16, 2, 44},
        {"empty data", Pcm(1, 8000, 8, {}), 8000, 1, 8, 0, 44},
        {"extensible PCM", Riff({Chunk("fmt ", ExtensibleBody(1)), Chunk("data", data16)}), 44100, 2, 16, 2, 68},
        {"wrong byte rate ignored", Riff({Chunk("fmt ", [] {
                                              Bytes f = FmtBody(1, 1, 8000, 8);
                                              // Offset 8 of the format body is the low byte of the
                                              // byte rate: 8000 is 0x1F40 and becomes 0x1F12, or
                                              // 7954.
                                              f[8] = 0x12;
                                              return f;
                                          }()),
                                          Chunk("data", kThreeSamples)}),
         8000, 1, 8, 3, 44},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.what);
        plat::WavSound sound;
        // Parsed from the row's own bytes and not through ParseExact, since the pointer check
        // below needs the samples to view a buffer that is still alive.
        ASSERT_TRUE(plat::ParseWav(c.bytes, &sound));
        EXPECT_EQ(sound.sampleRate, c.rate);
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.bitsPerSample, c.bits);
        EXPECT_EQ(sound.Frames(), c.frames);
        // Only whole frames may be returned: 2 frames of 2 channels at 16 bits are exactly 8
        // bytes.
        EXPECT_EQ(sound.samples.size(), c.frames * c.channels * c.bits / 8);
        if (c.frames) {
            EXPECT_EQ(sound.samples.data(), c.bytes.data() + c.firstByte);
        }
    }
}

TEST(WavParse, IgnoresBytesAfterTheRiffChunk) {
    // Resource data may be followed by padding; a data chunk past the RIFF end is not part of the sound.
    Bytes bytes = Pcm(1, 8000, 8, kThreeSamples);
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    plat::WavSound sound;
    ASSERT_TRUE(plat::ParseWav(bytes, &sound));
    EXPECT_EQ(sound.Frames(), 3u);

    // The RIFF size covers the format chunk alone. The data chunk appended after it is well formed
    // but out of reach, so the file counts as having none.
    Bytes hidden = Riff({kFmt8});
    Bytes data = Chunk("data", kThreeSamples);
    hidden.insert(hidden.end(), data.begin(), data.end());
    EXPECT_FALSE(plat::ParseWav(hidden, &sound));
}

struct Refused {
    const char* what;
    Bytes bytes;
};

TEST(WavParse, RefusesMalformedOrUnsupported) {
    Bytes data = Chunk("data", kThreeSamples);
    // Pairs a format body with a good data chunk, so that the format is the only reason for a
    // refusal.
    auto withFmt = [&](Bytes body) { return Riff({Chunk("fmt ", body), data}); };
    Bytes shortFmt = FmtBody(1, 1, 8000, 8);
    // Fourteen bytes end just before the bits-per-sample field.
    shortFmt.resize(14);
    Bytes notRiff = Pcm(1, 8000, 8, kThreeSamples);
    notRiff[0] = 'X';
    Bytes notWave = Pcm(1, 8000, 8, kThreeSamples);
    notWave[8] = 'A';
    Bytes truncated = Pcm(1, 8000, 8, kThreeSamples);
    // The RIFF size still counts the byte removed here.
    truncated.pop_back();
    Bytes chunkTooLong = Riff({kFmt8, Chunk("data", kThreeSamples)});
    // Offset 40 is 12 + 24 + 4, past the data chunk's id. The size goes from 3 to 200, far beyond
    // the RIFF end.
    chunkTooLong[40] = 200;  // the data chunk's size
    // Each row should break one rule. Hence the explicit block sizes: zero channels come with
    // block size 1, and the stereo 16-bit row says 2 where a frame takes 4.
    const Refused cases[] = {
        {"empty", {}},
        {"shorter than a RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"RIFF size beyond the bytes", truncated},
        {"RIFF size below 4", Riff({}, -1)},
        {"chunk size beyond the RIFF end", chunkTooLong},
        {"partial chunk header at the end", Riff({kFmt8, data, Bytes{'a', 'b', 'c', 'd'}})},
        {"no format chunk", Riff({data})},
        {"no data chunk", Riff({kFmt8})},
        {"two format chunks", Riff({kFmt8, kFmt8, data})},
        {"two data chunks", Riff({kFmt8, data, data})},
        {"format chunk too short", withFmt(shortFmt)},
        {"IEEE float", withFmt(FmtBody(3, 1, 8000, 32))},
        {"ADPCM", withFmt(FmtBody(2, 1, 8000, 4))},
        {"24-bit", withFmt(FmtBody(1, 1, 8000, 24))},
        {"12-bit", withFmt(FmtBody(1, 1, 8000, 12, 2))},
        {"no channels", withFmt(FmtBody(1, 0, 8000, 8, 1))},
        {"three channels", withFmt(FmtBody(1, 3, 8000, 8))},
        {"rate 0", withFmt(FmtBody(1, 1, 0, 8))},
        {"rate beyond 384 kHz", withFmt(FmtBody(1, 1, 1000000, 8))},
        {"block size not a frame", withFmt(FmtBody(1, 2, 8000, 16, 2))},
        {"extensible float", withFmt(ExtensibleBody(3))},
        {"extensible too short", withFmt(ExtensibleBody(1, 22, 30))},
        {"extensible with a small cbSize", withFmt(ExtensibleBody(1, 10))},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        plat::WavSound sound;
        // A rate that no row contains, so that a write to the output before the refusal would
        // show.
        sound.sampleRate = 1234;
        EXPECT_FALSE(ParseExact(c.bytes, &sound));
        EXPECT_EQ(sound.sampleRate, 1234u) << "the output is left alone";
    }
    EXPECT_FALSE(plat::ParseWav(Pcm(1, 8000, 8, kThreeSamples), nullptr));
}

TEST(WavParse, EveryShortenedFileIsRefused) {
    // Both odd chunks are padded, which makes 12 + 12 + 24 + 16 = 64 bytes. The RIFF size stays
    // that of the whole file, so even losing only the last pad byte is a refusal.
    Bytes whole = Riff({Chunk("LIST", Bytes(3, 'x')), kFmt8, Chunk("data", Bytes(7, 0x40))});
    for (size_t n = 0; n < whole.size(); ++n) {
        plat::WavSound sound;
        EXPECT_FALSE(ParseExact(Bytes(whole.begin(), whole.begin() + long(n)), &sound)) << "length " << n;
    }
}

TEST(WavParse, DamagedBytesNeverYieldSamplesOutsideTheInput) {
    Bytes whole = Riff({Chunk("LIST", Bytes(3, 'x')), Chunk("fmt ", FmtBody(1, 2, 8000, 16)),
                        Chunk("data", Samples16({1, 2, 3, 4, 5, 6}))});
    // Sets each of the 68 bytes in turn to four values, so that tags, sizes and samples all get
    // small and large wrong values.
    for (size_t at = 0; at < whole.size(); ++at) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x7F), uint8_t(0xFF)}) {
            Bytes damaged = whole;
            damaged[at] = value;
            // Copied here and not through ParseExact because the buffer must outlive the parse for
            // Inside to compare pointers.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[damaged.size()]);
            std::copy(damaged.begin(), damaged.end(), copy.get());
            std::span<const uint8_t> span(copy.get(), damaged.size());
            plat::WavSound sound;
            // Either result is acceptable: damage to a sample byte, for one, leaves a well-formed
            // file. Only what an accepted file returns is checked.
            if (plat::ParseWav(span, &sound)) {
                EXPECT_TRUE(Inside(sound, span)) << "byte " << at << " = " << int(value);
                EXPECT_EQ(sound.samples.size() % sound.BytesPerFrame(), 0u);
            }
        }
    }
}

}  // namespace
