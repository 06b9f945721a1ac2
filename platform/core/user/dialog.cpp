// SPDX-License-Identifier: MIT
// The dialog manager: dialogs from templates, their default procedure, keyboard navigation, the modal loop
// and the dialog-item helpers.
#include "user/dialog.h"

#include "user/controls.h"
#include "formats/dialog_template.h"
#include "user/input.h"
#include "kernel/module.h"

#include <win/gdi.h>
#include <win/kernel.h>

#include <optional>

namespace plat {

namespace {

// Turns dialog templates into windows with controls, runs them modally or modeless, and supplies
// the default message handling and keyboard navigation. DialogFromTemplate parses the template,
// makes the hidden window, scales it by its font, creates the controls and sends WM_INITDIALOG;
// the modal path then enters DialogRunModal, which passes messages through IsDialogMessageW until
// EndDialog marks the shared ModalRun. Messages for the dialog itself reach DefDlgProcW, which
// asks the program's procedure first and falls back to DialogDefault. The procedure, font, base
// units and last focus live in the window's DialogState, which disappears with the window, so code
// that has run program callbacks looks it up again.
constexpr char16_t kDialogClass[] = u"#dialog";
// Templates handed over by address alone are read no further than this.
constexpr size_t kMaxTemplateBytes = 0x10000;

// Scales with halves rounded away from zero, so positive and negative coordinates mirror each
// other: 7 * 6 / 4 is 10.5 and gives 11, and -7 gives -11. The product is taken in 64 bits so that
// it cannot overflow; the denominator must be positive.
int MulDivRound(int value, int numerator, int denominator) {
    long long v = static_cast<long long>(value) * numerator;
    return int(v >= 0 ? (v + denominator / 2) / denominator : -((-v + denominator / 2) / denominator));
}

// Accepts null, so a stale handle in a child list simply does not count as a stop.
bool IsTabStop(const Window* c) {
    return c && c->visible && c->enabled && (c->style & WS_TABSTOP);
}

// Focus outside the dialog leaves the old value in place, which is what WM_SETFOCUS later returns
// to.
void RememberFocus(HWND dialog) {
    HWND focus = GetFocus();
    if (DialogState* s = DialogStateOf(dialog); s && IsDescendant(dialog, focus)) s->lastFocus = focus;
}

// The id Enter stands for: a focused push button's own id, else IDOK.
int DefaultCommand(HWND focus) {
    // The control is asked for its role by message, so a class of the program's own can act as a
    // push button by answering with either flag.
    if (focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return GetDlgCtrlID(focus);
    return IDOK;
}

// The command goes out even when the dialog has no control with this id; lParam is then null. It
// is sent, not posted, so the dialog may have ended or be gone on return.
void SendCommand(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Messages whose dialog-procedure result is the message result itself rather than DWL_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    // For these the procedure's own return value carries the answer, such as the brush for
    // WM_CTLCOLORSTATIC or the wish for default focus after WM_INITDIALOG.
    return message == WM_INITDIALOG || message == WM_CTLCOLORSTATIC || (message >= 0x0132 && message <= 0x0138);
}

// Runs when the dialog procedure returned 0, and also for messages that arrive while the window is
// being created, before its state is attached.
LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT all;
        GetClientRect(dialog, &all);
        FillSolid(reinterpret_cast<HDC>(wParam), all, GetSysColor(COLOR_WINDOW));
        return 1;
    }
    case WM_CLOSE:
        // As on the platform, closing a dialog is its Cancel command.
        SendCommand(dialog, IDCANCEL);
        return 0;
    case WM_SETFOCUS: {
        DialogState* s = DialogStateOf(dialog);
        // The remembered control may have been destroyed, moved elsewhere or disabled since, hence
        // the checks before it is used. Going back to it leaves its text selection alone, while
        // the fallback to the first tab stop selects the text.
        HWND back = s && IsDescendant(dialog, s->lastFocus) && IsWindowEnabled(s->lastFocus) ? s->lastFocus : nullptr;
        if (back)
            SetFocus(back);
        else if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
            DialogSetFocus(dialog, first, true);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lParam means wParam is the control itself; otherwise wParam only
        // gives the direction, nonzero for the previous tab stop.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wParam ? TRUE : FALSE);
        if (target && IsDescendant(dialog, target)) DialogSetFocus(dialog, target, true);
        return 0;
    }
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

bool EnsureDialogClass() {
    // Done on each call, because a platform reset removes the control classes along with the
    // dialog's own.
    ControlsRegisterSystemClasses();
    if (WindowFindClass(kDialogClass)) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefDlgProcW;
    wc.lpszClassName = kDialogClass;
    return RegisterClassW(&wc) != FALSE;
}

const char16_t* AtomClassName(uint16_t atom) {
    switch (atom) {
    case kAtomButton:
        return u"button";
    case kAtomEdit:
        return u"edit";
    case kAtomStatic:
        return u"static";
    default:
        return nullptr;  // list boxes, scroll bars and combo boxes are not provided
    }
}

// The font of a template's DS_SETFONT: whatever face it names ("System", "MS Shell Dlg"...) maps to the
// platform's sans face at that point size.
HFONT TemplateFont(const DialogTemplate& t) {
    // No font, or a size of zero, falls back to 8 points; a weight of zero below means normal.
    if (!t.hasFont || t.pointSize == 0) return UiFont(8);
    int weight = t.weight ? t.weight : FW_NORMAL;
    return UiFont(t.pointSize, weight, t.italic);
}

// Creates the template's controls in template order; false when one cannot be made.
bool CreateControls(HWND dialog, const DialogTemplate& t, const DialogState& s, HINSTANCE instance) {
    for (const DialogItemTemplate& item : t.items) {
        std::u16string className = item.windowClass.isOrdinal ? u"" : item.windowClass.name;
        if (item.windowClass.isOrdinal) {
            const char16_t* name = AtomClassName(item.windowClass.ordinal);
            // One unsupported class fails the whole dialog: the caller destroys it rather than
            // show it with a control missing.
            if (!name) return false;
            className = name;
        }
        std::u16string text = NameFieldAsWindowText(item.title);
        // Horizontal units are quarters of the base width, vertical ones eighths of the base
        // height. With base units of 6 x 13, x = 7 gives 10.5, so 11 pixels, and y = 14 gives
        // 22.75, so 23.
        int x = MulDivRound(item.x, s.baseUnits.cx, 4), y = MulDivRound(item.y, s.baseUnits.cy, 8);
        int cx = MulDivRound(item.cx, s.baseUnits.cx, 4), cy = MulDivRound(item.cy, s.baseUnits.cy, 8);
        LPVOID data = item.creationData.empty() ? nullptr : const_cast<uint8_t*>(item.creationData.data());
        // WS_CHILD is forced because the menu argument carries the control id only for child
        // windows; GetDlgCtrlID tests the same style.
        HWND control = CreateWindowExW(item.exStyle, className.c_str(), text.c_str(), item.style | WS_CHILD, x, y,
                                       cx, cy, dialog, reinterpret_cast<HMENU>(uintptr_t(item.id)), instance, data);
        // Controls already made stay children of the dialog and go when the caller destroys it.
        if (!control) return false;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
    }
    return true;
}

}  // namespace

// The cast also yields null for windows whose extra is of another kind, such as a button's, so
// this doubles as the test for being a dialog.
DialogState* DialogStateOf(HWND dialog) {
    Window* w = WindowGet(dialog);
    return w ? dynamic_cast<DialogState*>(w->extra.get()) : nullptr;
}

HWND DialogOwnerFor(HWND window) {
    Window* top = WindowTopLevel(WindowGet(window));
    return top ? top->handle : nullptr;
}

HWND DialogCreateWindow(DWORD style, DWORD exStyle, const std::u16string& title, HWND owner, DLGPROC proc,
                        HFONT font, HINSTANCE instance) {
    if (!EnsureDialogClass()) return nullptr;
    FrameInstall();
    // WS_VISIBLE is removed so that nothing shows before layout and WM_INITDIALOG are done, and
    // WS_CHILD because a dialog here is a top-level window with an owner.
    HWND dialog = CreateWindowExW(exStyle, kDialogClass, title.c_str(), style & ~(WS_VISIBLE | WS_CHILD), 0, 0, 0, 0,
                                  owner, nullptr, instance, nullptr);
    Window* w = WindowGet(dialog);
    if (!w) return nullptr;
    auto state = std::make_unique<DialogState>();
    state->proc = proc;
    state->font = font;
    // The state must be in place before WM_SETFONT is sent, or the dialog procedure would miss it.
    // Messages sent during creation above found no state and went to the default handling.
    w->extra = std::move(state);
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return dialog;
}

SIZE DialogFontBaseUnits(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    // With 4 x 8 as base units, one dialog unit is exactly one pixel.
    if (!dc) return SIZE{4, 8};
    HGDIOBJ old = SelectObject(dc, font);
    static constexpr char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    // The width of 52 letters is divided by 26 and then halved with rounding: 338 pixels give 13,
    // then (13 + 1) / 2 = 7, the average of 6.5 rounded up.
    GetTextExtentPoint32W(dc, kLetters, 52, &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // The platform's rule: the average of the letters, rounded to the nearest pixel.
    SIZE units{(extent.cx / 26 + 1) / 2, tm.tmHeight};
    // Keeps both units positive, since a zero would collapse every scaled position and size to
    // nothing.
    if (units.cx <= 0) units.cx = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 4;
    if (units.cy <= 0) units.cy = 8;
    return units;
}

void DialogSetFocus(HWND dialog, HWND control, bool selectText) {
    if (!control) return;
    if (selectText && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    // Looked up only now, because focus handlers run inside SetFocus and may have destroyed the
    // dialog.
    if (DialogState* s = DialogStateOf(dialog); s && IsDescendant(dialog, control)) s->lastFocus = control;
}

// The dialog's state points at `run`, so it must outlive the window; destroying the dialog before
// returning keeps that so.
INT_PTR DialogRunModal(HWND dialog, HWND owner, ModalRun& run) {
    bool disabledOwner = false;
    // Only an owner disabled here is enabled again at the end. One that was already disabled, say
    // by another dialog, stays as it was.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    // EndDialog may already have been called in WM_INITDIALOG; the dialog is then never shown, the
    // loop is skipped and only the clean-up runs.
    if (!run.ended) {
        ShowWindow(dialog, SW_SHOW);
        RememberFocus(dialog);
    }
    MSG msg;
    // The window check ends the loop when something destroys the dialog without EndDialog; the
    // result then keeps its initial 0.
    while (!run.ended && IsWindow(dialog)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // The program is ending: the outer loop must see WM_QUIT too.
            PostQuitMessage(int(msg.wParam));
            run.ended = true;
            run.result = 0;
            break;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The owner must accept input again before it is activated and before the dialog vanishes, or
    // activation could pass to some other window.
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) {
        HWND focus = GetFocus();
        // Worked out before hiding, which can move the focus. The owner is brought forward only if
        // the dialog was in use, so a window the user has switched to keeps its place.
        bool active = GetForegroundWindow() == dialog || IsDescendant(dialog, focus) || focus == dialog;
        if (active && owner && IsWindow(owner)) SetForegroundWindow(owner);
        ShowWindow(dialog, SW_HIDE);
        DestroyWindow(dialog);
    }
    return run.result;
}

}  // namespace plat

using namespace plat;

namespace {

// A dialog made from its template, its controls created, WM_INITDIALOG sent and the focus set, still hidden;
// null when it cannot be made or ended itself in WM_INITDIALOG (`run`, if any, then holds its result).
// `visible` tells whether the template asks to be shown.
HWND DialogFromTemplate(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param,
                        ModalRun* run, bool* visible = nullptr) {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A template comes as an address only. One of the module's resources is read no further than its end;
    // one built in memory by the caller is read up to its own end, within a bound.
    std::span<const uint8_t> bytes = ModuleResourceTail(instance, tmpl);
    if (bytes.empty()) bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tmpl), kMaxTemplateBytes);
    std::optional<DialogTemplate> t = ParseDialogTemplate(bytes);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (visible) *visible = (t->style & WS_VISIBLE) != 0;
    HWND ownerTop = DialogOwnerFor(owner);
    HFONT font = TemplateFont(*t);
    HWND dialog = DialogCreateWindow(t->style, t->exStyle, t->title, ownerTop, proc, font, instance);
    DialogState* s = DialogStateOf(dialog);
    if (!s) return nullptr;
    // Measured before any scaling below; it needs the window for a device context, which is why
    // the dialog is first created with an empty rectangle.
    s->baseUnits = DialogFontBaseUnits(dialog, font);

    // The template gives the client area, relative to the owner's client area (screen with DS_ABSALIGN).
    RECT client{MulDivRound(t->x, s->baseUnits.cx, 4), MulDivRound(t->y, s->baseUnits.cy, 8), 0, 0};
    client.right = client.left + MulDivRound(t->cx, s->baseUnits.cx, 4);
    client.bottom = client.top + MulDivRound(t->cy, s->baseUnits.cy, 8);
    constexpr DWORD kAbsAlign = 0x01;
    // Without an owner the template's position is taken as screen coordinates, as with the flag.
    if (Window* o = WindowGet(ownerTop); o && !(t->style & kAbsAlign))
        client = RectOffset(client, o->client.left, o->client.top);
    // The template sizes the client area, while SetWindowPos takes the whole window, so the frame
    // is added outward on each side.
    RECT in = FrameInsets(t->style, t->exStyle, false);
    SetWindowPos(dialog, nullptr, client.left - in.left, client.top - in.top,
                 (client.right - client.left) + in.left + in.right, (client.bottom - client.top) + in.top + in.bottom,
                 SWP_NOZORDER);
    if (!CreateControls(dialog, *t, *s, instance)) {
        DestroyWindow(dialog);
        return nullptr;
    }
    // Set before WM_INITDIALOG, so that an EndDialog called there is recorded in the caller's
    // ModalRun.
    s->run = run;
    HWND candidate = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(candidate), param);
    // The procedure may have destroyed the dialog, and `s` with it; `s` must not be used past this
    // point.
    if (DialogStateOf(dialog) == nullptr) return nullptr;
    // Zero means the procedure has placed the focus itself. If it removed the candidate, the focus
    // is left alone; the dialog itself takes it only when there was no tab stop to begin with.
    if (setFocus) {
        if (candidate && IsDescendant(dialog, candidate))
            DialogSetFocus(dialog, candidate, true);
        else if (!candidate)
            SetFocus(dialog);
    }
    return dialog;
}

}  // namespace

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                       LPARAM param) {
    ModalRun run;
    HWND dialog = DialogFromTemplate(instance, tmpl, owner, proc, param, &run);
    // A procedure that calls EndDialog with 5 and then destroys the window in WM_INITDIALOG still
    // yields 5; -1 is left for a dialog that was not made or vanished without a result.
    if (!dialog) return run.ended ? run.result : -1;
    return DialogRunModal(dialog, DialogOwnerFor(owner), run);
}

// As on the platform, the dialog is shown only when its template says WS_VISIBLE, and it ends by DestroyWindow:
// EndDialog has no loop to end here.
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                       LPARAM param) {
    bool visible = false;
    HWND dialog = DialogFromTemplate(instance, tmpl, owner, proc, param, nullptr, &visible);
    if (dialog && visible) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

// Only records the result; the window is destroyed by DialogRunModal once the current message
// returns. Until then a further call overwrites the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* s = DialogStateOf(dialog);
    if (!s) return FALSE;
    if (s->run) {
        s->run->ended = true;
        s->run->result = result;
    }
    // Wakes the modal loop should it be waiting.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// Searches direct children only, and the first match wins when ids repeat.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Window* d = WindowGet(dialog);
    if (!d) return nullptr;
    for (HWND c : d->children)
        if (Window* w = WindowGet(c); w && w->id == id) return c;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
    Window* w = WindowGet(control);
    return w && (w->style & WS_CHILD) ? w->id : 0;
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Cleared first, so that each early return below reports failure; this is how a caller tells a
    // real 0 from an error.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    std::u16string text(size_t(GetWindowTextLengthW(item)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(item, text.data(), int(text.size()))));
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    // A sign is consumed only for signed reads, so "-5" read as unsigned stops with no digits and
    // fails.
    if (isSigned && i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    size_t digits = 0;
    uint64_t value = 0;
    // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // Checking after each digit also keeps the 64-bit value from overflowing however long the text
    // is.
    const uint64_t limit = isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + uint64_t(text[i] - u'0');
        if (value > limit) return 0;  // past 32 bits: not translated
    }
    while (i < text.size() && text[i] == u' ') ++i;
    // Rejects empty text and anything but spaces after the number, such as "12a".
    if (digits == 0 || i != text.size()) return 0;
    if (translated) *translated = TRUE;
    // Negative results come back as their 32-bit pattern, -5 as 0xFFFFFFFB, for the caller to cast
    // to int.
    return negative ? UINT(-int64_t(value)) : UINT(value);
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // Leaves an empty string rather than whatever the buffer held before.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(item, buffer, size));
}

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (DialogState* s = DialogStateOf(dialog); s && s->proc) {
        DLGPROC proc = s->proc;
        // Clears the result of an earlier message. A message sent to the same dialog from within
        // the procedure clears it too, so a procedure should set DWL_MSGRESULT last, just before
        // returning nonzero.
        SetWindowLongPtrW(dialog, DWL_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (handled) return ReturnsDirectly(message) ? handled : GetWindowLongPtrW(dialog, DWL_MSGRESULT);
        // The procedure may have destroyed the dialog, and default handling needs a live window.
        if (!WindowGet(dialog)) return 0;
    }
    return DialogDefault(dialog, message, wParam, lParam);
}

// TRUE means the message has been dealt with, dispatch included, so the caller must not dispatch
// it again.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg || !DialogStateOf(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsDescendant(dialog, msg->hwnd)) return FALSE;
    // Noted before and after the message, since handling it can move the focus.
    RememberFocus(dialog);
    if (msg->message == WM_KEYDOWN) {
        LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
        switch (msg->wParam) {
        case VK_TAB:
            // This break leaves only the switch, so the key goes on to the control as an ordinary
            // message. Tab yields to either flag, Enter and Escape only to DLGC_WANTALLKEYS.
            if (wantsAll || (code & DLGC_WANTTAB)) break;
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), (InputModifiers() & FSHIFT) ? TRUE : FALSE))
                DialogSetFocus(dialog, next, true);
            return TRUE;
        case VK_RETURN:
            if (wantsAll) break;
            SendCommand(dialog, DefaultCommand(GetFocus()));
            return TRUE;
        case VK_ESCAPE:
            if (wantsAll) break;
            SendCommand(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    if (IsWindow(dialog)) RememberFocus(dialog);
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = WindowGet(dialog);
    if (!d) return nullptr;
    const std::vector<HWND>& kids = d->children;
    // A start of n stands for no current control, which also covers a control that is not a direct
    // child.
    size_t n = kids.size(), start = n;
    for (size_t i = 0; i < n; ++i)
        if (kids[i] == control) start = i;
    // Without a current control, the walk starts just outside either end.
    for (size_t step = 1; step <= n; ++step) {
        size_t i;
        if (start == n)
            i = previous ? n - step : step - 1;
        else
            i = previous ? (start + n - step) % n : (start + step) % n;
        if (IsTabStop(WindowGet(kids[i]))) return kids[i];
    }
    return nullptr;
}
