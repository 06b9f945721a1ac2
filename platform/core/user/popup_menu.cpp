// SPDX-License-Identifier: MIT
// Popup menus: items and separators with their & mnemonics underlined; a tap chooses, Up and Down move the
// highlight past separators, Left and Right ask the owner for the neighbouring menu, Enter chooses, Escape or a tap outside closes, and a mnemonic letter chooses.
#include "user/popup_menu.h"

#include "user/controls.h"
#include "user/input.h"

#include <algorithm>

namespace plat {

namespace {

constexpr char16_t kPopupClass[] = u"#popupmenu";
constexpr int kPadLeft = 10, kPadRight = 16, kPadY = 2;
constexpr int kSeparatorHeight = 7;
constexpr int kFontPoints = 9;

struct PopupState : WindowExtra {
    std::vector<MenuItem> items;
    std::vector<RECT> rows;  // client coordinates, one per item
    int highlight = -1;
    bool pressedInside = false;  // the stylus went down on this popup
    bool closing = false;
    HWND target = nullptr;
    HWND owner = nullptr;
    HWND previousFocus = nullptr;
};

PopupState* StateOf(HWND popup) {
    Window* w = WindowGet(popup);
    return w ? dynamic_cast<PopupState*>(w->extra.get()) : nullptr;
}

bool Selectable(const MenuItem& item) {
    return !item.separator && !(item.flags & (kMenuGrayed | kMenuDisabled)) && !(item.flags & kMenuPopup);
}

// The character after a lone '&', lower-cased; 0 when there is none.
char16_t Mnemonic(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        char16_t c = text[i + 1];
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return 0;
}

int ItemAt(const PopupState& s, int x, int y) {
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (RectContains(s.rows[i], x, y)) return int(i);
    return -1;
}

void SetHighlight(HWND popup, PopupState& s, int index) {
    if (s.highlight == index) return;
    s.highlight = index;
    InvalidateRect(popup, nullptr, TRUE);
}

bool Choose(HWND popup, int index) {
    PopupState* s = StateOf(popup);
    if (!s || s->closing || index < 0 || size_t(index) >= s->items.size() || !Selectable(s->items[size_t(index)]))
        return false;
    WORD id = s->items[size_t(index)].id;
    HWND target = s->target;
    PopupMenuClose(popup);
    PostMessageW(target, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

void Step(HWND popup, PopupState& s, int direction) {
    int n = int(s.items.size());
    if (n == 0) return;
    int at = s.highlight;
    for (int tries = 0; tries < n; ++tries) {
        at = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
        if (Selectable(s.items[size_t(at)])) {
            SetHighlight(popup, s, at);
            return;
        }
    }
}

void OnPaint(HWND popup) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(popup, &ps);
    PopupState* s = StateOf(popup);
    if (!dc) return;
    if (s) {
        RECT all;
        GetClientRect(popup, &all);
        HGDIOBJ old = SelectObject(dc, UiFont(kFontPoints));
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < s->items.size(); ++i) {
            const MenuItem& item = s->items[i];
            RECT row = s->rows[i];
            if (item.separator) {
                int y = (row.top + row.bottom) / 2;
                FillSolid(dc, RECT{row.left + 2, y, row.right - 2, y + 1}, GetSysColor(COLOR_BTNSHADOW));
                continue;
            }
            bool lit = int(i) == s->highlight;
            if (lit) FillSolid(dc, row, GetSysColor(COLOR_HIGHLIGHT));
            bool grey = (item.flags & (kMenuGrayed | kMenuDisabled)) != 0;
            SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT text{row.left + DpiScaled(kPadLeft), row.top, row.right - DpiScaled(4), row.bottom};
            DrawTextW(dc, item.text.c_str(), int(item.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        SelectObject(dc, old);
    }
    EndPaint(popup, &ps);
}

void OnDestroy(HWND popup) {
    PopupState* s = StateOf(popup);
    if (!s) return;
    s->closing = true;
    if (InputCapture() == popup) InputSetCapture(nullptr);
    if (GetFocus() == popup || !GetFocus()) {
        HWND back = IsWindow(s->previousFocus) ? s->previousFocus : GetForegroundWindow();
        SetFocus(back);
    }
    if (IsWindow(s->owner)) SendMessageW(s->owner, kPopupClosedMessage, reinterpret_cast<WPARAM>(popup), 0);
}

LRESULT CALLBACK PopupWndProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
    PopupState* s = StateOf(popup);
    int x = int16_t(LOWORD(lParam)), y = int16_t(HIWORD(lParam));
    switch (message) {
    case WM_ERASEBKGND: {
        RECT all;
        GetClientRect(popup, &all);
        FillSolid(reinterpret_cast<HDC>(wParam), all, GetSysColor(COLOR_WINDOW));
        return 1;
    }
    case WM_PAINT:
        OnPaint(popup);
        return 0;
    case WM_LBUTTONDOWN: {
        if (!s) return 0;
        RECT all;
        GetClientRect(popup, &all);
        if (!RectContains(all, x, y)) {
            PopupMenuClose(popup);  // a tap outside closes the popup and goes no further
            return 0;
        }
        s->pressedInside = true;
        int at = ItemAt(*s, x, y);
        SetHighlight(popup, *s, at >= 0 && Selectable(s->items[size_t(at)]) ? at : -1);
        InputSetCapture(popup);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s && s->pressedInside) {
            int at = ItemAt(*s, x, y);
            SetHighlight(popup, *s, at >= 0 && Selectable(s->items[size_t(at)]) ? at : -1);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s) return 0;
        bool pressed = s->pressedInside;
        s->pressedInside = false;
        int at = ItemAt(*s, x, y);
        if (pressed && at >= 0 && Selectable(s->items[size_t(at)])) {
            Choose(popup, at);
            return 0;
        }
        // The stylus lifting ends the platform's implicit capture; the popup keeps taking taps outside.
        InputSetCapture(popup);
        return 0;
    }
    case WM_KEYDOWN:
        if (!s) return 0;
        switch (wParam) {
        case VK_UP:
            Step(popup, *s, -1);
            break;
        case VK_DOWN:
            Step(popup, *s, +1);
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (IsWindow(s->owner))
                PostMessageW(s->owner, kPopupStepMessage, reinterpret_cast<WPARAM>(popup), wParam == VK_LEFT ? -1 : 1);
            break;
        case VK_RETURN:
            Choose(popup, s->highlight);
            break;
        case VK_ESCAPE:
            PopupMenuClose(popup);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // F10 closes the menu it opened, as on the desktop.
        if (s && wParam == VK_F10 && !(lParam & (1 << 29))) {
            PopupMenuClose(popup);
            return 0;
        }
        return DefWindowProcW(popup, message, wParam, lParam);
    case WM_CHAR: {
        if (!s || wParam < 0x20) return 0;
        char16_t c = char16_t(wParam);
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        for (size_t i = 0; i < s->items.size(); ++i)
            if (Selectable(s->items[i]) && Mnemonic(s->items[i].text) == c) {
                Choose(popup, int(i));
                break;
            }
        return 0;
    }
    case WM_KILLFOCUS:
        // Another window took the keyboard: the menu is no longer the user's business.
        if (s && !s->closing && wParam && !IsDescendant(popup, reinterpret_cast<HWND>(wParam))) PopupMenuClose(popup);
        return 0;
    case WM_DESTROY:
        OnDestroy(popup);
        return 0;
    default:
        return DefWindowProcW(popup, message, wParam, lParam);
    }
}

}  // namespace

HWND PopupMenuOpen(HWND owner, const std::vector<MenuItem>& items, int left, int bottom, HWND commandTarget) {
    if (!WindowFindClass(kPopupClass)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PopupWndProc;
        wc.lpszClassName = kPopupClass;
        RegisterClassW(&wc);
    }
    FrameInstall();
    HWND popup = CreateWindowExW(0, kPopupClass, u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    Window* w = WindowGet(popup);
    if (!w) return nullptr;
    auto state = std::make_unique<PopupState>();
    state->items = items;
    state->target = commandTarget;
    state->owner = owner;
    int width = DpiScaled(60), y = DpiScaled(kPadY), itemHeight = DpiScaled(20);
    if (HDC dc = GetDC(popup)) {
        HGDIOBJ old = SelectObject(dc, UiFont(kFontPoints));
        itemHeight = LineHeight(dc) + DpiScaled(7);
        for (const MenuItem& item : items) width = std::max(width, TextWidth(dc, WithoutPrefix(item.text)));
        SelectObject(dc, old);
        ReleaseDC(popup, dc);
    }
    width += DpiScaled(kPadLeft + kPadRight);
    for (const MenuItem& item : items) {
        int h = item.separator ? DpiScaled(kSeparatorHeight) : itemHeight;
        state->rows.push_back(RECT{0, y, width, y + h});
        y += h;
    }
    int clientHeight = y + DpiScaled(kPadY);
    RECT in = FrameInsets(WS_POPUP | WS_BORDER, 0, false);
    int outerW = width + in.left + in.right, outerH = clientHeight + in.top + in.bottom;
    int x = std::clamp(left, 0, std::max(0, ScreenWidthPixels() - outerW));
    int top = std::max(0, bottom - outerH);
    w->extra = std::move(state);
    w->topmost = true;  // above the program's windows, as the shell's menus are
    SetWindowPos(popup, nullptr, x, top, outerW, outerH, SWP_NOZORDER);
    WindowBringToTop(popup);
    ShowWindow(popup, SW_SHOW);
    if (PopupState* s = StateOf(popup)) {
        s->previousFocus = GetFocus();
        SetFocus(popup);
    }
    InputSetCapture(popup);
    return popup;
}

void PopupMenuClose(HWND popup) {
    PopupState* s = StateOf(popup);
    if (!s || s->closing) return;
    s->closing = true;
    DestroyWindow(popup);
}

HWND PopupMenuTarget(HWND window) {
    PopupState* s = StateOf(window);
    return s && !s->closing ? s->target : nullptr;
}

void PopupMenuHighlightFirst(HWND popup) {
    PopupState* s = StateOf(popup);
    if (s && s->highlight < 0) Step(popup, *s, +1);
}

int PopupMenuHighlight(HWND popup) {
    PopupState* s = StateOf(popup);
    return s ? s->highlight : -1;
}

RECT PopupMenuItemRect(HWND popup, int index) {
    PopupState* s = StateOf(popup);
    Window* w = WindowGet(popup);
    if (!s || !w || index < 0 || size_t(index) >= s->rows.size()) return RECT{0, 0, 0, 0};
    return RectOffset(s->rows[size_t(index)], w->client.left, w->client.top);
}

bool PopupMenuChoose(HWND popup, int index) { return Choose(popup, index); }

}  // namespace plat
