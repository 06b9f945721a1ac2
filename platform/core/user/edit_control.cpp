// SPDX-License-Identifier: MIT
// The "edit" class, single line: typing, Backspace, Delete, the arrows, Home and End (Shift extends the
// selection), selection by the stylus, ES_NUMBER (digits only) and, without ES_AUTOHSCROLL, no more text
// than the box shows.
#include "user/controls.h"

#include "user/input.h"

#include <algorithm>

namespace plat {

namespace {

// Painting starts the text this far from the left edge, HitTest takes the same amount off again,
// and TextAreaWidth subtracts it twice, so all three must agree on it.
constexpr int kMargin = 2;  // between the border and the text, on either side
constexpr size_t kDefaultLimit = 30000;

// Both positions are character offsets from 0 to the text's length, and equal values mean there is
// no selection. The caret may lie on either side of the anchor, so code that needs a range takes
// the min and max of the two. Code that changes the text has to bring both back within it, since
// substr throws for a start past the end.
struct EditState : WindowExtra {
    size_t caret = 0;   // the moving end of the selection, where typing goes
    size_t anchor = 0;  // the fixed end
    bool dragging = false;
    int scroll = 0;  // pixels of text scrolled out at the left (ES_AUTOHSCROLL)
    size_t limit = kDefaultLimit;
};

// Null for a window that is gone, or whose extra state is missing or of another type, as before
// WM_CREATE has attached it; callers test for this.
EditState* StateOf(HWND window) {
    Window* w = WindowGet(window);
    return w ? dynamic_cast<EditState*>(w->extra.get()) : nullptr;
}

DWORD Style(HWND window) { return DWORD(GetWindowLongW(window, GWL_STYLE)); }

// A device context with the control's font, for measuring.
class Measure {
public:
    // The font is selected before any measuring, because widths depend on it. The destructor puts
    // the old font back before it releases the context. Without a context width() answers 0 rather
    // than failing.
    explicit Measure(HWND window) : window_(window), dc_(GetDC(window)) {
        if (dc_) old_ = SelectObject(dc_, ControlFont(window));
    }
    ~Measure() {
        if (!dc_) return;
        SelectObject(dc_, old_);
        ReleaseDC(window_, dc_);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    int width(const std::u16string& text, size_t count) const {
        return dc_ ? TextWidth(dc_, text.substr(0, std::min(count, text.size()))) : 0;
    }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

int TextAreaWidth(HWND window) {
    RECT all;
    GetClientRect(window, &all);
    // Clamped at 0 so that a box narrower than its two margins gives no negative width.
    return std::max<int>(0, all.right - 2 * kMargin);
}

// The character boundary nearest to client x.
size_t HitTest(HWND window, const std::u16string& text, int x) {
    EditState* s = StateOf(window);
    Measure m(window);
    // Turns client x into a distance from the start of the text, undoing the offset OnPaint draws
    // with. With character widths of 8 and no scroll, x = 7 gives target 5; the boundaries 0, 8
    // and 16 are 5, 3 and 11 away, so the result is 1.
    int target = x - kMargin + (s ? s->scroll : 0);
    size_t best = 0;
    int bestDistance = std::abs(target);
    for (size_t i = 1; i <= text.size(); ++i) {
        int d = std::abs(m.width(text, i) - target);
        // The strict comparison leaves a tie with the earlier boundary.
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// Scrolls by the least amount that brings the caret into the text area, and must run after each
// change of caret or text. In an area of 100 pixels, a caret at 130 with scroll 0 gives scroll 30;
// moving it back to 20 then gives scroll 20.
void KeepCaretVisible(HWND window, EditState& s, const std::u16string& text) {
    if (!(Style(window) & ES_AUTOHSCROLL)) {
        s.scroll = 0;
        return;
    }
    int x = Measure(window).width(text, s.caret), area = TextAreaWidth(window);
    if (x - s.scroll > area) s.scroll = x - area;
    if (x < s.scroll) s.scroll = x;
}

void Changed(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
}

// Replaces the selection with `insert`; false (nothing changes) when the result is refused.
bool ReplaceSelection(HWND window, const std::u16string& insert) {
    // Every edit by key goes through here. With "hello", caret 1 and anchor 3, inserting "a" keeps
    // "h" and "lo" around it, giving "halo" with caret and anchor both at 2. An empty selection
    // makes this a plain insertion.
    Window* w = WindowGet(window);
    EditState* s = StateOf(window);
    if (!w || !s) return false;
    size_t start = std::min(s->caret, s->anchor), end = std::max(s->caret, s->anchor);
    std::u16string text = w->text.substr(0, start) + insert + w->text.substr(end);
    // Only insertions can be refused. Deleting skips both tests, so text that is already over the
    // limit or wider than the box can still be shortened.
    if (!insert.empty()) {
        if (text.size() > s->limit) return false;
        if (!(Style(window) & ES_AUTOHSCROLL) && Measure(window).width(text, text.size()) > TextAreaWidth(window))
            return false;
    }
    w->text = std::move(text);
    // Set from the new text before KeepCaretVisible measures up to the caret. The parent is told
    // last, when text, caret and scroll already agree.
    s->caret = s->anchor = start + insert.size();
    KeepCaretVisible(window, *s, w->text);
    Changed(window);
    NotifyParent(window, EN_CHANGE);
    return true;
}

void MoveCaret(HWND window, size_t to, bool extend) {
    EditState* s = StateOf(window);
    Window* w = WindowGet(window);
    if (!s || !w) return;
    // Clamping here lets callers pass a position past the end, as VK_RIGHT does with caret + 1.
    s->caret = std::min(to, w->text.size());
    // Leaving the anchor where it is turns the move into a selection; moving it along drops any
    // selection.
    if (!extend) s->anchor = s->caret;
    KeepCaretVisible(window, *s, w->text);
    Changed(window);
}

void OnKeyDown(HWND window, WPARAM key) {
    EditState* s = StateOf(window);
    Window* w = WindowGet(window);
    if (!s || !w) return;
    bool shift = (InputModifiers() & FSHIFT) != 0;
    bool selection = s->caret != s->anchor;
    size_t start = std::min(s->caret, s->anchor), end = std::max(s->caret, s->anchor);
    switch (key) {
    case VK_BACK:
        // With nothing selected, the character before the caret is first made the selection, so
        // one path deletes both cases. At position 0 the ends stay equal and nothing happens, not
        // even EN_CHANGE.
        if (!selection && s->caret > 0) s->anchor = s->caret - 1;
        if (s->caret != s->anchor) ReplaceSelection(window, u"");
        break;
    case VK_DELETE:
        // The mirror of Backspace: the anchor steps over the next character, and at the end of the
        // text nothing is deleted.
        if (!selection && s->caret < w->text.size()) s->anchor = s->caret + 1;
        if (s->caret != s->anchor) ReplaceSelection(window, u"");
        break;
    case VK_LEFT:
        // Without Shift, an existing selection collapses to its left end instead of moving by one:
        // with 2 to 5 selected the caret lands on 2, and VK_RIGHT would put it on 5.
        if (shift)
            MoveCaret(window, s->caret > 0 ? s->caret - 1 : 0, true);
        else
            MoveCaret(window, selection ? start : (s->caret > 0 ? s->caret - 1 : 0), false);
        break;
    case VK_RIGHT:
        if (shift)
            MoveCaret(window, s->caret + 1, true);
        else
            MoveCaret(window, selection ? end : s->caret + 1, false);
        break;
    case VK_HOME:
        MoveCaret(window, 0, shift);
        break;
    case VK_END:
        MoveCaret(window, w->text.size(), shift);
        break;
    default:
        break;
    }
}

void OnChar(HWND window, char16_t c) {
    // Control characters (Backspace among them) act through WM_KEYDOWN.
    if (c < 0x20 || c == 0x7F) return;
    if ((Style(window) & ES_NUMBER) && (c < u'0' || c > u'9')) return;
    ReplaceSelection(window, std::u16string(1, c));
}

void DrawRun(HDC dc, int x, int y, const std::u16string& text, size_t from, size_t to) {
    if (to > from) ExtTextOutW(dc, x, y, 0, nullptr, text.c_str() + from, UINT(to - from), nullptr);
}

// Draws the text in three runs, before, inside and after the selection, each placed by measuring
// the text ahead of it.
void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    EditState* s = StateOf(window);
    Window* w = WindowGet(window);
    if (!dc || !s || !w) {
        if (dc) EndPaint(window, &ps);
        FramePaintChildBorder(window);
        return;
    }
    RECT all;
    GetClientRect(window, &all);
    HGDIOBJ old = SelectObject(dc, ControlFont(window));
    const std::u16string& text = w->text;
    int height = LineHeight(dc);
    int x0 = kMargin - s->scroll, y = std::max<int>(0, (all.bottom - height) / 2);
    bool focused = GetFocus() == window, enabled = IsWindowEnabled(window) != FALSE;
    size_t start = std::min(s->caret, s->anchor), end = std::max(s->caret, s->anchor);
    // With both ends at 0 the first two runs are empty and the last one draws the whole text in
    // the normal colour.
    if (!focused) start = end = 0;  // the selection shows only while the box has the focus
    auto at = [&](size_t i) { return x0 + TextWidth(dc, text.substr(0, i)); };
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawRun(dc, x0, y, text, 0, start);
    if (end > start) {
        int left = at(start), right = at(end);
        // The background is filled before its text, which is drawn transparently and would
        // otherwise be covered.
        FillSolid(dc, RECT{left, y, right, y + height}, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawRun(dc, left, y, text, start, end);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    DrawRun(dc, at(end), y, text, end, text.size());
    if (focused) {
        // Keeps the one-pixel caret inside the client area when the text reaches its right edge.
        int cx = std::min<int>(at(s->caret), all.right - 1);
        FillSolid(dc, RECT{cx, y, cx + 1, y + height}, GetSysColor(COLOR_WINDOWTEXT));
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
    // Painted through a device context of its own, after EndPaint, because the border lies outside
    // the client area that this context covers.
    FramePaintChildBorder(window);
}

LRESULT SetSelection(HWND window, WPARAM wParam, LPARAM lParam) {
    EditState* s = StateOf(window);
    Window* w = WindowGet(window);
    if (!s || !w) return 0;
    auto start = LONG_PTR(INT(wParam)), end = LONG_PTR(INT(lParam));
    size_t size = w->text.size();
    // A start of 0 with an end of -1 selects everything and leaves the caret at the end. Other
    // values are cut to the text's length, and a start greater than the end is kept as given, with
    // the caret on the left.
    if (start < 0) {
        s->anchor = s->caret;  // -1 removes the selection and leaves the caret
    } else {
        s->anchor = std::min<size_t>(size_t(start), size);
        s->caret = end < 0 ? size : std::min<size_t>(size_t(end), size);
    }
    KeepCaretVisible(window, *s, w->text);
    Changed(window);
    return 0;
}

}  // namespace

LRESULT CALLBACK EditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* s = StateOf(window);
    switch (message) {
    case WM_CREATE:
        if (Window* w = WindowGet(window)) w->extra = std::make_unique<EditState>();
        return 0;
    case WM_ERASEBKGND: {
        RECT all;
        GetClientRect(window, &all);
        FillSolid(reinterpret_cast<HDC>(wParam), all, GetSysColor(COLOR_WINDOW));
        return 1;
    }
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_CHAR:
        OnChar(window, char16_t(wParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(window, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        if (!s) return 0;
        if (GetFocus() != window) SetFocus(window);
        // The state is looked up again because SetFocus runs message handlers, which could have
        // destroyed the window.
        if ((s = StateOf(window))) {
            // The coordinate is signed: input keeps going to the window the stylus went down on,
            // so a drag past the left edge gives a negative x, such as 0xFFFB for -5.
            size_t at = HitTest(window, WindowGet(window)->text, int16_t(LOWORD(lParam)));
            s->dragging = true;
            MoveCaret(window, at, (InputModifiers() & FSHIFT) != 0);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s && s->dragging) MoveCaret(window, HitTest(window, WindowGet(window)->text, int16_t(LOWORD(lParam))), true);
        return 0;
    case WM_LBUTTONUP:
        if (s && s->dragging) {
            s->dragging = false;
            MoveCaret(window, HitTest(window, WindowGet(window)->text, int16_t(LOWORD(lParam))), true);
        }
        return 0;
    case WM_SETFOCUS:
        InputSetTextEntry(true);
        Changed(window);
        NotifyParent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InputSetTextEntry(false);
        // Ends the drag, so that later stylus moves no longer extend the selection.
        if (s) s->dragging = false;
        Changed(window);
        NotifyParent(window, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        Changed(window);
        return 0;
    case WM_DESTROY:
        // Destroyed with the focus, the field hears no WM_KILLFOCUS.
        if (GetFocus() == window) InputSetTextEntry(false);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(window, message, wParam, lParam);
        // The old offsets may lie past the end of the new text, so selection and scroll start
        // again from 0. This path does not pass through ReplaceSelection: neither its limit and
        // width tests nor its EN_CHANGE apply.
        if ((s = StateOf(window))) s->caret = s->anchor = 0, s->scroll = 0;
        Changed(window);
        return r;
    }
    case EM_GETSEL: {
        DWORD start = s ? DWORD(std::min(s->caret, s->anchor)) : 0, end = s ? DWORD(std::max(s->caret, s->anchor)) : 0;
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        // The packed result has room for the low 16 bits of each position; the two pointers, when
        // given, receive the full values.
        return LRESULT(MAKELONG(start, end));
    }
    case EM_SETSEL:
        return SetSelection(window, wParam, lParam);
    case EM_LIMITTEXT:
        // Zero brings back the default. Text already present is not cut; the limit is tested at
        // the next insertion.
        if (s) s->limit = wParam ? size_t(wParam) : kDefaultLimit;
        return 0;
    case WM_GETDLGCODE:
        // Claims characters and arrows from the dialog manager, but not Tab or Enter, which stay
        // free for dialog navigation. DLGC_HASSETSEL marks the field as one whose text is selected
        // when the dialog gives it the focus.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace plat
