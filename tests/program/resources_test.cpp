// SPDX-License-Identifier: MIT
// The program's own resources, read through the platform: strings, menu and menu bar, accelerators, bitmaps,
// icon, sounds and dialog templates, byte for byte where the layout is the contract.
#include "message_log.h"

#include "user/accelerator.h"
#include "formats/bmp.h"
#include "gdi/gdi_object.h"
#include "gdi/icon.h"
#include "kernel/module.h"
#include "user/startup.h"
#include "formats/res_format.h"

#include <resource.h>
#include <win/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <iterator>
#include <string>
#include <vector>

using plat::res::ResId;

namespace plat::res {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of ResId.
// A failed comparison then prints ordinal 128 as #128 and a name in quotes.
void PrintTo(const ResId& id, std::ostream* out) {
    if (id.isOrdinal) {
        *out << "#" << id.ordinal;
    } else {
        *out << '"';
        // The stream is narrow, so only printable ASCII, codes 32 to 126, goes through as it is;
        // every other UTF-16 unit prints as a question mark.
        for (char16_t c : id.name) *out << (c >= 32 && c < 127 ? char(c) : '?');
        *out << '"';
    }
}
}  // namespace plat::res

namespace {

// The span is a view of the module's bytes, so callers neither own nor free it.
std::span<const uint8_t> MainResource(LPCWSTR type, LPCWSTR name) {
    return plat::ModuleFind(plat::ModuleMain(), type, name);
}

// Steps two bytes at a time while a whole word is left, so an odd last byte is dropped without
// notice: 5 bytes give 2 words. A test that cares about the exact length must check the byte size
// as well.
std::vector<uint16_t> Words(std::span<const uint8_t> bytes) {
    plat::res::Reader r{bytes};
    std::vector<uint16_t> words;
    for (size_t at = 0; r.has(at, 2); at += 2) words.push_back(*r.u16(at));
    return words;
}

// ---- String table ----

struct StringCase {
    UINT id;
    std::u16string text;
};

class StringTable : public ::testing::TestWithParam<StringCase> {};

// The return value counts characters without the terminator, 8 for "Pendrall". Building the
// u16string from the bare buffer reads up to the first zero, so the second check also depends on
// the terminator having been written.
TEST_P(StringTable, LoadsTheTextIntoABufferOf100) {
    WCHAR buffer[100];
    int n = LoadStringW(plat::ModuleMain(), GetParam().id, buffer, 100);
    EXPECT_EQ(n, int(GetParam().text.size()));
    EXPECT_EQ(std::u16string(buffer), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Program, StringTable,
                         ::testing::Values(StringCase{IDS_APP_TITLE, u"Pendrall"}, StringCase{IDS_CLASS_NAME, u"Pendrall"},
                                           StringCase{IDS_TOOLS, u"Tools"}, StringCase{IDS_NEWGAME, u"NewGame"}));

// The size counts the terminator too: 4 leaves room for three characters, "Pen", and the closing
// zero.
TEST(StringTableLimits, CopiesAtMostSizeMinusOneAndTerminates) {
    WCHAR buffer[8];
    // A known filler in every cell makes a write beyond the stated size visible at index 4.
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    EXPECT_EQ(LoadStringW(plat::ModuleMain(), IDS_APP_TITLE, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"Pen");
    EXPECT_EQ(buffer[4], u'x') << "nothing written past the size given";
    // Size 1 has room for the terminator alone, so nothing is copied, the count is 0 and the
    // buffer becomes an empty string.
    EXPECT_EQ(LoadStringW(plat::ModuleMain(), IDS_APP_TITLE, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);
}

// With size 0 the buffer argument is taken as the address of a pointer, which is set to the
// characters inside the resource itself, hence the cast.
TEST(StringTableLimits, SizeZeroHandsOutAPointerToTheStoredCharacters) {
    const WCHAR* stored = nullptr;
    int n = LoadStringW(plat::ModuleMain(), IDS_NEWGAME, reinterpret_cast<LPWSTR>(&stored), 0);
    ASSERT_EQ(n, 7);
    ASSERT_NE(stored, nullptr);
    // Strings in a string table are stored with a length and need no terminator, so the text is
    // built from the pointer and the count of 7, never from the pointer alone.
    EXPECT_EQ(std::u16string(stored, 7), u"NewGame");
}

// A string table is stored in blocks of 16, string id belonging to block id / 16 + 1. So 2 falls
// in block 1, 40022 and 40023 both in block 2502, and 500 in block 32. The ids cover both ways to
// miss: an empty slot in a block that exists, and a block that does not.
TEST(StringTableLimits, MissingStringsGiveZeroAndAnEmptyBuffer) {
    WCHAR buffer[10] = u"junk";
    // 2 shares a block with 1 and 3; 40023 a block with 40022; 500 has no block at all.
    for (UINT id : {2u, 40023u, 500u, 0u}) {
        // Both the buffer and the last error are reset in each round, since the round before left
        // a zero and the same error code behind, and the checks would pass on those leftovers.
        buffer[0] = u'j';
        SetLastError(0);
        EXPECT_EQ(LoadStringW(plat::ModuleMain(), id, buffer, 10), 0) << id;
        EXPECT_EQ(buffer[0], 0) << id;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)) << id;
    }
    // A string that exists still gives 0 when there is no buffer for a non-zero size, or when the
    // size is negative.
    EXPECT_EQ(LoadStringW(plat::ModuleMain(), IDS_TOOLS, nullptr, 10), 0);
    EXPECT_EQ(LoadStringW(plat::ModuleMain(), IDS_TOOLS, buffer, -1), 0);
}

TEST(StringTableLimits, ANullInstanceMeansTheProgramsOwnModule) {
    WCHAR buffer[20];
    EXPECT_EQ(LoadStringW(nullptr, IDS_TOOLS, buffer, 20), 5);
    EXPECT_EQ(std::u16string(buffer), u"Tools");
}

// ---- Menu and menu bar ----

TEST(MenuBar, DataIsSixtyBytesOfTheGivenWords) {
    auto data = MainResource(RT_RCDATA, MAKEINTRESOURCEW(IDR_MENUBAR));
    // Two header words and four buttons of seven words make 30 words, or 60 bytes. The size is
    // checked separately because Words would not show an odd byte at the end.
    ASSERT_EQ(data.size(), 60u);
    std::vector<uint16_t> expected = {
        110,    4,                                                 // menu id, button count
        0xFFFE, 40014, 0x04, 0x18, 40039, 0, 0,                    // NewGame drop-down
        0xFFFE, 40019, 0x04, 0x18, 40022, 0, 1,                    // Tools drop-down
        0xFFFE, 0,     0x04, 0x01, 0,     0, 0xFFFF,               // separator
        0,      40032, 0x04, 0x12, 0,     0, 2,                    // pause check button
    };
    EXPECT_EQ(Words(data), expected);
}

// One item as ReadMenu finds it. In the flags 0x10 marks a popup and 0x80 the last item of its
// level; a separator has flags 0 or 0x80, id 0 and no text.
struct MenuItem {
    uint16_t flags;
    int id;  // -1 for a popup
    std::u16string text;
    // 0 for the menu bar itself, one more for each popup the item lies in.
    int depth;
};

// Walks a menu template: a 4-byte header, then items; a popup's items follow it, 0x80 ends a level.
std::vector<MenuItem> ReadMenu(std::span<const uint8_t> data) {
    plat::res::Reader r{data};
    std::vector<MenuItem> items;
    // The second header word is the number of extra bytes between the header and the first item,
    // so it is added to the header's own 4.
    size_t at = 4 + *r.u16(2);
    int depth = 0;
    // Two things end the walk: an end mark on a plain item at the top level, which takes depth to
    // -1, or running out of data.
    while (depth >= 0 && r.has(at, 2)) {
        uint16_t flags = *r.u16(at);
        at += 2;
        int id = -1;
        // A popup has no id word; its text follows the flags at once. Reading an id here would
        // swallow the first character and put every later item out of step.
        if (!(flags & 0x10)) {
            id = *r.u16(at);
            at += 2;
        }
        // ReadNameField moves the offset past the text it reads, so afterwards it stands at the
        // flags of the next item.
        auto text = plat::res::ReadNameField(r, at);
        if (!text) break;
        items.push_back({flags, id, text->name, depth});
        // The popup test comes first, so a popup with flags 0x90 opens its level and its own end
        // mark is not acted on. "More pre&sets" at depth 1 puts its items at depth 2, and the 0x80
        // on the last of them returns to 1 for "&Undo last press". After the last item of Tools
        // depth is 0 again, and the walk stops because no data is left.
        if (flags & 0x10) {
            ++depth;
        } else if (flags & 0x80) {
            --depth;
        }
    }
    return items;
}

TEST(Menu, TwoPopupsWithTheirItemsSeparatorsAndEndMarks) {
    auto items = ReadMenu(MainResource(RT_MENU, MAKEINTRESOURCEW(IDR_MENUBAR)));
    // Items are listed in stored order, each popup directly followed by its contents, which is the
    // order ReadMenu returns them in.
    std::vector<MenuItem> expected = {
        {0x10, -1, u"NewGame", 0},
        {0x00, IDM_PLAY_SETUP_GAME, u"&Play Setup Game", 1},
        {0x00, 0, u"", 1},
        {0x00, IDM_GAME_5, u"&5 Minutes Game", 1},
        {0x00, IDM_GAME_15, u"15 &Minutes Game", 1},
        {0x00, IDM_GAME_30, u"30 Minutes &Game", 1},
        {0x00, IDM_GAME_45, u"45 Minutes G&ame", 1},
        {0x00, 0, u"", 1},
        {0x00, IDM_PRESET_3_2, u"3+2 Bli&tz", 1},
        {0x00, IDM_PRESET_5_3, u"5+3 &Blitz", 1},
        {0x00, IDM_PRESET_15_10, u"15+10 &Rapid", 1},
        {0x00, IDM_PRESET_90_30, u"90/40+30, 30 s &Classical", 1},
        {0x10, -1, u"More pre&sets", 1},  // the common controls, each its own text
        {0x00, IDM_PRESET_1_0, u"1+0", 2},
        {0x00, IDM_PRESET_5_0, u"5+0", 2},
        {0x00, IDM_PRESET_10_5, u"10+5", 2},
        {0x00, IDM_PRESET_25_10, u"25+10", 2},
        {0x00, IDM_PRESET_90_30_INC, u"90+30", 2},
        {0x00, IDM_PRESET_G90_D5, u"G/90;d5", 2},
        {0x00, IDM_PRESET_BYOYOMI, u"3600:b5x30", 2},
        {0x80, IDM_PRESET_CANADIAN, u"600:c25/300", 2},
        {0x00, IDM_UNDO_PRESS, u"&Undo last press", 1},
        {0x00, 0, u"", 1},
        {0x00, IDM_EXIT, u"E&xit", 1},
        {0x80, 0, u"", 1},  // the popup ends with a separator
        {0x90, -1, u"Tools", 0},
        {0x00, IDM_SET_PLAY_TIME, u"&Set play time", 1},
        {0x00, 0, u"", 1},
        {0x00, IDM_ABOUT, u"Abou&t", 1},
        {0x00, IDM_OPTIONS, u"&Options", 1},
        {0x00, 0, u"", 1},
        {0x00, IDM_TIME_CONTROL, u"Time &control...", 1},
        {0x00, IDM_ADJUST_CLOCKS, u"&Adjust clocks...", 1},
        {0x00, IDM_MOVE_TIMES, u"&Move times", 1},
        {0x00, IDM_GAMES, u"&Games...", 1},
        {0x00, IDM_SPEECH_CONTRAST, u"Sp&eech and contrast...", 1},
        {0x80, IDM_FACE_TO_FACE, u"&Face to face", 1},
    };
    // The sizes must agree before the loop, which indexes both vectors with the same i.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].flags, expected[i].flags) << i;
        EXPECT_EQ(items[i].id, expected[i].id) << i;
        EXPECT_EQ(items[i].text, expected[i].text) << i;
        EXPECT_EQ(items[i].depth, expected[i].depth) << i;
    }
}

// ---- Accelerators ----

// The first two entries, Alt+/ and Alt+F4, come first, unchanged but for the last-entry bit, which the entries after them now
// carry: the keyboard alone, then Ctrl+Z and Backspace for undo.
TEST(Accelerators, TableIsAltSlashAndAltF4ThenTheKeyboardAloneThenUndo) {
    // Each entry is four words: flags, key, command and padding. The flags add up from 0x01
    // virtual key, 0x02 no menu highlight, 0x04 Shift, 0x08 Ctrl, 0x10 Alt and 0x80 last entry. So
    // 0x12 is Alt with a character, 0x13 is Alt with a virtual key, 0x0B is Ctrl with a virtual
    // key, and 0x83 is a plain virtual key that ends the table. A new entry at the end has to take
    // the 0x80 over from 'M'.
    auto data = MainResource(RT_ACCELERATOR, MAKEINTRESOURCEW(IDA_MAIN));
    EXPECT_EQ(Words(data), (std::vector<uint16_t>{
                               0x12, 0x2F, 40003, 0,  // Alt+/
                               0x13, 0x73, 40002, 0,  // Alt+F4
                               0x07, VK_LSHIFT, IDM_PRESS_SIDE_A, 0,
                               0x03, 'A', IDM_PRESS_SIDE_A, 0,
                               0x07, VK_RSHIFT, IDM_PRESS_SIDE_B, 0,
                               0x03, 'L', IDM_PRESS_SIDE_B, 0,
                               0x03, VK_SPACE, IDM_PRESS_ARMED, 0,
                               0x03, VK_PAUSE, IDM_PRESS_PAUSE, 0,
                               0x03, 'P', IDM_PRESS_PAUSE, 0,
                               0x0B, 'N', IDM_PLAY_SETUP_GAME, 0,
                               0x03, VK_F2, IDM_PLAY_SETUP_GAME, 0,
                               0x0B, 'Z', IDM_UNDO_PRESS, 0,
                               0x03, VK_BACK, IDM_UNDO_PRESS, 0,
                               0x03, 'T', IDM_SAY_TIMES, 0,  // the speaking clock's keys, last
                               0x83, 'M', IDM_SAY_MOVES, 0,
                           }));
}

// One message with the modifiers held during it, and the command it should give.
struct AccelCase {
    // Shown when the case fails, since the parameters alone do not tell what was being tried.
    const char* what;
    UINT message;
    WPARAM key;
    BYTE modifiers;
    int command;  // 0: no match
};

class AcceleratorMatch : public ::testing::TestWithParam<AccelCase> {};

// Works on the parsed table directly, with no window or message queue, so the modifiers are
// exactly those of the case and not the state of a keyboard.
TEST_P(AcceleratorMatch, AgainstTheProgramsTable) {
    auto table = plat::res::ParseAccelerators(MainResource(RT_ACCELERATOR, MAKEINTRESOURCEW(IDA_MAIN)));
    ASSERT_TRUE(table);
    const AccelCase& c = GetParam();
    auto command = plat::MatchAccelerator(*table, c.message, c.key, c.modifiers);
    // No match is turned into 0 so that it can be compared with the command field; this works as
    // long as no entry in the table has command 0.
    EXPECT_EQ(command ? int(*command) : 0, c.command) << c.what;
}

// The cases pin down two rules. Character entries answer to character messages and virtual-key
// entries to key-down messages, so the number 0x2F matches as WM_SYSCHAR but not as WM_SYSKEYDOWN.
// And the modifiers of a virtual key must match exactly, neither more nor fewer: F4 needs Alt
// alone, so it fails bare, with Shift added or with Ctrl added.
INSTANTIATE_TEST_SUITE_P(
    Program, AcceleratorMatch,
    ::testing::Values(AccelCase{"Alt+/", WM_SYSCHAR, '/', FALT, IDM_ABOUT},
                      AccelCase{"WM_SYSCHAR means Alt is down", WM_SYSCHAR, '/', 0, IDM_ABOUT},
                      AccelCase{"/ without Alt", WM_CHAR, '/', 0, 0},
                      AccelCase{"another character with Alt", WM_SYSCHAR, '?', FALT, 0},
                      AccelCase{"the character's code as a virtual key", WM_SYSKEYDOWN, 0x2F, FALT, 0},
                      AccelCase{"Alt+F4", WM_SYSKEYDOWN, VK_F4, FALT, IDM_CLOSE},
                      AccelCase{"F4 without Alt", WM_KEYDOWN, VK_F4, 0, 0},
                      AccelCase{"Alt+Shift+F4", WM_SYSKEYDOWN, VK_F4, FALT | FSHIFT, 0},
                      AccelCase{"Ctrl+Alt+F4", WM_SYSKEYDOWN, VK_F4, FALT | FCONTROL, 0},
                      AccelCase{"F4's code as a character", WM_SYSCHAR, VK_F4, FALT, 0},
                      AccelCase{"key release", WM_SYSKEYUP, VK_F4, FALT, 0},
                      AccelCase{"other message", WM_COMMAND, VK_F4, FALT, 0},
                      AccelCase{"left Shift", WM_KEYDOWN, VK_LSHIFT, FSHIFT, IDM_PRESS_SIDE_A},
                      AccelCase{"A", WM_KEYDOWN, 'A', 0, IDM_PRESS_SIDE_A},
                      AccelCase{"Shift+A is no side key", WM_KEYDOWN, 'A', FSHIFT, 0},
                      AccelCase{"right Shift", WM_KEYDOWN, VK_RSHIFT, FSHIFT, IDM_PRESS_SIDE_B},
                      AccelCase{"L", WM_KEYDOWN, 'L', 0, IDM_PRESS_SIDE_B},
                      AccelCase{"the character l is no virtual key", WM_CHAR, 'l', 0, 0},
                      AccelCase{"Space", WM_KEYDOWN, VK_SPACE, 0, IDM_PRESS_ARMED},
                      AccelCase{"Pause", WM_KEYDOWN, VK_PAUSE, 0, IDM_PRESS_PAUSE},
                      AccelCase{"P", WM_KEYDOWN, 'P', 0, IDM_PRESS_PAUSE},
                      AccelCase{"F2", WM_KEYDOWN, VK_F2, 0, IDM_PLAY_SETUP_GAME},
                      AccelCase{"Ctrl+N", WM_KEYDOWN, 'N', FCONTROL, IDM_PLAY_SETUP_GAME},
                      AccelCase{"N alone", WM_KEYDOWN, 'N', 0, 0},

                      AccelCase{"Ctrl+Z", WM_KEYDOWN, 'Z', FCONTROL, IDM_UNDO_PRESS},
                      AccelCase{"Z alone", WM_KEYDOWN, 'Z', 0, 0},
                      AccelCase{"Ctrl+Shift+Z", WM_KEYDOWN, 'Z', FCONTROL | FSHIFT, 0},
                      AccelCase{"Backspace", WM_KEYDOWN, VK_BACK, 0, IDM_UNDO_PRESS},
                      AccelCase{"Backspace as a character", WM_CHAR, 0x08, 0, 0},
                      AccelCase{"Alt+Backspace", WM_SYSKEYDOWN, VK_BACK, FALT, 0}));

// Gives each test a focused window whose messages are logged, and the program's table loaded.
// Tests either call TranslateAcceleratorW themselves or feed keys and run Pump, then read the
// outcome from Commands.
class AcceleratorWindow : public ::testing::Test {
protected:
    // The order matters: the class must be registered before a window of it can be created, and
    // the window must exist before it can take the focus. A failed ASSERT here makes GoogleTest
    // skip the test body, so tests can rely on both handles.
    void SetUp() override {
        platform_test::UseManualClock(1000);
        test_support::RegisterLoggingClass();
        // The log outlives a single test, so it is emptied at the start. Messages from creating
        // and focusing the window still land in it afterwards, which is why tests look at Commands
        // and not at the whole log.
        test_support::MessageLog().clear();
        window = CreateWindowExW(0, u"TestLog", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        // Keyboard messages go to the window with the focus; without it the keys in these tests
        // would not be addressed to this window.
        SetFocus(window);
        table = LoadAcceleratorsW(plat::ModuleMain(), MAKEINTRESOURCEW(IDA_MAIN));
        ASSERT_NE(table, nullptr);
    }
    // The program's loop: accelerators first, the rest translated and dispatched.
    void Pump() {
        MSG msg;
        // PeekMessageW returns at once when the queue is empty, so the loop ends there, where
        // GetMessageW would wait.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message that became a command goes no further; translating and dispatching it as
            // well would let the same key press act twice. Messages that do not match go through
            // TranslateMessage, whose character messages come back through this loop and get their
            // own chance to match.
            if (!TranslateAcceleratorW(msg.hwnd, table, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    // The wParam of each WM_COMMAND in the order of arrival, with the command id in the low word
    // and the notification code in the high word.
    std::vector<WPARAM> Commands() {
        std::vector<WPARAM> out;
        for (auto& m : test_support::MessageLog())
            if (m.message == WM_COMMAND) out.push_back(m.wParam);
        return out;
    }
    HWND window = nullptr;
    HACCEL table = nullptr;
};

// Repeated loads share one handle and a single destroy ends it for all of them: the second destroy
// fails. The resource itself is untouched, so loading again works, while an id with no table gives
// null.
TEST_F(AcceleratorWindow, LoadingTwiceGivesTheSameTableUntilDestroyed) {
    EXPECT_EQ(LoadAcceleratorsW(plat::ModuleMain(), MAKEINTRESOURCEW(IDA_MAIN)), table);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    // The fields are window, message, wParam, lParam, time and point. WM_SYSCHAR by itself implies
    // Alt, so no modifier has to be held for this to count as Alt+/.
    MSG msg{window, WM_SYSCHAR, '/', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 0) << "a destroyed table translates nothing";
    EXPECT_NE(LoadAcceleratorsW(plat::ModuleMain(), MAKEINTRESOURCEW(IDA_MAIN)), nullptr);
    EXPECT_EQ(LoadAcceleratorsW(plat::ModuleMain(), MAKEINTRESOURCEW(99)), nullptr);
}

// A notification code of 1 in the high word of wParam tells an accelerator from a menu choice,
// which has 0 there.
TEST_F(AcceleratorWindow, AMatchSendsTheCommandWithNotificationOne) {
    MSG msg{window, WM_SYSCHAR, '/', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 1);
    // There is no Pump between the call and this check, so the command can be in the log only if
    // the window procedure ran during the call.
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_ABOUT, 1)})) << "sent, not posted";
    // The same character without Alt, a null table and a null message each give 0, and the final
    // count of 1 shows that none of them sent a command.
    msg.message = WM_CHAR;
    EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 0);
    EXPECT_EQ(TranslateAcceleratorW(window, nullptr, &msg), 0);
    EXPECT_EQ(TranslateAcceleratorW(window, table, nullptr), 0);
    EXPECT_EQ(Commands().size(), 1u);
}

// F4 is a virtual-key entry, so the key-down message itself matches and no character is needed;
// the 0 stands where the Alt+/ test passes its character.
TEST_F(AcceleratorWindow, AltF4FromTheKeyboardBecomesTheCloseCommand) {
    platform_test::Key(VK_F4, 0, FALT);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_CLOSE, 1)}));
    // Emptied so that the second half sees only what F4 without Alt brings about.
    test_support::MessageLog().clear();
    platform_test::Key(VK_F4, 0, 0);
    Pump();
    EXPECT_TRUE(Commands().empty());
}

// Unlike F4, the slash entry is a character, so the match depends on a WM_SYSCHAR carrying '/' and
// not on the key code 0xBF. Without Alt the character comes as WM_CHAR and matches nothing.
TEST_F(AcceleratorWindow, AltSlashFromTheKeyboardBecomesTheAboutCommand) {
    constexpr WORD kSlashKey = 0xBF;  // the key that types '/' on a US keyboard
    platform_test::Key(kSlashKey, u'/', FALT);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(IDM_ABOUT, 1)}));
    test_support::MessageLog().clear();
    platform_test::Key(kSlashKey, u'/', 0);
    Pump();
    EXPECT_TRUE(Commands().empty());
}

// ---- Bitmaps ----

const plat::BitmapObject* Bitmap(HBITMAP h) { return plat::GdiGetAs<plat::BitmapObject>(h, OBJ_BITMAP); }

TEST(Bitmaps, PauseButtonPixelForPixel) {
    HBITMAP h = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(IDB_PAUSE));
    ASSERT_NE(h, nullptr);
    const plat::BitmapObject* b = Bitmap(h);
    // Later lines read through this pointer, so the test must stop here if the handle is not a
    // bitmap.
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->image.width, 16);
    ASSERT_EQ(b->image.height, 16);
    // The object remembers the stored depth of 8 bits, while its image already holds full 0xRRGGBB
    // colours, as the comparison below shows.
    EXPECT_EQ(b->bitsPerPixel, 8);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Two bars, columns 4 to 6 and 8 to 10, each 3 wide and 11 high over rows 3 to 13,
            // with column 7 as the gap. That makes 66 dark pixels out of 256; the rest must be
            // exactly the light grey.
            bool bar = y >= 3 && y <= 13 && ((x >= 4 && x <= 6) || (x >= 8 && x <= 10));
            EXPECT_EQ(b->image.row(y)[x], bar ? 0x040404u : 0xC0C0C0u) << x << "," << y;
        }
    }
    DeleteObject(h);
}

// The size in pixels and the colour depth one bitmap should report.
struct BitmapCase {
    int id;
    LONG width, height;
    WORD bits;
};

class BitmapSizes : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapSizes, AsGetObjectReportsThem) {
    HBITMAP h = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(GetParam().id));
    ASSERT_NE(h, nullptr);
    BITMAP info{};
    // GetObjectW returns the number of bytes it filled in, so the full size of the structure means
    // success.
    EXPECT_EQ(GetObjectW(h, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, GetParam().width);
    EXPECT_EQ(info.bmHeight, GetParam().height);
    EXPECT_EQ(info.bmBitsPixel, GetParam().bits);
    // The second load happens while the first bitmap is still alive, so a different handle proves
    // a separate object. Unlike the icons and accelerator tables here, bitmaps are not shared, and
    // each load needs its own DeleteObject.
    HBITMAP again = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(GetParam().id));
    EXPECT_NE(again, h) << "every load makes a new bitmap";
    DeleteObject(again);
    DeleteObject(h);
}

// Sizes follow from the 96-dpi pictures: the 61 x 112 knight is 122 x 224 at twice the size and
// 244 x 448 at four times. At one and a half times 61 becomes 91.5 and is cut to 91, while 112
// gives 168 and the heart's 14 gives 21 with nothing to cut.
INSTANTIATE_TEST_SUITE_P(Program, BitmapSizes,
                         ::testing::Values(BitmapCase{IDB_PAUSE, 16, 16, 8}, BitmapCase{IDB_KNIGHT_LIGHT, 61, 112, 4},
                                           BitmapCase{IDB_KNIGHT_DARK, 61, 112, 4},
                                           BitmapCase{IDB_TURN_MARKER, 14, 14, 4}, BitmapCase{IDB_HEART, 14, 14, 8},
                                           // Twice and three times as large, for 192 and 288 dpi.
                                           BitmapCase{IDB_KNIGHT_LIGHT_2X, 122, 224, 4},
                                           BitmapCase{IDB_KNIGHT_DARK_2X, 122, 224, 4},
                                           BitmapCase{IDB_HEART_2X, 28, 28, 8},
                                           BitmapCase{IDB_KNIGHT_LIGHT_3X, 183, 336, 4},
                                           BitmapCase{IDB_KNIGHT_DARK_3X, 183, 336, 4},
                                           BitmapCase{IDB_HEART_3X, 42, 42, 8},
                                           // Four times as large, for 384 dpi.
                                           BitmapCase{IDB_KNIGHT_LIGHT_4X, 244, 448, 4},
                                           BitmapCase{IDB_KNIGHT_DARK_4X, 244, 448, 4},
                                           BitmapCase{IDB_HEART_4X, 56, 56, 8},
                                           // One and a half times, for 144 dpi, cut to whole pixels as the
                                           // board lays them out; the pause button at each scale.
                                           BitmapCase{IDB_KNIGHT_LIGHT_1_5X, 91, 168, 4},
                                           BitmapCase{IDB_KNIGHT_DARK_1_5X, 91, 168, 4},
                                           BitmapCase{IDB_HEART_1_5X, 21, 21, 8}, BitmapCase{IDB_PAUSE_1_5X, 24, 24, 8},
                                           BitmapCase{IDB_PAUSE_2X, 32, 32, 8}, BitmapCase{IDB_PAUSE_3X, 48, 48, 8},
                                           BitmapCase{IDB_PAUSE_4X, 64, 64, 8},
                                           BitmapCase{IDB_TURN_MARKER_1_5X, 21, 21, 4}));

// Counts of each colour in a bitmap.
std::map<uint32_t, int> Colours(int id) {
    // Stays empty when there is no bitmap object, so the callers' checks on the number of colours
    // fail instead of a null pointer being read.
    std::map<uint32_t, int> counts;
    HBITMAP h = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(id));
    if (const plat::BitmapObject* b = Bitmap(h))
        for (uint32_t p : b->image.pixels) ++counts[p];
    DeleteObject(h);
    return counts;
}

TEST(Bitmaps, KnightsAreOneSolidColourOnPureRed) {
    for (auto [id, colour] : {std::pair{IDB_KNIGHT_LIGHT, 0xFFFFFFu}, std::pair{IDB_KNIGHT_DARK, 0x000000u}}) {
        auto counts = Colours(id);
        // This must come before the lookups below: operator[] on a map adds a missing colour with
        // count 0, which would change the size.
        ASSERT_EQ(counts.size(), 2u) << id;
        EXPECT_GT(counts[0xFF0000], 0) << id;
        // A knight fills a good part of its box: at least a third of the pixels.
        EXPECT_GT(counts[colour], 61 * 112 / 3) << id;
    }
    // Compares the number of knight pixels in the two pictures, not their positions.
    EXPECT_EQ(Colours(IDB_KNIGHT_LIGHT)[0xFFFFFF], Colours(IDB_KNIGHT_DARK)[0x000000]) << "one silhouette, two colours";
}

// The larger knights are the same silhouette: of the pixels of each 96-dpi knight pixel's k x k square, most
// agree with it (only the outline, sampled finer, may differ).
TEST(Bitmaps, LargerKnightsAndHeartsFollowTheSmallOnes) {
    // A pair of pictures, the factor k between their sides, and the background colour that tells
    // outside from inside.
    struct Larger {
        int small, large, k;
        uint32_t background;
    };
    for (Larger c : {Larger{IDB_KNIGHT_LIGHT, IDB_KNIGHT_LIGHT_2X, 2, 0xFF0000},
                     Larger{IDB_KNIGHT_DARK, IDB_KNIGHT_DARK_3X, 3, 0xFF0000}, Larger{IDB_HEART, IDB_HEART_2X, 2, 0xFFFFFF},
                     Larger{IDB_HEART, IDB_HEART_3X, 3, 0xFFFFFF},
                     Larger{IDB_KNIGHT_LIGHT, IDB_KNIGHT_LIGHT_4X, 4, 0xFF0000},
                     Larger{IDB_HEART, IDB_HEART_4X, 4, 0xFFFFFF}}) {
        HBITMAP small = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(c.small));
        HBITMAP large = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(c.large));
        // These are references into the two bitmap objects, so the handles may be deleted only
        // after the pixel loop is done with them.
        const plat::Surface& s = Bitmap(small)->image;
        const plat::Surface& l = Bitmap(large)->image;
        // The loop divides large coordinates by k to index the small picture, so a larger width
        // than k times the small one would read past the end of a row.
        ASSERT_EQ(l.width, s.width * c.k);
        int agree = 0, all = 0;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                // Whole-number division maps each k x k square to one small pixel: with k = 3 the
                // large pixel (7, 5) belongs to (2, 1). Only inside or outside is compared, so the
                // shades within a heart do not matter.
                bool smallInside = s.row(y / c.k)[x / c.k] != c.background;
                bool largeInside = l.row(y)[x] != c.background;
                agree += smallInside == largeInside;
                ++all;
            }
        // More than 95 in 100 pixels must agree. For the knight at twice the size that is 27328
        // pixels, so at least 25962 of them.
        EXPECT_GT(agree, all * 95 / 100) << c.large;
        DeleteObject(small);
        DeleteObject(large);
    }
}

TEST(Bitmaps, TurnMarkerIsAWhiteLetterOnDarkRedWithoutTheKeyColour) {
    auto counts = Colours(IDB_TURN_MARKER);
    EXPECT_EQ(counts.size(), 2u);
    // count looks a colour up without adding it to the map, which operator[] would do.
    EXPECT_EQ(counts.count(0xFF0000), 0u) << "pure red is the key colour";
    EXPECT_EQ(counts[0xFFFFFF], 15) << "a 5 x 7 capital P";
    // Together with the 15 letter pixels this accounts for all 196, so no third colour can hide.
    EXPECT_EQ(counts[0x800000], 14 * 14 - 15);
    // At 144 dpi the same P in strokes two pixels wide: stem 2 x 11, the bowl's top, side and foot 3 x 2 each.
    auto large = Colours(IDB_TURN_MARKER_1_5X);
    EXPECT_EQ(large.size(), 2u);
    EXPECT_EQ(large.count(0xFF0000), 0u) << "pure red is the key colour";
    // The stem's 22 and three strokes of 6 give 40 white pixels.
    EXPECT_EQ(large[0xFFFFFF], 22 + 3 * 6);
}

// Fills inward from the border over white pixels only, then demands that every white pixel was
// reached. A white spot enclosed by the heart would be left out of the fill and reported with its
// position.
TEST(Bitmaps, HeartIsWhiteOnlyAroundIt) {
    HBITMAP h = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(IDB_HEART));
    const plat::BitmapObject* b = Bitmap(h);
    ASSERT_NE(b, nullptr);
    const plat::Surface& s = b->image;
    // Every white pixel must be reachable from the border through white pixels: no white inside the heart.
    std::vector<bool> reached(s.pixels.size());
    std::vector<std::pair<int, int>> todo;
    // Starts from all four edges at once. The corners go in twice, which does no harm because a
    // pixel already reached is skipped.
    for (int i = 0; i < 14; ++i) todo.insert(todo.end(), {{i, 0}, {i, 13}, {0, i}, {13, i}});
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        // The bounds test must come first: neighbours pushed below can have a coordinate of -1 or
        // 14, and the other two conditions index the vectors with it.
        if (!s.contains(x, y) || reached[y * 14 + x] || s.pixels[y * 14 + x] != 0xFFFFFF) continue;
        reached[y * 14 + x] = true;
        // Only the four direct neighbours are followed, so white that touches the outside merely
        // at a corner counts as enclosed.
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    int white = 0, heart = 0;
    for (size_t i = 0; i < s.pixels.size(); ++i) {
        if (s.pixels[i] == 0xFFFFFF) {
            ++white;
            EXPECT_TRUE(reached[i]) << "white inside the heart at " << i % 14 << "," << i / 14;
        } else {
            ++heart;
            uint32_t p = s.pixels[i];
            // Pixels are 0xRRGGBB, so shifting by 16 leaves red and shifting by 8 with the mask
            // leaves green. 0xFF4000, for example, compares 0xFF with 0x40.
            EXPECT_GT(p >> 16, (p >> 8) & 0xFF) << "red-orange: more red than green at " << i;
        }
    }
    // More than 98 of the 196 pixels must belong to the heart. Together with the next check this
    // rules out a blank picture and a completely filled one.
    EXPECT_GT(heart, 14 * 14 / 2);
    EXPECT_GT(white, 0);
    DeleteObject(h);
}

TEST(Bitmaps, EmbeddedPicturesAreTheCommittedFiles) {
    struct File {
        int id;
        const char* name;
    };
    for (File f : {File{IDB_PAUSE, "pause.bmp"}, File{IDB_KNIGHT_LIGHT, "knight_light.bmp"},
                   File{IDB_KNIGHT_DARK, "knight_dark.bmp"}, File{IDB_TURN_MARKER, "turn_marker.bmp"},
                   File{IDB_HEART, "heart.bmp"}}) {
        // The files are read from the source tree when the test runs, so that tree must still be
        // where it was at build time. Binary mode keeps line-end translation from altering the
        // bytes.
        std::ifstream in(std::string(PENDRALL_SOURCE_DIR) + "/resources/" + f.name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened shows up here only as an empty vector, so the check on the
        // decoded result is what has to catch it.
        auto file = plat::DecodeBmpFile(bytes);
        ASSERT_TRUE(file) << f.name;
        HBITMAP h = LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(f.id));
        ASSERT_NE(Bitmap(h), nullptr) << f.name;
        // Decoded pixels are compared, not raw bytes, because a bitmap resource is stored without
        // the file header that a .bmp begins with.
        EXPECT_EQ(Bitmap(h)->image.pixels, file->image.pixels) << f.name;
        DeleteObject(h);
    }
}

TEST(Bitmaps, MissingBitmapGivesNull) {
    // 141 is a number no bitmap in the program has.
    EXPECT_EQ(LoadBitmapW(plat::ModuleMain(), MAKEINTRESOURCEW(141)), nullptr);
    EXPECT_EQ(LoadBitmapW(plat::ModuleMain(), u"IDB_PAUSE"), nullptr) << "bitmaps are numbered, not named";
}

// ---- Icon ----

TEST(Icon, GroupHoldsA16AndA32PixelImageOf256Colours) {
    // A group icon is only a directory: each entry gives the size and depth of an image and the id
    // of the RT_ICON resource that holds its data.
    auto group = plat::res::ParseGroupIcon(MainResource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP)));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 2u);
    std::vector<int> sizes;
    for (auto& image : *group) {
        EXPECT_EQ(image.width, image.height);
        EXPECT_EQ(image.bitCount, 8);
        // Follows the entry to its image and checks that the length promised in the directory is
        // the real one.
        EXPECT_EQ(MainResource(RT_ICON, MAKEINTRESOURCEW(image.id)).size(), image.bytes);
        sizes.push_back(image.width);
    }
    // Sorted first, so the order of the images within the group is left open.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32}));
}

// The About box's clock for 144 to 384 dpi, drawn at each size rather than blown up from the 32-pixel one.
TEST(Icon, TheLargeGroupHoldsTheClockAt48To128Pixels) {
    auto group = plat::res::ParseGroupIcon(MainResource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP_LARGE)));
    ASSERT_TRUE(group);
    std::vector<int> sizes;
    for (auto& image : *group) sizes.push_back(image.width);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{48, 64, 96, 128}));
    HICON icon = LoadIconW(plat::ModuleMain(), MAKEINTRESOURCEW(IDI_APP_LARGE));
    ASSERT_NE(icon, nullptr);
    const plat::IconImage* image = plat::IconImageNearest(icon, 64);
    ASSERT_NE(image, nullptr);
    // Drawn at its size: its pixels are not pairs of equal columns, as a doubled 32-pixel clock's would be.
    int differing = 0;
    // Compares columns 0 with 1, 2 with 3 and so on, 32 pairs in each of 64 rows, 2048 in all. An
    // image doubled from 32 pixels would give 0; more than 64 differing pairs are required.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; x += 2) differing += image->image.row(y)[x] != image->image.row(y)[x + 1];
    EXPECT_GT(differing, 64);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(Icon, LoadIconPicksTheNearestImageAndIsSharedUntilDestroyed) {
    HICON icon = LoadIconW(plat::ModuleMain(), MAKEINTRESOURCEW(IDI_APP));
    ASSERT_NE(icon, nullptr);
    // A second load returns the same handle, so the one DestroyIcon below ends the icon for both.
    EXPECT_EQ(LoadIconW(plat::ModuleMain(), MAKEINTRESOURCEW(IDI_APP)), icon);
    // Each pair is the size asked for and the size expected. 24 lies exactly between 16 and 32 and
    // goes to the larger, 23 goes to 16, and requests outside the range get the image at that end.
    for (auto [wanted, got] : {std::pair{16, 16}, {1, 16}, {23, 16}, {24, 32}, {32, 32}, {256, 32}}) {
        const plat::IconImage* image = plat::IconImageNearest(icon, wanted);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->image.width, got) << wanted;
        EXPECT_EQ(image->image.height, got) << wanted;
        ASSERT_EQ(image->alpha.size(), image->image.pixels.size());
        // The clock leaves the corners of its square transparent and covers the middle.
        EXPECT_EQ(image->alpha[0], 0) << wanted;
        // The middle pixel in row order: for 16 that is 8 * 16 + 8 = 136. 0 is fully transparent
        // and 255 fully opaque.
        EXPECT_EQ(image->alpha[size_t(got / 2) * got + got / 2], 255) << wanted;
    }
    // IconToArgb puts the separate alpha values into the top byte of each pixel, so shifting by 24
    // gives back the same 0 at the corner and 255 in the middle.
    plat::Surface argb = plat::IconToArgb(*plat::IconImageNearest(icon, 32));
    EXPECT_EQ(argb.pixels[0] >> 24, 0u);
    EXPECT_EQ(argb.pixels[16 * 32 + 16] >> 24, 0xFFu);
    EXPECT_TRUE(DestroyIcon(icon));
    // From here on the handle is dead: destroying it again fails and it has no images. Pointers
    // from IconImageNearest should not be kept beyond this point.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(plat::IconImageNearest(icon, 16), nullptr);
    HICON again = LoadIconW(plat::ModuleMain(), MAKEINTRESOURCEW(IDI_APP));
    EXPECT_NE(again, nullptr);
    // Since the value is not reused, code still holding the old handle cannot end up with the
    // newly loaded icon.
    EXPECT_NE(again, icon) << "a destroyed icon's handle is not given out again";
    EXPECT_EQ(LoadIconW(plat::ModuleMain(), MAKEINTRESOURCEW(132)), nullptr);
}

TEST(Icon, TheDesktopWindowShowsTheLargestImageOfTheFirstGroup) {
    HICON icon = LoadIconW(plat::ModuleMain(), MAKEINTRESOURCEW(IDI_APP));
    ASSERT_NE(icon, nullptr);
    // 1000 is beyond every image in the group, so the nearest one is also the largest, 32 pixels.
    plat::Surface expected = plat::IconToArgb(*plat::IconImageNearest(icon, 1000));
    ASSERT_TRUE(plat::IconSetDesktop(plat::ModuleMain()));
    const plat::Surface& shown = plat::IconDesktop();
    EXPECT_EQ(shown.width, 32);
    EXPECT_EQ(shown.height, 32);
    EXPECT_EQ(shown.pixels, expected.pixels);
    // A module without an icon group leaves the desktop icon as it was.
    static const uint8_t emptyRes[32] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    // The 32 bytes are the empty entry a .res file opens with: no data, a header size of 0x20, and
    // type and name both ordinal 0. The module is therefore well formed but has no resources.
    // Being static, the bytes stay in place after the call, whether or not the module keeps a view
    // of them.
    EXPECT_FALSE(plat::IconSetDesktop(plat::ModuleFromBytes(emptyRes)));
    EXPECT_EQ(plat::IconDesktop().pixels, expected.pixels);
}

TEST(Icon, TheDesktopWindowGetsItWhenThePlatformStarts) {
    std::string error;
    // On failure the platform's own message is shown, since the return value alone would not tell
    // which step failed.
    ASSERT_TRUE(plat::PlatformStart(&error)) << error;
    EXPECT_EQ(plat::IconDesktop().width, 32);
}

// ---- Sounds ----

struct WaveCase {
    const char16_t* name;
    // Samples per second.
    uint32_t rate;
    uint32_t samples;
};

class Waves : public ::testing::TestWithParam<WaveCase> {};

TEST_P(Waves, AreMono8BitPcmOfTheGivenLength) {
    HRSRC found = FindResourceW(plat::ModuleMain(), GetParam().name, u"WAVE");
    ASSERT_NE(found, nullptr);
    // LoadResource gives only an address, so the length has to come from SizeofResource to let the
    // reader check its bounds.
    plat::res::Reader r{std::span<const uint8_t>(static_cast<const uint8_t*>(LoadResource(plat::ModuleMain(), found)),
                                                 SizeofResource(plat::ModuleMain(), found))};
    // 44 bytes cover the 12-byte RIFF header, the format chunk of 8 + 16 and the 8-byte data chunk
    // header. All the fixed offsets below depend on this check.
    ASSERT_TRUE(r.has(0, 44));
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.begin() + 4), "RIFF");
    // Bytes 4 to 7, the RIFF chunk's length, are skipped and not checked.
    EXPECT_EQ(std::string(r.bytes.begin() + 8, r.bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(*r.u16(20), 1) << "PCM";
    EXPECT_EQ(*r.u16(22), 1) << "mono";
    EXPECT_EQ(*r.u32(24), GetParam().rate);
    EXPECT_EQ(*r.u16(34), 8) << "bits per sample";
    EXPECT_EQ(std::string(r.bytes.begin() + 36, r.bytes.begin() + 40), "data");
    // The field counts bytes, which here equals samples because each sample is one byte on one
    // channel.
    EXPECT_EQ(*r.u32(40), GetParam().samples);
    // RIFF chunks are padded to an even length, so an odd number of samples adds one byte. The
    // push sound's 952 is even and gives 996 bytes in total.
    EXPECT_EQ(r.bytes.size(), 44u + GetParam().samples + GetParam().samples % 2);
}

// Samples divided by rate gives the playing time: 27434 at 11025 is about 2.5 seconds for the
// game-over sound, 1764 at 22050 is 0.08 seconds for the low-time one.
INSTANTIATE_TEST_SUITE_P(Program, Waves,
                         ::testing::Values(WaveCase{u"IDR_PUSH", 22050, 952}, WaveCase{u"IDR_POP", 22050, 1026},
                                           WaveCase{u"IDR_GAMEOVER", 11025, 27434},
                                           WaveCase{u"IDR_LOWTIME", 22050, 1764}));

TEST(Resources, StringNamesAndTypesCompareWithoutCase) {
    HRSRC upper = FindResourceW(plat::ModuleMain(), u"IDR_POP", u"WAVE");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(FindResourceW(plat::ModuleMain(), u"idr_pop", u"wave"), upper);
    // One letter short and one letter too many both fail, so the whole name is compared and not a
    // prefix.
    EXPECT_EQ(FindResourceW(plat::ModuleMain(), u"IDR_PO", u"WAVE"), nullptr);
    EXPECT_EQ(FindResourceW(plat::ModuleMain(), u"IDR_POPS", u"WAVE"), nullptr);
    EXPECT_EQ(FindResourceW(plat::ModuleMain(), u"#103", RT_DIALOG),
              FindResourceW(plat::ModuleMain(), MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG))
        << "#n names the integer resource n";
}

// The last error tells two misses apart: there are dialogs but none numbered 104, while type 22
// does not occur in the module at all.
TEST(Resources, MissingResourcesSayWhatIsMissing) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(plat::ModuleMain(), MAKEINTRESOURCEW(104), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(plat::ModuleMain(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(22)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // 0x1234 is an invented value. Such module and resource handles must be rejected with null or
    // false and not followed as pointers.
    EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(uintptr_t(0x1234)), MAKEINTRESOURCEW(103), RT_DIALOG), nullptr);
    EXPECT_EQ(LoadResource(plat::ModuleMain(), reinterpret_cast<HRSRC>(uintptr_t(0x1234))), nullptr);
    EXPECT_EQ(SizeofResource(plat::ModuleMain(), nullptr), 0u);
    EXPECT_FALSE(plat::ModuleValid(reinterpret_cast<HINSTANCE>(uintptr_t(0x1234))));
    EXPECT_TRUE(plat::ModuleValid(plat::ModuleMain()));
}

// ---- Dialog templates ----

ResId Ord(uint16_t n) { return ResId{true, n, {}}; }
// Builds the name form of an id, where Ord builds the numeric one. The two never compare equal,
// which is why SameClass exists.
ResId Str(std::u16string s) { return ResId{false, 0, std::move(s)}; }
// The predefined numbers by which a dialog template can refer to the standard control classes.
// They must stay above kDialogs, which copies them at start-up; objects in one source file are
// initialised in order of definition.
const ResId kButton = Ord(0x80), kEdit = Ord(0x81), kStatic = Ord(0x82);

// One control as stored in the template, with position and size in dialog units, not pixels.
struct ControlTemplate {
    DWORD style;
    short x, y, cx, cy;
    // Signed, so that a stored 0xFFFF compares equal to the -1 of controls that need no id of
    // their own.
    int id;
    // Either form is possible in both fields: a class by number or by name, a text as a string or,
    // for an icon control, as the icon's number.
    ResId cls;
    ResId text;
};

// Serves both as the expected values in kDialogs and as the result of ReadDialog, so the test can
// compare the two field by field.
struct DialogTemplate {
    int id;
    DWORD style, exStyle;
    short x, y, cx, cy;
    std::u16string caption;
    std::vector<ControlTemplate> controls;
};

// Reads a DLGTEMPLATE and its items, checking on the way what every template here shares: no menu, the
// standard dialog class, the font 8 "System", no extended control styles and no creation data.
std::optional<DialogTemplate> ReadDialog(int id) {
    plat::res::Reader r{MainResource(RT_DIALOG, MAKEINTRESOURCEW(id))};
    // The fixed part is 18 bytes: style, extended style, control count and four coordinates. Too
    // little data returns nullopt because GoogleTest's ASSERT macros work only in functions
    // returning void; EXPECT is used for the shared values, so reading goes on after a mismatch.
    if (!r.has(0, 18)) return std::nullopt;
    DialogTemplate d{id, *r.u32(0), *r.u32(4), short(*r.u16(10)), short(*r.u16(12)), short(*r.u16(14)),
                     short(*r.u16(16)), {}, {}};
    WORD count = *r.u16(8);
    size_t at = 18;
    // Menu, class and caption have no fixed length. Each call moves the offset past its field, so
    // the three must be read in exactly this order.
    auto menu = plat::res::ReadNameField(r, at);
    auto cls = plat::res::ReadNameField(r, at);
    auto caption = plat::res::ReadNameField(r, at);
    if (!menu || !cls || !caption || !r.has(at, 2)) return std::nullopt;
    EXPECT_EQ(*menu, Str(u"")) << "no menu";
    EXPECT_EQ(*cls, Str(u"")) << "the standard dialog class";
    d.caption = caption->name;
    // A size and face name follow the caption only when the style has DS_SETFONT, 0x40, which the
    // 0x80C800C0 of every template here includes.
    EXPECT_EQ(*r.u16(at), 8) << "font size";
    at += 2;
    auto face = plat::res::ReadNameField(r, at);
    if (!face) return std::nullopt;
    EXPECT_EQ(*face, Str(u"System"));
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a 4-byte boundary after the variable-length text before it:
        // offset 61 becomes 64, and 64 stays. Without this the fields would be read from the
        // padding.
        at = (at + 3) & ~size_t(3);
        if (!r.has(at, 18)) return std::nullopt;
        // Offsets within the control are style 0, extended style 4, x 8, y 10, width 12, height 14
        // and id 16. The id goes through int16_t so that 0xFFFF becomes -1 and not 65535.
        ControlTemplate c{*r.u32(at), short(*r.u16(at + 8)), short(*r.u16(at + 10)), short(*r.u16(at + 12)),
                          short(*r.u16(at + 14)), int(int16_t(*r.u16(at + 16))), {}, {}};
        EXPECT_EQ(*r.u32(at + 4), 0u) << "extended style of control " << i;
        at += 18;
        auto ccls = plat::res::ReadNameField(r, at);
        auto text = plat::res::ReadNameField(r, at);
        if (!ccls || !text || !r.has(at, 2)) return std::nullopt;
        EXPECT_EQ(*r.u16(at), 0) << "creation data of control " << i;
        // With the expected size of 0 this steps over the size word alone, and the next round
        // aligns from there.
        at += 2 + *r.u16(at);
        c.cls = *ccls;
        c.text = *text;
        d.controls.push_back(c);
    }
    // The controls announced in the header must not have taken the offset beyond the end of the
    // resource.
    EXPECT_LE(at, r.bytes.size());
    return d;
}

// Controls are compared by index, so they must be listed in template order, which is also the
// order in which Windows creates them. A dialog added here becomes a test case of its own without
// further changes.
const DialogTemplate kDialogs[] = {
    {IDD_ABOUT, 0x80C800C0, 0, 0, 0, 107, 44, u"Pendrall",
     {
         {0x50020003, 6, 8, 21, 20, -1, kStatic, Ord(IDI_APP)},
         {0x50020080, 33, 5, 70, 19, -1, kStatic, Str(u"Pendrall Version 1.0")},
         {0x50020000, 33, 23, 63, 16, -1, kStatic, Str(u"A two-player game clock")},
     }},
    {IDD_PLAY_TIME, 0x80C800C0, 0x80000000, 0, 0, 108, 54, u"Set play time",
     {
         {0x50020000, 8, 15, 83, 10, -1, kStatic, Str(u"Time limit for the game:")},
         {0x50020000, 67, 30, 31, 11, -1, kStatic, Str(u"minute(s)")},
         {0x50812000, 49, 28, 15, 14, IDC_MINUTES, kEdit, Str(u"")},
         {0x50812000, 8, 28, 10, 14, IDC_HOURS, kEdit, Str(u"")},
         {0x50020000, 22, 30, 24, 9, -1, kStatic, Str(u"hour(s)")},
         {0x50000007, 3, 3, 103, 46, -1, kButton, Str(u"Single Time period:")},
     }},
    {IDD_OPTIONS, 0x80C800C0, 0x80000000, 0, 0, 111, 68, u"Options",
     {
         {0x50010003, 6, 3, 100, 11, IDC_NO_POWER_OFF, Str(u"TTBUTTON"),
          Str(u"Disable Auto Power Off~~Keep device running in game play\rand restore power save settings\r"
              u"afterwards.")},
         {0x50020000, 14, 15, 92, 34, -1, kStatic,
          Str(u"Check here to prevent unexpected power off. Power save settings will be restored at game end.")},
         {0x50010003, 6, 50, 100, 12, IDC_NO_GAMEOVER_SOUND, Str(u"TTBUTTON"),
          Str(u"Disable Game Over sound~~keep silent when game is over")},
     }},
};

// The resource compiler may store a standard class by its atom or by its name; both are that class.
bool SameClass(const ResId& got, const ResId& want) {
    // Settles equal numbers and names spelled exactly alike, including custom classes such as
    // TTBUTTON. What follows applies only when a number is wanted and a name was found.
    if (got == want) return true;
    static const std::pair<uint16_t, std::u16string> kAtoms[] = {{0x80, u"button"}, {0x81, u"edit"}, {0x82, u"static"}};
    for (const auto& [atom, name] : kAtoms) {
        if (!want.isOrdinal || want.ordinal != atom || got.isOrdinal) continue;
        std::u16string lower = got.name;
        // Class names ignore case, so ASCII capitals are lowered first: a stored "Button" becomes
        // "button" and matches a wanted 0x80.
        for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        return lower == name;
    }
    // Reached for two different numbers, for a wanted name that differs, and for a wanted number
    // not in the table.
    return false;
}

class Dialogs : public ::testing::TestWithParam<DialogTemplate> {};

TEST_P(Dialogs, TemplateCarriesExactlyTheGivenValues) {
    const DialogTemplate& want = GetParam();
    auto got = ReadDialog(want.id);
    // Must stop the test on a malformed template, since every later line reads through the
    // optional.
    ASSERT_TRUE(got) << "template " << want.id << " is malformed";
    EXPECT_EQ(got->style, want.style);
    EXPECT_EQ(got->exStyle, want.exStyle);
    EXPECT_EQ(got->x, want.x);
    EXPECT_EQ(got->y, want.y);
    EXPECT_EQ(got->cx, want.cx);
    EXPECT_EQ(got->cy, want.cy);
    EXPECT_EQ(got->caption, want.caption);
    // The loop indexes both lists up to the expected length, so a shorter list must end the test
    // here.
    ASSERT_EQ(got->controls.size(), want.controls.size());
    for (size_t i = 0; i < want.controls.size(); ++i) {
        const ControlTemplate &g = got->controls[i], &w = want.controls[i];
        EXPECT_EQ(g.style, w.style) << "control " << i;
        EXPECT_EQ(g.x, w.x) << "control " << i;
        EXPECT_EQ(g.y, w.y) << "control " << i;
        EXPECT_EQ(g.cx, w.cx) << "control " << i;
        EXPECT_EQ(g.cy, w.cy) << "control " << i;
        EXPECT_EQ(g.id, w.id) << "control " << i;
        EXPECT_TRUE(SameClass(g.cls, w.cls)) << "control " << i;
        EXPECT_EQ(g.text, w.text) << "control " << i;
    }
}

// The generator names each case after its id, as in Dialog103. GoogleTest requires such names to
// be unique and made of letters, digits and underscores, so two entries in kDialogs may not share
// an id.
INSTANTIATE_TEST_SUITE_P(Program, Dialogs, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return "Dialog" + std::to_string(info.param.id); });

// A plain TEST that does not use the Dialogs fixture. The parameterised cases run under
// Program/Dialogs, so a test filter has to tell the two apart.
TEST(Dialogs, FindAndLoadGiveTheTemplatesAddress) {
    HRSRC found = FindResourceW(plat::ModuleMain(), MAKEINTRESOURCEW(IDD_OPTIONS), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    HGLOBAL data = LoadResource(plat::ModuleMain(), found);
    auto expected = MainResource(RT_DIALOG, MAKEINTRESOURCEW(IDD_OPTIONS));
    // LoadResource hands out the address of the bytes in the module itself, not a copy, and
    // LockResource returns that address unchanged.
    EXPECT_EQ(data, expected.data());
    EXPECT_EQ(LockResource(data), data);
    EXPECT_EQ(SizeofResource(plat::ModuleMain(), found), expected.size());
    // ReadDialog rounds offsets counted from the start of the resource. That matches real DWORD
    // alignment only if the start itself is aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 4, 0u) << "templates are read as DWORD-aligned structures";
    const auto* header = static_cast<const DLGTEMPLATE*>(data);
    EXPECT_EQ(header->style, 0x80C800C0u);
    // The header's control count, equal to the three controls listed for this dialog in kDialogs.
    EXPECT_EQ(header->cdit, 3);
}

}  // namespace
