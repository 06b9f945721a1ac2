// SPDX-License-Identifier: MIT
// PlaySoundW: resources, device files and the built-in sounds, the record, cut-off and stop, the samples the
// device really takes (SDL's disk driver), the device's lifetime, and no allocation on a repeated sound.
#include "sound/builtin_sounds.h"
#include "kernel/tick_source.h"
#include "kernel/device_path.h"
#include "user/message.h"
#include "kernel/module.h"
#include "sound/sound.h"
#include "sound/sound_mix.h"
#include "formats/wav.h"

#include "alloc_counter.h"
#include "wav_bytes.h"

#include <win/platform.h>
#include <win/testing.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace wav_bytes;
namespace fs = std::filesystem;


namespace {

// A 16-bit sound at the output rate comes out of the device sample for sample; no sample is 0, so that it
// stands out from the silence around it.
std::vector<int16_t> Pattern(size_t frames, int seed) {
    std::vector<int16_t> v(frames);
    // The remainder keeps values between 1000 and 20999, which fits int16_t. The seed only moves
    // the starting point: seed 1 begins at 8919, seed 2 at 16838.
    for (size_t i = 0; i < frames; ++i) v[i] = int16_t(1000 + (int(i) * 37 + seed * 7919) % 20000);
    return v;
}

// Mono, 16 bits and 48 kHz are already the output format, so conversion copies these samples
// unchanged and a capture can be compared with them directly.
Bytes Wav48k(const std::vector<int16_t>& samples) { return Pcm(1, 48000, 16, Samples16(samples)); }

// These constants are built from one another and are initialised in the order they are declared,
// so the patterns must stay above the WAV bytes, and those above kTestRes.
const std::vector<int16_t> kShort = Pattern(960, 1);    // 20 ms
const std::vector<int16_t> kLong = Pattern(96000, 2);   // 2 s
const Bytes kShortWav = Wav48k(kShort);
const Bytes kLongWav = Wav48k(kLong);
// A square wave alternating between 188 and 68 every 25 samples, 441 Hz at this rate. It needs
// both widening and resampling; its 952 frames become 2072 at the output rate.
const Bytes kEightBitWav = Pcm(1, 22050, 8, [] {
    Bytes b(952);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(128 + (i % 50 < 25 ? 60 : -60));
    return b;
}());
// BROKEN can be found by name but holds only a RIFF tag and a size field of 256 with nothing
// behind it, so it fails as a sound and not as a lookup.
const Bytes kTestRes = ResOfWaves({{u"SHORT", kShortWav},
                                   {u"LONG", kLongWav},
                                   {u"EIGHTBIT", kEightBitWav},
                                   {u"BROKEN", Bytes{'R', 'I', 'F', 'F', 0, 1, 0, 0}}});

// The module is made on the first call and shared by all tests in the process.
HINSTANCE TestModule() {
    static HINSTANCE module = plat::ModuleFromBytes(kTestRes);
    return module;
}

constexpr DWORD kResAsync = SND_RESOURCE | SND_ASYNC;

// Gives each test a closed device, an empty record and its own device folder contents, and undoes
// the clock and the files afterwards. Tests that need another audio driver change the variable
// before their first sound.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its driver when audio is initialised, which happens at the first sound, so
        // setting the variable here is early enough. The dummy driver needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A device left open under another driver would otherwise be used again, and its requests
        // would still be in the record.
        plat::SoundShutdown();
        platform_test::ClearSoundRecord();
        device_ = plat::DeviceFolder();
        ASSERT_FALSE(device_.empty());
    }
    void TearDown() override {
        plat::SoundShutdown();
        // Several tests switch to a manual clock; without this the next test would run with time
        // standing still.
        plat::ClockUseReal();
        // The error_code overload reports failure through its argument instead of throwing out of
        // the teardown.
        std::error_code ignored;
        fs::remove_all(device_, ignored);
    }

    // Writes a file below the device folder at a device path such as "\windows\type.wav".
    void PutDeviceFile(const std::string& relative, const Bytes& bytes) {
        // The relative path needs forward slashes and no leading one: joining an absolute path
        // would discard device_, and a backslash is an ordinary character in a POSIX file name.
        fs::path path = fs::path(device_) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }

    // Dispatches what the queue holds, timers included, as a message loop would between waits.
    static void Pump() {
        // PeekMessageW does not wait, so the loop ends as soon as nothing is due. Tests with a
        // manual clock advance it first and pump afterwards, so that a close timer that has come
        // due is dispatched.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    // The host folder that device paths are mapped into, as DeviceFolder() reports it. TearDown
    // deletes it with everything in it.
    std::string device_;
};

// ---- The record -------------------------------------------------------------------------------------------

TEST_F(SoundTest, RecordListsEveryRequestWithItsResult) {
    PutDeviceFile("sounds/a.wav", kShortWav);
    EXPECT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));
    EXPECT_TRUE(PlaySoundW(u"\\sounds\\a.wav", nullptr, SND_ASYNC));
    EXPECT_TRUE(PlaySoundW(u"\\sounds\\a.wav", nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, SND_ASYNC));
    EXPECT_FALSE(PlaySoundW(u"MISSING", TestModule(), kResAsync));
    EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(7), TestModule(), kResAsync));
    EXPECT_FALSE(PlaySoundW(u"\\sounds\\missing.wav", nullptr, SND_ASYNC));

    // What one record entry must hold. Refused requests are listed like accepted ones, flags are
    // kept exactly as passed, a null name becomes an empty string and an integer resource id
    // becomes "#7".
    struct Expected {
        std::u16string name;
        bool resource;
        DWORD flags;
        BOOL result;
    };
    const Expected expected[] = {
        {u"SHORT", true, kResAsync, TRUE},
        {u"\\sounds\\a.wav", false, SND_ASYNC, TRUE},
        {u"\\sounds\\a.wav", false, SND_FILENAME | SND_ASYNC, TRUE},
        {u"", false, SND_ASYNC, TRUE},
        {u"MISSING", true, kResAsync, FALSE},
        {u"#7", true, kResAsync, FALSE},
        {u"\\sounds\\missing.wav", false, SND_ASYNC, FALSE},
    };
    auto record = platform_test::SoundRecord();
    ASSERT_EQ(record.size(), std::size(expected));
    for (size_t i = 0; i < record.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record[i].name, expected[i].name);
        EXPECT_EQ(record[i].resource, expected[i].resource);
        EXPECT_EQ(record[i].flags, expected[i].flags);
        EXPECT_EQ(record[i].result, expected[i].result);
    }
    platform_test::ClearSoundRecord();
    EXPECT_TRUE(platform_test::SoundRecord().empty());
}

TEST_F(SoundTest, RecordIsABoundedRingKeepingTheLatest) {
    for (int i = 0; i < 70; ++i) {
        // Names are a letter from i % 26 and a digit from i / 26, so all 70 differ. With 64 kept,
        // the oldest left is i = 6, giving G0, and the newest is i = 69, giving R2.
        std::u16string name = u"\\none\\" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
        // No such files exist, so the calls fail; the result is ignored because the record takes
        // failures too.
        PlaySoundW(name.c_str(), nullptr, SND_ASYNC);
    }
    auto record = platform_test::SoundRecord();
    ASSERT_EQ(record.size(), 64u);
    EXPECT_EQ(record.front().name, u"\\none\\G0") << "the six oldest dropped out";
    EXPECT_EQ(record.back().name, u"\\none\\R2");
}

// ---- Resources and files ----------------------------------------------------------------------------------

TEST_F(SoundTest, ResourcesAndFilesStartTheirOwnSound) {
    EXPECT_FALSE(plat::SoundDeviceOpen()) << "nothing is opened before the first sound";
    ASSERT_TRUE(PlaySoundW(u"short", TestModule(), kResAsync)) << "resource names ignore case";
    EXPECT_TRUE(plat::SoundDeviceOpen());
    // The started length, counted in output frames, is how these tests tell which sound began: 960
    // for SHORT, 2072 for EIGHTBIT and 96000 for LONG.
    EXPECT_EQ(plat::SoundLastStartedFrames(), kShort.size());
    ASSERT_TRUE(PlaySoundW(u"EIGHTBIT", TestModule(), kResAsync));
    EXPECT_EQ(plat::SoundLastStartedFrames(), 952u * 48000 / 22050);
    PutDeviceFile("x/long.wav", kLongWav);
    ASSERT_TRUE(PlaySoundW(u"\\x\\long.wav", nullptr, SND_ASYNC));
    EXPECT_EQ(plat::SoundLastStartedFrames(), kLong.size());
    EXPECT_TRUE(plat::SoundPlaying());
}

TEST_F(SoundTest, TheProgramsOwnSoundsPlay) {
    for (const char16_t* name : {u"IDR_PUSH", u"IDR_POP", u"IDR_GAMEOVER"}) {
        // Copying each char16_t into a char is enough for the trace label because the names are
        // plain ASCII.
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        EXPECT_TRUE(PlaySoundW(name, plat::ModuleMain(), kResAsync));
        EXPECT_GT(plat::SoundLastStartedFrames(), 0u);
    }
    EXPECT_TRUE(PlaySoundW(u"IDR_PUSH", nullptr, kResAsync)) << "a null module is the program's own";
}

TEST_F(SoundTest, ANullNameStopsPlayback) {
    ASSERT_TRUE(PlaySoundW(u"LONG", TestModule(), kResAsync));
    EXPECT_TRUE(plat::SoundPlaying());
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, SND_ASYNC));
    EXPECT_FALSE(plat::SoundPlaying());
    // A stop also resets the started length to 0, so a later check cannot mistake the stopped
    // sound for a new one.
    EXPECT_EQ(plat::SoundLastStartedFrames(), 0u);
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, SND_ASYNC)) << "stopping when silent is fine";
}

TEST_F(SoundTest, SyncReturnsWhenTheSoundHasPlayed) {
    // In the Win32 API SND_SYNC is zero, so what makes this call wait is the absence of SND_ASYNC.
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), SND_RESOURCE | SND_SYNC));
    EXPECT_FALSE(plat::SoundPlaying());
}

TEST_F(SoundTest, NoStopRefusesWhileASoundPlays) {
    ASSERT_TRUE(PlaySoundW(u"LONG", TestModule(), kResAsync));
    EXPECT_FALSE(PlaySoundW(u"SHORT", TestModule(), kResAsync | SND_NOSTOP));
    // The refused request must leave the running sound alone: the length is still LONG's 96000,
    // not SHORT's 960.
    EXPECT_EQ(plat::SoundLastStartedFrames(), kLong.size());
    PlaySoundW(nullptr, nullptr, SND_ASYNC);
    // After the stop nothing is playing, so SND_NOSTOP has no reason left to refuse.
    EXPECT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync | SND_NOSTOP));
}

TEST_F(SoundTest, InvalidSoundsAreRefusedWithoutOpeningTheDevice) {
    // Well formed as a WAV file, but format tag 3 means floating-point samples, which are refused.
    Bytes floatWav = Riff({Chunk("fmt ", FmtBody(3, 1, 8000, 32)), Chunk("data", Bytes(8, 0))});
    Bytes truncated = kShortWav;
    // Half the bytes are gone while the sizes in the header still describe the whole sound.
    truncated.resize(truncated.size() / 2);
    const std::pair<const char*, Bytes> files[] = {
        {"text.wav", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty.wav", {}},
        {"float.wav", floatWav},
        {"truncated.wav", truncated},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        PutDeviceFile(name, bytes);
        // Widening the name character by character works because these file names are ASCII.
        EXPECT_FALSE(PlaySoundW((u"\\" + std::u16string(name, name + std::strlen(name))).c_str(), nullptr, SND_ASYNC));
    }
    fs::create_directories(fs::path(device_) / "folder.wav");
    EXPECT_FALSE(PlaySoundW(u"\\folder.wav", nullptr, SND_ASYNC)) << "a folder is no sound";
    EXPECT_FALSE(PlaySoundW(u"BROKEN", TestModule(), kResAsync));
    EXPECT_FALSE(PlaySoundW(u"SHORT", TestModule(), SND_MEMORY | SND_ASYNC)) << "sounds in memory: unsupported";
    // Sounds are looked up and checked before the device is touched, so after nothing but refusals
    // it is still closed. A delay of -1 means that no timer is pending, so no close was scheduled
    // either.
    EXPECT_FALSE(plat::SoundDeviceOpen());
    EXPECT_EQ(plat::MessageNextTimerDelay(), -1);
}

// ---- Device paths -----------------------------------------------------------------------------------------

TEST(DevicePath, MapsBelowTheDeviceFolder) {
    struct Case {
        std::u16string path;
        const char* host;  // null: refused
    };
    // Both slashes separate, and empty or "." parts vanish. A part that is exactly ".." is refused
    // even where the result would stay inside, while "a..b" and "..." are ordinary names. Letter
    // case is kept, U+00E9 becomes the UTF-8 bytes C3 A9, a lone surrogate has no UTF-8 form, and
    // a path with no parts left names no file.
    const Case cases[] = {
        {u"\\windows\\type.wav", "/dev/windows/type.wav"},
        {u"windows\\type.wav", "/dev/windows/type.wav"},
        {u"/windows/online.wav", "/dev/windows/online.wav"},
        {u"\\\\a\\\\b.wav", "/dev/a/b.wav"},
        {u"\\a\\.\\b.wav", "/dev/a/b.wav"},
        {u"\\a..b\\...", "/dev/a..b/..."},
        {u"\\Windows\\Type.WAV", "/dev/Windows/Type.WAV"},
        {u"\\caf\u00e9.wav", "/dev/caf\xc3\xa9.wav"},
        {u"\\..\\escape.wav", nullptr},
        {u"\\a\\..\\b.wav", nullptr},
        {u"a/../../b", nullptr},
        {u"\\windows\\..", nullptr},
        {u"", nullptr},
        {u"\\", nullptr},
        {u"\\.\\", nullptr},
        {std::u16string(u"\\x") + char16_t(0xD800), nullptr},
    };
    for (const Case& c : cases) {
        // Each UTF-16 unit is cut to a char here, which garbles non-ASCII paths but affects only
        // the trace label.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        // A refused path must leave the output string alone, so it starts with a text that no
        // mapping produces.
        std::string host = "unchanged";
        EXPECT_EQ(plat::DevicePathToHost("/dev", c.path, &host), c.host != nullptr);
        EXPECT_EQ(host, c.host ? c.host : "unchanged");
    }
    std::string host;
    EXPECT_FALSE(plat::DevicePathToHost("", u"\\a.wav", &host)) << "no device folder, no files";
}

TEST(DevicePath, ComparesWithoutCase) {
    EXPECT_TRUE(plat::SameDevicePath(u"\\windows\\type.wav", u"\\WINDOWS\\Type.Wav"));
    EXPECT_TRUE(plat::SameDevicePath(u"\\windows\\type.wav", u"windows//type.wav"));
    EXPECT_FALSE(plat::SameDevicePath(u"\\windows\\type.wav", u"\\windows\\online.wav"));
    EXPECT_FALSE(plat::SameDevicePath(u"\\windows\\type.wav", u"\\type.wav"));
    // The ".." is not resolved: doing so would make these two paths equal and let such a path
    // match a built-in sound.
    EXPECT_FALSE(plat::SameDevicePath(u"\\x\\..\\windows\\type.wav", u"\\windows\\type.wav"));
}

TEST(DevicePath, FolderFollowsTheDataHome) {
    // The test relies on its environment setting both XDG_DATA_HOME, asserted here, and HOME,
    // which is used below without a check.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data);
    EXPECT_EQ(plat::DeviceFolder(), std::string(data) + "/pendrall/device");
    // The pointer from getenv may no longer be valid once the variable is changed, so the text is
    // copied before unsetenv.
    std::string saved = data;
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plat::DeviceFolder(), std::string(std::getenv("HOME")) + "/.local/share/pendrall/device");
    setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(plat::DeviceFolder(), std::string(std::getenv("HOME")) + "/.local/share/pendrall/device")
        << "a relative XDG_DATA_HOME is ignored";
    // The fixture asks for the device folder in every SetUp, so later tests depend on this
    // variable being put back.
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(SoundTest, PathsThatClimbOutOfTheDeviceFolderAreRefused) {
    fs::create_directories(device_);
    // A playable file really exists at the place the paths climb to, so the refusals below cannot
    // be explained by a missing file.
    std::ofstream(fs::path(device_).parent_path() / "escape.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(kShortWav.data()), long(kShortWav.size()));
    EXPECT_FALSE(PlaySoundW(u"\\..\\escape.wav", nullptr, SND_ASYNC));
    EXPECT_FALSE(PlaySoundW(u"\\windows\\..\\..\\escape.wav", nullptr, SND_ASYNC));
    EXPECT_FALSE(PlaySoundW(u"\\..\\windows\\type.wav", nullptr, SND_ASYNC)) << "no built-in behind a '..'";
    // This file lies beside device_, where TearDown does not reach, so the test removes it itself.
    fs::remove(fs::path(device_).parent_path() / "escape.wav");
}

// ---- The built-in sounds ----------------------------------------------------------------------------------

TEST_F(SoundTest, BuiltInSoundsStandInForMissingDeviceFiles) {
    const size_t tick = plat::MixFrames(plat::BuiltinTick()), chirp = plat::MixFrames(plat::BuiltinChirp());
    // The two built-in sounds are told apart by length alone, so equal lengths would make the
    // checks below meaningless.
    ASSERT_NE(tick, chirp);
    struct Case {
        const char16_t* path;
        size_t frames;
    };
    for (const Case& c : {Case{u"\\windows\\type.wav", tick}, Case{u"\\windows\\online.wav", chirp},
                          Case{u"\\WINDOWS\\Type.Wav", tick}, Case{u"windows/online.wav", chirp}}) {
        EXPECT_TRUE(PlaySoundW(c.path, nullptr, SND_ASYNC));
        EXPECT_EQ(plat::SoundLastStartedFrames(), c.frames);
    }
    EXPECT_FALSE(PlaySoundW(u"\\windows\\other.wav", nullptr, SND_ASYNC)) << "only those two have stand-ins";
}

TEST_F(SoundTest, DeviceFilesWinOverTheBuiltInSounds) {
    PutDeviceFile("windows/type.wav", kShortWav);
    PutDeviceFile("windows/online.wav", kLongWav);
    EXPECT_TRUE(PlaySoundW(u"\\windows\\type.wav", nullptr, SND_ASYNC));
    EXPECT_EQ(plat::SoundLastStartedFrames(), kShort.size());
    EXPECT_TRUE(PlaySoundW(u"\\windows\\online.wav", nullptr, SND_ASYNC));
    EXPECT_EQ(plat::SoundLastStartedFrames(), kLong.size());
    // Rewriting truncates the file, so a path that has just played a good sound now holds four
    // bytes. Getting the tick shows that the earlier contents are not played again.
    PutDeviceFile("windows/type.wav", Bytes{'n', 'o', 'p', 'e'});
    EXPECT_TRUE(PlaySoundW(u"\\windows\\type.wav", nullptr, SND_ASYNC)) << "a broken device file is replaced";
    EXPECT_EQ(plat::SoundLastStartedFrames(), plat::MixFrames(plat::BuiltinTick()));
}

// Whatever makes a device sound unusable, the built-in sound plays in its place, at once and the same way for
// every cause; PENDRALL_TRACE=1 says in one line which file and why. A pipe would block an open() without
// O_NONBLOCK, and links are never followed, so none can lead out of the device folder.
TEST_F(SoundTest, EveryUnusableDeviceSoundFallsBackTheSameWay) {
    const fs::path windows = fs::path(device_) / "windows";
    const fs::path outside = fs::path(device_).parent_path() / "outside";
    // Returns a step to be run later. The bytes are captured by value because the argument is a
    // temporary that is gone by the time the step runs.
    auto file = [&](const Bytes& bytes) { return [&, bytes] { PutDeviceFile("windows/type.wav", bytes); }; };
    // One way to prepare the file. The step runs on a freshly deleted device folder, so it has to
    // create each folder it needs.
    struct Kind {
        const char* label;
        std::function<void()> make;
        const char* why;  // in the trace line; null for a sound that plays as it is
    };
    const Kind kinds[] = {
        {"a good sound", file(kShortWav), nullptr},
        {"missing", [] {}, "missing"},
        {"no folder either", [&] { fs::remove_all(device_); }, "missing"},
        {"malformed", file(Bytes{'n', 'o', 'p', 'e'}), "not a sound this platform plays"},
        {"empty", file({}), "not a sound this platform plays"},
        {"a folder", [&] { fs::create_directories(windows / "type.wav"); }, "not a regular file"},
        {"a pipe",
         [&] {
             fs::create_directories(windows);
             // ASSERT_EQ returns from the enclosing function, here only the lambda; the loop below
             // would carry on with the sound checks.
             ASSERT_EQ(mkfifo((windows / "type.wav").c_str(), 0600), 0);
         },
         "not a regular file"},
        {"too large",
         [&] {
             fs::create_directories(windows);
             std::ofstream(windows / "type.wav", std::ios::binary)
                 .write(reinterpret_cast<const char*>(kShortWav.data()), long(kShortWav.size()));
             // Grows a playable file to one byte past 16 MiB. The sound at its start stays intact,
             // so size is the only ground for refusing it.
             fs::resize_file(windows / "type.wav", (16u << 20) + 1);
         },
         "too large"},
        {"a link out of the device folder",
         [&] {
             fs::create_directories(outside);
             // The link's target is a good sound. If the link were followed, SHORT's 960 frames
             // would start instead of the tick.
             std::ofstream(outside / "good.wav", std::ios::binary)
                 .write(reinterpret_cast<const char*>(kShortWav.data()), long(kShortWav.size()));
             fs::create_directories(windows);
             fs::create_symlink(outside / "good.wav", windows / "type.wav");
         },
         "a symbolic link"},
        {"a link within the device folder",
         [&] {
             PutDeviceFile("good.wav", kShortWav);
             fs::create_directories(windows);
             // A relative link target counts from the folder holding the link, so this one leads
             // to good.wav in device_ itself. Staying inside the device folder does not make a
             // link acceptable.
             fs::create_symlink("../good.wav", windows / "type.wav");
         },
         "a symbolic link"},
        {"a linked folder",
         [&] {
             fs::create_directories(outside);
             std::ofstream(outside / "type.wav", std::ios::binary)
                 .write(reinterpret_cast<const char*>(kShortWav.data()), long(kShortWav.size()));
             fs::create_directories(device_);
             // Here the last part of the path is a regular file and the link sits one level above
             // it, so checking only the file itself would miss it.
             fs::create_directory_symlink(outside, windows);
         },
         "a symbolic link"},
    };
    const size_t tick = plat::MixFrames(plat::BuiltinTick());
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.label);
        fs::remove_all(device_);
        // remove_all deletes a link without following it, so the folder that links point to has to
        // be cleared separately.
        fs::remove_all(outside);
        kind.make();
        // Each file is played twice, untraced and then traced, so the fallback must also repeat
        // and must not depend on tracing. The switch has to take effect while the process runs.
        for (bool trace : {false, true}) {
            setenv("PENDRALL_TRACE", trace ? "1" : "0", 1);
            testing::internal::CaptureStderr();
            EXPECT_TRUE(PlaySoundW(u"\\windows\\type.wav", nullptr, SND_ASYNC));
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(plat::SoundLastStartedFrames(), kind.why ? tick : kShort.size());
            // Nothing may be printed when tracing is off, nor for a sound that plays as it is.
            if (!trace || !kind.why) {
                EXPECT_EQ(said, "");
                continue;
            }
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(said.rfind("pendrall: device sound \\windows\\type.wav: ", 0), 0u) << said;
            EXPECT_NE(said.find(kind.why), std::string::npos) << said;
            EXPECT_NE(said.find("; the built-in sound plays\n"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        unsetenv("PENDRALL_TRACE");
    }
    fs::remove_all(outside);
}

// Zero crossings per second of a stretch of 16-bit samples: twice the pitch of a pure tone.
double CrossingsPerSecond(const plat::WavSound& s, double from, double to) {
    // Joins two little-endian bytes and reinterprets them as signed. This holds only for 16-bit
    // mono data, where frame i begins at byte 2 * i.
    auto at = [&](size_t i) { return int16_t(uint16_t(s.samples[2 * i] | s.samples[2 * i + 1] << 8)); };
    size_t a = size_t(from * s.sampleRate), b = size_t(to * s.sampleRate), n = 0;
    // Counts sign changes between neighbours, with zero taken as positive, starting at a + 1 so
    // that the first sample has a predecessor. A 1000 Hz sine gives about 2000 per second.
    for (size_t i = a + 1; i < b; ++i) n += (at(i - 1) < 0) != (at(i) < 0);
    return n / (to - from);
}

TEST(BuiltinSounds, ATickAndARisingTwoNoteChirp) {
    const plat::WavSound& tick = plat::BuiltinTick();
    const plat::WavSound& chirp = plat::BuiltinChirp();
    for (const plat::WavSound* s : {&tick, &chirp}) {
        EXPECT_EQ(s->channels, 1);
        EXPECT_TRUE(s->bitsPerSample == 8 || s->bitsPerSample == 16);
        // Stops the test here on any other width, since the peak loop and CrossingsPerSecond both
        // read two bytes per frame.
        ASSERT_EQ(s->bitsPerSample, 16);
        int peak = 0;
        for (size_t i = 0; i < s->Frames(); ++i)
            peak = std::max(peak, std::abs(int(int16_t(uint16_t(s->samples[2 * i] | s->samples[2 * i + 1] << 8)))));
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped";
    }
    double tickSeconds = double(tick.Frames()) / tick.sampleRate;
    double chirpSeconds = double(chirp.Frames()) / chirp.sampleRate;
    EXPECT_LE(tickSeconds, 0.03);
    EXPECT_GT(chirpSeconds, 0.1);
    EXPECT_LT(chirpSeconds, 0.4);
    // Compares the first 35 percent with the stretch from 50 to 90 percent, leaving a gap for the
    // change of note. Crossings grow in proportion to pitch, so their ratio is the interval
    // between the notes.
    double first = CrossingsPerSecond(chirp, 0.0, chirpSeconds * 0.35);
    double second = CrossingsPerSecond(chirp, chirpSeconds * 0.5, chirpSeconds * 0.9);
    EXPECT_GT(second, first * 1.3) << "the second note is higher";
    // The same address means that a second call returns the existing object instead of building
    // another.
    EXPECT_EQ(&plat::BuiltinTick(), &tick) << "made once";
}

// ---- The device -------------------------------------------------------------------------------------------

TEST_F(SoundTest, NoDeviceMeansFalseAndNothingElse) {
    // SDL fails to initialise audio for a driver name it does not know, which imitates a machine
    // without sound.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(PlaySoundW(u"SHORT", TestModule(), kResAsync));
    EXPECT_FALSE(PlaySoundW(u"\\windows\\type.wav", nullptr, SND_ASYNC));
    EXPECT_FALSE(plat::SoundDeviceOpen());
    EXPECT_FALSE(plat::SoundPlaying());
    EXPECT_EQ(plat::SoundLastStartedFrames(), 0u);
    // The failed attempt must not leave SDL's audio subsystem initialised.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(plat::MessageNextTimerDelay(), -1) << "no close timer without a device";
    // Both requests are recorded although neither could play.
    auto record = platform_test::SoundRecord();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].result, FALSE);

    // The driver is chosen anew at each attempt, and one failure must not be remembered as final.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync)) << "a later sound tries again";
}

// Reads what SDL's disk driver wrote: the device's samples, mono 16-bit at the output rate.
std::vector<int16_t> ReadCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Where `part` starts in `whole`, or npos.
size_t Find(const std::vector<int16_t>& whole, const std::vector<int16_t>& part) {
    auto it = std::search(whole.begin(), whole.end(), part.begin(), part.end());
    return it == whole.end() ? std::string::npos : size_t(it - whole.begin());
}

// Runs the same fixture on SDL's disk driver, which writes the device's samples to a file, so that
// tests can compare what was really played.
class DiskCaptureTest : public SoundTest {
protected:
    void SetUp() override {
        // The base goes first: it sets device_, which the capture's name is made from, and selects
        // the dummy driver, which is then replaced.
        SoundTest::SetUp();
        capture_ = device_ + "-capture.raw";
        // The capture lies beside the device folder, and opening a file does not create its
        // parent, so that folder must exist before the first sound.
        fs::create_directories(fs::path(device_).parent_path());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
    }
    void TearDown() override {
        // The base closes the device first, so the capture is no longer being written when it is
        // deleted.
        SoundTest::TearDown();
        std::remove(capture_.c_str());
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // Closes the device, which writes out the last buffer, and reads the capture.
    std::vector<int16_t> Capture() {
        plat::SoundShutdown();
        return ReadCapture(capture_);
    }
    std::string capture_;
};

TEST_F(DiskCaptureTest, TheDeviceTakesTheSoundsSamples) {
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), SND_RESOURCE | SND_SYNC));
    std::vector<int16_t> got = Capture();
    size_t at = Find(got, kShort);
    ASSERT_NE(at, std::string::npos) << "captured " << got.size() << " samples";
    // Together with the check after it, this requires zeros on both sides, so the capture holds
    // the sound once and nothing else.
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + long(at), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(got.begin() + long(at + kShort.size()), got.end(), [](int16_t v) { return v == 0; }))
        << "silence after the end";
}

TEST_F(DiskCaptureTest, EightBitSoundsArriveConverted) {
    plat::WavSound wav;
    ASSERT_TRUE(plat::ParseWav(kEightBitWav, &wav));
    std::vector<int16_t> expected;
    // The expected samples come from calling the parser and converter directly, so the test covers
    // the way from PlaySoundW to the device rather than the conversion arithmetic.
    ASSERT_TRUE(plat::ConvertToMix(wav, expected));
    ASSERT_TRUE(PlaySoundW(u"EIGHTBIT", TestModule(), SND_RESOURCE | SND_SYNC));
    ASSERT_TRUE(PlaySoundW(u"EIGHTBIT", TestModule(), SND_RESOURCE | SND_SYNC));
    std::vector<int16_t> got = Capture();
    size_t first = Find(got, expected);
    ASSERT_NE(first, std::string::npos);
    // The second search begins behind the first match, otherwise it would find the same copy
    // again.
    std::vector<int16_t> rest(got.begin() + long(first + expected.size()), got.end());
    EXPECT_NE(Find(rest, expected), std::string::npos) << "the cached copy plays the same samples";
}

TEST_F(DiskCaptureTest, ANewSoundCutsOffTheOneStillPlaying) {
    ASSERT_TRUE(PlaySoundW(u"LONG", TestModule(), kResAsync));
    // Being synchronous, this call returns only after SHORT has played to its end, so closing the
    // device in Capture cannot cut it short.
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), SND_RESOURCE | SND_SYNC));
    std::vector<int16_t> got = Capture();
    size_t at = Find(got, kShort);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, kLong.size()) << "the short sound did not wait for the long one";
    EXPECT_TRUE(std::all_of(got.begin() + long(at + kShort.size()), got.end(), [](int16_t v) { return v == 0; }))
        << "nothing of the long sound after the short one";
    EXPECT_EQ(Find(got, kLong), std::string::npos);
}

TEST_F(DiskCaptureTest, BuiltInTickReachesTheDevice) {
    std::vector<int16_t> expected;
    ASSERT_TRUE(plat::ConvertToMix(plat::BuiltinTick(), expected));
    // The test puts no such file in the device folder, so the built-in sound is what plays.
    ASSERT_TRUE(PlaySoundW(u"\\windows\\type.wav", nullptr, SND_SYNC));
    EXPECT_NE(Find(Capture(), expected), std::string::npos);
}

TEST_F(SoundTest, RepeatingASoundWhileTheDeviceIsOpenDoesNotAllocate) {
    // Both sounds are played once before counting, so that opening the device and preparing their
    // samples, which may allocate, is already done.
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));
    ASSERT_TRUE(PlaySoundW(u"LONG", TestModule(), kResAsync));
    ASSERT_TRUE(plat::SoundDeviceOpen());
    // Counting every thread takes in the audio callback as well as the caller.
    alloc_counter::Start(alloc_counter::Threads::All);
    for (int i = 0; i < 20; ++i) {
        PlaySoundW(u"SHORT", TestModule(), kResAsync);
        PlaySoundW(u"LONG", TestModule(), kResAsync);
        PlaySoundW(nullptr, nullptr, SND_ASYNC);
    }
    EXPECT_EQ(alloc_counter::Stop(), 0);
    // Two requests before the loop and 20 * 3 within it make 62, still under the record's 64, so
    // none has dropped out. The record is read after counting stops because returning it may
    // allocate.
    EXPECT_EQ(platform_test::SoundRecord().size(), 62u);
}

// ---- Closing after silence --------------------------------------------------------------------------------

constexpr uint64_t kClose = plat::kSoundIdleCloseMs;

TEST_F(SoundTest, TheDeviceClosesSoonAfterTheLastSoundEnded) {
    platform_test::UseManualClock(10000);
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));  // ends at 10020
    ASSERT_TRUE(plat::SoundDeviceOpen());
    // The close is due at 10020 + kClose, so this stops one millisecond short of it.
    platform_test::AdvanceClock(20 + kClose - 1);
    Pump();
    EXPECT_TRUE(plat::SoundDeviceOpen()) << "1 ms before the close";
    platform_test::AdvanceClock(1);
    Pump();
    EXPECT_FALSE(plat::SoundDeviceOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no audio thread remains";
    EXPECT_EQ(plat::MessageNextTimerDelay(), -1) << "and no timer";

    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));
    EXPECT_TRUE(plat::SoundDeviceOpen()) << "the next sound opens it again";
}

TEST_F(SoundTest, TheDeviceStaysClosedLessThanASecondAfterASound) {
    static_assert(plat::kSoundIdleCloseMs < 1000, "a tapped game's clicks must not keep the device open");
    platform_test::UseManualClock(0);
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));
    // SHORT ends at 20, so its close is due at 20 + kClose and has to fall within these 1000 ms.
    platform_test::AdvanceClock(1000);
    Pump();
    EXPECT_FALSE(plat::SoundDeviceOpen());
}

TEST_F(SoundTest, EachNewSoundRestartsTheSilence) {
    platform_test::UseManualClock(0);
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));  // ends at 20
    // The second sound starts at 20 + kClose / 2, while the close for the first is still pending,
    // and has to push that close back. The steps below add up exactly only for an even kClose,
    // because the halves round down.
    platform_test::AdvanceClock(20 + kClose / 2);
    Pump();
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync));  // ends at 40 + kClose / 2
    platform_test::AdvanceClock(1 + kClose / 2);  // 1 ms past the first sound's close
    Pump();
    EXPECT_TRUE(plat::SoundDeviceOpen()) << "past the first sound's close, before the second's";
    platform_test::AdvanceClock(18 + kClose / 2);  // 1 ms before the second's
    Pump();
    EXPECT_TRUE(plat::SoundDeviceOpen());
    platform_test::AdvanceClock(1);
    Pump();
    EXPECT_FALSE(plat::SoundDeviceOpen());
}

TEST_F(SoundTest, SilenceCountsFromAStopNotFromTheEndTheSoundWouldHaveHad) {
    platform_test::UseManualClock(0);
    ASSERT_TRUE(PlaySoundW(u"LONG", TestModule(), kResAsync));  // would end at 2000
    platform_test::AdvanceClock(100);
    PlaySoundW(nullptr, nullptr, SND_ASYNC);
    // The stop at 100 makes the close due at 100 + kClose; counted from LONG's own end it would be
    // 2000 + kClose and the device would still be open.
    platform_test::AdvanceClock(kClose);
    Pump();
    EXPECT_FALSE(plat::SoundDeviceOpen());
}

TEST_F(SoundTest, ALoopingSoundKeepsTheDeviceOpenUntilStopped) {
    platform_test::UseManualClock(0);
    ASSERT_TRUE(PlaySoundW(u"SHORT", TestModule(), kResAsync | SND_LOOP));
    // 20 seconds are a thousand rounds of the 20 ms sound. Pumping after each step gives a close
    // timer based on the sound's length the chance to fire.
    for (int i = 0; i < 4; ++i) {
        platform_test::AdvanceClock(5000);
        Pump();
    }
    EXPECT_TRUE(plat::SoundDeviceOpen());
    EXPECT_TRUE(plat::SoundPlaying());
    PlaySoundW(nullptr, nullptr, SND_ASYNC);
    // The silence starts with the stop, so exactly kClose later the close is due.
    platform_test::AdvanceClock(kClose);
    Pump();
    EXPECT_FALSE(plat::SoundDeviceOpen());
}

}  // namespace
