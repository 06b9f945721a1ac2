// SPDX-License-Identifier: MIT
// The dialog manager and the controls of the platform: templates of both forms, dialog units, the modal loop
// with its keys, caption buttons and item helpers, a message box over a dialog, and the static, edit, button
// and tool-tip button classes driven by synthetic taps and keys under the manual clock.
#include "message_log.h"
#include "paint_window.h"

#include "formats/dialog_template.h"
#include "kernel/module.h"
#include "user/window.h"

#include <win/shell.h>
#include <win/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// ---- Templates built in memory ----

struct ItemDesc {
    // Each field goes into the template at the width the form gives it. Positions and sizes are
    // dialog units, not pixels, so the tests scale them before comparing them with a window
    // rectangle.
    DWORD style;
    short x, y, cx, cy;
    // Held at 32 bits because the extended form writes it whole; the classic form keeps the low
    // word, so an id above 0xFFFF changes there.
    DWORD id;
    uint16_t atom;          // a predefined class, or 0 for `className`
    std::u16string className;
    std::u16string title;
    // When it is set, Build writes the ordinal and never looks at `title`.
    uint16_t titleOrdinal = 0;  // non-zero: the title is this resource ordinal
    DWORD exStyle = 0;
};

// What Build turns into template bytes. The order of `items` matters: it is the order of the
// records, and the tests match parsed items and created controls to it by index. `points` and
// `face` reach the template only while `style` has DS_SETFONT.
struct DialogDesc {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    std::u16string title;
    std::vector<ItemDesc> items;
    uint16_t points = 8;
    std::u16string face = u"System";
};

// WS_VISIBLE is left out on purpose: the modal call shows the dialog itself, and the modeless test
// relies on its absence to get a dialog that stays hidden.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

// A growing little-endian buffer. Alignment is counted from its first byte, so one object has to
// hold a whole template from the header on.
class Bytes {
public:
    // Low byte first: 0x1234 is stored as 34 12.
    void u16(uint16_t v) { data_.push_back(uint8_t(v)), data_.push_back(uint8_t(v >> 8)); }
    // Low word first, so 0x12345 becomes 45 23 01 00.
    void u32(uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); }
    // The terminating zero word is written for an empty string too, which is how a template says
    // that a title is missing.
    void text(const std::u16string& t) {
        for (char16_t c : t) u16(c);
        u16(0);
    }
    // Adds nothing when the size is already a multiple of four; 30 bytes grow to 32.
    void align4() {
        while (data_.size() % 4) data_.push_back(0);
    }
    // Moves the bytes out, so this has to be the last call on the object.
    std::vector<uint8_t> take() { return std::move(data_); }

private:
    std::vector<uint8_t> data_;
};

// The template as a resource compiler lays it out: DLGTEMPLATE, or DLGTEMPLATEEX when `extended`.
std::vector<uint8_t> Build(const DialogDesc& d, bool extended) {
    Bytes b;
    if (extended) {
        // Version 1 and the 0xFFFF signature tell the extended form from the classic one, whose
        // first DWORD is the style. A zero help id follows. The extended header has the extended
        // style before the style, the classic header has them the other way round.
        b.u16(1), b.u16(0xFFFF), b.u32(0), b.u32(d.exStyle), b.u32(d.style);
    } else {
        b.u32(d.style), b.u32(d.exStyle);
    }
    // Has to match the number of records written below, since a reader has nothing else to tell it
    // where the items end.
    b.u16(uint16_t(d.items.size()));
    for (short v : {d.x, d.y, d.cx, d.cy}) b.u16(uint16_t(v));
    b.u16(0), b.u16(0);  // no menu, the standard class
    b.text(d.title);
    // The font block exists exactly when the style says so. Were it written without DS_SETFONT, a
    // reader would take the point size and face name for the start of the first item.
    if (d.style & DS_SETFONT) {
        b.u16(d.points);
        if (extended) b.u16(FW_NORMAL), b.u16(0);  // weight, then italic and character set
        b.text(d.face);
    }
    for (const ItemDesc& i : d.items) {
        // An item record starts on a DWORD boundary. The padding goes before a record and not
        // after it, so the template ends with the last item's creation-data word; the truncation
        // test depends on that.
        b.align4();
        if (extended) {
            b.u32(0), b.u32(i.exStyle), b.u32(i.style);
        } else {
            b.u32(i.style), b.u32(i.exStyle);
        }
        for (short v : {i.x, i.y, i.cx, i.cy}) b.u16(uint16_t(v));
        // The id is a DWORD in the extended form and a WORD in the classic one, where 0x12345 is
        // stored as 0x2345.
        if (extended)
            b.u32(i.id);
        else
            b.u16(uint16_t(i.id));
        // A leading 0xFFFF word says that an ordinal follows instead of a string: a button is FFFF
        // 0080, while TTBUTTON is written out letter by letter. The title below follows the same
        // rule.
        if (i.atom)
            b.u16(0xFFFF), b.u16(i.atom);
        else
            b.text(i.className);
        if (i.titleOrdinal)
            b.u16(0xFFFF), b.u16(i.titleOrdinal);
        else
            b.text(i.title);
        b.u16(0);  // no creation data
    }
    return b.take();
}

// A dialog with most kinds of item: the tab stops are 10, 12 (disabled), 13 and 14, in template order.
DialogDesc Form() {
    // Placed by the template below the taskbar, so that its caption can be tapped.
    return DialogDesc{kPopup, WS_EX_CAPTIONOKBTN, 8, 30, 120, 80, u"Form",
                      {
                          {kChild | WS_BORDER | WS_TABSTOP | ES_NUMBER, 8, 6, 40, 14, 10, kEdit, u"", u"12"},
                          {kChild | SS_LEFT, 52, 8, 50, 10, 11, kStatic, u"", u"A label"},
                          {kChild | WS_BORDER | WS_TABSTOP | WS_DISABLED, 8, 24, 40, 14, 12, kEdit, u"", u"off"},
                          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 8, 42, 100, 12, 13, kButton, u"", u"Check"},
                          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 8, 58, 40, 14, 14, kButton, u"", u"Push"},
                      }};
}

// ---- Running a dialog ----

std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_proc;
// Set when WM_INITDIALOG arrives and not cleared when the dialog goes, so after a dialog has
// closed it holds a dead handle; test it with IsWindow. Null means that no dialog has been
// initialised since SetUp.
HWND g_dialog = nullptr;
std::vector<UINT> g_commands;  // the ids of the commands (BN_CLICKED) the dialog procedure saw

// Records first and handles second, so g_dialog and g_commands are filled whether or not a test
// has its own procedure. Enter and Escape commands are recorded as well as button clicks, because
// their notification code is 0, the value of BN_CLICKED.
INT_PTR CALLBACK TestDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) g_dialog = dialog;
    // Commands only: the edits' focus and change notifications are left out.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) g_commands.push_back(LOWORD(wParam));
    // A test's procedure replaces the default answers below altogether: it has to reply to
    // WM_INITDIALOG itself, and nothing else ends the dialog on OK or Cancel.
    if (g_proc) return g_proc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) return TRUE;
    // The command id becomes the result of the modal call, which lets the key and caption tests
    // tell OK from Cancel by what Run returns.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Differs from the other results the tests look for (IDOK, IDCANCEL, -1, 5 and 99), so getting it
// back proves that nothing in the steps closed the dialog.
constexpr INT_PTR kLeftOpen = 4242;

using Step = std::function<void()>;

// Opens dialogs over one owner window and feeds them input from the idle hook. Test and dialog
// procedure share the globals above, so two dialogs open at once would overwrite each other's
// g_dialog.
class DialogTest : public ::testing::Test {
protected:
    // The globals outlive the fixture object, so what an earlier test left in them is dropped
    // before the next one starts.
    void SetUp() override {
        StartLoggedWindows();
        g_proc = nullptr;
        g_dialog = nullptr;
        g_commands.clear();
    }
    // By now the test body has returned, and the lambdas in the hook and in g_proc may refer to
    // its dead locals. Both are cleared before the reset, so that no message or idle turn during
    // it can call them.
    void TearDown() override {
        platform_test::SetIdleHook({});
        g_proc = nullptr;
        platform_test::ResetPlatform();
    }
    // Created on the first call and the same window afterwards, so a test may take the handle, set
    // a timer on it or give it children before Run uses it as the dialog's owner.
    HWND Owner() {
        if (!owner_)
            owner_ = CreateWindowExW(0, u"TestLog", u"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        return owner_;
    }
    // Runs the template modally over Owner(); the steps run one per idle turn of whichever loop waits, and a
    // dialog still open after them ends with kLeftOpen.
    INT_PTR Run(const std::vector<uint8_t>& bytes, std::vector<Step> steps, LPARAM param = 0,
                HINSTANCE instance = nullptr) {
        // The bytes are borrowed. A temporary from Build is good enough, since the modal call
        // returns before the full expression ends and the temporary dies.
        return Run(bytes.data(), std::move(steps), param, instance);
    }
    INT_PTR Run(const void* bytes, std::vector<Step> steps, LPARAM param = 0, HINSTANCE instance = nullptr) {
        size_t next = 0;
        int idleAfter = 0;
        // Input can't be given before the call, because the modal loop doesn't return until the
        // dialog ends. The hook gets in when a loop has nothing left to do, so the effects of one
        // step have been handled before the next one runs.
        platform_test::SetIdleHook([&] {
            if (next < steps.size()) {
                // The index moves on before the step is called, so if a step waits in a loop of
                // its own, idle turns there go on with the next step instead of repeating this
                // one.
                steps[next++]();
                return;
            }
            // The first idle turn after the steps ends a dialog that still exists; a null or dead
            // handle is passed over. If the loop is still turning at the 21st such turn, the test
            // is failed and a quit message is posted, so that a fault shows as a failure and not
            // as a hang.
            if (++idleAfter == 1 && IsWindow(g_dialog)) {
                EndDialog(g_dialog, kLeftOpen);
            } else if (idleAfter > 20) {
                ADD_FAILURE() << "the modal loop did not end";
                PostQuitMessage(0);
            }
        });
        HWND owner = Owner();
        INT_PTR result = DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes), owner,
                                                 TestDlgProc, param);
        // The hook refers to `steps`, `next` and `idleAfter` on this stack frame, so it must be
        // gone before the return.
        platform_test::SetIdleHook({});
        return result;
    }

    HWND owner_ = nullptr;
};

// In screen coordinates, which is what the synthetic taps take.
POINT Centre(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Queues the input and no more. In a step the modal loop handles it; outside a dialog the tests
// call DrainMessages before they look at the result.
void TapOn(HWND window) {
    POINT c = Centre(window);
    platform_test::Tap(c.x, c.y);
}

// ---- Templates ----

TEST(DialogTemplates, BothFormsReadAlike) {
    DialogDesc desc = Form();
    // Two items for the cases Form() lacks: index 5 has an ordinal title and index 6 names its
    // class by a string. The checks after the loop count on index 5.
    desc.items.push_back({kChild | SS_ICON, 2, 2, 21, 20, 0xFFFF, kStatic, u"", u"", 131});
    desc.items.push_back({kChild, 2, 70, 30, 8, 77, 0, u"TTBUTTON", u"Own~~tip"});
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        std::vector<uint8_t> bytes = Build(desc, extended);
        auto t = plat::ParseDialogTemplate(bytes);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->extended, extended);
        // The two forms store style and extended style in opposite order. As the two values
        // differ, a parser that mixed up the order would fail on this line or the next.
        EXPECT_EQ(t->style, kPopup);
        EXPECT_EQ(t->exStyle, DWORD(WS_EX_CAPTIONOKBTN));
        EXPECT_EQ(t->cx, 120);
        EXPECT_EQ(t->cy, 80);
        EXPECT_EQ(t->title, u"Form");
        EXPECT_TRUE(t->hasFont);
        EXPECT_EQ(t->pointSize, 8);
        EXPECT_EQ(t->faceName, u"System");
        ASSERT_EQ(t->items.size(), desc.items.size());
        for (size_t i = 0; i < desc.items.size(); ++i) {
            const ItemDesc& want = desc.items[i];
            const plat::DialogItemTemplate& got = t->items[i];
            EXPECT_EQ(got.style, want.style);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.cy, want.cy);
            EXPECT_EQ(got.windowClass.isOrdinal, want.atom != 0);
            if (want.atom) {
                EXPECT_EQ(got.windowClass.ordinal, want.atom);
            } else {
                EXPECT_EQ(got.windowClass.name, want.className);
            }
            EXPECT_EQ(got.title.isOrdinal, want.titleOrdinal != 0);
        }
        EXPECT_EQ(t->items[5].title.ordinal, 131);
        EXPECT_EQ(t->items[0].title.name, u"12");
    }
}

// Cuts the template at every length from 0 to one byte short of whole, in both forms. The whole
// one is parsed first, so that a refusal can be put down to the cut.
TEST(DialogTemplates, EveryTruncationIsRefused) {
    for (bool extended : {false, true}) {
        std::vector<uint8_t> bytes = Build(Form(), extended);
        ASSERT_TRUE(plat::ParseDialogTemplate(bytes));
        // The last item's creation-data word is the last byte that counts.
        for (size_t size = 0; size < bytes.size(); ++size)
            EXPECT_FALSE(plat::ParseDialogTemplate(std::span(bytes.data(), size))) << size << (extended ? " ex" : "");
    }
}

// The same description in both forms: the extended bytes 45 23 01 00 read back as 0x12345, while
// the classic form had room for 45 23 only.
TEST(DialogTemplates, ExtendedIdsKeepAllThirtyTwoBits) {
    DialogDesc desc{kPopup, 0, 0, 0, 50, 20, u"Ids", {{kChild, 0, 0, 10, 10, 0x12345, kStatic, u"", u"x"}}};
    EXPECT_EQ(plat::ParseDialogTemplate(Build(desc, true))->items[0].id, 0x12345u);
    EXPECT_EQ(plat::ParseDialogTemplate(Build(desc, false))->items[0].id, 0x2345u) << "a WORD in the classic form";
}

// ---- Building the dialog ----

class BothForms : public DialogTest, public ::testing::WithParamInterface<bool> {};

// The rectangles are taken inside the step, since the windows are gone once Run returns. The
// expected sizes are worked out afterwards from the font itself, so the test holds no pixel
// numbers that a change of font would break.
TEST_P(BothForms, ControlsComeInTemplateOrderScaledByTheFontsBaseUnits) {
    DialogDesc desc = Form();
    std::vector<uint8_t> bytes = Build(desc, GetParam());
    struct Made {
        int id;
        std::u16string cls;
        RECT rect;  // relative to the dialog's client origin
        DWORD style;
        bool enabled;
    };
    std::vector<Made> made;
    RECT client{}, window{};
    POINT origin{0, 0};
    std::u16string caption;
    bool captionDrawn = false;
    platform_test::ClearTextRecord();
    INT_PTR result = Run(bytes, {[&] {
        ClientToScreen(g_dialog, &origin);
        // Follows the sibling chain from the first child. The position in `made` is later compared
        // with the position in the template, so this walk is what checks the creation order.
        for (HWND c = GetWindow(g_dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            GetWindowRect(c, &r);
            made.push_back({GetDlgCtrlID(c), plat::WindowGet(c)->cls->name,
                            RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y},
                            DWORD(GetWindowLongW(c, GWL_STYLE)), IsWindowEnabled(c) != FALSE});
        }
        GetClientRect(g_dialog, &client);
        GetWindowRect(g_dialog, &window);
        for (auto& d : platform_test::TextRecord())
            if (d.window == g_dialog && d.text == u"Form") captionDrawn = true;
        WCHAR text[32] = {};
        GetWindowTextW(g_dialog, text, 32);
        caption = text;
    }});
    EXPECT_EQ(result, kLeftOpen);
    EXPECT_EQ(caption, u"Form");
    EXPECT_TRUE(captionDrawn) << "the caption bar shows the dialog's text";
    // Has to stop the test on a mismatch, because the loop at the end indexes `made` by the
    // template's item numbers.
    ASSERT_EQ(made.size(), desc.items.size());

    // The base units of the 8-point dialog font, measured the platform's way.
    HDC dc = GetDC(Owner());
    LOGFONTW lf{};
    // Points to pixels at 96 dpi, rounded by adding half of the 72: 8 * 96 + 36 = 804, and 804 /
    // 72 = 11. The minus sign asks for the height of the characters, not of the cell.
    lf.lfHeight = -((8 * 96 + 36) / 72);
    SIZE letters{};
    TEXTMETRICW tm{};
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    GetTextMetricsW(dc, &tm);
    // The font has to be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(Owner(), dc);
    // The horizontal unit is the average width of the 52 letters, rounded. A width of 290 gives
    // 290 / 26 = 11 and (11 + 1) / 2 = 6, where the exact average is 5.58. The vertical unit is
    // the text height as it stands.
    int unitX = (letters.cx / 26 + 1) / 2, unitY = tm.tmHeight;
    ASSERT_GT(unitX, 2);
    // A horizontal dialog unit is a quarter of unitX and a vertical one an eighth of unitY, both
    // rounded to the nearest pixel. With a unitX of 6, a width of 21 is (126 + 2) / 4 = 32; with a
    // unitY of 13, a top of 30 is (390 + 4) / 8 = 49.
    auto scaleX = [&](int v) { return (v * unitX + 2) / 4; };
    auto scaleY = [&](int v) { return (v * unitY + 4) / 8; };

    // The template's size is that of the client area; the caption and frame come on top of it.
    EXPECT_EQ(client.right, scaleX(120));
    EXPECT_EQ(client.bottom, scaleY(80));
    EXPECT_GT(origin.y - window.top, 10) << "a caption above the client area";
    POINT ownerOrigin{0, 0};
    ClientToScreen(Owner(), &ownerOrigin);
    EXPECT_EQ(origin.x - ownerOrigin.x, scaleX(8)) << "the template places the client area over the owner's";
    EXPECT_EQ(origin.y - ownerOrigin.y, scaleY(30));
    for (size_t i = 0; i < desc.items.size(); ++i) {
        const ItemDesc& want = desc.items[i];
        const Made& got = made[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.id, int(want.id));
        EXPECT_EQ(got.cls, want.atom == kEdit ? u"edit" : want.atom == kButton ? u"button" : u"static");
        EXPECT_EQ(got.rect.left, scaleX(want.x));
        EXPECT_EQ(got.rect.top, scaleY(want.y));
        EXPECT_EQ(got.rect.right - got.rect.left, scaleX(want.cx));
        EXPECT_EQ(got.rect.bottom - got.rect.top, scaleY(want.cy));
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.enabled, !(want.style & WS_DISABLED));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, BothForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Extended" : "Classic"; });

// A module of two dialog resources, 1 and 2, as a compiled resource file holds them.
HINSTANCE TwoDialogModule(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    // When this outer vector grows, it moves the inner ones and their buffers stay where they are,
    // so pointers held by modules made earlier remain good.
    static std::vector<std::vector<uint8_t>> kept;  // modules keep pointers into their bytes
    std::vector<uint8_t> out;
    auto put16 = [&out](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v)), put16(uint16_t(v >> 16)); };
    auto add = [&](uint16_t type, uint16_t name, const std::vector<uint8_t>& data) {
        // The data size leaves out the padding added below, so the resource keeps its exact
        // length. The header is 32 bytes: two sizes (8), type and name as ordinals (8), and the 16
        // bytes of the third line.
        put32(uint32_t(data.size())), put32(32);
        put16(0xFFFF), put16(type), put16(0xFFFF), put16(name);
        put32(0), put16(0x1030), put16(0x0409), put32(0), put32(0);
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4) out.push_back(0);
    };
    // A compiled 32-bit resource file begins with an empty entry, which is a header with no data.
    // The two dialogs follow it as type 5, the number behind RT_DIALOG.
    add(0, 0, {});
    add(5, 1, first);
    add(5, 2, second);
    // The bytes have to be in `kept` before the module is made; a module built on the local `out`
    // would point at freed memory after the return.
    kept.push_back(std::move(out));
    return plat::ModuleFromBytes(kept.back());
}

TEST_F(DialogTest, TheTemplatesFontSetsTheDialogUnits) {
    // Opens the form with the given size and style and measures it while it is up. The items are
    // the same each time, so a different client area can come from the font alone.
    auto clientOf = [&](uint16_t points, DWORD style) {
        DialogDesc desc = Form();
        desc.points = points;
        desc.style = style;
        RECT client{};
        Run(Build(desc, true), {[&] { GetClientRect(g_dialog, &client); }});
        return client;
    };
    // The third dialog asks for 12 points, but without DS_SETFONT Build writes no font block, so
    // the request never reaches the template and the result should match the 8-point one.
    RECT eight = clientOf(8, kPopup), twelve = clientOf(12, kPopup), none = clientOf(12, kPopup & ~DS_SETFONT);
    EXPECT_GT(twelve.right, eight.right + 20);
    EXPECT_GT(twelve.bottom, eight.bottom + 20);
    EXPECT_EQ(none.right, eight.right) << "without DS_SETFONT the platform's 8-point font";
    EXPECT_EQ(none.bottom, eight.bottom);
}

TEST_F(DialogTest, MalformedTemplatesShowNothingAndLeaveTheOwnerAlone) {
    // A resource cut short is read no further than its end, though the next resource follows it.
    std::vector<uint8_t> whole = Build(Form(), false);
    // Drops the creation-data word of the last item, the smallest cut that leaves a record
    // incomplete.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 2);
    HINSTANCE module = TwoDialogModule(cut, whole);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // Makes sure that the module reports the shortened length; otherwise the refusal below would
    // prove nothing about the bounds.
    ASSERT_EQ(SizeofResource(module, found), cut.size());
    EXPECT_EQ(Run(LoadResource(module, found), {}, 0, module), -1);
    // Classes the platform does not provide, and no template at all.
    DialogDesc unknown{kPopup, 0, 0, 0, 50, 20, u"U", {{kChild, 0, 0, 10, 10, 1, 0x83, u"", u""}}};  // a list box
    EXPECT_EQ(Run(Build(unknown, false), {}), -1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, Owner(), TestDlgProc, 0), -1);
    // These checks cover the three refusals above and must stay ahead of the last Run, which opens
    // a dialog and sets g_dialog.
    EXPECT_EQ(g_dialog, nullptr) << "WM_INITDIALOG never came";
    EXPECT_TRUE(IsWindowEnabled(Owner()));
    EXPECT_EQ(plat::WindowZOrder().size(), 2u) << "the owner and the taskbar only";
    // The whole one from the same module opens.
    HRSRC second = FindResourceW(module, MAKEINTRESOURCEW(2), RT_DIALOG);
    // Shows that the module is readable, so the refusal of resource 1 was due to its missing
    // bytes.
    EXPECT_EQ(Run(LoadResource(module, second), {}, 0, module), kLeftOpen);
}

TEST_F(DialogTest, AResourceTemplateIsReadWithinItsResource) {
    // The program's About box: a template reached through FindResourceW and LoadResource.
    HINSTANCE module = plat::ModuleMain();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(103), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    auto bytes = static_cast<const uint8_t*>(LoadResource(module, found));
    // The same contents at another address, used to check that a pointer is judged by where it
    // points and not by what is there.
    std::vector<uint8_t> copy(bytes, bytes + SizeofResource(module, found));
    // The tail runs from the given address to the end of the resource around it, so starting 4
    // bytes in leaves 4 bytes less.
    EXPECT_EQ(plat::ModuleResourceTail(module, bytes).size(), copy.size());
    EXPECT_EQ(plat::ModuleResourceTail(module, bytes + 4).size(), copy.size() - 4);
    EXPECT_TRUE(plat::ModuleResourceTail(module, copy.data()).empty()) << "memory outside the module";
    HWND icon = nullptr;
    SIZE iconSize{};
    int inked = 0;
    INT_PTR result = Run(bytes, {[&] {
        // Expects the icon to be the first control. Its size and pixels have to be read here,
        // while the dialog is still open.
        icon = GetWindow(g_dialog, GW_CHILD);
        RECT r{};
        GetWindowRect(icon, &r);
        iconSize = SIZE{r.right - r.left, r.bottom - r.top};
        inked = paint_test::CountPixels(icon, RECT{0, 0, 32, 32}, [](COLORREF c) { return c != 0xFFFFFF; });
    }}, 0, module);
    EXPECT_EQ(result, kLeftOpen);
    // The SS_ICON static names icon group 131 by ordinal and takes the size of its 32-pixel image.
    EXPECT_EQ(iconSize.cx, 32);
    EXPECT_EQ(iconSize.cy, 32);
    EXPECT_GT(inked, 100) << "the icon is drawn";
}

// ---- WM_INITDIALOG, focus and the modal loop ----

TEST_F(DialogTest, InitDialogGetsTheParameterAndTheFirstTabStop) {
    int candidate = 0, focus = 0;
    LPARAM param = 0;
    DWORD selection = 0;
    g_proc = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message != WM_INITDIALOG) return FALSE;
        // WM_INITDIALOG brings the control about to get the focus in wParam and the caller's
        // parameter in lParam.
        candidate = GetDlgCtrlID(reinterpret_cast<HWND>(wParam)), param = lParam;
        return TRUE;
    };
    Run(Build(Form(), false), {[&] {
            focus = GetDlgCtrlID(GetFocus());
            // With null pointers the selection comes back packed, start in the low word and end in
            // the high one. The edit holds "12", so a full selection is 0 and 2.
            selection = DWORD(SendMessageW(GetFocus(), EM_GETSEL, 0, 0));
        }},
        0x5EED);
    EXPECT_EQ(param, 0x5EED);
    EXPECT_EQ(candidate, 10);
    EXPECT_EQ(focus, 10) << "TRUE: the dialog manager gives the focus";
    EXPECT_EQ(selection, DWORD(MAKELONG(0, 2))) << "an edit's text is selected when it takes the focus";
}

TEST_F(DialogTest, InitDialogReturningFalseKeepsTheFocusItSet) {
    int focus = 0;
    g_proc = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG) return FALSE;
        // The default would be item 10, the first tab stop, so finding 13 afterwards shows that
        // the FALSE below left this choice alone.
        SetFocus(GetDlgItem(dialog, 13));
        return FALSE;
    };
    Run(Build(Form(), false), {[&] { focus = GetDlgCtrlID(GetFocus()); }});
    EXPECT_EQ(focus, 13);
}

TEST_F(DialogTest, TheLoopDisablesTheOwnerKeepsItsTimerAndReturnsTheEndDialogValue) {
    HWND owner = Owner();
    ASSERT_TRUE(SetTimer(owner, 7, 250, nullptr));
    bool disabledWhileOpen = false, visibleWhileOpen = false;
    size_t timersBefore = 0;
    auto timers = [&] {
        auto m = MessagesOf(owner);
        return size_t(std::count(m.begin(), m.end(), UINT(WM_TIMER)));
    };
    std::vector<Step> steps{[&] {
        disabledWhileOpen = !IsWindowEnabled(owner);
        visibleWhileOpen = IsWindowVisible(g_dialog) != FALSE;
        // Counted once the dialog is up, so that ticks the owner may have had earlier don't enter
        // the difference checked at the end.
        timersBefore = timers();
    }};
    // One tick to a step: the loop gets an idle turn between two advances and can dispatch a
    // WM_TIMER before the next one falls due. Four steps of 250 ms should give four messages.
    for (int i = 0; i < 4; ++i) steps.push_back([] { platform_test::AdvanceClock(250); });
    steps.push_back([] { EndDialog(g_dialog, 99); });
    INT_PTR result = Run(Build(Form(), true), steps);
    EXPECT_EQ(result, 99);
    EXPECT_TRUE(disabledWhileOpen);
    EXPECT_TRUE(visibleWhileOpen);
    EXPECT_EQ(timers() - timersBefore, 4u) << "the owner's timer is dispatched by the dialog's loop";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(g_dialog));
    EXPECT_EQ(GetFocus(), owner) << "the owner takes the focus back";
}

// Modeless: made and initialised at once, shown only by WS_VISIBLE, the owner left enabled; the caller's loop
// gives it its keys through IsDialogMessageW.
TEST_F(DialogTest, AModelessDialogLeavesItsOwnerEnabledAndTakesItsKeysThroughTheCallersLoop) {
    HWND owner = Owner();
    std::vector<uint8_t> hidden = Build(Form(), false);
    // Called directly and not through Run, so there is no idle hook here; everything up to the
    // return happens inside the call.
    HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(hidden.data()), owner,
                                             TestDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_dialog, dialog) << "WM_INITDIALOG came before the call returned";
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
    // A modeless dialog is taken down with DestroyWindow; EndDialog belongs to the modal loop.
    DestroyWindow(dialog);

    DialogDesc shown = Form();
    shown.style |= WS_VISIBLE;
    std::vector<uint8_t> bytes = Build(shown, true);
    dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, TestDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Escape reaches the dialog as its Cancel command through IsDialogMessageW in a loop of the caller's.
    g_proc = [](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(d);
            return TRUE;
        }
        return message == WM_INITDIALOG;
    };
    platform_test::Key(VK_ESCAPE, 0);
    MSG msg;
    // Ends when the dialog is gone or the queue is empty, and after 20 messages in any case.
    // IsWindow is asked before PeekMessageW, so no message is taken from the queue once the dialog
    // has been destroyed.
    for (int i = 0; i < 20 && IsWindow(dialog) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A message the dialog has used must not be dispatched again, or the key would act twice.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), UINT(IDCANCEL)), 1);
}

// The result has to be 5 and not kLeftOpen, so the call must return without the hook having to end
// the dialog. WM_SHOWWINDOW is watched because the final state alone would not reveal a brief
// appearance.
TEST_F(DialogTest, EndDialogInsideInitDialogNeverShowsTheDialog) {
    bool shown = false;
    g_proc = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) EndDialog(dialog, 5);
        if (message == WM_SHOWWINDOW) shown = true;
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(Run(Build(Form(), false), {}), 5);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(IsWindowEnabled(Owner()));
}

// ---- Item helpers ----

struct IntCase {
    const char16_t* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
};

class DlgItemInt : public DialogTest, public ::testing::WithParamInterface<IntCase> {};

// The edit sits on an ordinary window, not on a dialog, since the item helpers work on any parent
// that has a child with the id.
TEST_P(DlgItemInt, TranslatesOnlyWholeNumbersWithinThirtyTwoBits) {
    const IntCase& c = GetParam();
    HWND parent = Owner();
    HWND edit = CreateWindowExW(0, u"edit", c.text, WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                                reinterpret_cast<HMENU>(uintptr_t(21)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetDlgItem(parent, 21), edit);
    // Neither TRUE nor FALSE, so a call that forgets to write the flag fails in both kinds of
    // case.
    BOOL translated = 77;
    UINT value = GetDlgItemInt(parent, 21, &translated, c.isSigned);
    EXPECT_EQ(translated, c.translated);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(GetDlgItemInt(parent, 21, nullptr, c.isSigned), c.value) << "the flag is optional";
}

// The cases sit on the limits: 4294967295 passes unsigned and one more is refused; 2147483648 is
// refused as signed, while -2147483648 passes and reads as 0x80000000. Leading blanks and zeros
// are accepted, "12a" is not read as 12, and a minus sign needs the signed form. A refused text
// gives the value 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, DlgItemInt,
    ::testing::Values(IntCase{u"", FALSE, FALSE, 0}, IntCase{u"0", FALSE, TRUE, 0}, IntCase{u"42", FALSE, TRUE, 42},
                      IntCase{u"007", FALSE, TRUE, 7}, IntCase{u"  9", FALSE, TRUE, 9},
                      IntCase{u"12a", FALSE, FALSE, 0}, IntCase{u"a", FALSE, FALSE, 0},
                      IntCase{u" ", FALSE, FALSE, 0}, IntCase{u"-1", FALSE, FALSE, 0},
                      IntCase{u"4294967295", FALSE, TRUE, 4294967295u}, IntCase{u"4294967296", FALSE, FALSE, 0},
                      IntCase{u"99999999999999999999", FALSE, FALSE, 0}, IntCase{u"-5", TRUE, TRUE, UINT(-5)},
                      IntCase{u"2147483648", TRUE, FALSE, 0}, IntCase{u"-2147483648", TRUE, TRUE, 0x80000000u}));

TEST_F(DialogTest, ItemHelpersFindOnlyTheDialogsOwnItems) {
    HWND parent = Owner();
    CreateWindowExW(0, u"static", u"old", WS_CHILD, 0, 0, 80, 20, parent, reinterpret_cast<HMENU>(uintptr_t(3)),
                    nullptr, nullptr);
    EXPECT_TRUE(SetDlgItemTextW(parent, 3, u"new"));
    WCHAR text[8] = {};
    EXPECT_EQ(GetDlgItemTextW(parent, 3, text, 8), 3u);
    EXPECT_EQ(std::u16string(text), u"new");
    EXPECT_EQ(GetDlgItem(parent, 4), nullptr);
    EXPECT_FALSE(SetDlgItemTextW(parent, 4, u"x"));
    // Starts as TRUE so that the check below sees the call clear it for a missing item.
    BOOL translated = TRUE;
    EXPECT_EQ(GetDlgItemInt(parent, 4, &translated, FALSE), 0u);
    EXPECT_FALSE(translated);
}

TEST_F(DialogTest, NextDlgCtlPostedOrSentMovesTheFocus) {
    std::vector<int> focus;
    auto note = [&] { focus.push_back(GetDlgCtrlID(GetFocus())); };
    g_proc = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG) return FALSE;
        // Posted: it is handled after the dialog manager has given the focus to the first tab stop.
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 13)), TRUE);
        return TRUE;
    };
    Run(Build(Form(), false), {note,
                               [&] {
                                   SendMessageW(g_dialog, WM_NEXTDLGCTL, 0, FALSE);  // the next tab stop
                                   note();
                                   SendMessageW(g_dialog, WM_NEXTDLGCTL, 1, FALSE);  // the previous one
                                   note();
                                   // From 13 the previous stop is 10, as 12 in between is
                                   // disabled.
                                   SendMessageW(g_dialog, WM_NEXTDLGCTL, 1, FALSE);
                                   note();
                                   // A TRUE in lParam makes wParam a window handle; with FALSE it
                                   // is a direction, as in the three messages before.
                                   SendMessageW(g_dialog, WM_NEXTDLGCTL,
                                                reinterpret_cast<WPARAM>(GetDlgItem(g_dialog, 14)), TRUE);
                                   note();
                               }});
    EXPECT_EQ(focus, (std::vector<int>{13, 14, 13, 10, 14}));
}

// ---- Keys ----

TEST_F(DialogTest, TabAndShiftTabWalkTheEnabledTabStopsInTemplateOrder) {
    std::vector<int> focus;
    // Makes a step that notes the focus and then presses Tab, so an entry shows the effect of the
    // key before it and the last step adds the final one: five keys, six entries. `modifiers` is
    // captured by copy because the step outlives this call.
    auto key = [&](BYTE modifiers) {
        return [&focus, modifiers] {
            focus.push_back(GetDlgCtrlID(GetFocus()));
            platform_test::Key(VK_TAB, u'\t', modifiers);
        };
    };
    HWND first = nullptr;
    std::u16string firstText;
    Run(Build(Form(), false), {key(0), key(0), key(0), key(FSHIFT), key(FSHIFT), [&] {
            focus.push_back(GetDlgCtrlID(GetFocus()));
            first = GetDlgItem(g_dialog, 10);
            WCHAR text[8] = {};
            GetWindowTextW(first, text, 8);
            firstText = text;
        }});
    // 12 is disabled and 11 no tab stop; the walk wraps both ways.
    EXPECT_EQ(focus, (std::vector<int>{10, 13, 14, 10, 14, 13}));
    EXPECT_EQ(firstText, u"12") << "Tab types nothing into the edit";
}

// One key press with the command it should cause. For IDOK and IDCANCEL the default procedure also
// ends the dialog with that value; for a push button such as 14 it stays open.
struct KeyCase {
    WORD vk;
    char16_t ch;
    int focusId;  // the control that has the focus when the key comes
    UINT command;
};

class DialogKeys : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, EnterAndEscapeBecomeCommands) {
    const KeyCase& c = GetParam();
    // The focus is set in a step of its own, so that it has settled before the key is sent.
    INT_PTR result = Run(Build(Form(), false), {[&] { SetFocus(GetDlgItem(g_dialog, c.focusId)); },
                                                [&] { platform_test::Key(c.vk, c.ch); }});
    ASSERT_FALSE(g_commands.empty());
    // The first command is the one the key caused. The form has no item with the id IDOK, so Enter
    // in the edit or on the check box still has to produce that command by itself.
    EXPECT_EQ(g_commands.front(), c.command);
    if (c.command == IDOK || c.command == IDCANCEL) {
        EXPECT_EQ(result, INT_PTR(c.command));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogKeys,
                         ::testing::Values(KeyCase{VK_RETURN, u'\r', 10, IDOK}, KeyCase{VK_RETURN, u'\r', 13, IDOK},
                                           KeyCase{VK_RETURN, u'\r', 14, 14},  // a focused push button
                                           KeyCase{VK_ESCAPE, 0, 10, IDCANCEL},
                                           KeyCase{VK_ESCAPE, 0, 14, IDCANCEL}));

TEST_F(DialogTest, ClosingTheDialogIsItsCancelCommand) {
    INT_PTR result = Run(Build(Form(), false), {[] { PostMessageW(g_dialog, WM_CLOSE, 0, 0); }});
    EXPECT_EQ(result, IDCANCEL);
}

// ---- The caption's buttons ----

struct CaptionCase {
    // A style without WS_SYSMENU takes away the close box, and WS_EX_CAPTIONOKBTN adds the OK
    // button, so the same distance from the edge can hit different things.
    DWORD style;
    DWORD exStyle;
    int fromRight;  // the tap's distance from the window's right edge
    INT_PTR result;
};

class CaptionButtons : public DialogTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionButtons, CloseBoxCancelsAndOkButtonConfirms) {
    const CaptionCase& c = GetParam();
    DialogDesc desc = Form();
    desc.style = c.style;
    desc.exStyle = c.exStyle;
    INT_PTR result = Run(Build(desc, false), {[&] {
        RECT r{};
        GetWindowRect(g_dialog, &r);
        POINT origin{0, 0};
        ClientToScreen(g_dialog, &origin);
        // Half-way between the window's top and the client origin is the middle of the caption,
        // whatever its height. Measured from the right, 10 falls in the close box, 36 in the OK
        // button next to it, and 90 lies beyond both.
        platform_test::Tap(r.right - c.fromRight, (r.top + origin.y) / 2);
    }});
    EXPECT_EQ(result, c.result);
}

// The close box is the caption's last 22 pixels, the OK button the 28 before it (or the last 28 without one).
INSTANTIATE_TEST_SUITE_P(
    Styles, CaptionButtons,
    ::testing::Values(CaptionCase{kPopup, WS_EX_CAPTIONOKBTN, 10, IDCANCEL},
                      CaptionCase{kPopup, WS_EX_CAPTIONOKBTN, 36, IDOK}, CaptionCase{kPopup, 0, 10, IDCANCEL},
                      CaptionCase{kPopup, 0, 36, kLeftOpen},  // no OK button there
                      CaptionCase{kPopup & ~WS_SYSMENU, WS_EX_CAPTIONOKBTN, 12, IDOK},
                      CaptionCase{kPopup & ~WS_SYSMENU, 0, 10, kLeftOpen},
                      CaptionCase{kPopup, WS_EX_CAPTIONOKBTN, 90, kLeftOpen}));  // the caption's text

TEST_F(DialogTest, ACaptionButtonActsOnlyWhenTheStylusLiftsOverIt) {
    INT_PTR result = Run(Build(Form(), false), {[] {
        RECT r{};
        GetWindowRect(g_dialog, &r);
        // Pressed 10 pixels from the right edge, over the close box, and lifted at 60, past both
        // buttons, which together take up the last 50. The press alone must not cancel the dialog.
        platform_test::MouseDown(r.right - 10, r.top + 8);
        platform_test::MouseMove(r.right - 60, r.top + 8);
        platform_test::MouseUp(r.right - 60, r.top + 8);
    }});
    EXPECT_EQ(result, kLeftOpen);
}

// ---- A message box over a dialog ----

TEST_F(DialogTest, AMessageBoxIsModalToTheDialog) {
    HWND box = nullptr, boxOwner = nullptr;
    bool dialogDisabled = false, ownerDisabled = false, dialogEnabledAfter = false;
    int boxResult = 0;
    g_proc = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) return TRUE;
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            // Doesn't return until the box is closed. Meanwhile the box's own loop waits, so the
            // second and third steps run from there, with this call still on the stack.
            boxResult = MessageBoxW(dialog, u"Some words for the box", u"Box", MB_OK);
            dialogEnabledAfter = IsWindowEnabled(dialog) != FALSE;
            return TRUE;  // the dialog stays open
        }
        // Needed because a procedure of the test's own replaces the default one; without this line
        // the last Escape would not end the dialog.
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return message == WM_COMMAND;
    };
    INT_PTR result = Run(Build(Form(), false),
                         {[] { platform_test::Key(VK_RETURN, u'\r'); },
                          [&] {
                              box = FindWindowW(nullptr, u"Box");
                              boxOwner = GetWindow(box, GW_OWNER);
                              dialogDisabled = !IsWindowEnabled(g_dialog);
                              ownerDisabled = !IsWindowEnabled(Owner());
                              TapOn(g_dialog);  // taken by nobody: the dialog is disabled
                          },
                          [] { platform_test::Key(VK_RETURN, u'\r'); },  // closes the box only
                          [] { platform_test::Key(VK_ESCAPE, 0); }});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxOwner, g_dialog);
    EXPECT_TRUE(dialogDisabled);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(boxResult, IDOK);
    EXPECT_TRUE(dialogEnabledAfter);
    EXPECT_EQ(result, IDCANCEL) << "Escape after the box went to the dialog";
    // Two Enters were sent but one OK command was seen, so the second went to the box and did not
    // pass through to the dialog.
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), UINT(IDOK)), 1);
}

// ---- Controls outside dialogs ----

class ControlTest : public DialogTest {
protected:
    // Each control below the one before, so that none covers another.
    HWND Make(LPCWSTR cls, LPCWSTR text, DWORD style, int width, int height, int id = 30) {
        // Returns null when the class is unknown, which the tool-tip test uses to see whether a
        // class has been registered.
        HWND control = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, nextY_, width, height,
                                       Owner(), reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
        // A control of height 20 at 6 puts the next one at 6 + 20 + 6 = 32. Room is taken even
        // when creation failed.
        nextY_ += height + 6;
        // Handles the pending paint messages, so that a test can look at pixels or the text record
        // straight away.
        DrainMessages();
        return control;
    }
    int nextY_ = 6;
    static std::u16string Text(HWND w) {
        WCHAR text[128] = {};
        GetWindowTextW(w, text, 128);
        return text;
    }
    static std::pair<DWORD, DWORD> Selection(HWND edit) {
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Sends the key codes with no character, so these are editing keys and not typing. The
    // modifiers apply to the whole list; a sequence that uses Shift for part of it needs a second
    // call.
    static void Keys(std::initializer_list<WORD> keys, BYTE modifiers = 0) {
        for (WORD k : keys) platform_test::Key(k, 0, modifiers);
        DrainMessages();
    }
    static void Type(const std::u16string& text) {
        platform_test::TypeText(text);
        DrainMessages();
    }
    // Counts over the whole message log, not since the last call, so the expected numbers in a
    // test add up; a check that nothing new came repeats the earlier number.
    int Notifications(HWND control, WORD code) {
        int n = 0;
        for (const LoggedMessage& m : MessageLog())
            if (m.window == Owner() && m.message == WM_COMMAND && HIWORD(m.wParam) == code &&
                m.lParam == reinterpret_cast<LPARAM>(control))
                ++n;
        return n;
    }
};

TEST_F(ControlTest, EditTypesMovesDeletesAndSelects) {
    HWND edit = Make(u"edit", u"", WS_BORDER | ES_AUTOHSCROLL, 120, 20);
    SetFocus(edit);
    Type(u"12345");
    EXPECT_EQ(Text(edit), u"12345");
    // The caret goes to 0 and then to 2, so Backspace removes the "2" and leaves it at 1, in front
    // of the "3" that Delete takes next.
    Keys({VK_HOME, VK_RIGHT, VK_RIGHT, VK_BACK});
    EXPECT_EQ(Text(edit), u"1345");
    Keys({VK_DELETE});
    EXPECT_EQ(Text(edit), u"145");
    Keys({VK_END, VK_LEFT});
    // From 3 the caret has gone to 2, and with Shift to 1, which selects the "4"; the typed 9 then
    // replaces it and the caret stands at 2.
    Keys({VK_LEFT}, FSHIFT);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 2}));
    Type(u"9");
    EXPECT_EQ(Text(edit), u"195");
    Keys({VK_HOME}, FSHIFT);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 2}));
    Keys({VK_BACK});
    EXPECT_EQ(Text(edit), u"5");
    // Left at the start, the second Delete and the last Backspace have nothing to act on; the
    // first Delete removes the "5".
    Keys({VK_HOME, VK_LEFT, VK_DELETE, VK_DELETE, VK_BACK});
    EXPECT_EQ(Text(edit), u"") << "deleting past either end does nothing more";
    // Five typed digits, Backspace, Delete, the 9 over the selection, Backspace over a selection
    // and the one Delete that worked: 5 + 5 = 10. Replacing a selection is one change, and keys
    // without effect are none.
    EXPECT_EQ(Notifications(edit, EN_CHANGE), 10);
}

TEST_F(ControlTest, EditShowsItsBorderAndACaretOnlyWithTheFocus) {
    HWND edit = Make(u"edit", u"", WS_BORDER, 60, 20, 33);
    HWND other = Make(u"edit", u"", 0, 60, 20, 34);
    auto dark = [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; };
    RECT client{};
    GetClientRect(edit, &client);
    int middle = client.bottom / 2;
    // The border lies just outside the client area, on all four sides.
    EXPECT_TRUE(dark(paint_test::ClientPixel(edit, -1, middle)));
    EXPECT_TRUE(dark(paint_test::ClientPixel(edit, client.right, middle)));
    EXPECT_TRUE(dark(paint_test::ClientPixel(edit, client.right / 2, -1)));
    EXPECT_TRUE(dark(paint_test::ClientPixel(edit, client.right / 2, client.bottom)));
    EXPECT_FALSE(dark(paint_test::ClientPixel(other, -1, middle))) << "no border without WS_BORDER";
    // The edit is empty, so dark pixels in its first six columns can come from the caret alone.
    auto caretInk = [&] { return paint_test::CountPixels(edit, RECT{0, 0, 6, client.bottom}, dark); };
    SetFocus(other);
    DrainMessages();
    EXPECT_EQ(caretInk(), 0);
    SetFocus(edit);
    DrainMessages();
    EXPECT_GT(caretInk(), 5) << "a caret at the start of the empty text";
    SetFocus(other);
    DrainMessages();
    EXPECT_EQ(caretInk(), 0);
}

TEST_F(ControlTest, EditSelectsByTheStylus) {
    HWND edit = Make(u"edit", u"abcdef", WS_BORDER, 120, 20);
    RECT r{};
    GetWindowRect(edit, &r);
    int y = (r.top + r.bottom) / 2;
    // Dragged from just inside the left edge to just inside the right one, well past the end of
    // the short text, so all six characters should be selected.
    platform_test::MouseDown(r.left + 1, y);
    platform_test::MouseMove(r.right - 2, y);
    platform_test::MouseUp(r.right - 2, y);
    DrainMessages();
    EXPECT_EQ(GetFocus(), edit) << "a tap gives the focus";
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 6}));
    platform_test::Tap(r.left + 1, y);
    DrainMessages();
    Keys({VK_END}, FSHIFT);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 6})) << "Shift extends from the tapped place";
}

TEST_F(ControlTest, NumberEditRefusesAllButDigits) {
    HWND edit = Make(u"edit", u"", WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 120, 20);
    SetFocus(edit);
    // Letters, the minus sign, the blank and the point are dropped one by one, and the digits
    // around them still get in.
    Type(u"a1-b2 .3");
    EXPECT_EQ(Text(edit), u"123");
}

TEST_F(ControlTest, WithoutAutoScrollAnEditTakesNoMoreThanItShows) {
    HWND narrow = Make(u"edit", u"", WS_BORDER, 40, 20, 31);
    HWND scrolling = Make(u"edit", u"", WS_BORDER | ES_AUTOHSCROLL, 40, 20, 32);
    const std::u16string digits = u"12345678901234567890";
    SetFocus(narrow);
    Type(digits);
    SetFocus(scrolling);
    Type(digits);
    std::u16string kept = Text(narrow);
    // How many digits fit depends on the font, so the test sets bounds and no number: more than
    // one, fewer than the 20 typed, and an unbroken run from the start.
    EXPECT_GT(kept.size(), 1u);
    EXPECT_LT(kept.size(), digits.size());
    EXPECT_EQ(kept, digits.substr(0, kept.size()));
    EXPECT_EQ(Text(scrolling), digits);
    // The refused characters leave the text and the caret as they were.
    SetFocus(narrow);
    Keys({VK_END});
    Type(u"9");
    EXPECT_EQ(Text(narrow), kept);
    // SetWindowTextW is not held to the width.
    SetWindowTextW(narrow, digits.c_str());
    EXPECT_EQ(Text(narrow), digits);
}

TEST_F(ControlTest, AutoCheckBoxTogglesByTapAndSpace) {
    HWND box = Make(u"button", u"Check", WS_TABSTOP | BS_AUTOCHECKBOX, 100, 20);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    TapOn(box);
    DrainMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), box);
    Keys({VK_SPACE});
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Notifications(box, BN_CLICKED), 2);
    // Down on the box and lifted beside it: no click.
    POINT c = Centre(box);
    // The box is 20 pixels high, so 40 below its centre is well outside it. The move before the
    // lift lets the button see the stylus leave.
    platform_test::MouseDown(c.x, c.y);
    platform_test::MouseMove(c.x, c.y + 40);
    platform_test::MouseUp(c.x, c.y + 40);
    DrainMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Notifications(box, BN_CLICKED), 2) << "BM_SETCHECK sends no click";
}

TEST_F(ControlTest, AutoRadioButtonsCheckOneInTheirGroup) {
    // Two groups of two; each group starts at a WS_GROUP sibling.
    HWND a1 = Make(u"button", u"A1", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 100, 18, 31);
    HWND a2 = Make(u"button", u"A2", BS_AUTORADIOBUTTON, 100, 18, 32);
    HWND b1 = Make(u"button", u"B1", WS_GROUP | BS_AUTORADIOBUTTON, 100, 18, 33);
    HWND b2 = Make(u"button", u"B2", BS_AUTORADIOBUTTON, 100, 18, 34);
    // The four checks as a string in the order A1, A2, B1, B2: "x.x." means that the first button
    // of each group is checked.
    auto checks = [&] {
        std::u16string s;
        for (HWND w : {a1, a2, b1, b2}) s += SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? u'x' : u'.';
        return s;
    };
    SendMessageW(a1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(b1, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(checks(), u"x.x.");
    TapOn(a2);
    DrainMessages();
    EXPECT_EQ(checks(), u".xx.") << "a tap checks it and clears its group only";
    // Unlike a check box, a radio button isn't cleared by a second tap, yet the tap still sends
    // its click; hence the count of 2 for A2 at the end.
    TapOn(a2);
    DrainMessages();
    EXPECT_EQ(checks(), u".xx.") << "a second tap leaves it checked";
    TapOn(b2);
    DrainMessages();
    EXPECT_EQ(checks(), u".x.x");
    EXPECT_EQ(Notifications(a2, BN_CLICKED), 2);
    EXPECT_EQ(Notifications(b2, BN_CLICKED), 1);
}

// BM_CLICK does what a tap does: a check box flips, a radio button takes its group's check, each with BN_CLICKED;
// a group box, a disabled or a hidden button takes none.
TEST_F(ControlTest, BmClickActsAsATap) {
    HWND box = Make(u"button", u"Check", WS_TABSTOP | BS_AUTOCHECKBOX, 100, 18, 41);
    HWND r1 = Make(u"button", u"R1", WS_GROUP | BS_AUTORADIOBUTTON, 100, 18, 42);
    HWND r2 = Make(u"button", u"R2", BS_AUTORADIOBUTTON, 100, 18, 43);
    HWND push = Make(u"button", u"Push", BS_PUSHBUTTON, 100, 18, 44);
    HWND group = Make(u"button", u"Group", BS_GROUPBOX, 100, 40, 45);
    // R1 holds the check first, so the click on R2 has to clear it as well as set its own.
    SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
    for (HWND h : {box, r2, push, group}) SendMessageW(h, BM_CLICK, 0, 0);
    DrainMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Notifications(box, BN_CLICKED), 1);
    EXPECT_EQ(Notifications(r2, BN_CLICKED), 1);
    EXPECT_EQ(Notifications(push, BN_CLICKED), 1);
    EXPECT_EQ(Notifications(group, BN_CLICKED), 0);
    EnableWindow(box, FALSE);
    ShowWindow(push, SW_HIDE);
    SendMessageW(box, BM_CLICK, 0, 0);
    SendMessageW(push, BM_CLICK, 0, 0);
    DrainMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED) << "a disabled box keeps its check";
    EXPECT_EQ(Notifications(box, BN_CLICKED), 1);
    EXPECT_EQ(Notifications(push, BN_CLICKED), 1);
}

// A radio button's box is round: its corners show the dialog behind it, where a check box's frame has ink; its
// ring has ink on each side's middle, and the dot of a checked one fills the middle.
TEST_F(ControlTest, RadioButtonsAreRoundAndCheckBoxesSquare) {
    HWND radio = Make(u"button", u"R", BS_AUTORADIOBUTTON, 100, 18, 41);
    HWND box = Make(u"button", u"C", BS_AUTOCHECKBOX, 100, 18, 42);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    UpdateWindow(radio);
    UpdateWindow(box);
    DrainMessages();
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    for (HWND w : {radio, box}) {
        RECT client = {};
        GetClientRect(w, &client);
        // The box is 13 pixels square, centred on the height: a client height of 18 gives (18 -
        // 13) / 2 = 2 for its top. The corners are then (0, 2) and (12, 14), and the middle is (6,
        // 8).
        const int size = 13, top = (client.bottom - size) / 2;
        HDC dc = GetDC(w);
        const bool round = w == radio;
        EXPECT_EQ(GetPixel(dc, 0, top) == ink, !round) << (round ? "radio" : "check box") << ": top-left corner";
        EXPECT_EQ(GetPixel(dc, size - 1, top + size - 1) == ink, !round) << "bottom-right corner";
        EXPECT_EQ(GetPixel(dc, size / 2, top), ink) << "the ring's top";
        EXPECT_EQ(GetPixel(dc, 0, top + size / 2), ink) << "the ring's left";
        if (round) {
            EXPECT_EQ(GetPixel(dc, size / 2, top + size / 2), ink) << "the dot";
        }
        ReleaseDC(w, dc);
    }
}

TEST_F(ControlTest, AGroupBoxTakesNoTapAndNoCheck) {
    HWND group = Make(u"button", u"Group", BS_GROUPBOX, 100, 60);
    HWND before = GetFocus();
    TapOn(group);
    DrainMessages();
    EXPECT_EQ(GetFocus(), before);
    SendMessageW(group, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(group, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Notifications(group, BN_CLICKED), 0);
}

// A static draws its text with DrawTextW, so the record holds what it showed.
std::vector<platform_test::DrawnText> DrawnIn(HWND window) {
    // Keeps the order of the record, so back() is the latest drawing in the window. A window
    // painted twice appears twice.
    std::vector<platform_test::DrawnText> found;
    for (auto& d : platform_test::TextRecord())
        if (d.window == window) found.push_back(d);
    return found;
}

TEST_F(ControlTest, StaticTextWrapsAndShowsPrefixesOnlyWhenAsked) {
    // Cleared before the controls are made, because Make drains the messages and they have painted
    // by the time it returns.
    platform_test::ClearTextRecord();
    HWND plain = Make(u"static", u"Save && go &now", SS_LEFT, 200, 16, 41);
    HWND literal = Make(u"static", u"Save && go &now", SS_LEFT | SS_NOPREFIX, 200, 16, 42);
    HWND wrapped = Make(u"static", u"one two three four five six seven", SS_LEFT, 60, 80, 43);
    ASSERT_FALSE(DrawnIn(plain).empty());
    // A doubled ampersand is shown as one and a single one is dropped as a prefix; with
    // SS_NOPREFIX the text is drawn as written.
    EXPECT_EQ(DrawnIn(plain).back().text, u"Save & go now");
    EXPECT_EQ(DrawnIn(literal).back().text, u"Save && go &now");
    ASSERT_FALSE(DrawnIn(wrapped).empty());
    EXPECT_TRUE(DrawnIn(wrapped).back().flags & DT_WORDBREAK);
    // Ink on more than one line of the narrow static.
    HDC dc = GetDC(wrapped);
    int line = 0;
    TEXTMETRICW tm{};
    // A DC from GetDC doesn't come with the control's font, so the font is asked for and selected;
    // otherwise the line height might not be the one the text was drawn with.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(wrapped, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &tm);
    line = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(wrapped, dc);
    ASSERT_GT(line, 4);
    auto dark = [](COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128; };
    // Looks at three bands, each one line high. Ink in all of them shows that the text really
    // wrapped, which the flag in the record doesn't prove.
    EXPECT_GT(paint_test::CountPixels(wrapped, RECT{0, 0, 60, line}, dark), 0);
    EXPECT_GT(paint_test::CountPixels(wrapped, RECT{0, line, 60, 2 * line}, dark), 0);
    EXPECT_GT(paint_test::CountPixels(wrapped, RECT{0, 2 * line, 60, 3 * line}, dark), 0);
}

TEST_F(ControlTest, AnIconStaticWithoutItsIconStaysEmpty) {
    // An ordinal title spelled as text: the 0xFFFF mark, then the number 999, for which no icon is
    // expected. The static should keep its 21 by 20 pixels, whereas the About box's icon grows to
    // the size of its image.
    const WCHAR missing[] = {0xFFFF, 999, 0};
    HWND icon = Make(u"static", missing, SS_ICON, 21, 20);
    RECT r{};
    GetWindowRect(icon, &r);
    EXPECT_EQ(r.right - r.left, 21);
    EXPECT_EQ(paint_test::CountPixels(icon, RECT{0, 0, 21, 20}, [](COLORREF c) { return c != 0xFFFFFF; }), 0);
}

// ---- The tool-tip check box ----

HWND TipWindow(HWND besides) {
    // Returns the first visible tip window in the z-order, or null when there is none, which the
    // test reads as "no tip showing". `besides` is passed over.
    for (HWND h : plat::WindowZOrder()) {
        plat::Window* w = plat::WindowGet(h);
        if (w && h != besides && w->visible && w->cls->name == u"#tooltip") return h;
    }
    return nullptr;
}

TEST_F(ControlTest, TtButtonIsRegisteredByTheShell) {
    // Has to come before SHInitExtraControls: the class is unknown until then. The second attempt
    // spells the name in lower case, so it also checks that case doesn't matter.
    EXPECT_EQ(Make(u"TTBUTTON", u"Label~~Tip", BS_AUTOCHECKBOX, 100, 16), nullptr);
    EXPECT_TRUE(SHInitExtraControls());
    EXPECT_NE(Make(u"ttbutton", u"Label~~Tip", BS_AUTOCHECKBOX, 100, 16), nullptr);
}

TEST_F(ControlTest, TtButtonShowsItsLabelAndItsTipWhileHeld) {
    ASSERT_TRUE(SHInitExtraControls());
    platform_test::ClearTextRecord();
    // The "~~" separates the label from the tip, and "\r" separates the lines of the tip, which
    // are drawn one by one.
    HWND box = Make(u"TTBUTTON", u"Label~~First line\rsecond line\rthird", WS_TABSTOP | BS_AUTOCHECKBOX, 140, 16);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(DrawnIn(box).empty());
    EXPECT_EQ(DrawnIn(box).back().text, u"Label");

    POINT c = Centre(box);
    platform_test::MouseDown(c.x, c.y);
    DrainMessages();
    // The hold is measured in two parts: at 400 ms there must be no tip and at 400 + 200 = 600 ms
    // there must be one, so the delay lies between them and its exact value is left open.
    platform_test::AdvanceClock(400);
    DrainMessages();
    EXPECT_EQ(TipWindow(Owner()), nullptr) << "not yet held long enough";
    platform_test::AdvanceClock(200);
    DrainMessages();
    HWND tip = TipWindow(Owner());
    ASSERT_NE(tip, nullptr);
    std::vector<std::u16string> lines;
    for (auto& d : DrawnIn(tip)) lines.push_back(d.text);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"First line", u"second line", u"third"}));
    RECT tipRect{}, boxRect{};
    GetWindowRect(tip, &tipRect);
    GetWindowRect(box, &boxRect);
    EXPECT_GE(tipRect.top, boxRect.bottom) << "below the box, not over it";

    platform_test::MouseUp(c.x, c.y);
    DrainMessages();
    EXPECT_EQ(TipWindow(Owner()), nullptr) << "the tip goes when the stylus lifts";
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a hold for the tip is no tap";

    TapOn(box);
    DrainMessages();
    // Long past the delay of the tip. If the lift had left the wait running, the tip would appear
    // now.
    platform_test::AdvanceClock(1000);
    DrainMessages();
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TipWindow(Owner()), nullptr) << "a quick tap shows no tip";
    Keys({VK_SPACE});
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

}  // namespace
