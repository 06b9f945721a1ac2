// SPDX-License-Identifier: MIT
// The "button" class: push buttons (the message box's OK), automatic check boxes toggled by a tap or Space,
// and group boxes, and automatic radio buttons (one checked within its group).
#include "user/controls.h"

#include <algorithm>

namespace plat {

namespace {

// Runs and draws a clickable control whose style makes it a push button, check box, radio button
// or group box. ButtonWndProc takes the messages, finds the ButtonState that WM_CREATE hung on the
// window, changes its flags and asks for a repaint; OnPaint later draws from those flags and the
// style. A press begins with the stylus or Space and ends in Click, which updates the check and
// notifies the parent, or is dropped without either. Before WM_CREATE there is no state, so the
// handlers test for null.
constexpr int kCheckSize = 13;

// The type is one value in the low bits of the style, not a set of flags, so it is masked out and
// compared whole.
DWORD Type(HWND window) { return DWORD(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
// Radio buttons count as check boxes here, as both share painting and BM_SETCHECK; code that
// treats them differently asks IsRadio as well.
bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || IsRadio(type); }

// With useLabel set, even an empty label wins over the window text.
std::u16string Label(HWND window) {
    ButtonState* s = ButtonStateOf(window);
    if (s && s->useLabel) return s->label;
    Window* w = WindowGet(window);
    return w ? w->text : std::u16string();
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// Checks an automatic radio button and clears the others of its group: a group runs from a sibling with
// WS_GROUP up to the next one.
void CheckInGroup(HWND window) {
    // The first pass numbers the groups to find the window's own, the second changes that group.
    // With siblings A (WS_GROUP), B, C (WS_GROUP), D the numbers are 1, 1, 2, 2, so checking D
    // clears C and leaves A and B alone. Siblings before the first WS_GROUP form group 0.
    HWND first = GetWindow(GetParent(window), GW_CHILD);
    int group = 0, own = -1;
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetWindowLongW(w, GWL_STYLE) & WS_GROUP) ++group;
        if (w == window) own = group;
    }
    group = 0;
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetWindowLongW(w, GWL_STYLE) & WS_GROUP) ++group;
        ButtonState* other = ButtonStateOf(w);
        // Siblings without a ButtonState, and radio buttons that are not automatic, keep what they
        // have. Comparing first means a button whose check stays the same is not repainted.
        if (group == own && other && Type(w) == BS_AUTORADIOBUTTON && other->checked != (w == window)) {
            other->checked = w == window;
            Redraw(w);
        }
    }
}

// The check changes before the parent is told, so a BM_GETCHECK from its BN_CLICKED handler reads
// the new value. Nothing touches `s` after NotifyParent, since that handler may destroy the
// window. Types that are not automatic only notify; their check changes through BM_SETCHECK.
void Click(HWND window) {
    ButtonState* s = ButtonStateOf(window);
    if (!s) return;
    if (Type(window) == BS_AUTOCHECKBOX) s->checked = !s->checked;
    if (Type(window) == BS_AUTORADIOBUTTON) CheckInGroup(window);
    Redraw(window);
    NotifyParent(window, BN_CLICKED);
}

RECT RectInset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void PaintCheckMark(HDC dc, const RECT& box, COLORREF ink) {
    // A tick: down from the left to the low point, then up to the right; each pixel k x k at a whole multiple
    // of 96 dpi. In its 96-dpi units, from (3, 5) of the box: columns 0-2 three rows deep from row u, columns
    // 3-7 three rows deep from row 4 - u; 8 x 8 from (0, -3) in all.
    if (ScreenDpi() % 96 != 0) {
        // Between the whole multiples the same strokes, scaled, with the tick's middle at the box's.
        FillScaledDrawing(dc, box, ScreenDpi() / 96.0, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0,
                          4.0, 1.0, ink, [](double u, double v) {
                              if (u >= 0 && u < 3) return v - u >= -0.5 && v - u < 2.5;
                              if (u >= 3 && u < 8) return v + u >= 4.5 && v + u < 7.5;
                              return false;
                          });
        return;
    }
    const int k = DpiPictureScale();
    int x = box.left + 3 * k, y = box.top + 5 * k;
    auto dot = [&](int dx, int dy, int h) {
        FillSolid(dc, RECT{x + dx * k, y + dy * k, x + (dx + 1) * k, y + (dy + h) * k}, ink);
    };
    for (int i = 0; i < 3; ++i) dot(i, i, 3);
    for (int i = 0; i < 5; ++i) dot(3 + i, 1 - i, 3);
}

// A radio button's round box: a ring as thick as a check box's frame around the box's face, and the dot when
// checked; pixel by pixel from the distance to the middle, so it is round at every dpi.
void PaintRadioBox(HDC dc, const RECT& box, COLORREF face, COLORREF ink, bool checked) {
    const int size = box.right - box.left, k = DpiPictureScale();
    const double middle = (size - 1) / 2.0, outer = size / 2.0, inner = outer - k, dot = outer - 3.5 * k;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - middle, dy = y - middle, d2 = dx * dx + dy * dy;
            if (d2 > outer * outer) continue;
            const bool ink_here = d2 > inner * inner || (checked && d2 <= dot * dot);
            SetPixel(dc, box.left + x, box.top + y, ink_here ? ink : face);
        }
}

void PaintCheckBox(HDC dc, HWND window, const RECT& all, ButtonState& s, bool enabled, bool focused) {
    const int size = DpiScaled(kCheckSize);
    int top = (all.bottom - all.top - size) / 2;
    RECT box{0, top, size, top + size};
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    COLORREF face = GetSysColor(s.pressed && s.inside ? COLOR_BTNFACE : COLOR_WINDOW);
    if (IsRadio(Type(window))) {
        PaintRadioBox(dc, box, face, ink, s.checked);
    } else {
        FillSolid(dc, box, face);
        for (int k = 0; k < DpiPictureScale(); ++k) FrameSolid(dc, RectInset(box, k), ink);
    }
    if (s.checked && !IsRadio(Type(window))) {
        PaintCheckMark(dc, box, ink);
    }
    std::u16string label = Label(window);
    RECT text{size + DpiScaled(4), all.top, all.right, all.bottom};
    SetTextColor(dc, ink);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, label.c_str(), int(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (focused && !label.empty()) {
        int width = TextWidth(dc, label), height = LineHeight(dc);
        int y = (all.bottom - all.top - height) / 2;
        RECT ring{text.left - 2, y - 1, std::min<LONG>(text.left + width + 2, all.right), y + height + 1};
        DottedFrame(dc, ring, ink);
    }
}

void PaintPushButton(HDC dc, HWND window, const RECT& all, ButtonState& s, bool enabled, bool focused) {
    bool down = s.pressed && s.inside;
    FillSolid(dc, all, GetSysColor(COLOR_BTNFACE));
    RECT edge = all;
    if (Type(window) == BS_DEFPUSHBUTTON || focused) {
        FrameSolid(dc, edge, GetSysColor(COLOR_WINDOWFRAME));
        // The dark outline takes the outermost pixel, so the bevel moves in by one to keep from
        // painting over it.
        edge = RECT{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
    }
    // The bevel is two pixels at 96 dpi, twice that at 192.
    for (int k = 0; k < DpiPictureScale(); ++k) {
        // DrawEdge makes a ring two pixels thick, so the next one starts two further in: insets 0
        // and 2 at scale 2.
        RECT ring = RectInset(edge, 2 * k);
        DrawEdge(dc, &ring, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    std::u16string label = Label(window);
    RECT text = all;
    if (down) text = RectOffset(text, 1, 1);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, label.c_str(), int(label.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused) DottedFrame(dc, RECT{all.left + 4, all.top + 4, all.right - 4, all.bottom - 4}, GetSysColor(COLOR_BTNTEXT));
}

void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    ButtonState* s = ButtonStateOf(window);
    if (!dc || !s) {
        // A successful BeginPaint needs its EndPaint even when there is nothing to draw.
        if (dc) EndPaint(window, &ps);
        return;
    }
    RECT all;
    GetClientRect(window, &all);
    bool enabled = IsWindowEnabled(window) != FALSE, focused = GetFocus() == window;
    // Selected before any measuring, because TextWidth and LineHeight use the font in the context.
    HGDIOBJ old = SelectObject(dc, ControlFont(window));
    DWORD type = Type(window);
    if (type == BS_GROUPBOX) {
        // The frame and its caption only: a group box lies under the controls it groups.
        std::u16string label = Label(window);
        int height = LineHeight(dc);
        // The top line runs through the middle of the caption's height, and the caption's
        // background then covers part of it. A caption 40 wide clears x from 6 to 50 and its text
        // starts at 8, leaving a gap of 2 on each side.
        FrameSolid(dc, RECT{all.left, all.top + height / 2, all.right, all.bottom}, GetSysColor(COLOR_BTNSHADOW));
        if (!label.empty()) {
            RECT text{6, 0, std::min<LONG>(6 + TextWidth(dc, label) + 4, all.right - 2), height};
            FillSolid(dc, text, GetSysColor(COLOR_WINDOW));
            text.left += 2;
            SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, label.c_str(), int(label.size()), &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
    } else if (IsCheckBox(type)) {
        PaintCheckBox(dc, window, all, *s, enabled, focused);
    } else {
        PaintPushButton(dc, window, all, *s, enabled, focused);
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
    FramePaintChildBorder(window);
}

bool PointInside(HWND window, LPARAM lParam) {
    RECT all;
    GetClientRect(window, &all);
    // The coordinates are signed 16-bit values: 0xFFFE means 2 pixels left of the control, not
    // 65534 to the right.
    return RectContains(all, int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam)));
}

}  // namespace

// The cast gives null for a window that holds another kind of state, which CheckInGroup relies on
// as it visits siblings of any class.
ButtonState* ButtonStateOf(HWND window) {
    Window* w = WindowGet(window);
    return w ? dynamic_cast<ButtonState*>(w->extra.get()) : nullptr;
}

void ButtonCancelPress(HWND window) {
    ButtonState* s = ButtonStateOf(window);
    if (!s || !s->pressed) return;
    s->pressed = s->inside = s->keyPressed = false;
    Redraw(window);
}

LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* s = ButtonStateOf(window);
    DWORD type = Type(window);
    switch (message) {
    case WM_CREATE:
        if (!s)
            if (Window* w = WindowGet(window)) w->extra = std::make_unique<ButtonState>();
        return 0;
    case WM_ERASEBKGND:
        // A group box leaves what lies inside it alone.
        if (type != BS_GROUPBOX) EraseControl(window, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_LBUTTONDOWN:
        if (!s || type == BS_GROUPBOX) return 0;
        SetFocus(window);
        s->pressed = s->inside = true;
        s->keyPressed = false;
        Redraw(window);
        return 0;
    case WM_MOUSEMOVE:
        if (s && s->pressed && !s->keyPressed && s->inside != PointInside(window, lParam)) {
            s->inside = !s->inside;
            Redraw(window);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s && s->pressed && !s->keyPressed) {
            bool click = PointInside(window, lParam);
            s->pressed = s->inside = false;
            if (click)
                Click(window);
            else
                Redraw(window);
        }
        return 0;
    case WM_KEYDOWN:
        if (s && wParam == VK_SPACE && type != BS_GROUPBOX && !s->pressed) {
            s->pressed = s->inside = s->keyPressed = true;
            Redraw(window);
        }
        return 0;
    case WM_KEYUP:
        if (s && wParam == VK_SPACE && s->keyPressed) {
            s->pressed = s->inside = s->keyPressed = false;
            Click(window);
        }
        return 0;
    case WM_SETFOCUS:
        Redraw(window);
        return 0;
    case WM_KILLFOCUS:
        if (s && s->pressed) ButtonCancelPress(window);
        Redraw(window);
        return 0;
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case BM_GETCHECK:
        return s && s->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (s && IsCheckBox(type)) {
            s->checked = wParam == BST_CHECKED;
            Redraw(window);
        }
        return 0;
    case BM_CLICK:
        // A disabled or hidden button takes no click, as a tap on it would not.
        if (s && type != BS_GROUPBOX && IsWindowEnabled(window) && IsWindowVisible(window)) Click(window);
        return 0;
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(window, message, wParam, lParam);
        Redraw(window);
        return r;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace plat
