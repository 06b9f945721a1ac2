// SPDX-License-Identifier: MIT
// The settings store: AccessSettingDword and LoadPlayTime over the per-user registry.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "clock/game_state.h"
#include "formats/regedit.h"
#include "registry/registry.h"
#include "settings/settings_store.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tests that drive the settings store from both ends: values go in through raw registry calls,
// through the store's own writes or as hand-made file text, and come out through its readers or by
// parsing the file. The fixture resets the registry and deletes its folder before each test, so a
// test starts with nothing stored. Results land in the shared gameState, in output arguments and
// in captured stderr, whose wording is compared exactly in several tests. Some tests change
// environment variables and put them back at their end, because later tests run in the same
// process.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall";

// Gives an empty string when the file is missing or cannot be opened, so a caller that compares
// contents sees a mismatch rather than an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stores a value straight through the registry, with any type and size.
void Store(const char16_t* name, DWORD type, std::vector<uint8_t> data) {
    HKEY key;
    // Opens the key when it is already there, so several stores in one test add up under the same
    // key. A failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane\\Pendrall", 0, nullptr, REG_OPTION_NON_VOLATILE, 0,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Lays the number out low byte first, as REG_DWORD data is kept: 601 (0x259) becomes 59 02 00 00.
void StoreDword(const char16_t* name, DWORD value) {
    Store(name, REG_DWORD,
          {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
           static_cast<uint8_t>(value >> 24)});
}

// Parses the file's text afresh instead of asking the registry calls, so a test sees what really
// reached the disk. It uses EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value.
plat::RegistryModel OnDisk() {
    plat::RegistryModel model;
    std::string error;
    EXPECT_TRUE(plat::ParseRegistryText(ReadText(plat::RegistryFilePath()), model, &error)) << error;
    return model;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { plat::RegistryReset(); }
    // Back to a machine that has never run the program.
    static void Forget() {
        plat::RegistryReset();
        // The whole folder around the registry file goes, with any ".bad-" copies beside it, so
        // the configuration directory must be a scratch one when these tests run. A folder that
        // does not exist is no error.
        fs::remove_all(fs::path(plat::RegistryFilePath()).parent_path());
    }
};

TEST_F(SettingsStoreTest, LoadPlayTimeTakesOnly1To600) {
    // Covers both edges of the range and the step beyond each: 0 and 601 fall back to 5 minutes, 1
    // and 600 are kept. The two largest values have the top bit set and would turn negative as a
    // signed INT, so they must be refused as well.
    const struct {
        std::optional<DWORD> stored;
        INT minutes;
        BOOL taken;
    } cases[] = {
        {0u, 5, FALSE},          {1u, 1, TRUE},           {75u, 75, TRUE},
        {600u, 600, TRUE},       {601u, 5, FALSE},        {0x80000000u, 5, FALSE},
        {0xFFFFFFFFu, 5, FALSE}, {std::nullopt, 5, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
        Forget();
        if (c.stored) StoreDword(u"PlayTime", *c.stored);
        // 77 is neither the default nor a stored value in the table, so a load that leaves the
        // field untouched is caught.
        gameState.playMinutes = 77;
        EXPECT_EQ(LoadPlayTime(), c.taken);
        EXPECT_EQ(gameState.playMinutes, c.minutes);
    }
}

TEST_F(SettingsStoreTest, AnOptionIsOnOnlyWhenStoredAsExactly1) {
    // Separates a read that succeeds from an option that is on: a stored 2 is read back as 2 with
    // TRUE, yet does not count as on.
    const struct {
        std::optional<DWORD> stored;
        BOOL readSucceeds;
        bool on;
    } cases[] = {
        {0u, TRUE, false},
        {1u, TRUE, true},
        {2u, TRUE, false},
        {std::nullopt, FALSE, false},
    };
    for (const char16_t* name : {u"DisablePowerSave", u"DisableGameOverSound"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
            Forget();
            if (c.stored) StoreDword(name, *c.stored);
            DWORD value = 0;
            BOOL read = AccessSettingDword(name, &value, 0);
            EXPECT_EQ(read, c.readSucceeds);
            if (c.stored) {
                EXPECT_EQ(value, *c.stored);
            }
            EXPECT_EQ(read && value == 1, c.on);
        }
    }
}

TEST_F(SettingsStoreTest, AWriteStoresADword) {
    DWORD value = 75;
    ASSERT_TRUE(AccessSettingDword(u"PlayTime", &value, 1));
    // Looks at the disk straight after the call, so a write has to be in the file by the time it
    // returns.
    plat::RegistryModel model = OnDisk();
    const plat::RegistryValue* stored = model.FindValue(kKey, "PlayTime");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->type, static_cast<uint32_t>(REG_DWORD));
    EXPECT_EQ(stored->data, (std::vector<uint8_t>{0x4b, 0, 0, 0}));
    // Pins the text form too: 75 is 0x4b, written as eight lower-case hex digits.
    EXPECT_NE(ReadText(plat::RegistryFilePath()).find("\"PlayTime\"=dword:0000004b\n"), std::string::npos);

    // Cleared first, so the 75 below can only come from the read.
    value = 0;
    EXPECT_TRUE(AccessSettingDword(u"PlayTime", &value, 0));
    EXPECT_EQ(value, 75u);
}

// Only a 4-byte dword is a number: "PlayTime"="3" once played 51 minutes (its bytes taken as one). Anything else
// counts as missing, and the trace says which value was passed over.
TEST_F(SettingsStoreTest, AValueOfAnotherTypeCountsAsMissingAndTheTraceSaysSo) {
    const struct {
        const char* label;
        DWORD type;
        std::vector<uint8_t> data;
        const char* traced;  // null: read as a number
    } cases[] = {
        {"dword", REG_DWORD, {30, 0, 0, 0}, nullptr},
        {"text \"3\"", REG_SZ, {'3', 0, 0, 0}, "type 1, 4 bytes"},
        {"4-byte binary", REG_BINARY, {30, 0, 0, 0}, "type 3, 4 bytes"},
        {"2-byte binary", REG_BINARY, {0x34, 0x12}, "type 3, 2 bytes"},
        {"empty binary", REG_BINARY, {}, "type 3, 0 bytes"},
        {"3-byte dword", REG_DWORD, {30, 0, 0}, "type 4, 3 bytes"},
        {"5-byte binary", REG_BINARY, {1, 2, 3, 4, 5}, "type 3, 5 bytes"},
        {"qword", REG_QWORD, {30, 0, 0, 0, 0, 0, 0, 0}, "type 11, 8 bytes"},
    };
    // The variable changes while the process runs, with "0" first, so the trace switch must not be
    // remembered from its first use.
    for (const char* trace : {"0", "1"}) {
        setenv("PENDRALL_TRACE", trace, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", PENDRALL_TRACE=" + trace);
            Forget();
            Store(u"PlayTime", c.type, c.data);
            // Both conditions count: the 4-byte binary has the right size but the wrong type, and
            // the 3-byte dword the reverse.
            const bool number = c.type == REG_DWORD && c.data.size() == 4;
            testing::internal::CaptureStderr();
            DWORD value = 0;
            EXPECT_EQ(AccessSettingDword(u"PlayTime", &value, 0), number);
            // A refused value must leave the caller's variable alone, here at 0.
            EXPECT_EQ(value, number ? 30u : 0u);
            gameState.playMinutes = 77;
            EXPECT_EQ(LoadPlayTime(), number);
            EXPECT_EQ(gameState.playMinutes, number ? 30 : 5);
            std::string said = testing::internal::GetCapturedStderr();
            std::string line = c.traced ? std::string("pendrall: setting PlayTime is not a 4-byte dword (") +
                                              c.traced + "); ignored\n"
                                        : std::string();
            // Two reads were captured, one direct and one inside LoadPlayTime, hence the line
            // twice. For the valid dword the line is empty, so nothing is expected in either mode.
            EXPECT_EQ(said, std::string(trace) == "1" ? line + line : "") << "one line per read, and only traced";
        }
    }
    unsetenv("PENDRALL_TRACE");
}

TEST_F(SettingsStoreTest, TheFirstReadCreatesTheEmptyKeyAndReadsNeverWrite) {
    ASSERT_FALSE(fs::exists(plat::RegistryFilePath()));
    DWORD value = 0;
    EXPECT_FALSE(AccessSettingDword(u"DisableGameOverSound", &value, 0));
    plat::RegistryModel model = OnDisk();
    const plat::RegistryKey* key = model.FindKey(kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->values.empty());
    // Goes through every key in the file, so a value left under a parent key would be noticed too.
    for (const auto& any : model.keys()) EXPECT_TRUE(any.values.empty()) << any.path;

    // Taken after the first read has created the key; the three reads below must leave the file
    // identical byte for byte.
    const std::string after = ReadText(plat::RegistryFilePath());
    EXPECT_FALSE(LoadPlayTime());
    EXPECT_FALSE(AccessSettingDword(u"DisablePowerSave", &value, 0));
    EXPECT_FALSE(AccessSettingDword(u"DisableGameOverSound", &value, 0));
    EXPECT_EQ(ReadText(plat::RegistryFilePath()), after);
}

TEST_F(SettingsStoreTest, AValueWrittenByOneProcessIsReadByAnother) {
    pid_t child = fork();
    if (child == 0) {
        DWORD minutes = 42;
        // Leaves by _exit so the child does not run the test runner's exit handlers or the
        // remaining tests; its exit code carries the result of the write.
        _exit(AccessSettingDword(u"PlayTime", &minutes, 1) ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // If fork or waitpid fails, status keeps its -1, which does not count as a normal exit, so the
    // test stops here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(LoadPlayTime());
    EXPECT_EQ(gameState.playMinutes, 42);
}

TEST_F(SettingsStoreTest, WithNoStoreReachableTheDefaultsHold) {
    // The variable must already be set, since a std::string cannot be built from a null pointer.
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    std::ofstream(saved + "/blocker") << "a file where a folder should be";
    // A path that runs through a regular file cannot be created, whatever rights the user has, so
    // both reads and writes must fail.
    setenv("XDG_CONFIG_HOME", (saved + "/blocker/config").c_str(), 1);
    DWORD value = 1;
    EXPECT_FALSE(AccessSettingDword(u"PlayTime", &value, 1));
    value = 0;
    EXPECT_FALSE(AccessSettingDword(u"DisablePowerSave", &value, 0));
    gameState.playMinutes = 77;
    EXPECT_FALSE(LoadPlayTime());
    EXPECT_EQ(gameState.playMinutes, 5);
    // Put back because the next test's clean-up and file access depend on this path.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(SettingsStoreTest, ADamagedFileGivesDefaultsUntilTheNextWrite) {
    const std::string file = plat::RegistryFilePath();
    fs::create_directories(fs::path(file).parent_path());
    // The first line is a key instead of the header, so the entire file is refused, even the
    // entries that look well formed. The temporary stream closes at the end of the statement,
    // which puts the text on disk before the first read.
    std::ofstream(file) << "[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n\"PlayTime\"=dword:1e\n"
                           "\"DisablePowerSave\"=dword:1\n";
    testing::internal::CaptureStderr();
    gameState.playMinutes = 77;
    EXPECT_FALSE(LoadPlayTime());
    EXPECT_EQ(gameState.playMinutes, 5);
    DWORD value = 0;
    EXPECT_FALSE(AccessSettingDword(u"DisablePowerSave", &value, 0));
    std::string said = testing::internal::GetCapturedStderr();
    // An exact match after two reads: the damage is reported once, not per read.
    EXPECT_EQ(said, "pendrall: settings file " + file + " is damaged (line 1: expected the REGEDIT4 header); using defaults\n");

    testing::internal::CaptureStderr();
    value = 1;
    EXPECT_TRUE(AccessSettingDword(u"DisableGameOverSound", &value, 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("pendrall: moved damaged settings file to " + file + ".bad-"),
              std::string::npos);
    value = 0;
    EXPECT_TRUE(AccessSettingDword(u"DisableGameOverSound", &value, 0));
    EXPECT_EQ(value, 1u);
    // The write began a new file, so the option from the damaged one is not carried over.
    EXPECT_FALSE(AccessSettingDword(u"DisablePowerSave", &value, 0));
}

// One line that cannot be read costs that line alone: the stored play time and option around it hold.
TEST_F(SettingsStoreTest, ABadLineIsSkippedAndTheSettingsAroundItHold) {
    const std::string file = plat::RegistryFilePath();
    fs::create_directories(fs::path(file).parent_path());
    // "garbage" is the fifth line, counting the header and the hand-written note, which is the
    // number the message must give.
    const std::string text = "REGEDIT4\n; tuned by hand\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n"
                             "\"PlayTime\"=dword:1e\ngarbage\n\"DisablePowerSave\"=dword:1\n";
    std::ofstream(file) << text;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadPlayTime());
    EXPECT_EQ(gameState.playMinutes, 30);
    DWORD value = 0;
    EXPECT_TRUE(AccessSettingDword(u"DisablePowerSave", &value, 0));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pendrall: settings file " + file + ": skipped line 5: expected a [key] or a value\n");
    EXPECT_EQ(ReadText(file), text) << "reads leave the file as it is";

    testing::internal::CaptureStderr();
    value = 1;
    EXPECT_TRUE(AccessSettingDword(u"DisableGameOverSound", &value, 1));
    std::string said = testing::internal::GetCapturedStderr();
    const std::string prefix = "pendrall: kept the settings file with its skipped lines as " + file + ".bad-";
    // Finding the prefix at position 0 means the output starts with it; the part after ".bad-" is
    // left open.
    ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
    // Cuts the copy's path out of the message, from where the file name starts up to the final
    // newline, and checks that the copy still holds the original text, bad line included.
    EXPECT_EQ(ReadText(said.substr(said.find(file), said.size() - said.find(file) - 1)), text);
    EXPECT_TRUE(LoadPlayTime());
    EXPECT_EQ(gameState.playMinutes, 30);
    EXPECT_TRUE(AccessSettingDword(u"DisablePowerSave", &value, 0));
    EXPECT_EQ(value, 1u);
    // The rewrite keeps the hand-written note but drops the unreadable line, which now lives only
    // in the copy.
    EXPECT_NE(ReadText(file).find("; tuned by hand\n"), std::string::npos) << ReadText(file);
    EXPECT_EQ(ReadText(file).find("garbage"), std::string::npos);
}

}  // namespace

namespace {

// What a game's set-up reads (the time control's six values and the game-over option) reads the file at most
// once, and what a tap reads (the keep-awake option) reads nothing while the file stays as it is.
TEST_F(SettingsStoreTest, AGameStartReadsTheFileOnceAndATapNotAtAll) {
    StoreDword(u"PlayTime", 30);
    StoreDword(u"TimeControl", 1);
    StoreDword(u"DisablePowerSave", 1);
    // As it is once the file system's clock has moved past the last write (a file read in the tick it was
    // written in is read again, in case it is written once more in that tick).
    struct timespec aged[2];
    clock_gettime(CLOCK_REALTIME, &aged[0]);
    aged[0].tv_sec -= 60;
    aged[1] = aged[0];
    ASSERT_EQ(utimensat(AT_FDCWD, plat::RegistryFilePath().c_str(), aged, 0), 0);

    // The counter is a running total, so only the difference across the calls matters.
    size_t before = plat::RegistryFileReads();
    EXPECT_TRUE(LoadTimeControl());
    EXPECT_FALSE(IsOptionStored(u"DisableGameOverSound"));
    // Zero is allowed as well, as the contents may still be held from the stores above.
    EXPECT_LE(plat::RegistryFileReads() - before, 1u);
    EXPECT_EQ(gameState.playMinutes, 30);
    EXPECT_EQ(gameState.nextTimeControl, 1);

    before = plat::RegistryFileReads();
    for (int tap = 0; tap < 20; ++tap) EXPECT_TRUE(IsOptionStored(u"DisablePowerSave"));
    // Repeats the set-up load within the same count: with the file unchanged, this must not read
    // it either.
    EXPECT_TRUE(LoadTimeControl());
    EXPECT_EQ(plat::RegistryFileReads() - before, 0u);
}

}  // namespace
