// SPDX-License-Identifier: MIT
// Conversion of sounds to the output format, and the copy loop the audio callback runs.
#include "sound/sound_mix.h"

#include "wav_bytes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wav_bytes;

namespace {

// Builds a WavSound straight from its fields, without a parser, so that a case can pair any rate,
// width and channel count with raw interleaved sample bytes.
plat::WavSound Sound(uint32_t rate, uint16_t channels, uint16_t bits, const Bytes& samples) {
    plat::WavSound s;
    s.sampleRate = rate;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.samples = samples;
    return s;
}

struct Conversion {
    const char* what;
    uint32_t rate;
    uint16_t channels, bits;
    Bytes input;
    std::vector<int16_t> expected;
};

TEST(SoundMix, ConvertsToMono16AtTheOutputRate) {
    static_assert(plat::kMixRate == 48000, "the cases below are written for 48 kHz");
    // The numbers follow from the format: (255 - 128) * 256 = 32512. At half the rate the midpoint
    // of 0 and 1000 is 500, and the last sample is repeated as it has no successor. Five samples
    // at 96 kHz make 2.5 frames, rounded down to 2.
    const Conversion cases[] = {
        {"8-bit is unsigned, centred on 128", 48000, 1, 8, {128, 255, 0, 129}, {0, 32512, -32768, 256}},
        {"16-bit at the output rate is copied", 48000, 1, 16, Samples16({-32768, 32767, 5}), {-32768, 32767, 5}},
        {"stereo is averaged", 48000, 2, 16, Samples16({1000, 3000, -32768, -32768}), {2000, -32768}},
        {"8-bit stereo", 48000, 2, 8, {255, 1, 128, 128}, {0, 0}},
        {"half the rate: every other sample interpolated", 24000, 1, 16, Samples16({0, 1000, -1000}),
         {0, 500, 1000, 0, -1000, -1000}},
        {"double the rate: every other sample dropped", 96000, 1, 16, Samples16({10, 20, 30, 40, 50}), {10, 30}},
        {"a third of the rate", 16000, 1, 16, Samples16({0, 300}), {0, 100, 200, 300, 300, 300}},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten sevens are more than the longest result, six samples, so a conversion that appended
        // or left old entries behind would fail the comparison.
        std::vector<int16_t> out{7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        plat::WavSound sound = Sound(c.rate, c.channels, c.bits, c.input);
        ASSERT_TRUE(plat::ConvertToMix(sound, out));
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(plat::MixFrames(sound), c.expected.size());
    }
}

TEST(SoundMix, TheProgramsSoundRatesGiveWholeDurations) {
    Bytes push(952, 128), gameOver(27434, 128);
    // The division rounds down: 952 frames become 2072, and the 27434 below become 119440. Both
    // products still fit in 32 unsigned bits.
    EXPECT_EQ(plat::MixFrames(Sound(22050, 1, 8, push)), 952u * 48000 / 22050);
    EXPECT_EQ(plat::MixFrames(Sound(11025, 1, 8, gameOver)), 27434u * 48000 / 11025);
}

TEST(SoundMix, RefusesSoundsBeyondTheLengthLimit) {
    // Six minutes of 8 kHz 8-bit mono: small as a file, too long to hold at the output rate.
    Bytes long_(8000 * 360, 128);
    // 2,880,000 input frames would become 17,280,000 at 48 kHz. A refusal has to leave the
    // caller's vector as it was, hence the recognisable contents.
    std::vector<int16_t> out{1, 2, 3};
    EXPECT_FALSE(plat::ConvertToMix(Sound(8000, 1, 8, long_), out));
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3}));
}

TEST(SoundMix, CopiesTheVoiceThenSilence) {
    const int16_t samples[] = {1, 2, 3, 4, 5};
    plat::Voice voice{samples, 5, 0, false};
    int16_t out[4];
    EXPECT_FALSE(plat::MixInto(voice, out, 4));
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(voice.position, 4u);
    // One sample is left, so this call plays it, pads with zeros and returns true. It also clears
    // data, which is why the next call yields only silence and false.
    EXPECT_TRUE(plat::MixInto(voice, out, 4)) << "the end is reached in this buffer";
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{5, 0, 0, 0}));
    EXPECT_EQ(voice.data, nullptr);
    EXPECT_FALSE(plat::MixInto(voice, out, 4));
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST(SoundMix, AnEndOnABufferBoundaryIsReportedOnce) {
    const int16_t samples[] = {9, 8};
    plat::Voice voice{samples, 2, 0, false};
    int16_t out[2];
    // The two samples fill the buffer exactly; the call that takes the last one reports the end,
    // not the following call.
    EXPECT_TRUE(plat::MixInto(voice, out, 2));
    EXPECT_FALSE(plat::MixInto(voice, out, 2));
}

TEST(SoundMix, ALoopingVoiceWrapsWithinABuffer) {
    const int16_t samples[] = {1, 2, 3};
    plat::Voice voice{samples, 3, 1, true};
    int16_t out[7];
    EXPECT_FALSE(plat::MixInto(voice, out, 7));
    // Playback starts at index 1 and wraps twice, so the next sample due is index 2. A looping
    // voice has no end to report.
    EXPECT_EQ(std::vector<int16_t>(out, out + 7), (std::vector<int16_t>{2, 3, 1, 2, 3, 1, 2}));
    EXPECT_EQ(voice.position, 2u);
}

TEST(SoundMix, AnEmptyVoiceEndsAtOnceEvenWhenLooping) {
    const int16_t samples[] = {0};
    // With zero frames a wrap makes no progress, so looping must not keep such a voice alive. The
    // fives show that silence is really written.
    for (bool loop : {false, true}) {
        plat::Voice voice{samples, 0, 0, loop};
        int16_t out[3] = {5, 5, 5};
        EXPECT_TRUE(plat::MixInto(voice, out, 3));
        EXPECT_EQ(std::vector<int16_t>(out, out + 3), (std::vector<int16_t>{0, 0, 0}));
    }
}

}  // namespace
