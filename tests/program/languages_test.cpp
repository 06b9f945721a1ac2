// SPDX-License-Identifier: MIT
// The program in every language it has: each language holds every string, dialog control and menu command
// the English resources hold (with the same format conversions), and every control's text fits its control
// as the platform lays the dialog out and measures the text. A failure names, per language, what is missing
// or what does not fit, so that a text added in English can be translated from the message alone.
#include <gtest/gtest.h>

#include "app_run.h"
#include "formats/dialog_template.h"
#include "formats/menu_resource.h"
#include "formats/res_format.h"
#include "kernel/module.h"
#include "resource.h"
#include "user/startup.h"

#include <win/platform.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// US English, stored under its full id, primary language 0x09 with sublanguage 1, unlike the
// neutral ids of the table below. Lookups here compare ids exactly, so 0x0009 would find none of
// these resources.
constexpr WORD kEnglish = 0x0409;

// The resource checks look a language up directly by `id`, while the dialog measurements select it
// through `locale`; both must mean the same language, or the two tests would look at different
// translations.
struct Language {
    const char* name;
    const char* locale;  // what LANG says for it
    WORD id;             // the language its resources are stored under
};

// Every language the program ships besides English, each stored under its neutral sublanguage.
const Language kLanguages[] = {
    {"German", "de_DE.UTF-8", 0x0007},     {"French", "fr_FR.UTF-8", 0x000C},  {"Spanish", "es_ES.UTF-8", 0x000A},
    {"Italian", "it_IT.UTF-8", 0x0010},    {"Dutch", "nl_NL.UTF-8", 0x0013},   {"Polish", "pl_PL.UTF-8", 0x0015},
    {"Portuguese", "pt_BR.UTF-8", 0x0016}, {"Russian", "ru_RU.UTF-8", 0x0019}, {"Ukrainian", "uk_UA.UTF-8", 0x0022},
    {"Czech", "cs_CZ.UTF-8", 0x0005},      {"Hungarian", "hu_HU.UTF-8", 0x000E}, {"Swedish", "sv_SE.UTF-8", 0x001D},
    {"Turkish", "tr_TR.UTF-8", 0x001F},
};

// UTF-16 to UTF-8, one unit at a time, so that translated text can be read in a failure message.
// For example u'Ш' (0x0428) takes the two-byte branch: 0xC0 | 0x10 gives 0xD0, and 0x80 | 0x28
// gives 0xA8.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        else out += {char(0xE0 | c >> 12), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
}

std::string Hex(WORD language) {
    // "0x", four digits and the terminator need seven bytes, and a WORD never has more than four
    // hex digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", language);
    return text;
}

// The strings stored under `language` exactly, by id.
std::map<UINT, std::u16string> Strings(WORD language) {
    std::map<UINT, std::u16string> strings;
    for (const plat::ModuleEntry& block : plat::ModuleEntries(plat::ModuleMain(), RT_STRING)) {
        // An exact match with no fallback to another language, since a fallback would hide the
        // very gaps the tests look for.
        if (block.language != language) continue;
        for (unsigned index = 0; index < 16; ++index) {
            auto chars = plat::res::StringInBlock(block.data, index);
            // A block has sixteen slots whether or not they are used, so an empty one means that
            // no string has that id. A translation left empty is therefore reported as missing.
            if (!chars || chars->empty()) continue;
            std::u16string text;
            // The characters are stored as little-endian byte pairs: 0x28 0x04 becomes 0x0428.
            for (size_t i = 0; i + 1 < chars->size(); i += 2) text += char16_t((*chars)[i] | (*chars)[i + 1] << 8);
            // Block ordinals start at 1 and each covers sixteen ids, so index 5 of block 3 is
            // string (3 - 1) * 16 + 5 = 37.
            strings[(block.ordinal - 1u) * 16 + index] = text;
        }
    }
    return strings;
}

// The % conversions of a format, in order: what wsprintfW takes from its arguments.
std::string Conversions(const std::u16string& text) {
    // The result serves only for comparing two languages: "%02d:%02d" gives "%02d %02d ". Order
    // and width count as well as type, because the arguments are passed in one fixed order
    // whatever the language.
    std::string found;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%') continue;
        size_t j = i + 1;
        while (j < text.size() && (text[j] == u'0' || (text[j] >= u'1' && text[j] <= u'9'))) ++j;
        if (j < text.size()) found += Narrow(text.substr(i, j - i + 1)) + " ";
        // Continues after the conversion's last character, so the second % of "%%" does not start
        // another one: "%%d" yields "%% " alone.
        i = j;
    }
    return found;
}

std::map<UINT, std::span<const uint8_t>> Resources(LPCWSTR type, WORD language) {
    // The values are views, so the map itself copies no resource bytes. It stays empty if the
    // language has nothing of this type, and the caller then reports each id as missing.
    std::map<UINT, std::span<const uint8_t>> found;
    for (const plat::ModuleEntry& entry : plat::ModuleEntries(plat::ModuleMain(), type))
        if (entry.language == language) found[entry.ordinal] = entry.data;
    return found;
}

std::multiset<DWORD> ControlIds(std::span<const uint8_t> bytes) {
    // A multiset, so that an id used twice in one language and once in the other counts as a
    // difference. A template that cannot be parsed gives an empty set.
    std::multiset<DWORD> ids;
    if (auto t = plat::ParseDialogTemplate(bytes))
        for (const auto& item : t->items)
            if (WORD(item.id) != WORD(IDC_STATIC)) ids.insert(item.id);
    return ids;
}

// Collects ids through all submenu levels. An item with id 0, such as a separator, adds nothing
// itself, but its children are still visited. As `ids` is a set, a command offered in two places
// counts once.
void Commands(const std::vector<plat::MenuItem>& items, std::set<UINT>& ids) {
    for (const auto& item : items) {
        if (item.id) ids.insert(item.id);
        Commands(item.items, ids);
    }
}

std::set<UINT> MenuCommands(std::span<const uint8_t> bytes) {
    std::set<UINT> ids;
    // With unreadable bytes the set stays empty, so a broken translated menu is reported as
    // lacking every command the English one has.
    if (auto items = plat::ParseMenuResource(bytes)) Commands(*items, ids);
    return ids;
}

std::string List(const std::vector<UINT>& ids) {
    std::string text;
    for (UINT id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

// Everything found is gathered into one text and checked at the end, so a single run names all the
// gaps of all languages instead of stopping at the first. Strings and menu commands are compared
// one way only: extra ones in a translation do not fail. Dialog controls have to match both ways.
TEST(Languages, EveryLanguageHasEveryStringDialogControlAndMenuCommand) {
    const auto english = Strings(kEnglish);
    const auto englishDialogs = Resources(RT_DIALOG, kEnglish);
    const auto englishMenus = Resources(RT_MENU, kEnglish);
    // Guards against an empty pass: were the English strings not found, the loops below would have
    // nothing to compare and would report no gaps.
    ASSERT_GT(english.size(), 30u);
    std::string missing;
    for (const Language& language : kLanguages) {
        std::string what;
        const auto strings = Strings(language.id);
        std::vector<UINT> absent, unlike;
        for (const auto& [id, text] : english) {
            auto found = strings.find(id);
            if (found == strings.end()) absent.push_back(id);
            else if (Conversions(found->second) != Conversions(text)) unlike.push_back(id);
        }
        if (!absent.empty()) what += "  strings missing: " + List(absent) + "\n";
        if (!unlike.empty()) what += "  strings whose %-conversions differ from English: " + List(unlike) + "\n";
        const auto dialogs = Resources(RT_DIALOG, language.id);
        for (const auto& [id, bytes] : englishDialogs) {
            auto found = dialogs.find(id);
            if (found == dialogs.end()) {
                what += "  dialog missing: " + std::to_string(id) + "\n";
            } else if (ControlIds(found->second) != ControlIds(bytes)) {
                // This list can stay empty although the controls differ, for instance if the
                // translation has an extra control or repeats an id a different number of times.
                // The message then gives the difference without a "lacks" part.
                std::vector<UINT> lacking;
                auto have = ControlIds(found->second);
                for (DWORD control : ControlIds(bytes))
                    if (!have.count(control)) lacking.push_back(control);
                what += "  dialog " + std::to_string(id) + " differs in its controls from English" +
                        (lacking.empty() ? std::string() : " (lacks " + List(lacking) + ")") + "\n";
            }
        }
        const auto menus = Resources(RT_MENU, language.id);
        for (const auto& [id, bytes] : englishMenus) {
            auto found = menus.find(id);
            if (found == menus.end()) {
                what += "  menu missing: " + std::to_string(id) + "\n";
                continue;
            }
            std::vector<UINT> lacking;
            auto have = MenuCommands(found->second);
            for (UINT command : MenuCommands(bytes))
                if (!have.count(command)) lacking.push_back(command);
            if (!lacking.empty()) what += "  menu " + std::to_string(id) + " lacks commands " + List(lacking) + "\n";
        }
        if (!what.empty()) missing += std::string(language.name) + " (" + Hex(language.id) + "):\n" + what;
    }
    EXPECT_TRUE(missing.empty()) << "translations to add:\n" << missing;
}

TEST(Languages, TheMoveFormatsTypeOutThirteenSpacesInEveryLanguage) {
    for (const Language& language : kLanguages) {
        const auto strings = Strings(language.id);
        for (UINT id : {IDS_MOVE_FORMAT, IDS_MOVE_FORMAT_SHORT}) {
            auto found = strings.find(id);
            if (found == strings.end()) continue;  // the completeness test names it
            const std::u16string& text = found->second;
            // Counts the trailing spaces: a text of 20 characters whose last non-space is at index
            // 6 gives 20 - 1 - 6 = 13. If the text is all spaces, the search returns npos and the
            // unsigned subtraction wraps round to the full length.
            size_t spaces = text.size() - 1 - text.find_last_not_of(u' ');
            EXPECT_EQ(spaces, 13u) << language.name << " string " << id;
        }
    }
}

// ---- Every text fits its control ----

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The label a control shows: a tool-tip button's text before "~~", without the & of a mnemonic.
std::u16string Shown(std::u16string text, bool prefix) {
    // The cut comes first, so an & in the tip's text plays no part. "Save && E&xit~~Tip" becomes
    // "Save && E&xit" and then, with `prefix` set, "Save & Exit".
    size_t mark = text.find(u"~~");
    if (mark != std::u16string::npos) text.resize(mark);
    if (!prefix) return text;
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the & and takes the next character as it is, which turns "&&" into one &. A lone &
        // at the very end is kept.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// A template names a class by atom or by name.
bool IsClass(const plat::res::ResId& windowClass, uint16_t atom, const std::u16string& name) {
    // An `atom` of 0 stands for a class that has none, so a template item that names its class by
    // ordinal can never match it.
    if (windowClass.isOrdinal) return atom && windowClass.ordinal == atom;
    if (windowClass.name.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t c = windowClass.name[i];
        // Only the template's name is folded to lower case, so callers must pass `name` in lower
        // case already.
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != name[i]) return false;
    }
    return true;
}

// Measures with whatever font is selected into `dc`, so the caller has to select the control's own
// font beforehand.
SIZE Extent(HDC dc, const std::u16string& text) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size;
}

// What does not fit in dialog `id` as the current language has it, one line each.
std::string DialogMisfits(HWND owner, UINT id) {
    HINSTANCE module = plat::ModuleMain();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!found) return "  the dialog cannot be found\n";
    // The same dialog is used in two forms: the parsed template supplies each item's title, class
    // and style, and the live window below supplies the pixel sizes the platform gave it.
    auto bytes = plat::ModuleFind(module, RT_DIALOG, MAKEINTRESOURCEW(id));
    auto t = plat::ParseDialogTemplate(bytes);
    if (!t) return "  the template cannot be read\n";
    // Created modeless, so the call returns at once with the controls laid out, ready to be
    // measured without a message loop.
    HWND dialog = CreateDialogIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(LoadResource(module, found)), owner,
                                             QuietDialog, 0);
    if (!dialog) return "  the dialog cannot be made\n";
    std::string wrong;
    HDC dc = GetDC(dialog);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // Converts sizes given for 96 dpi to this screen: 13 stays 13 at 96 dpi and becomes 26 at 192.
    auto scaled = [&](int pixels96) { return pixels96 * dpi / 96; };
    RECT frame = {};
    GetWindowRect(dialog, &frame);
    if (frame.right - frame.left > GetDeviceCaps(dc, HORZRES)) wrong += "  the dialog is wider than the screen\n";
    // Where each control draws (its text's lines, a check box and its label, a field's frame), to find any two
    // that overlap; the group boxes are left out, as they hold others.
    std::vector<std::pair<RECT, std::string>> placed;
    // Each rectangle is compared with those placed before it, so a colliding pair is reported
    // once. The comparisons are strict: rectangles that merely share an edge, such as 0 to 10 and
    // 10 to 20, do not overlap.
    auto place = [&](RECT r, const std::string& name) {
        for (const auto& [other, otherName] : placed)
            if (r.left < other.right && other.left < r.right && r.top < other.bottom && other.top < r.bottom)
                wrong += "  \"" + name + "\" overlaps \"" + otherName + "\"\n";
        placed.push_back({r, name});
    };
    // Template items and child windows are walked in step, which relies on the children standing
    // in template order. `child` moves on before any `continue` can be reached; otherwise every
    // later item would be measured against the wrong window.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const auto& item : t->items) {
        HWND control = child;
        child = child ? GetWindow(child, GW_HWNDNEXT) : nullptr;
        if (!control) continue;
        RECT onScreen = {};
        GetWindowRect(control, &onScreen);
        // With no text to measure, the whole window counts as drawn area: an edit field's frame,
        // say, or a picture given by ordinal.
        if (item.title.isOrdinal || item.title.name.empty()) {
            place(onScreen, item.title.isOrdinal ? "icon" : "field " + std::to_string(WORD(item.id)));
            continue;
        }
        const bool isButton = IsClass(item.windowClass, plat::kAtomButton, u"button");
        const bool isStatic = IsClass(item.windowClass, plat::kAtomStatic, u"static");
        const bool isTip = IsClass(item.windowClass, 0, u"ttbutton");  // the shell's check box
        // The & of a mnemonic is not drawn and must not add width. A static with style bit 0x80
        // shows its & literally, so there the text is left as it stands.
        std::u16string text = Shown(item.title.name, !(isStatic && (item.style & 0x80)));
        RECT box = {};
        GetClientRect(control, &box);
        const LONG width = box.right, height = box.bottom;
        // Widths depend on the font, so the text is measured in the one the control reports. The
        // previous font is put back before the next control.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE size = Extent(dc, text);
        std::string say;
        if (isStatic) {
            // DT_CALCRECT draws nothing: it wraps the text at `width`, sets `bottom` to the height
            // of all lines and `right` to the widest line. Only this text area is placed, so a
            // static's empty space may lie under a neighbour.
            RECT need = {0, 0, width, 0};
            DrawTextW(dc, text.c_str(), int(text.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            if (need.bottom > height) say = "needs " + std::to_string(need.bottom) + " pixels of height";
            place({onScreen.left, onScreen.top, onScreen.left + need.right, onScreen.top + need.bottom}, Narrow(text));
            size_t start = 0;
            // Wrapping happens between words, so one overlong word would be cut off at the side
            // even though the height is enough. The loop measures each word by itself, and is
            // skipped if the height has already failed.
            while (say.empty() && start < text.size()) {
                size_t end = text.find(u' ', start);
                if (end == std::u16string::npos) end = text.size();
                if (Extent(dc, text.substr(start, end - start)).cx > width) say = "a word is wider than the control";
                start = end + 1;
            }
        } else if (isButton && (item.style & 0xF) == 0x7) {
            // A group box's caption, from two pixels in.
            if (size.cx + 4 > width) say = "caption needs " + std::to_string(size.cx + 4) + " pixels";
        } else if (isButton || isTip) {
            // Room for the 13-pixel box, a gap of 4 and the label. A label 60 pixels wide needs 77
            // at 96 dpi; one of 120 needs 26 + 8 + 120 = 154 at 192 dpi.
            LONG need = scaled(13) + scaled(4) + size.cx;
            LONG line = size.cy > scaled(13) ? size.cy : scaled(13);
            // Box and label are centred vertically, so the space above and below them is not
            // counted as drawn: a 13-pixel line in a control 21 high starts 4 pixels down.
            LONG top = onScreen.top + (height - line) / 2;
            place({onScreen.left, top, onScreen.left + need, top + line}, Narrow(text));
            // Width has no tolerance, whereas the text may be up to 2 pixels taller than the
            // control at 96 dpi, or 4 at 192.
            if (need > width) say = "needs " + std::to_string(need) + " pixels";
            else if (size.cy > height + scaled(2)) say = "taller than the control";
        }
        SelectObject(dc, old);
        if (!say.empty())
            wrong += "  \"" + Narrow(text) + "\" (" + std::to_string(width) + "x" + std::to_string(height) + "): " + say +
                     "\n";
    }
    ReleaseDC(dialog, dc);
    DestroyWindow(dialog);
    return wrong;
}

// The parameter goes unchanged into PENDRALL_SCREEN as width, height and dpi.
class DialogFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The screen has to be set before the platform starts, so one process can measure only one
        // screen. If anything has started the platform already, the test is skipped rather than
        // run on the wrong size; each parameter therefore needs a process of its own.
        if (plat::PlatformStarted()) GTEST_SKIP() << "the platform started before the screen could be set";
        setenv("PENDRALL_SCREEN", GetParam(), 1);
    }
};

TEST_P(DialogFit, EveryControlsTextFitsInEveryLanguage) {
    HWND owner = CreateWindowExW(0, u"static", u"", WS_POPUP | WS_VISIBLE, 0, app_test::kClientTop, 240, 294, nullptr,
                                 nullptr, plat::ModuleMain(), nullptr);
    ASSERT_NE(owner, nullptr);
    // Makes the shell's control classes available, which must happen before a dialog whose
    // template names one of them is created.
    SHInitExtraControls();
    // The games window's picture is a class of the program's own; a plain stand-in lets the template be made.
    WNDCLASSW picture = {};
    picture.lpfnWndProc = DefWindowProcW;
    picture.hInstance = plat::ModuleMain();
    picture.lpszClassName = u"PendrallGamePicture";
    RegisterClassW(&picture);
    std::string misfits;
    // English is measured too, although `kLanguages` leaves it out: its texts can outgrow their
    // controls just as well.
    std::vector<Language> all = {{"English", "en_US.UTF-8", kEnglish}};
    all.insert(all.end(), std::begin(kLanguages), std::end(kLanguages));
    for (const Language& language : all) {
        // The loop relies on resource lookups following LANG as it stands at each call, since the
        // platform keeps running from one language to the next.
        setenv("LANG", language.locale, 1);
        std::string what;
        // Only the dialogs listed here are measured, so a new dialog must be added by hand.
        for (UINT id : {IDD_ABOUT, IDD_PLAY_TIME, IDD_OPTIONS, IDD_TIME_CONTROL, IDD_ADJUST_CLOCKS, IDD_MOVE_TIMES,
                        IDD_SPEECH_CONTRAST, IDD_GAMES, IDD_EXPORT_PGN, IDD_SAVE_PRESET}) {
            std::string wrong = DialogMisfits(owner, id);
            if (!wrong.empty()) what += " dialog " + std::to_string(id) + ":\n" + wrong;
        }
        if (!what.empty()) misfits += std::string(language.name) + ":\n" + what;
    }
    // Leaves a neutral locale behind; otherwise later tests in this process would run in Turkish,
    // the last of the table.
    setenv("LANG", "C.UTF-8", 1);
    DestroyWindow(owner);
    EXPECT_TRUE(misfits.empty()) << "texts that do not fit:\n" << misfits;
}

// The parameters contain '@', which a test name may not, so the names come from the index. A third
// screen would need a name of its own here, as it would otherwise repeat "dpi192".
INSTANTIATE_TEST_SUITE_P(Screens, DialogFit, ::testing::Values("240x320@96", "480x640@192"),
                         [](const auto& info) { return info.index == 0 ? std::string("dpi96") : std::string("dpi192"); });

}  // namespace

// ---- --help ----

namespace {

// What the real program answers to --help under the given locale variables (each "NAME=value" or "-NAME").
std::string HelpUnder(const std::string& variables) {
    // The inherited locale variables are removed first, so the answer depends only on `variables`,
    // not on the machine running the test. That text is left unquoted for the shell to split into
    // several assignments; the program's path is quoted, so it may contain spaces.
    std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANG " + variables + " '" + PENDRALL_BINARY + "' --help";
    std::string out;
    // Only standard output is read. If the command cannot be started the result is empty.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(LanguagesHelp, AnswersInTheUsersLanguageAndInEnglishForC) {
    const std::string english = HelpUnder("LANG=en_US.UTF-8");
    // Checked with ASSERT because the next comparisons are made against this text: if every answer
    // were empty, they would all agree.
    ASSERT_NE(english.find("Usage: pendrall [--help] [--version]\n"), std::string::npos) << english;
    EXPECT_EQ(HelpUnder("LANG=C"), english);
    EXPECT_EQ(HelpUnder(""), english) << "no variable at all";
    EXPECT_EQ(HelpUnder("LANG=de_DE.UTF-8 LC_ALL=C"), english) << "LC_ALL first";
    // LC_MESSAGES has to win over LANG here, as LANG alone would give English.
    const std::string german = HelpUnder("LANG=C LC_MESSAGES=de_DE.UTF-8");
    EXPECT_NE(german.find("Aufruf: pendrall [--help] [--version]\n"), std::string::npos) << german;
    EXPECT_NE(german.find("Bedenkzeit"), std::string::npos);
    EXPECT_NE(HelpUnder("LANG=ru_RU.UTF-8").find("Шахматные часы"), std::string::npos);
    EXPECT_NE(HelpUnder("LANG=uk_UA.UTF-8").find("Шаховий годинник"), std::string::npos);
}

}  // namespace
