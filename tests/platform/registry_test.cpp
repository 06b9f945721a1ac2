// SPDX-License-Identifier: MIT
// The per-user registry: the REGEDIT4 model and text, the Reg* functions over the file, and what happens to
// the file under damage, concurrent writers and writers killed mid-write.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "formats/regedit.h"
#include "kernel/tick_source.h"
#include "kernel/wait_sources.h"
#include "registry/registry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::RegistryModel;
using plat::RegistryValue;

namespace {

// The same key in two forms: the model and the file use the full path in UTF-8, while the Reg*
// functions take the root as a handle and the rest in UTF-16. The two must change together, and
// with them the paths spelled out in the file texts below.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall";
constexpr char16_t kSubKey[] = u"Software\\Orvane\\Pendrall";

// Takes ints so that the tables can list bytes without casts; each is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Puts the low byte of each unit first, whatever the host's own order, which is how string data is
// stored. With the terminator u"d" gives 64 00 00 00; without it the data stops after the last
// character, for strings that were stored unterminated.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text, bool terminator = true) {
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminator) out.insert(out.end(), {0, 0});
    return out;
}

// A file that cannot be opened reads as "", and empty text parses as an empty registry, so OnDisk
// cannot tell a missing file from an empty one.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Overwrites in place and takes no lock, as an editor might: an existing file stays the same file,
// and a symbolic link at the path is followed to its target. The stream is a temporary that closes
// at the end of the statement, so the text is in the file on return.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Asked for on each call and not kept, because the path follows XDG_CONFIG_HOME, which some tests
// change halfway through.
std::string File() { return plat::RegistryFilePath(); }
std::string Folder() { return fs::path(File()).parent_path().string(); }

// The registry as it is on disk now; fails the test when the file does not parse.
RegistryModel OnDisk() {
    RegistryModel model;
    std::string error;
    // Stricter than the Reg* functions, which skip a bad line and load the rest: here one bad line
    // fails the test, so whatever a save wrote has to parse in full.
    EXPECT_TRUE(plat::ParseRegistryText(ReadText(File()), model, &error)) << error;
    return model;
}

// Goes past the Reg* functions straight to the file, so a value that is only kept in memory for a
// later save does not show. nullopt stands for a missing value and for one that is not 4 bytes
// long; the type is not looked at.
std::optional<uint32_t> DwordOnDisk(const char* name) {
    RegistryModel model = OnDisk();
    const RegistryValue* value = model.FindValue(kKey, name);
    if (!value || value->data.size() != 4) return std::nullopt;
    // The bytes are stored low first, so 4b 00 00 00 gives 75. The last one is widened to unsigned
    // before its shift, since a shift by 24 in int could run into the sign bit.
    return value->data[0] | value->data[1] << 8 | value->data[2] << 16 | uint32_t{value->data[3]} << 24;
}

// Creates the key when it is missing, and that writes the file, so a test that needs the file
// untouched or absent must not open its key this way. An existing key is opened without a write.
// The caller closes the handle.
HKEY OpenKey(const char16_t* path = kSubKey, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    DWORD ignored;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                              disposition ? disposition : &ignored),
              ERROR_SUCCESS);
    return key;
}

// Hands over the DWORD's own memory, which on a little-endian machine is the low-byte-first order
// that DwordOnDisk puts together again.
LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Queries a value of any size in the usual two steps.
LONG Query(HKEY key, const char16_t* name, DWORD& type, std::vector<uint8_t>& data) {
    DWORD size = 0;
    // Without a buffer the call reports only the size and type, and that size is then used for the
    // allocation.
    LONG result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS) return result;
    // The filler makes a byte that the second call fails to write show up when the data is
    // compared.
    data.assign(size, 0xEE);
    return RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
}

// Runs `body` in a child process; its result is the child's exit status (0 for success).
int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    // _exit and not exit: the child is a copy of the test process, and a normal exit would run the
    // exit handlers and flush the output buffers it shares in copy with the parent a second time.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, for example 137 for SIGKILL (9), which
    // cannot be taken for the small step numbers that the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Each case starts from a registry that was never written, even when cases share one process.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory and disk are cleared together: the process holds the parsed file and values
        // waiting for a later save, so removing the folder alone could let one case see the
        // settings of the last. remove_all accepts a folder that does not exist.
        plat::RegistryReset();
        fs::remove_all(Folder());
    }
    void TearDown() override { plat::RegistryReset(); }
};

// ---- the text form ----

struct ParseCase {
    const char* label;
    std::string text;
    // What is looked up after the parse. An empty name asks for the key's default value, which the
    // text may write as @ or as "".
    const char* key;
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
};

TEST(RegistryText, ParsesEachForm) {
    const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n";
    // A dword is read as a number and stored low byte first, so DWORD:FfFe gives fe ff 00 00,
    // while hex bytes keep the order they are written in. In the last row "a" overwrites "A" and
    // the key line ending in \k reopens the same key, so of 1, 2 and 3 the 3 remains.
    const ParseCase cases[] = {
        {"dword", head + "\"A\"=dword:0000004b\n", "HKEY_CURRENT_USER\\K", "A", REG_DWORD, Bytes({0x4b, 0, 0, 0})},
        {"short dword, any case", head + "\"A\"=DWORD:FfFe\n", "HKEY_CURRENT_USER\\K", "A", REG_DWORD,
         Bytes({0xfe, 0xff, 0, 0})},
        {"string with escapes", head + "\"A\"=\"a\\\\b \\\"c\\\"\"\n", "HKEY_CURRENT_USER\\K", "A", REG_SZ,
         Utf16Bytes(u"a\\b \"c\"")},
        {"non-ASCII string", head + "\"Größe\"=\"Ω€😀\"\n", "HKEY_CURRENT_USER\\K", "Größe", REG_SZ,
         Utf16Bytes(u"Ω€😀")},
        {"binary", head + "\"A\"=hex:01,ff,7E\n", "HKEY_CURRENT_USER\\K", "A", REG_BINARY, Bytes({1, 0xff, 0x7e})},
        {"empty binary", head + "\"A\"=hex:\n", "HKEY_CURRENT_USER\\K", "A", REG_BINARY, {}},
        {"typed hex over lines", head + "\"A\"=hex(7):61,00,\\\n  62,00,\\\r\n  00,00\n", "HKEY_CURRENT_USER\\K", "A",
         REG_MULTI_SZ, Bytes({0x61, 0, 0x62, 0, 0, 0})},
        {"hex continued after the colon", head + "\"A\"=hex(b):\\\n 01,02\n", "HKEY_CURRENT_USER\\K", "A", REG_QWORD,
         Bytes({1, 2})},
        {"odd type", head + "\"A\"=hex(12345678):09\n", "HKEY_CURRENT_USER\\K", "A", 0x12345678, Bytes({9})},
        {"default value", head + "@=\"d\"\n", "HKEY_CURRENT_USER\\K", "", REG_SZ, Utf16Bytes(u"d")},
        {"empty name is the default", head + "\"\"=dword:1\n", "HKEY_CURRENT_USER\\K", "", REG_DWORD,
         Bytes({1, 0, 0, 0})},
        {"CRLF, BOM, comments, blanks", "\xEF\xBB\xBF; made by hand\r\nREGEDIT4\r\n\r\n  [HKEY_CURRENT_USER\\K]  \r\n"
                                        "; a note\r\n\t\"A\" = dword:00000002 \r\n",
         "HKEY_CURRENT_USER\\K", "A", REG_DWORD, Bytes({2, 0, 0, 0})},
        {"']' inside a key name", "REGEDIT4\n[HKEY_CURRENT_USER\\a]b]\n\"A\"=hex:05\n", "HKEY_CURRENT_USER\\a]b",
         "A", REG_BINARY, Bytes({5})},
        {"a later duplicate wins", head + "\"A\"=dword:1\n\"a\"=dword:2\n[HKEY_CURRENT_USER\\k]\n\"A\"=dword:3\n",
         "HKEY_CURRENT_USER\\K", "A", REG_DWORD, Bytes({3, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RegistryModel model;
        std::string error;
        ASSERT_TRUE(plat::ParseRegistryText(c.text, model, &error)) << error;
        const RegistryValue* value = model.FindValue(c.key, c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
}

TEST(RegistryText, EmptyTextIsAnEmptyRegistry) {
    // The REGEDIT4 header is demanded only once there is something to head: blank lines, comments
    // and a lone byte order mark pass without it.
    for (const char* text : {"", "\n\n", "; only a comment\n", "\xEF\xBB\xBF"}) {
        RegistryModel model;
        EXPECT_TRUE(plat::ParseRegistryText(text, model, nullptr)) << text;
        EXPECT_TRUE(model.keys().empty());
    }
}

TEST(RegistryText, RefusesDamagedTextSayingWhere) {
    const std::string head = "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n";
    const struct {
        std::string text;
        const char* where;
    } cases[] = {
        {"\"A\"=dword:1\n", "line 1: expected the REGEDIT4 header"},
        {"REGEDIT5\n", "line 1:"},
        {"REGEDIT4\n\"A\"=dword:1\n", "line 2: value outside of any [key]"},
        {"REGEDIT4\nrubbish\n", "line 2:"},
        {head + "\"A=dword:1\n", "line 3: unterminated"},
        {head + "\"A\"=\"x\\n\"\n", "line 3: unknown escape"},
        {head + "\"A\"=\"x\ty\"\n", "line 3: control character"},
        {head + "\"A\"=\"x\" tail\n", "line 3:"},
        {head + "\"A\" dword:1\n", "line 3: expected '='"},
        {head + "\"A\"=dword:123456789\n", "line 3:"},
        {head + "\"A\"=dword:\n", "line 3:"},
        {head + "\"A\"=dword:12x\n", "line 3:"},
        {head + "\"A\"=hex:0g\n", "line 3:"},
        {head + "\"A\"=hex:123\n", "line 3:"},
        {head + "\"A\"=hex:01 02\n", "line 3: expected ','"},
        {head + "\"A\"=hex:01,\n", "line 3: missing byte"},
        {head + "\"A\"=hex:01\\\n02\n", "line 3:"},
        {head + "\"A\"=hex:01,\\", "line 3: hex data continued past the end"},
        {head + "\"A\"=hex(zz):01\n", "line 3:"},
        {head + "\"A\"=-\n", "line 3: deleting values"},
        {head + "\"A\"=12\n", "line 3:"},
        {"REGEDIT4\n[-HKEY_CURRENT_USER\\K]\n", "line 2: deleting keys"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\\\K]\n", "line 2: empty component"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\K\\]\n", "line 2: empty component"},
        {"REGEDIT4\n[]\n", "line 2:"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\K\n", "line 2:"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", "line 2: key name component too long"},
        {head + "\"" + std::string(16384, 'n') + "\"=dword:1\n", "line 3: value name too long"},
        {head + "\"A\"=\"\xC3\x28\"\n", "line 3: not valid UTF-8"},
        {head + "\"A\"=\"\xED\xA0\x80\"\n", "line 3: not valid UTF-8"},  // an encoded surrogate
        {head + std::string("\"A\"=\"a\0b\"\n", 11), "line 3: NUL byte"},
        {"REGEDIT4\n" + std::string(plat::kRegistryFileLimit, ';'), "file too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        RegistryModel model;
        // The model starts with an old key in it, so the check below shows that a failed parse
        // empties it: a caller gets neither the old content nor the half that was read before the
        // bad line.
        model.SetValue("HKEY_CURRENT_USER\\Stale", RegistryValue{"x", REG_DWORD, Bytes({1, 0, 0, 0})});
        std::string error;
        EXPECT_FALSE(plat::ParseRegistryText(c.text, model, &error));
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_TRUE(model.keys().empty());
        // The error pointer may be null, and the verdict must not depend on it.
        EXPECT_FALSE(plat::ParseRegistryText(c.text, model, nullptr));
    }
}

TEST(RegistryText, EveryValueSurvivesARewriteByteForByte) {
    // With a step of 7, which shares no factor with 256, the first 256 entries are all different,
    // so each byte value occurs. 300 bytes also need several lines of hex.
    std::vector<uint8_t> big(300);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    // Many rows hold data that the plain forms cannot carry: a dword of 2 bytes, a string with no
    // terminator, with an odd byte count, with a tab, a NUL or a lone surrogate. The parser
    // refuses a tab or invalid UTF-8 inside quotes, so the writer has to notice such data and
    // choose a form that brings back the same type and bytes.
    const RegistryValue values[] = {
        {"Dword", REG_DWORD, Bytes({0x4b, 0, 0, 0})},
        {"Short dword", REG_DWORD, Bytes({1, 2})},
        {"Text", REG_SZ, Utf16Bytes(u"back\\slash \"quoted\" Ünïcödé 😀")},
        {"Unterminated text", REG_SZ, Utf16Bytes(u"abc", false)},
        {"Odd text", REG_SZ, Bytes({0x61, 0, 0x62})},
        {"Text with a tab", REG_SZ, Utf16Bytes(u"a\tb")},
        {"Text with a NUL", REG_SZ, Utf16Bytes(std::u16string(u"a\0b", 3))},
        {"Lone surrogate", REG_SZ, Bytes({0x00, 0xD8, 0, 0})},
        {"Expand", REG_EXPAND_SZ, Utf16Bytes(u"%HOME%")},
        {"Binary", REG_BINARY, big},
        {"Empty", REG_NONE, {}},
        {"Qword", REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"Odd type", 0xFEDCBA98, Bytes({0xAA})},
        {"", REG_SZ, Utf16Bytes(u"default")},
        {std::string(200, 'L') + " Ärger \"q\" \\", REG_MULTI_SZ, big},
    };
    RegistryModel model;
    // A key without values has nothing but its own line to keep it alive through the rewrite.
    model.CreateKey("HKEY_CURRENT_USER\\Software\\Empty");
    for (const auto& value : values) model.SetValue(kKey, value);
    model.SetValue("HKEY_CURRENT_USER\\Software\\Ωmega", RegistryValue{"x", REG_DWORD, Bytes({0, 0, 0, 0x80})});

    std::string text = plat::SerializeRegistry(model);
    RegistryModel again;
    std::string error;
    ASSERT_TRUE(plat::ParseRegistryText(text, again, &error)) << error << "\n" << text;
    ASSERT_EQ(again.keys().size(), model.keys().size());
    // Keys and values are compared by position, so their order is part of what a rewrite must
    // keep, not just their content.
    for (size_t k = 0; k < model.keys().size(); ++k) {
        const auto& key = model.keys()[k];
        EXPECT_EQ(again.keys()[k].path, key.path);
        ASSERT_EQ(again.keys()[k].values.size(), key.values.size()) << key.path;
        for (size_t v = 0; v < key.values.size(); ++v) {
            EXPECT_EQ(again.keys()[k].values[v].name, key.values[v].name);
            EXPECT_EQ(again.keys()[k].values[v].type, key.values[v].type) << key.values[v].name;
            EXPECT_EQ(again.keys()[k].values[v].data, key.values[v].data) << key.values[v].name;
        }
    }
    // Writing the parsed text out again changes nothing, so repeated saves cannot make the file
    // drift.
    EXPECT_EQ(plat::SerializeRegistry(again), text);
}

TEST(RegistryText, WritesTheFormsAPersonReads) {
    RegistryModel model;
    model.SetValue(kKey, RegistryValue{"PlayTime", REG_DWORD, Bytes({0x4b, 0, 0, 0})});
    model.SetValue(kKey, RegistryValue{"", REG_SZ, Utf16Bytes(u"a\"b")});
    model.SetValue(kKey, RegistryValue{"Bin", REG_BINARY, Bytes({0, 0xab})});
    model.SetValue(kKey, RegistryValue{"Q", REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0})});
    model.SetValue(kKey, RegistryValue{"Long", REG_BINARY, std::vector<uint8_t>(100, 0x11)});
    std::string text = plat::SerializeRegistry(model);

    // rfind with position 0 can match only at the very start, so this checks a prefix. The parents
    // come out as keys of their own ahead of the child, and the values stand in the order they
    // were set: the default value is not moved to the front.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Orvane]\n\n"
                         "[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n\"PlayTime\"=dword:0000004b\n"
                         "@=\"a\\\"b\"\n\"Bin\"=hex:00,ab\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\n\"Long\"=hex:11,",
                         0),
              0u)
        << text;
    // The 100 bytes of "Long" need 299 characters of digits and commas, so they must be broken
    // over lines. getline drops the line end, so the 80 counts what is visible, including a
    // backslash that continues the data.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(RegistryText, NamesCompareWithoutCase) {
    // Each pair is compared directly and then as key name and value name in a model. Letters
    // outside ASCII must fold too, even where the two cases lie far apart, as with U+00FF and
    // U+0178, while an accent still makes another name.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"PlayTime", "PLAYTIME", true},   {"Ärger", "äRGER", true},  {"Привет", "ПРИВЕТ", true},
        {"Ωmega", "ωMEGA", true},         {"Łódź", "ŁÓDŹ", true},    {"ÿ", "Ÿ", true},
        {"PlayTime", "PlayTimes", false}, {"a", "b", false},         {"é", "e", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::RegistryNamesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
        RegistryModel model;
        model.SetValue(std::string("HKEY_CURRENT_USER\\") + c.a, RegistryValue{c.a, REG_DWORD, Bytes({1, 0, 0, 0})});
        EXPECT_EQ(model.FindValue(std::string("HKEY_CURRENT_USER\\") + c.b, c.b) != nullptr, c.equal) << c.b;
    }
}

TEST(RegistryText, KeysExistThroughTheirChildren) {
    RegistryModel model;
    std::string error;
    // The text names only the deepest key; the levels above it exist because something lies
    // beneath them.
    ASSERT_TRUE(plat::ParseRegistryText("REGEDIT4\n[HKEY_CURRENT_USER\\A\\B\\C]\n", model, &error)) << error;
    EXPECT_TRUE(model.KeyExists("hkey_current_user\\a\\b"));
    EXPECT_TRUE(model.KeyExists("HKEY_CURRENT_USER"));
    EXPECT_FALSE(model.KeyExists("HKEY_CURRENT_USER\\A\\B\\C\\D"));
    // BB only begins like the existing B: components are compared whole.
    EXPECT_FALSE(model.KeyExists("HKEY_CURRENT_USER\\A\\BB"));
    // CreateKey tells whether it made anything. A is already there through its child, so the
    // answer is false and no entry is added.
    EXPECT_FALSE(model.CreateKey("HKEY_CURRENT_USER\\A"));
    EXPECT_TRUE(model.CreateKey("HKEY_CURRENT_USER\\A\\X\\Y"));
    std::vector<std::string> paths;
    for (const auto& key : model.keys()) paths.push_back(key.path);
    // Creating A\X\Y adds an entry for the missing parent A\X but none for A, which existed
    // before. That is why three paths are listed and not four.
    EXPECT_EQ(paths, (std::vector<std::string>{"HKEY_CURRENT_USER\\A\\B\\C", "HKEY_CURRENT_USER\\A\\X",
                                               "HKEY_CURRENT_USER\\A\\X\\Y"}));
}

// ---- the Reg* functions ----

TEST_F(RegistryTest, CreateReportsCreatedThenOpened) {
    DWORD disposition = 0;
    HKEY key = OpenKey(kSubKey, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Creating a key is enough to write the file; no value has to be set first.
    RegistryModel model = OnDisk();
    ASSERT_NE(model.FindKey(kKey), nullptr);
    EXPECT_TRUE(model.FindKey(kKey)->values.empty());
    EXPECT_NE(model.FindKey("HKEY_CURRENT_USER\\Software\\Orvane"), nullptr);

    // Another spelling of the path, and a parent that came into being only with the longer path,
    // must both count as existing.
    for (const char16_t* again : {kSubKey, u"SOFTWARE\\orvane\\pendrall", u"Software\\Orvane"}) {
        key = OpenKey(again, &disposition);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
        RegCloseKey(key);
    }

    // Relative to an open key.
    HKEY parent = OpenKey(u"Software");
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyExW(parent, u"Orvane\\Pendrall\\Deeper", 0, nullptr, 0, 0, nullptr, &child, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(SetDword(child, u"Depth", 3), ERROR_SUCCESS);
    // The path given to the parent's handle has to land under Software in the file, not directly
    // under the root.
    model = OnDisk();
    const RegistryValue* depth = model.FindValue(std::string(kKey) + "\\Deeper", "Depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->data, Bytes({3, 0, 0, 0}));
    RegCloseKey(child);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, RefusesMalformedArguments) {
    // Each row breaks one rule: a leading, doubled or trailing backslash, a control character, a
    // lone surrogate, a component of 256 units, a reserved argument that is not 0, an option that
    // is not offered.
    const struct {
        std::u16string subKey;
        DWORD reserved;
        DWORD options;
    } cases[] = {
        {u"\\Software", 0, 0},
        {u"Software\\\\Orvane", 0, 0},
        {u"Software\\", 0, 0},
        {u"Soft\nware", 0, 0},
        {u"Soft\xD800ware", 0, 0},
        {u"Software\\" + std::u16string(256, u'k'), 0, 0},
        {u"Software", 1, 0},
        {u"Software", 0, 1},  // volatile keys are not offered
    };
    for (const auto& c : cases) {
        // Starts as something other than null, so the check below proves that a refused call
        // clears the result.
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.subKey.c_str(), c.reserved, nullptr, c.options, 0, nullptr,
                                  &key, nullptr),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(key, nullptr);
    }
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    // Arguments are judged before anything is stored, so none of the refusals above may have
    // brought the file into being.
    EXPECT_FALSE(fs::exists(File()));

    // 255 units is the longest component accepted, one less than the refused row above.
    HKEY longest = OpenKey((u"Software\\" + std::u16string(255, u'k')).c_str());
    EXPECT_NE(longest, nullptr);
    RegCloseKey(longest);
}

TEST_F(RegistryTest, OpenFindsOnlyExistingKeysAndNeverWrites) {
    auto open = [](HKEY parent, const char16_t* path, HKEY& key) {
        // Set to a non-null value before each call, so that a null afterwards can only come from
        // the call itself.
        key = reinterpret_cast<HKEY>(1);
        return RegOpenKeyExW(parent, path, 0, KEY_QUERY_VALUE, &key);
    };
    HKEY key;
    EXPECT_EQ(open(HKEY_CURRENT_USER, kSubKey, key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(fs::exists(File())) << "opening must not create the file";

    HKEY created = OpenKey(u"Software\\Orvane\\Pendrall\\Deeper");
    ASSERT_EQ(SetDword(created, u"Depth", 4), ERROR_SUCCESS);
    RegCloseKey(created);
    // Kept to compare after the table of opens: neither a hit in another spelling nor a miss nor a
    // refusal may change a byte of the file.
    const std::string before = ReadText(File());

    const struct {
        const char16_t* path;
        LONG result;
    } cases[] = {
        {kSubKey, ERROR_SUCCESS},
        {u"SOFTWARE\\orvane\\PENDRALL\\deeper", ERROR_SUCCESS},
        {u"Software", ERROR_SUCCESS},  // exists through its children
        {u"Software\\Orvane\\Pendral", ERROR_FILE_NOT_FOUND},
        {u"Software\\Orvane\\Pendrall\\Deeper\\Still", ERROR_FILE_NOT_FOUND},
        {u"Software\\\\Orvane", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        EXPECT_EQ(open(HKEY_CURRENT_USER, c.path, key), c.result);
        // The handle and the result must agree: a handle on success, null on each kind of failure.
        EXPECT_EQ(key != nullptr, c.result == ERROR_SUCCESS);
        if (key) RegCloseKey(key);
    }
    EXPECT_EQ(ReadText(File()), before);

    // Relative to an open key, and the key itself again with no sub-key.
    HKEY parent;
    ASSERT_EQ(open(HKEY_CURRENT_USER, kSubKey, parent), ERROR_SUCCESS);
    ASSERT_EQ(open(parent, u"Deeper", key), ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"DEPTH", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 4u);
    RegCloseKey(key);
    // A null sub-key opens the key again under a second handle, which has to be closed on its own.
    HKEY same;
    ASSERT_EQ(open(parent, nullptr, same), ERROR_SUCCESS);
    EXPECT_NE(same, parent);
    RegCloseKey(same);
    RegCloseKey(parent);

    // The other arguments are good in this call and the next, so each refusal is down to one
    // thing: a reserved argument of 1, then a missing place for the result.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSubKey, 1, KEY_QUERY_VALUE, &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSubKey, 0, KEY_QUERY_VALUE, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(open(reinterpret_cast<HKEY>(0x1234), u"A", key), ERROR_INVALID_HANDLE);

    // A damaged file is left alone; its keys open, and their reads fail.
    WriteText(File(), "rubbish\n");
    testing::internal::CaptureStderr();
    // With a damaged file nobody can say which keys it held, so the open succeeds for a key that
    // was never created and the damage comes out as ERROR_BADDB when a value is read.
    ASSERT_EQ(open(HKEY_CURRENT_USER, u"Software\\Anything", key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Depth", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_BADDB);
    RegCloseKey(key);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is damaged"), std::string::npos);
    EXPECT_EQ(ReadText(File()), "rubbish\n");
}

TEST_F(RegistryTest, ValidatesHandles) {
    // A value that no open call gave out. Each function must recognise it by comparison with the
    // handles it knows, because reading through it as a pointer would crash.
    HKEY bogus = reinterpret_cast<HKEY>(0x1234);
    DWORD value = 0, size = 4, type;
    EXPECT_EQ(RegQueryValueExW(bogus, u"A", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(bogus, u"A", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyExW(bogus, u"A", 0, nullptr, 0, 0, nullptr, &created, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(created, nullptr);

    HKEY key = OpenKey();
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is refused like an unknown one, both for a second close and for a write.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(key, u"A", 1), ERROR_INVALID_HANDLE);
    // Closing the predefined root succeeds but does not end it: the next call still writes through
    // it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // Values straight under the root are fine, as on the platform.
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"Top", 7), ERROR_SUCCESS);
    EXPECT_NE(OnDisk().FindValue("HKEY_CURRENT_USER", "Top"), nullptr);
}

TEST_F(RegistryTest, TypesAndSizesRoundTrip) {
    // Long enough to need many lines of hex in the file, with each byte value occurring in it.
    std::vector<uint8_t> large(5000);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i);
    const struct {
        const char16_t* name;
        DWORD type;
        std::vector<uint8_t> data;
    } cases[] = {
        {u"Dword", REG_DWORD, Bytes({0x78, 0x56, 0x34, 0x12})},
        {u"Text", REG_SZ, Utf16Bytes(u"Hello, wörld")},
        {u"Odd text", REG_SZ, Bytes({0x41, 0x00, 0x42})},
        {u"Empty", REG_BINARY, {}},
        {u"Three", REG_BINARY, Bytes({1, 2, 3})},
        {u"Large", REG_BINARY, large},
        {u"Qword", REG_QWORD, Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {u"Multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0", 4))},
        {u"Two-byte dword", REG_DWORD, Bytes({9, 9})},
        {u"Odd type", 0x12345678, Bytes({0xAB})},
        {nullptr, REG_SZ, Utf16Bytes(u"the default")},
    };
    // The rows go in through RegSetValueExW as raw bytes with a type, so data that does not suit
    // its type, such as a REG_DWORD of two bytes, must be stored as given and not corrected or
    // refused. An empty value is stored with size 0.
    HKEY key = OpenKey();
    for (const auto& c : cases) {
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    }
    // Read back in a fresh state, so that nothing but the file can answer.
    plat::RegistryReset();
    RegCloseKey(key);
    key = OpenKey();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "@");
        DWORD type = 0;
        std::vector<uint8_t> data;
        ASSERT_EQ(Query(key, c.name, type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    DWORD type;
    std::vector<uint8_t> data;
    // The value was stored under a null name, so both spellings of "no name" must lead to the same
    // entry.
    EXPECT_EQ(Query(key, u"", type, data), ERROR_SUCCESS);  // the empty name is the default value
    EXPECT_EQ(data, Utf16Bytes(u"the default"));
    RegCloseKey(key);
}

TEST_F(RegistryTest, BufferTooSmallReportsTheSizeNeeded) {
    HKEY key = OpenKey();
    const std::vector<uint8_t> ten = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_EQ(RegSetValueExW(key, u"Ten", 0, REG_BINARY, ten.data(), 10), ERROR_SUCCESS);

    // Larger than the value, so a write past the 10 bytes would show in buffer[10].
    uint8_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    DWORD type = 0, size = 4;
    // When the buffer is too small the caller still learns the type and the size needed, and the
    // buffer gets no partial data.
    EXPECT_EQ(RegQueryValueExW(key, u"Ten", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(buffer[0], 0xEE);  // left untouched

    // Asking with no buffer is a question about the size, so the same shortage counts as success
    // here.
    size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Ten", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);

    size = 10;
    EXPECT_EQ(RegQueryValueExW(key, u"Ten", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), ten);
    EXPECT_EQ(buffer[10], 0xEE);

    // The size goes in as the room available and comes out as the length of the data: 16 becomes
    // 10.
    size = 16;
    EXPECT_EQ(RegQueryValueExW(key, u"Ten", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);

    // A buffer without a size cannot be checked for room, so the call is refused; so is a reserved
    // pointer that is not null.
    EXPECT_EQ(RegQueryValueExW(key, u"Ten", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Ten", &reserved, nullptr, buffer, &size), ERROR_INVALID_PARAMETER);
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesCompareWithoutCase) {
    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"PlayTime", 30), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Ärger", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"PLAYTIME", 45), ERROR_SUCCESS);  // the same value, keeping its first spelling

    // Other spellings of both the key and the value must reach what the first handle wrote,
    // including the 45 that was written under the name in capitals.
    HKEY other = OpenKey(u"SOFTWARE\\ORVANE\\PENDRALL");
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(other, u"playtime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 45u);
    EXPECT_EQ(RegQueryValueExW(other, u"äRGER", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);

    RegistryModel model = OnDisk();
    const plat::RegistryKey* stored = model.FindKey(kKey);
    ASSERT_NE(stored, nullptr);
    // Three writes but two values: the third found the first by its name. The list keeps the order
    // in which the names were first stored.
    ASSERT_EQ(stored->values.size(), 2u);
    EXPECT_EQ(stored->values[0].name, "PlayTime");
    EXPECT_EQ(stored->values[1].name, "Ärger");
    RegCloseKey(other);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AnEditByHandBetweenTwoAccessesIsSeen) {
    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"PlayTime", 1), ERROR_SUCCESS);
    auto read = [&](DWORD& value) {
        DWORD size = 4;
        // Cleared before each read, so a number left from the previous one cannot pass for a fresh
        // answer.
        value = 0;
        return RegQueryValueExW(key, u"PlayTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    };
    DWORD value;
    ASSERT_EQ(read(value), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);

    // The handle stays open through all the edits, so each answer has to come from the file as it
    // is at that moment. This edit follows a save closely, and the change must be noticed all the
    // same.
    WriteText(File(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n\"PlayTime\"=dword:00000002\n");
    ASSERT_EQ(read(value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);

    WriteText(File(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n");
    // The key is still there but the value is gone, and that is a plain "not found", not damage.
    EXPECT_EQ(read(value), ERROR_FILE_NOT_FOUND);

    // A key removed by hand comes back with the next value written through a handle opened before.
    WriteText(File(), "REGEDIT4\n");
    EXPECT_EQ(SetDword(key, u"PlayTime", 3), ERROR_SUCCESS);
    EXPECT_EQ(DwordOnDisk("PlayTime"), 3u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ARewriteKeepsWhatItDoesNotKnow) {
    // Each value here has a form or a type that the tests' own settings do not use: expandable and
    // multi strings, a qword, types 4 and 1234 (read as hex), an empty default value. A save of
    // one setting must carry them all over.
    const std::string original =
        "REGEDIT4\n\n; kept by hand\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Path\"=hex(2):25,00,48,00,00,00\n"
        "\"Many\"=hex(7):61,00,00,00,00,00\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n"
        "\"Name\"=\"Ünï \\\"q\\\"\"\n\"Q\"=hex(b):01,02,03,04,05,06,07,08\n\"Odd\"=hex(4):01,02\n"
        "\"Weird\"=hex(1234):ff\n@=hex:\n";
    WriteText(File(), original);
    RegistryModel before = OnDisk();

    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"PlayTime", 75), ERROR_SUCCESS);
    RegCloseKey(key);

    RegistryModel after = OnDisk();
    // Compares types and bytes instead of the text, because a rewrite may spell a value
    // differently without losing anything.
    for (const auto& oldKey : before.keys()) {
        for (const auto& oldValue : oldKey.values) {
            const RegistryValue* now = after.FindValue(oldKey.path, oldValue.name);
            ASSERT_NE(now, nullptr) << oldKey.path << " " << oldValue.name;
            EXPECT_EQ(now->type, oldValue.type) << oldValue.name;
            EXPECT_EQ(now->data, oldValue.data) << oldValue.name;
        }
    }
    EXPECT_EQ(DwordOnDisk("PlayTime"), 75u);
    // 75 is 4b in hex, padded to eight digits.
    EXPECT_NE(ReadText(File()).find("\"PlayTime\"=dword:0000004b\n"), std::string::npos);
}

TEST_F(RegistryTest, ADamagedFileIsReportedOnceAndMovedAsideByTheFirstWrite) {
    // The missing header condemns the whole file, unlike a single bad line further down, which is
    // skipped while the rest is used.
    const std::string damaged = "[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n\"PlayTime\"=dword:1e\n";
    WriteText(File(), damaged);

    testing::internal::CaptureStderr();
    HKEY key = OpenKey();
    DWORD value = 0, size = 4;
    // Three reads follow the open, yet the whole of stderr is compared below, so a second report
    // for the same damage would fail the test.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RegQueryValueExW(key, u"PlayTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_BADDB);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pendrall: settings file " + File() +
                  " is damaged (line 1: expected the REGEDIT4 header); using defaults\n");
    EXPECT_EQ(ReadText(File()), damaged);  // reads never touch it

    // Another damaged state is another report.
    const std::string other = "\nREGEDIT 4\nmore rubbish\n";
    WriteText(File(), other);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RegQueryValueExW(key, u"PlayTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_BADDB);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pendrall: settings file " + File() + " is damaged (line 2: expected the REGEDIT4 header); using defaults\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(SetDword(key, u"DisablePowerSave", 1), ERROR_SUCCESS);
    // The write says where the damaged file went. The name is not known in advance, so it is cut
    // out of the message: the fixed prefix goes, then the line end, and the rest is the path.
    std::string said = testing::internal::GetCapturedStderr();
    const std::string prefix = "pendrall: moved damaged settings file to " + File() + ".bad-";
    ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
    ASSERT_EQ(said.back(), '\n');
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    std::string aside = said.substr(std::string("pendrall: moved damaged settings file to ").size());
    aside.pop_back();
    // The copy must be the latest damaged text, byte for byte, not the one from the start of the
    // test.
    EXPECT_EQ(ReadText(aside), other);

    RegistryModel fresh = OnDisk();
    ASSERT_NE(fresh.FindKey(kKey), nullptr);
    // The new file starts from nothing: it holds the one value just written and no piece taken
    // from the damaged text.
    ASSERT_EQ(fresh.FindKey(kKey)->values.size(), 1u);
    EXPECT_EQ(DwordOnDisk("DisablePowerSave"), 1u);

    // A second damaged file in the same second gets a name of its own.
    WriteText(File(), "rubbish\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SetDword(key, u"PlayTime", 9), ERROR_SUCCESS);
    testing::internal::GetCapturedStderr();
    int asideCount = 0;
    // Adds 1 for each name that begins with the prefix. Two must be left: a second move that
    // reused the first name would have destroyed the file kept there.
    for (const auto& name : FolderEntries()) asideCount += name.rfind("hkcu.reg.bad-", 0) == 0;
    EXPECT_EQ(asideCount, 2);
    RegCloseKey(key);
}

// Something other than a plain file under the file's name is refused without being read (a pipe would
// block, a device would never end), and the first write moves it aside like any damaged file.
TEST_F(RegistryTest, ANonRegularFileIsRefusedUnreadAndMovedAside) {
    const struct {
        const char* label;
        // Puts the odd object in place. The pipe has no writer, so opening it for reading in the
        // ordinary way would hang the test, and /dev/zero has no end to read up to.
        std::function<void()> make;
    } cases[] = {
        {"pipe", [] { ASSERT_EQ(mkfifo(File().c_str(), 0600), 0); }},
        {"endless device", [] { fs::create_symlink("/dev/zero", File()); }},
        {"folder", [] { fs::create_directory(File()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture prepares the folder once per test, so each round clears memory and disk
        // again by itself.
        plat::RegistryReset();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        c.make();
        testing::internal::CaptureStderr();
        HKEY key = OpenKey();
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, u"PlayTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_BADDB);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "pendrall: settings file " + File() + " is damaged (not a regular file); using defaults\n");

        testing::internal::CaptureStderr();
        EXPECT_EQ(SetDword(key, u"PlayTime", 12), ERROR_SUCCESS);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("moved damaged settings file"), std::string::npos);
        RegCloseKey(key);
        // symlink_status does not follow links, so a save that had left the link in place and
        // written through it would not pass as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
        EXPECT_EQ(DwordOnDisk("PlayTime"), 12u);
    }
}

// A temporary file left behind (by a killed writer, or planted as a link) is replaced, never written through.
TEST_F(RegistryTest, ALeftoverTemporaryIsNeverWrittenThrough) {
    fs::create_directories(Folder());
    // A file next to the settings folder, outside of what a save may touch. Its text is checked at
    // the very end, so a write that followed the planted link would show.
    const std::string elsewhere = Folder() + "/../elsewhere";
    WriteText(elsewhere, "keep me");
    for (bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "link" : "file");
        fs::remove(File() + ".tmp");
        if (asLink) {
            fs::create_symlink(elsewhere, File() + ".tmp");
        } else {
            WriteText(File() + ".tmp", "half a file");
            // Wider than the 0600 checked below, so a save that reused the leftover file instead
            // of making its own would be given away by the mode.
            chmod((File() + ".tmp").c_str(), 0644);
        }
        HKEY key = OpenKey();
        EXPECT_EQ(SetDword(key, u"PlayTime", asLink ? 2 : 1), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(DwordOnDisk("PlayTime"), asLink ? 2u : 1u);
        struct stat info;
        // lstat looks at the name itself: had the planted link been renamed into place, this would
        // see a link.
        ASSERT_EQ(lstat(File().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        // Also finds a link whose target is missing, which a plain exists would overlook.
        EXPECT_FALSE(fs::exists(fs::symlink_status(File() + ".tmp")));
    }
    EXPECT_EQ(ReadText(elsewhere), "keep me");
}

TEST_F(RegistryTest, OversizedFilesAndValuesAreRefused) {
    // The file would parse: a good value, then one enormous comment line. It is refused for its
    // size alone, at more than twice the limit.
    std::string huge = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n\"PlayTime\"=dword:1\n";
    huge += std::string(2 * plat::kRegistryFileLimit, ';');
    WriteText(File(), huge);
    testing::internal::CaptureStderr();
    HKEY key = OpenKey();
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"PlayTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_BADDB);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is damaged (file too large"), std::string::npos) << said;

    testing::internal::CaptureStderr();
    ASSERT_EQ(SetDword(key, u"PlayTime", 2), ERROR_SUCCESS);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("moved damaged settings file"), std::string::npos);
    const std::string good = ReadText(File());

    // Values that could not fit in the file fail and leave it as it was.
    std::vector<uint8_t> big(plat::kRegistryFileLimit / 2);
    EXPECT_EQ(RegSetValueExW(key, u"Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())),
              ERROR_OUTOFMEMORY);
    // The size claims far more than the buffer holds, so the refusal has to come before any of the
    // data is read.
    EXPECT_EQ(RegSetValueExW(key, u"Huge", 0, REG_BINARY, big.data(), 0xFFFFFFFFu), ERROR_OUTOFMEMORY);
    EXPECT_EQ(ReadText(File()), good);
    // A null pointer with a size above 0 is a bad argument, not a shortage of room, so it gets a
    // different error.
    EXPECT_EQ(RegSetValueExW(key, u"Null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

// ---- the kinds of settings file ----

std::string Head() { return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n"; }
// HOME must be set, since a string cannot be built from the null that getenv gives otherwise. The
// tests remove, chmod and chown things below it, so it has to be a scratch folder.
std::string Home() { return std::getenv("HOME"); }

// The one file kept aside under the bad- name beside `file`, or "" when there is none.
std::string KeptAside(const std::string& file) {
    // Gives the text of the kept file, not its path. With two such files the answer is a phrase
    // that matches no expected text, so a file moved aside twice fails the comparison.
    std::string found;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
        if (entry.path().filename().string().rfind(fs::path(file).filename().string() + ".bad-", 0) != 0) continue;
        if (!found.empty()) return "more than one";
        found = ReadText(entry.path().string());
    }
    return found;
}

// Not quite a pure read: OpenKey creates the key when the file does not hold it. A value longer
// than 4 bytes ends as nullopt too, because it does not fit.
std::optional<DWORD> QueryDword(const char16_t* name) {
    HKEY key = OpenKey();
    DWORD value = 0, size = 4;
    LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
}

// One row of the table below. The test runs `make`, two reads, two saves and `after` in that
// order, in a folder emptied for the row.
struct FileKind {
    const char* label;
    std::function<void()> make;        // puts the settings file in place
    std::optional<DWORD> playTime;     // what the file gives for PlayTime; nullopt: no value
    std::vector<std::string> readSays; // each said exactly once on stderr by the reads ({} for silence)
    LONG save;                         // the result of storing DisablePowerSave = 1
    std::vector<std::string> saveSays; // each said exactly once by two such saves ({} for silence)
    std::function<void()> after;       // what else holds after the saves
};

// Moves on by one character after a match, so overlapping ones count as well: "aaa" holds "aa"
// twice.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What each kind of file gives, says and becomes: what loads can be written back, nothing that can be kept is
// lost, and every refusal is said once.
TEST_F(RegistryTest, EachKindOfSettingsFileLoadsSavesAndSaysWhatItMust) {
    const std::string half = Head() + "\"PlayTime\"=dword:1e\n";
    const std::string commented = "; my settings\nREGEDIT4\n\n; the clock\n[HKEY_CURRENT_USER\\Software\\Orvane\\"
                                  "Pendrall]\n; half an hour\n\"PlayTime\"=dword:1e\n\n; the end\n";
    const std::string badValue = Head() + "\"PlayTime\"=dword:1e\n\"Broken\"=dword:zz\n\"Other\"=dword:2\n";
    const std::string badKey = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall\n\"PlayTime\"=dword:1\n"
                               "[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n\"PlayTime\"=dword:1e\n";
    const std::string runOn = Head() + "\"Bin\"=hex:01,02,\\\n\"PlayTime\"=dword:1e\n";
    const std::string notUtf8 = Head() + "\"Name\"=\"\xff\"\n\"PlayTime\"=dword:1e\n";
    std::string manyBad = Head();
    for (int i = 0; i < 25; ++i) manyBad += "junk\n";
    manyBad += "\"PlayTime\"=dword:1e\n";
    std::string bytes;
    // Written as "0," a byte takes 2 characters, but a rewrite spells it "00,", which is 3. So
    // 320001 bytes grow from about 640000 characters to about 960000, which still fits the limit.
    for (int i = 0; i < 320000; ++i) bytes += "0,";
    const std::string nearTheLimit = half + "\"Bin\"=hex:" + bytes + "0\n";
    // With 30000 more bytes the rewrite needs over 1050000 characters. The file itself is still
    // small enough to read, but it could not be saved again, so it is refused at loading.
    bytes += bytes.substr(0, 2 * 30000);
    const std::string rewriteTooLarge = half + "\"Bin\"=hex:" + bytes + "0\n";
    const std::string dotfile = Home() + "/dotfiles/hkcu.reg";
    // Returns a function that writes the text later, when its row's turn comes; the text is
    // captured by value, because the argument is gone by then.
    auto put = [](const std::string& text) { return [text] { WriteText(File(), text); }; };
    // Puts the real file in a dotfiles folder and links to it from the settings path. An empty
    // text leaves the target unmade, so the link points at nothing until a save creates it.
    auto link = [&](const std::string& text, mode_t mode) {
        return [&dotfile, text, mode] {
            if (!text.empty()) WriteText(dotfile, text);
            fs::create_directories(fs::path(dotfile).parent_path());
            if (!text.empty()) chmod(dotfile.c_str(), mode);
            fs::create_directories(Folder());
            // The target is resolved from the link's own folder, so this needs Folder() to lie two
            // levels below HOME.
            fs::create_symlink("../../dotfiles/hkcu.reg", File());  // relative, as dotfile managers make them
        };
    };
    auto keptAside = [](const std::string& text) { return [text] { EXPECT_EQ(KeptAside(File()), text); }; };
    auto stillALink = [&](const std::string& check) {
        return [&dotfile, check] {
            // A save has to go through the link: the link stays a link, the file it points to gets
            // the new value, and no temporary is left beside either of them.
            EXPECT_TRUE(fs::is_symlink(File()));
            EXPECT_NE(ReadText(dotfile).find(check), std::string::npos) << ReadText(dotfile);
            EXPECT_FALSE(fs::exists(dotfile + ".tmp"));
            EXPECT_FALSE(fs::exists(File() + ".tmp"));
        };
    };
    const std::string skipped = "pendrall: settings file " + File() + ": skipped ";
    const FileKind kinds[] = {
        {"a plain file", put(half), 30, {}, ERROR_SUCCESS, {}, [] {}},
        {"comments and blank lines", put(commented), 30, {}, ERROR_SUCCESS, {},
         [] {
             // The comments and blank lines keep their places and only the values are respelled,
             // with 1e becoming 0000001e. The new value goes right after the last value of its
             // key, ahead of the blank line and the closing comment.
             EXPECT_EQ(ReadText(File()), "; my settings\nREGEDIT4\n\n; the clock\n[HKEY_CURRENT_USER\\Software\\"
                                         "Orvane\\Pendrall]\n; half an hour\n\"PlayTime\"=dword:0000001e\n"
                                         "\"DisablePowerSave\"=dword:00000001\n\n; the end\n");
         }},
        {"a bad value line", put(badValue), 30, {skipped + "line 5: a dword needs 1 to 8 hex digits\n"},
         ERROR_SUCCESS, {"pendrall: kept the settings file with its skipped lines as " + File() + ".bad-"},
         [&] {
             // The damaged original is kept aside word for word, and the good value after the bad
             // line lives on in the new file.
             keptAside(badValue)();
             EXPECT_EQ(QueryDword(u"Other"), 2u);
         }},
        {"a bad key line", put(badKey), 30,
         {skipped + "line 2: a key line must end with ']'\n",
          skipped + "line 3: value of the key on line 2, which was skipped\n"},
         ERROR_SUCCESS, {"kept the settings file with its skipped lines"}, keptAside(badKey)},
        {"hex data running into the next value", put(runOn), 30,
         {skipped + "line 4: hex data continued, but the next line holds no bytes\n"}, ERROR_SUCCESS,
         {"kept the settings file"}, keptAside(runOn)},
        {"a line that is not UTF-8", put(notUtf8), 30, {skipped + "line 4: not valid UTF-8\n"}, ERROR_SUCCESS,
         {"kept the settings file"}, keptAside(notUtf8)},
        {"many bad lines", put(manyBad), 30,
         {skipped + "line 4: expected a [key] or a value\n", skipped + "line 13: expected",
          "pendrall: settings file " + File() + ": skipped 15 more bad lines\n"},
         ERROR_SUCCESS, {"kept the settings file"}, keptAside(manyBad)},
        {"no REGEDIT4 line", put(half.substr(10)), std::nullopt,
         {"is damaged (line 1: expected the REGEDIT4 header); using defaults\n"}, ERROR_SUCCESS,
         {"pendrall: moved damaged settings file to " + File() + ".bad-"}, keptAside(half.substr(10))},
        {"a rewrite near the limit", put(nearTheLimit), 30, {}, ERROR_SUCCESS, {}, [] {}},
        {"a rewrite beyond the limit", put(rewriteTooLarge), std::nullopt,
         {"is damaged (its rewrite would be too large ("}, ERROR_SUCCESS, {"moved damaged settings file"},
         keptAside(rewriteTooLarge)},
        {"a link to a file elsewhere", link(half, 0644), 30, {}, ERROR_SUCCESS, {},
         stillALink("\"DisablePowerSave\"=dword:00000001")},
        {"a link to a file not made yet", link("", 0), std::nullopt, {}, ERROR_SUCCESS, {},
         stillALink("\"DisablePowerSave\"=dword:00000001")},
        {"a link to a file with a bad line", link(badValue, 0600), 30, {skipped + "line 5:"}, ERROR_SUCCESS,
         {"kept the settings file with its skipped lines as " + dotfile + ".bad-"},
         [&] {
             // The copy is kept beside the file that the link leads to, not beside the link.
             stillALink("\"Other\"=dword:00000002")();
             EXPECT_EQ(KeptAside(dotfile), badValue);
         }},
        {"a read-only file", [&] { put(half)(); chmod(File().c_str(), 0444); }, 30, {}, ERROR_ACCESS_DENIED,
         {"pendrall: cannot save the settings to " + File() + ": the file is read-only\n"},
         [&] {
             // The folder is writable, so a new file could be renamed over this one. The save has
             // to respect the file's own mode instead, and leave both text and mode as they were.
             EXPECT_EQ(ReadText(File()), half);
             struct stat info;
             ASSERT_EQ(stat(File().c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 0777, 0444u);
         }},
        {"a link to a read-only file", link(half, 0444), 30, {}, ERROR_ACCESS_DENIED,
         {": " + dotfile + ", which it links to, is read-only\n"},
         [&] {
             // The mode that counts is that of the target, and the message names the target, since
             // the link itself looks writable.
             EXPECT_TRUE(fs::is_symlink(File()));
             EXPECT_EQ(ReadText(dotfile), half);
         }},
    };
    for (const FileKind& kind : kinds) {
        SCOPED_TRACE(kind.label);
        plat::RegistryReset();
        fs::remove_all(Folder());
        // The folder of link targets lies outside Folder(), so it has to be cleared separately.
        fs::remove_all(Home() + "/dotfiles");
        kind.make();

        testing::internal::CaptureStderr();
        EXPECT_EQ(QueryDword(u"PlayTime"), kind.playTime);
        // Asked twice on purpose: the answer must hold, and a complaint repeated by the second
        // read would make its count 2.
        EXPECT_EQ(QueryDword(u"PlayTime"), kind.playTime);
        std::string said = testing::internal::GetCapturedStderr();
        // An empty list stands for complete silence. A non-empty one does not forbid other output,
        // it only counts the parts named.
        if (kind.readSays.empty()) {
            EXPECT_EQ(said, "");
        }
        for (const std::string& part : kind.readSays) EXPECT_EQ(Occurrences(said, part), 1u) << part << "\n" << said;

        testing::internal::CaptureStderr();
        HKEY key = OpenKey();
        EXPECT_EQ(SetDword(key, u"DisablePowerSave", 1), kind.save);
        // The second save finds the file already repaired by the first, so it must not keep
        // another copy or say anything again. Where the save is refused, the refusal is likewise
        // reported once.
        EXPECT_EQ(SetDword(key, u"DisablePowerSave", 1), kind.save);
        RegCloseKey(key);
        said = testing::internal::GetCapturedStderr();
        if (kind.saveSays.empty()) {
            EXPECT_EQ(said, "");
        }
        for (const std::string& part : kind.saveSays) EXPECT_EQ(Occurrences(said, part), 1u) << part << "\n" << said;

        if (kind.save == ERROR_SUCCESS) {
            EXPECT_EQ(QueryDword(u"DisablePowerSave"), 1u);
            // For a row with no play time this checks the opposite: the save must not invent one
            // from a file that was refused as a whole.
            EXPECT_EQ(QueryDword(u"PlayTime"), kind.playTime) << "what loaded is written back";
        }
        kind.after();
        // Gives back write access for the next round and the clean-up after the test. The results
        // are ignored, because many rows have no such file.
        chmod(dotfile.c_str(), 0600);
        chmod(File().c_str(), 0600);
    }
}

TEST_F(RegistryTest, LongAndNonAsciiNames) {
    HKEY key = OpenKey();
    // One unit each side of the limit, then a name far larger than the whole file may be, to see
    // that sheer length is refused in the same way.
    const std::u16string longest(plat::kRegistryValueNameLimit, u'n');
    const std::u16string tooLong(plat::kRegistryValueNameLimit + 1, u'n');
    const std::u16string enormous(4 * plat::kRegistryFileLimit, u'n');
    const std::u16string foreign = u"Время ⏱ 😀 Zeit";
    for (const std::u16string* name : {&longest, &foreign}) {
        EXPECT_EQ(SetDword(key, name->c_str(), 5), ERROR_SUCCESS);
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, name->c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, 5u);
    }
    // Found in the file under another spelling: the Cyrillic and Latin letters fold, and the clock
    // and emoji between them stay as they are.
    EXPECT_NE(OnDisk().FindValue(kKey, "время ⏱ 😀 ZEIT"), nullptr);

    // The two directions answer differently: storing under such a name is a bad argument, while
    // asking for it is simply "not found", since no such value can exist.
    for (const std::u16string& name : {tooLong, enormous, std::u16string(u"line\nbreak"), std::u16string(u"a\xDC00")}) {
        EXPECT_EQ(SetDword(key, name.c_str(), 5), ERROR_INVALID_PARAMETER);
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_FILE_NOT_FOUND);
    }
    DWORD disposition;
    // Key names follow the same rule as value names, so the second open, in capitals, must find
    // the key and not make another.
    HKEY foreignKey = OpenKey(u"Software\\Орване\\Ключ", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    HKEY sameKey = OpenKey(u"SOFTWARE\\ОРВАНЕ\\КЛЮЧ", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(sameKey);
    RegCloseKey(foreignKey);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AnUnreachableFolderFailsSayingSoOnce) {
    // The configuration folder lies under a plain file, so nothing can be created there.
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    const std::string blocker = saved + "/blocker";
    WriteText(blocker, "not a folder");
    // The path now runs through a plain file, so creating the folder fails for root too and the
    // test needs no change of user.
    setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    testing::internal::CaptureStderr();
    HKEY key = reinterpret_cast<HKEY>(1);
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, 0, nullptr, &key, nullptr);
    // Either error will do, but the saves below must then fail with the same one.
    EXPECT_TRUE(result == ERROR_ACCESS_DENIED || result == ERROR_WRITE_FAULT) << result;
    EXPECT_EQ(key, nullptr);
    // Two more failures of the same cause with different values. Together with the failed key they
    // may produce only one line.
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"Top", 1), result);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"Top", 2), result);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("pendrall: cannot save the settings to " + blocker + "/config/pendrall/hkcu.reg: ", 0), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one lasting fault, said once: " << said;
    // The environment belongs to the whole process, so later tests need the old value back. The
    // checks above are EXPECTs, which go on after a failure, so this line is still reached.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(RegistryTest, AReadOnlyFolderKeepsItsFileAndRefusesWrites) {
    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"PlayTime", 30), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string before = ReadText(File());
    const std::string home = std::getenv("HOME");

    // Root writes anywhere, so the child gives up root first when it has it.
    int failedStep = InChild([&]() -> int {
        // The child returns the number of the step that failed: 1 to 4 for the behaviour under
        // test, 90 and above for the preparations.
        if (geteuid() == 0) {
            // The files are handed to the unprivileged user first, or the child could not use its
            // own settings after the switch.
            for (const auto& entry : fs::recursive_directory_iterator(home)) {
                if (chown(entry.path().c_str(), 65534, 65534) != 0) return 90;
            }
            // The group goes before the user: once root is given up, the process may no longer
            // change its group.
            if (chown(home.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 91;
        }
        // The folder can still be listed and entered, but nothing can be created or renamed in it,
        // so a save cannot put a new file in place.
        if (chmod(Folder().c_str(), 0500) != 0) return 92;
        HKEY opened = nullptr;
        DWORD disposition = 0;
        // The key is already in the file, so opening it through the create call needs no write and
        // must succeed.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, 0, nullptr, &opened, &disposition) !=
                ERROR_SUCCESS ||
            disposition != REG_OPENED_EXISTING_KEY) {
            return 1;
        }
        DWORD value = 0, size = 4;
        if (RegQueryValueExW(opened, u"PlayTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            value != 30) {
            return 2;
        }
        if (SetDword(opened, u"PlayTime", 40) != ERROR_ACCESS_DENIED) return 3;
        HKEY missing = reinterpret_cast<HKEY>(1);
        // A key that does not exist yet has to be written to be created, so here the same call
        // must fail and clear the handle.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Elsewhere", 0, nullptr, 0, 0, nullptr, &missing,
                            nullptr) != ERROR_ACCESS_DENIED ||
            missing != nullptr) {
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(failedStep, 0);
    // Restored before the check, so that the folder can be cleared by whatever runs next.
    chmod(Folder().c_str(), 0700);
    EXPECT_EQ(ReadText(File()), before);
}

TEST_F(RegistryTest, TheFolderAndFileAreTheUsersAlone) {
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    // A folder that does not exist yet, so the modes below are those the code gives to what it
    // creates.
    setenv("XDG_CONFIG_HOME", (saved + "/fresh").c_str(), 1);
    // With a mask of 0 nothing is taken off the modes, so a file created with more than 0600 would
    // show. The old mask returns before the checks.
    mode_t oldMask = umask(0);
    HKEY key = OpenKey();
    EXPECT_EQ(SetDword(key, u"PlayTime", 15), ERROR_SUCCESS);
    RegCloseKey(key);
    umask(oldMask);
    auto mode = [](const std::string& path) {
        struct stat info;
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(saved + "/fresh"), 0700u);
    EXPECT_EQ(mode(Folder()), 0700u);
    EXPECT_EQ(mode(File()), 0600u);
    EXPECT_EQ(mode(File() + ".lock"), 0600u);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"hkcu.reg", "hkcu.reg.lock"}));  // no temporary left
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(RegistryTest, TwoWritingProcessesKeepEachOthersValues) {
    constexpr int kWrites = 40;
    // Each side writes names of its own, so none of the 80 values may be lost. A save rewrites the
    // whole file, so it has to take in what the other process stored meanwhile, or the last writer
    // would wipe out the other's values.
    auto writer = [](char side) {
        return [side]() -> int {
            for (int i = 0; i < kWrites; ++i) {
                HKEY key = nullptr;
                if (RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
                    ERROR_SUCCESS) {
                    return 1;
                }
                // The side and two digits: for i = 37 side A writes A37 with the value 1037 and
                // side B writes B37 with 2037, so a mix-up of the two would show in the number.
                std::u16string name = std::u16string(1, side) + static_cast<char16_t>(u'0' + i / 10) +
                                      static_cast<char16_t>(u'0' + i % 10);
                if (SetDword(key, name.c_str(), i + (side == u'A' ? 1000 : 2000)) != ERROR_SUCCESS) return 2;
                RegCloseKey(key);
            }
            return 0;
        };
    };
    pid_t a = fork();
    if (a == 0) _exit(writer(u'A')());
    // Started before the first child is waited for, so that the two run side by side.
    pid_t b = fork();
    if (b == 0) _exit(writer(u'B')());
    for (pid_t pid : {a, b}) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Read in this process what the two others wrote.
    HKEY key = OpenKey();
    for (char side : {'A', 'B'}) {
        for (int i = 0; i < kWrites; ++i) {
            // Builds the same names as the writers do; the two places must stay in step.
            std::u16string name = std::u16string(1, side) + static_cast<char16_t>(u'0' + i / 10) +
                                  static_cast<char16_t>(u'0' + i % 10);
            DWORD value = 0, size = 4;
            ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS)
                << side << i;
            EXPECT_EQ(value, static_cast<DWORD>(i + (side == 'A' ? 1000 : 2000)));
        }
    }
    RegCloseKey(key);
}

// A file that is there but cannot be read holds settings nobody can know: the defaults hold, nothing replaces
// it, and it is said once with the path and the reason (it used to pass in silence, saves dropped).
TEST_F(RegistryTest, AnUnreadableFileIsSaidOnceAndLeftAsItIs) {
    const struct {
        const char* label;
        std::function<void()> make;
        const char* reason;
        bool asAnotherUser;  // root reads whatever the mode
    } cases[] = {
        {"mode 000", [] { chmod(File().c_str(), 0); }, "Permission denied", true},
        {"mode 0200", [] { chmod(File().c_str(), 0200); }, "Permission denied", true},
        {"a loop of symbolic links",
         [] {
             // Two links that point at each other: opening either fails for any user, so this row
             // needs no change of user.
             fs::remove(File());
             fs::create_symlink("hkcu.reg.other", File());
             fs::create_symlink("hkcu.reg", File() + ".other");
         },
         "Too many levels of symbolic links", false},
    };
    const std::string home = std::getenv("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        plat::RegistryReset();
        fs::remove_all(Folder());
        // Real settings are in the file before access is taken away, so there is something that a
        // careless save could destroy.
        WriteText(File(), "REGEDIT4\n\n[" + std::string(kKey) + "]\n\"PlayTime\"=dword:0000001e\n\n");
        c.make();
        // The child's messages go to a file beside the settings folder, where the parent can read
        // them afterwards without adding to the folder under test.
        const std::string said = Folder() + "/../said.txt";
        int failedStep = InChild([&]() -> int {
            if (c.asAnotherUser && geteuid() == 0) {
                // Plain statements of ownership for the entries themselves: lchown does not follow
                // links.
                for (const auto& entry : fs::recursive_directory_iterator(home))
                    if (lchown(entry.path().c_str(), 65534, 65534) != 0) return 90;
                if (chown(home.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 91;
            }
            int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Points stderr of the child at the file, and does so after the change of user, so
            // that user owns it. Exit codes of 90 and above again mean that the preparations
            // failed.
            if (out < 0 || dup2(out, 2) < 0) return 92;
            // Three rounds, each failing to open a key and to store a value, must yield one line
            // for the reading and one for the saving.
            for (int i = 0; i < 3; ++i) {
                HKEY key = reinterpret_cast<HKEY>(1);
                LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, 0, nullptr, &key, nullptr);
                if (result == ERROR_SUCCESS || key != nullptr) return 1;
                if (SetDword(HKEY_CURRENT_USER, u"Top", 1) == ERROR_SUCCESS) return 2;
            }
            return 0;
        });
        // The ownership goes back to root, including that of the files the child created, so that
        // the rounds to come start from the same state.
        if (c.asAnotherUser && geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(home))
                ASSERT_EQ(lchown(entry.path().c_str(), 0, 0), 0);
            ASSERT_EQ(chown(home.c_str(), 0, 0), 0);
        }
        EXPECT_EQ(failedStep, 0);
        const std::string lines = ReadText(said);
        // The whole output is compared, so an extra line, a repeated one or another order of the
        // two fails.
        EXPECT_EQ(lines, "pendrall: settings file " + File() + " cannot be read (" + c.reason +
                             "); using defaults\n"
                             "pendrall: cannot save the settings to " + File() +
                             ": the file cannot be read, and a save would lose what it holds\n");
        // With a mode row the file is made readable again to check its text; with the loop row
        // only the links can be checked, since there is nothing behind them.
        if (fs::is_regular_file(fs::symlink_status(File()))) {
            chmod(File().c_str(), 0600);
            EXPECT_EQ(ReadText(File()), "REGEDIT4\n\n[" + std::string(kKey) + "]\n\"PlayTime\"=dword:0000001e\n\n");
        } else {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File()))) << "the links are left as they are";
        }
    }
}

// The parsed file is kept while the file stays the same, so reading the values a game's set-up needs reads the
// file once, and later reads none; any change to it (in place, replaced, grown) is seen at the next access.
TEST_F(RegistryTest, TheFileIsReadOnlyWhenItChanged) {
    // Moves the file's times into the past. A file written just now is read anew on each access
    // until its clock tick has passed, which would spoil the counts below.
    auto writeAged = [](const std::string& text, int secondsAgo) {
        WriteText(File(), text);
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= secondsAgo;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, File().c_str(), times, 0), 0);
    };
    // Eight hex digits whatever the number, so texts with different play times have the same size
    // and the size cannot give a change away.
    auto text = [](int playTime) {
        char line[64];
        std::snprintf(line, sizeof line, "\"PlayTime\"=dword:%08x\n", playTime);
        return "REGEDIT4\n\n[" + std::string(kKey) + "]\n" + line + "\"TimeControl\"=dword:00000001\n\n";
    };
    auto readPlayTime = [] {
        HKEY key = OpenKey();
        DWORD value = 0, size = 4, type = 0;
        // One of these is in the file and three are not: a value that is missing must not cause
        // another read either.
        for (const char16_t* name : {u"TimeControl", u"PlayTimeB", u"IncrementSeconds", u"Stage2Moves"}) {
            DWORD other = 0, otherSize = 4;
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&other), &otherSize);
        }
        EXPECT_EQ(RegQueryValueExW(key, u"PlayTime", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        return value;
    };
    writeAged(text(30), 100);
    // The counter belongs to the process, so only differences from here on mean anything.
    const size_t start = plat::RegistryFileReads();
    EXPECT_EQ(readPlayTime(), 30u);
    EXPECT_EQ(plat::RegistryFileReads() - start, 1u) << "five values and a key, one read";
    for (int i = 0; i < 10; ++i) readPlayTime();
    EXPECT_EQ(plat::RegistryFileReads() - start, 1u) << "unchanged: nothing read again";

    const struct {
        const char* label;
        std::function<void()> change;
        DWORD seen;
    } changes[] = {
        {"edited in place, same size, a newer time", [&] { writeAged(text(45), 50); }, 45},
        {"replaced by another file of the same size and time",
         [&] {
             // The old file is moved away and not removed yet, so its inode number cannot be
             // reused for the new one.
             const std::string old = File() + ".old";
             fs::rename(File(), old);
             writeAged(text(15), 50);
             struct stat before;
             stat(old.c_str(), &before);
             // Copies the old modification time to the new file. Size and time now match, so only
             // the file's identity and its change time can show that it is another one.
             struct timespec times[2] = {before.st_mtim, before.st_mtim};
             utimensat(AT_FDCWD, File().c_str(), times, 0);
             fs::remove(old);
         },
         15},
        {"grown, at the same time", [&] {
             struct stat before;
             stat(File().c_str(), &before);
             std::ofstream(File(), std::ios::binary | std::ios::app) << "; a note\n";
             // The time is put back after the append, so the larger size has to give the change
             // away. The play time stays 15, and the proof of a new read is the counter.
             struct timespec times[2] = {before.st_mtim, before.st_mtim};
             utimensat(AT_FDCWD, File().c_str(), times, 0);
         }, 15},
    };
    size_t reads = plat::RegistryFileReads();
    for (const auto& c : changes) {
        SCOPED_TRACE(c.label);
        c.change();
        EXPECT_EQ(readPlayTime(), c.seen);
        // A second look without a change: together the two may raise the counter by one only.
        readPlayTime();
        EXPECT_EQ(plat::RegistryFileReads() - reads, 1u);
        reads = plat::RegistryFileReads();
    }

    // A file written in the tick of the file system's clock in which it is read may be written again in that
    // tick, same size, same times: it is read again until its tick has passed.
    WriteText(File(), text(20));
    EXPECT_EQ(readPlayTime(), 20u);
    // The same size again and most likely the same tick, so this rewrite could be missed if the
    // first reading were trusted.
    WriteText(File(), text(25));
    EXPECT_EQ(readPlayTime(), 25u);
}

// A save never waits on a lock that another process holds: in a process whose main loop waits, the value is
// kept in memory (queries see it) and written from the loop's wait as soon as the lock is free; past the bound
// the save fails, says so once, and the value waits for the next save. Under the test's clock, never sleeping.
TEST_F(RegistryTest, AHeldLockKeepsTheValueInMemoryAndTheLoopSavesItLater) {
    // Time now moves only through ClockAdvance, so the long waits below take no real time.
    plat::ClockUseManual(1000);
    plat::WaitSourcesServe(0);  // a loop waits in this process
    // Moves in steps of 25 ms and lets the loop run after each, as a retry can only happen inside
    // a wait: 1000 ms are 40 chances to try the lock.
    auto serveFor = [](uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 25) {
            plat::ClockAdvance(25);
            plat::WaitSourcesServe(0);
        }
    };
    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"PlayTime", 30), ERROR_SUCCESS);
    auto hold = [] {
        // Opened separately, so this lock conflicts with the registry's own even though both are
        // in one process. The file is not created here, so an earlier save must have made it.
        // Closing the descriptor gives up the lock.
        int fd = open((File() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    auto query = [&](const char16_t* name) {
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        return value;
    };

    testing::internal::CaptureStderr();
    int holder = hold();
    EXPECT_EQ(SetDword(key, u"PlayTime", 45), ERROR_SUCCESS) << "kept, not refused";
    EXPECT_EQ(query(u"PlayTime"), 45u) << "seen in memory";
    // The query and the file disagree on purpose: 45 in memory, 30 still on disk.
    EXPECT_EQ(DwordOnDisk("PlayTime"), 30u);
    serveFor(1000);
    EXPECT_EQ(DwordOnDisk("PlayTime"), 30u) << "still held";
    close(holder);
    // A single step is enough, so the retry must come within 25 ms of the lock being free.
    serveFor(25);
    EXPECT_EQ(DwordOnDisk("PlayTime"), 45u) << "written once the lock came free";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    holder = hold();
    EXPECT_EQ(SetDword(key, u"PlayTime", 60), ERROR_SUCCESS);
    // Runs past the bound, so the save that was put off is given up and reported.
    serveFor(plat::kSaveLockWaitMs + 100);
    // A second save meets the same held lock. It is kept as well and must fail without another
    // message.
    EXPECT_EQ(SetDword(key, u"DisablePowerSave", 1), ERROR_SUCCESS);
    serveFor(plat::kSaveLockWaitMs + 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pendrall: cannot save the settings to " + File() + ": the lock file " + File() +
                  ".lock is held by another process; the settings are kept for the next save\n")
        << "said once while it lasts";
    EXPECT_EQ(DwordOnDisk("PlayTime"), 45u);
    EXPECT_EQ(query(u"PlayTime"), 60u);
    EXPECT_EQ(query(u"DisablePowerSave"), 1u);
    close(holder);
    serveFor(100);
    // The lock has been free for 100 ms, but a save that was given up is not retried by the loop.
    EXPECT_EQ(DwordOnDisk("PlayTime"), 45u) << "a failed save waits for the next one";
    EXPECT_EQ(SetDword(key, u"DisableGameOverSound", 1), ERROR_SUCCESS);
    // One new save carries all three values: the 60 and the DisablePowerSave kept from the failed
    // ones, and its own.
    EXPECT_EQ(DwordOnDisk("PlayTime"), 60u) << "the next save writes what was kept";
    EXPECT_EQ(DwordOnDisk("DisablePowerSave"), 1u);
    EXPECT_EQ(DwordOnDisk("DisableGameOverSound"), 1u);
    RegCloseKey(key);
    // The clock is shared by the whole process, so later tests need the real one back.
    plat::ClockUseReal();
}

// Real time is the point here: writers are killed at random moments of their lives, and after each kill the
// file must parse and hold either the value from before or the one being written.
TEST_F(RegistryTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"Counter", 0), ERROR_SUCCESS);
    // A value that no writer touches: it has to be present after each kill, so a file cut short
    // after the counter would be noticed.
    ASSERT_EQ(RegSetValueExW(key, u"Other", 0, REG_BINARY, Bytes({1, 2, 3}).data(), 3), ERROR_SUCCESS);
    RegCloseKey(key);
    uint32_t current = 0;

    // Each writer opens the key and stores one number, and returns 0 only when both worked, so its
    // exit status can be trusted below.
    auto writeNext = [](uint32_t next) {
        return [next]() -> int {
            HKEY child = nullptr;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, 0, nullptr, &child, nullptr) !=
                ERROR_SUCCESS) {
                return 1;
            }
            return SetDword(child, u"Counter", next) == ERROR_SUCCESS ? 0 : 2;
        };
    };
    // How long a whole writer typically lives here, from fork to exit.
    std::vector<long> lifetimes;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(InChild(writeNext(++current)), 0);
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        lifetimes.push_back(static_cast<long>(took.count()));
    }
    std::sort(lifetimes.begin(), lifetimes.end());
    // The middle one of five sorted times, so that a single slow run does not stretch the range of
    // delays.
    const long lifetime = lifetimes[2];
    ASSERT_EQ(DwordOnDisk("Counter"), current);

    std::mt19937 random(20240611);
    // The delays reach to one and a half lifetimes: about two thirds of the kills fall within the
    // writer's life and the rest after it, so that both outcomes come up.
    std::uniform_int_distribution<long> delay(0, lifetime * 3 / 2);
    int old = 0, fresh = 0;
    for (int i = 0; i < 200; ++i) {
        uint32_t next = current + 1;
        pid_t pid = fork();
        if (pid == 0) _exit(writeNext(next)());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // A child that has already exited stays around until waitpid collects it, so its number
        // cannot belong to another process and the signal does nothing.
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);

        RegistryModel model;
        std::string error;
        // Strict parsing: a half-written file must not appear under the real name at any moment.
        ASSERT_TRUE(plat::ParseRegistryText(ReadText(File()), model, &error)) << "after kill " << i << ": " << error;
        const RegistryValue* counter = model.FindValue(kKey, "Counter");
        ASSERT_NE(counter, nullptr);
        ASSERT_EQ(counter->data.size(), 4u);
        uint32_t stored = counter->data[0] | counter->data[1] << 8 | counter->data[2] << 16 |
                          uint32_t{counter->data[3]} << 24;
        ASSERT_TRUE(stored == current || stored == next) << "after kill " << i << ": " << stored;
        ASSERT_NE(model.FindValue(kKey, "Other"), nullptr);
        // A writer killed between its write and its exit may leave either value. Only one that
        // ended by itself is held to the new one.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            ASSERT_EQ(stored, next) << "a writer that finished must have written";
        }
        (stored == next ? fresh : old)++;
        // Goes on from what the file really holds, so that old and new differ by one in each
        // round.
        current = stored;
    }
    // Both outcomes must have come up, or the kills all missed the write.
    EXPECT_GT(old, 0);
    EXPECT_GT(fresh, 0);
    std::vector<std::string> entries = FolderEntries();
    for (const auto& name : entries) {
        // A temporary may be left by the last kill, and the lock file stays. Anything else, such
        // as a file moved aside as damaged, means that a kill did harm.
        EXPECT_TRUE(name == "hkcu.reg" || name == "hkcu.reg.lock" || name == "hkcu.reg.tmp") << name;
    }
}

}  // namespace

namespace {

// ---- enumerating and removing values ----

// The key's values as RegEnumValueW lists them: names and data.
std::vector<std::pair<std::u16string, std::vector<uint8_t>>> Listed(HKEY key) {
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> out;
    // Asks for index 0, 1, 2 and so on until the function says there are no more, which is how a
    // caller is meant to find the end.
    for (DWORD i = 0;; ++i) {
        WCHAR name[64];
        // `chars` goes in as the room including the terminator and comes out as the length without
        // it. Both sizes are overwritten by the call, so they are set anew in each round.
        DWORD chars = 64, type = 0, size = 64;
        uint8_t data[64];
        LONG result = RegEnumValueW(key, i, name, &chars, nullptr, &type, data, &size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(result, ERROR_SUCCESS) << i;
        // The bound stops a listing that does not end.
        if (result != ERROR_SUCCESS || i > 100) break;
        EXPECT_EQ(name[chars], 0) << "terminated";
        out.emplace_back(std::u16string(name, chars), std::vector<uint8_t>(data, data + size));
    }
    return out;
}

std::vector<std::u16string> ListedNames(HKEY key) {
    std::vector<std::u16string> names;
    for (const auto& [name, data] : Listed(key)) names.push_back(name);
    return names;
}

TEST_F(RegistryTest, ValuesAreListedInTheOrderFirstStoredAndRemovedOneByOne) {
    HKEY key = OpenKey(u"Software\\Orvane\\Pendrall\\Presets");
    EXPECT_TRUE(ListedNames(key).empty());
    ASSERT_EQ(SetDword(key, u"Blitz", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Rapid", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Classical", 3), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"rapid", 4), ERROR_SUCCESS) << "the same value in another case";
    auto listed = Listed(key);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].first, u"Rapid") << "set again, it keeps its place and its spelling";
    // The write through the other spelling changed the data in place: still three entries, the
    // second now holding 4.
    EXPECT_EQ(listed[1].second, Bytes({4, 0, 0, 0}));
    // The name is matched without regard to case, so this removes "Blitz", and the next call, in
    // the original spelling, finds nothing.
    EXPECT_EQ(RegDeleteValueW(key, u"BLITZ"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Blitz"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ListedNames(key), (std::vector<std::u16string>{u"Rapid", u"Classical"}));
    ASSERT_EQ(SetDword(key, u"Blitz", 5), ERROR_SUCCESS);
    EXPECT_EQ(ListedNames(key), (std::vector<std::u16string>{u"Rapid", u"Classical", u"Blitz"})) << "new again: last";
    // The value is checked in the file as well, so the listing above cannot have come from memory
    // alone.
    EXPECT_EQ(OnDisk().FindValue(std::string(kKey) + "\\Presets", "Blitz")->data, Bytes({5, 0, 0, 0}));
    RegCloseKey(key);
    // Forgets what the process knows, so the order has to come from the file.
    plat::RegistryReset();
    key = OpenKey(u"Software\\Orvane\\Pendrall\\Presets");
    EXPECT_EQ(ListedNames(key), (std::vector<std::u16string>{u"Rapid", u"Classical", u"Blitz"})) << "read back";
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationRefusesWhatDoesNotFitAndBadArguments) {
    HKEY key = OpenKey();
    ASSERT_EQ(SetDword(key, u"PlayTime", 30), ERROR_SUCCESS);
    WCHAR name[8];
    DWORD chars = 8, size = 2, type = 0;
    uint8_t data[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Room for 2 bytes where the value has 4: the size comes back as 4 and the data stays
    // untouched.
    EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u) << "the size needed";
    EXPECT_EQ(data[0], 0xEE) << "nothing written";
    chars = 8;  // "PlayTime" and its terminator need 9
    size = 4;
    // Now the data would fit, and the missing place for the name's terminator is the only reason
    // to refuse.
    EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    WCHAR wide[16];
    chars = 16;
    size = 0;
    EXPECT_EQ(RegEnumValueW(key, 0, wide, &chars, nullptr, &type, nullptr, &size), ERROR_SUCCESS)
        << "the name alone, and the size";
    EXPECT_EQ(std::u16string(wide, chars), u"PlayTime");
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // The key has one value, so index 1 is already past the end.
    EXPECT_EQ(RegEnumValueW(key, 1, wide, &chars, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValueW(key, 0, nullptr, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegEnumValueW(reinterpret_cast<HKEY>(uintptr_t(0x1234)), 0, wide, &chars, nullptr, nullptr, nullptr,
                            nullptr),
              ERROR_INVALID_HANDLE);
    // An unknown handle is told apart from a missing value, which the next line asks for through a
    // good handle.
    EXPECT_EQ(RegDeleteValueW(reinterpret_cast<HKEY>(uintptr_t(0x1234)), u"PlayTime"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueW(key, u"Missing"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ARemovalKeepsTheCommentsAndEverythingElseOfTheFile) {
    WriteText(File(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall\\Presets]\n; mine\n"
                      "\"Club\"=\"300+3\"\n; the long one\n\"Long\"=\"5400+30\"\n\"Last\"=\"60\"\n");
    HKEY key = OpenKey(u"Software\\Orvane\\Pendrall\\Presets");
    EXPECT_EQ(ListedNames(key), (std::vector<std::u16string>{u"Club", u"Long", u"Last"}));
    ASSERT_EQ(RegDeleteValueW(key, u"Long"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only the removed value's own line goes. The comment above it stays and now stands before the
    // next value, since it cannot be known what a comment refers to.
    EXPECT_EQ(ReadText(File()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall\\Presets]\n; mine\n"
                                "\"Club\"=\"300+3\"\n; the long one\n\"Last\"=\"60\"\n");
}

TEST_F(RegistryTest, WhileTheLockIsHeldARemovalIsSeenAtOnceAndWrittenLater) {
    plat::ClockUseManual(1000);
    plat::WaitSourcesServe(0);
    HKEY key = OpenKey(u"Software\\Orvane\\Pendrall\\Presets");
    ASSERT_EQ(SetDword(key, u"A", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"B", 2), ERROR_SUCCESS);
    // The first saves have created the lock file, which is opened here a second time to play the
    // other process.
    int holder = open((File() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(RegDeleteValueW(key, u"A"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, u"C", 3), ERROR_SUCCESS);
    // The listing merges the file, which still has A and B, with the two changes that wait: A
    // taken away and C added at the end.
    EXPECT_EQ(ListedNames(key), (std::vector<std::u16string>{u"B", u"C"})) << "as the process sees it";
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"A", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The removal that waits already counts, so removing again finds nothing, even though the
    // value is still on disk.
    EXPECT_EQ(RegDeleteValueW(key, u"A"), ERROR_FILE_NOT_FOUND) << "gone already";
    EXPECT_NE(OnDisk().FindValue(std::string(kKey) + "\\Presets", "A"), nullptr) << "not yet written";
    close(holder);
    // Four steps make 100 ms, time enough for the loop to take the free lock and write both
    // changes.
    for (int i = 0; i < 4; ++i) {
        plat::ClockAdvance(25);
        plat::WaitSourcesServe(0);
    }
    RegistryModel disk = OnDisk();
    EXPECT_EQ(disk.FindValue(std::string(kKey) + "\\Presets", "A"), nullptr);
    EXPECT_NE(disk.FindValue(std::string(kKey) + "\\Presets", "C"), nullptr);
    RegCloseKey(key);
    plat::ClockUseReal();
}

}  // namespace
