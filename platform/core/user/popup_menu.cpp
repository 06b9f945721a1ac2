// SPDX-License-Identifier: MIT
// Popup menus: items and separators with their & mnemonics underlined; a tap chooses, Up and Down move the
// highlight past separators, Left and Right ask the owner for the neighbouring menu, Enter chooses, Escape or a tap outside closes, and a mnemonic letter chooses.
// An item with a popup of its own opens it beside the row (a tap, Enter, Right or its letter); Left or Escape
// there goes back to the menu it came from, and a choice in it closes them all. A popup taller than the screen
// has room for shows what fits between two arrow bands, which scroll it a row at a tap; the keys scroll it to
// keep the highlight in sight.
#include "user/popup_menu.h"

#include "user/controls.h"
#include "user/input.h"

#include <algorithm>

namespace plat {

namespace {

// Shows a list of items in its own topmost window and reports the choice as a posted WM_COMMAND.
// PopupMenuOpen lays the rows out, hangs a PopupState on the window and takes both focus and
// capture, so that keys and outside taps reach PopupWndProc. Taps, Enter and mnemonics meet in
// Choose, which closes the popup before it posts. Destruction passes through OnDestroy, which
// gives the focus back and tells the owner; the `closing` flag keeps that teardown from starting a
// second close.
constexpr char16_t kPopupClass[] = u"#popupmenu";
// Unscaled sizes: they pass through DpiScaled where they are used.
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
    HWND parentPopup = nullptr;  // the popup this one opened from, or null for the first
    HWND child = nullptr;        // the popup open from one of this one's items
    int childItem = -1;          // the item it opened from
    // Scrolling, where the rows do not all fit: the bands' height (0: they all fit), the first row in sight and
    // the client height.
    int band = 0;
    size_t first = 0;
    int height = 0;
};

// The cast gives null for windows of another kind, and `extra` is still unset while
// CreateWindowExW runs, so callers check the result.
PopupState* StateOf(HWND popup) {
    Window* w = WindowGet(popup);
    return w ? dynamic_cast<PopupState*>(w->extra.get()) : nullptr;
}

// Items that lead to a submenu (kMenuPopup) count as unselectable too, so they are neither
// highlighted nor chosen.
bool Selectable(const MenuItem& item) {
    return !item.separator && !(item.flags & (kMenuGrayed | kMenuDisabled)) && !(item.flags & kMenuPopup);
}

bool Opens(const MenuItem& item) {
    return !item.separator && !(item.flags & (kMenuGrayed | kMenuDisabled)) && (item.flags & kMenuPopup);
}

// What the highlight may rest on: an item to choose or one that opens a popup.
bool Lightable(const MenuItem& item) { return Selectable(item) || Opens(item); }

HWND RootOf(HWND popup) {
    for (int depth = 0; depth < 16; ++depth) {
        PopupState* s = StateOf(popup);
        if (!s || !s->parentPopup || !IsWindow(s->parentPopup)) return popup;
        popup = s->parentPopup;
    }
    return popup;
}

HWND OpenChild(HWND popup, int index, bool lightFirst);

// The character after a lone '&', lower-cased; 0 when there is none.
char16_t Mnemonic(const std::u16string& text) {
    // A doubled "&&" is a literal ampersand and is skipped whole: "A && &Beta" gives 'b'. The
    // bound i + 1 ignores an '&' at the very end.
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

// Row `i` where it stands in the client area now; empty while it is scrolled out of sight, whole or in part.
RECT Shown(const PopupState& s, size_t i) {
    if (!s.band) return s.rows[i];
    if (i < s.first) return RECT{0, 0, 0, 0};
    int shift = s.band - s.rows[s.first].top;
    RECT r = RectOffset(s.rows[i], 0, shift);
    return r.bottom > s.height - s.band ? RECT{0, 0, 0, 0} : r;
}

int ItemAt(const PopupState& s, int x, int y) {
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (RectContains(Shown(s, i), x, y)) return int(i);
    return -1;
}

bool CanScroll(const PopupState& s, int direction) {
    if (!s.band) return false;
    if (direction < 0) return s.first > 0;
    return RectEmpty(Shown(s, s.rows.size() - 1));
}

void Scroll(HWND popup, PopupState& s, int direction) {
    if (!CanScroll(s, direction)) return;
    s.first = direction < 0 ? s.first - 1 : s.first + 1;
    InvalidateRect(popup, nullptr, TRUE);
}

// Scrolls as far as it must for row `index` to stand whole in sight.
void ScrollTo(HWND popup, PopupState& s, int index) {
    if (!s.band || index < 0) return;
    while (size_t(index) < s.first) Scroll(popup, s, -1);
    while (RectEmpty(Shown(s, size_t(index))) && CanScroll(s, +1)) Scroll(popup, s, +1);
}

void SetHighlight(HWND popup, PopupState& s, int index) {
    if (s.highlight == index) return;
    s.highlight = index;
    ScrollTo(popup, s, index);
    InvalidateRect(popup, nullptr, TRUE);
}

// `lightFirst`: from the keyboard, a popup opened lights its first item. False when nothing was chosen or opened.
bool Choose(HWND popup, int index, bool lightFirst = true) {
    PopupState* s = StateOf(popup);
    if (!s || s->closing || index < 0 || size_t(index) >= s->items.size()) return false;
    if (Opens(s->items[size_t(index)])) {
        SetHighlight(popup, *s, index);
        OpenChild(popup, index, lightFirst);
        return true;
    }
    if (!Selectable(s->items[size_t(index)])) return false;
    WORD id = s->items[size_t(index)].id;
    HWND target = s->target;
    PopupMenuClose(RootOf(popup));
    PostMessageW(target, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

void Step(HWND popup, PopupState& s, int direction) {
    int n = int(s.items.size());
    if (n == 0) return;
    int at = s.highlight;
    for (int tries = 0; tries < n; ++tries) {
        at = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
        if (Lightable(s.items[size_t(at)])) {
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
        if (s->band) {
            // The bands' arrows, grey where the popup cannot scroll further that way.
            int half = DpiScaled(4), mid = (all.left + all.right) / 2;
            for (int direction : {-1, +1}) {
                COLORREF ink = GetSysColor(CanScroll(*s, direction) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
                int y = direction < 0 ? (s->band - half) / 2 : s->height - s->band + (s->band - half) / 2;
                for (int i = 0; i < half; ++i) {
                    int rowY = direction < 0 ? y + i : y + half - 1 - i;
                    FillSolid(dc, RECT{mid - i, rowY, mid + i + 1, rowY + 1}, ink);
                }
            }
        }
        for (size_t i = 0; i < s->items.size(); ++i) {
            const MenuItem& item = s->items[i];
            RECT row = Shown(*s, i);
            if (RectEmpty(row)) continue;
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
            if (item.flags & kMenuPopup) {
                // A small arrow at the right end says the item opens a popup.
                COLORREF ink = GetSysColor(grey ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                int half = DpiScaled(4), x = row.right - DpiScaled(kPadRight) + DpiScaled(5);
                int mid = (row.top + row.bottom) / 2;
                for (int i = 0; i < half; ++i) FillSolid(dc, RECT{x + i, mid - half + i + 1, x + i + 1, mid + half - i}, ink);
            }
        }
        SelectObject(dc, old);
    }
    EndPaint(popup, &ps);
}

void OnDestroy(HWND popup) {
    PopupState* s = StateOf(popup);
    if (!s) return;
    s->closing = true;
    if (s->child) PopupMenuClose(s->child);
    if (InputCapture() == popup) InputSetCapture(nullptr);
    if (GetFocus() == popup || !GetFocus()) {
        HWND back = IsWindow(s->previousFocus) ? s->previousFocus : GetForegroundWindow();
        SetFocus(back);
    }
    if (IsWindow(s->owner)) SendMessageW(s->owner, kPopupClosedMessage, reinterpret_cast<WPARAM>(popup), 0);
}

// True when `other` is a popup opened from `popup`, or from one opened from it, or one it was opened from.
bool IsPopupOf(HWND popup, HWND other) {
    for (HWND up = other; up; up = StateOf(up) ? StateOf(up)->parentPopup : nullptr)
        if (up == popup) return true;
    return RootOf(popup) == RootOf(other) && StateOf(other) != nullptr;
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
            // On a popup it came from: back to that one, which takes the tap. Elsewhere: every popup closes and
            // the tap goes no further.
            POINT screen{x, y};
            ClientToScreen(popup, &screen);
            for (HWND up = s->parentPopup; up && IsWindow(up); up = StateOf(up) ? StateOf(up)->parentPopup : nullptr) {
                RECT r;
                GetWindowRect(up, &r);
                if (!RectContains(r, screen.x, screen.y)) continue;
                POINT inside = screen;
                ScreenToClient(up, &inside);
                if (PopupState* u = StateOf(up); u && u->child) PopupMenuClose(u->child);
                SendMessageW(up, WM_LBUTTONDOWN, wParam, MAKELPARAM(inside.x, inside.y));
                return 0;
            }
            PopupMenuClose(RootOf(popup));
            return 0;
        }
        if (s->band && (y < s->band || y >= s->height - s->band)) {
            Scroll(popup, *s, y < s->band ? -1 : +1);
            InputSetCapture(popup);
            return 0;
        }
        s->pressedInside = true;
        int at = ItemAt(*s, x, y);
        SetHighlight(popup, *s, at >= 0 && Lightable(s->items[size_t(at)]) ? at : -1);
        InputSetCapture(popup);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s && s->pressedInside) {
            int at = ItemAt(*s, x, y);
            SetHighlight(popup, *s, at >= 0 && Lightable(s->items[size_t(at)]) ? at : -1);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s) return 0;
        bool pressed = s->pressedInside;
        s->pressedInside = false;
        int at = ItemAt(*s, x, y);
        if (pressed && at >= 0 && Lightable(s->items[size_t(at)])) {
            Choose(popup, at, false);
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
        case VK_RIGHT:
            if (s->highlight >= 0 && Opens(s->items[size_t(s->highlight)])) {
                Choose(popup, s->highlight);
                break;
            }
            [[fallthrough]];
        case VK_LEFT:
            if (wParam == VK_LEFT && s->parentPopup) {
                PopupMenuClose(popup);  // back to the menu it came from
                break;
            }
            if (s->parentPopup) {
                // Right on an item that opens nothing: the bar's next menu, as from the first popup.
                HWND root = RootOf(popup);
                if (PopupState* r = StateOf(root); r && IsWindow(r->owner))
                    PostMessageW(r->owner, kPopupStepMessage, reinterpret_cast<WPARAM>(root), 1);
                break;
            }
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
            PopupMenuClose(RootOf(popup));
            return 0;
        }
        return DefWindowProcW(popup, message, wParam, lParam);
    case WM_CHAR: {
        if (!s || wParam < 0x20) return 0;
        char16_t c = char16_t(wParam);
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        // On a layout that is not Latin, a letter no item underlines is taken by its key's place on a US
        // keyboard, so the Russian "з" chooses "&Play" where no item underlines "з".
        for (char16_t wanted : {c, InputKeyPlace()}) {
            if (!wanted) continue;
            for (size_t i = 0; i < s->items.size(); ++i)
                if (Lightable(s->items[i]) && Mnemonic(s->items[i].text) == wanted) {
                    Choose(popup, int(i));
                    return 0;
                }
        }
        return 0;
    }
    case WM_KILLFOCUS:
        // Another window took the keyboard: the menu is no longer the user's business.
        if (s && !s->closing && wParam && !IsDescendant(popup, reinterpret_cast<HWND>(wParam)) &&
            !IsPopupOf(popup, reinterpret_cast<HWND>(wParam)))
            PopupMenuClose(RootOf(popup));
        return 0;
    case kPopupClosedMessage:
        // The popup opened from this one closed: the keys and the stylus are this one's again.
        if (s && reinterpret_cast<HWND>(wParam) == s->child) {
            s->child = nullptr;
            if (!s->closing) {
                if (!GetFocus() || GetFocus() == reinterpret_cast<HWND>(wParam)) SetFocus(popup);
                InputSetCapture(popup);
            }
        }
        return 0;
    case WM_DESTROY:
        OnDestroy(popup);
        return 0;
    default:
        return DefWindowProcW(popup, message, wParam, lParam);
    }
}

}  // namespace

namespace {

// The popup window with its rows laid out, not yet shown; its outer size in `size`, at most `maxHeight` high
// (taller, it scrolls).
HWND MakePopup(HWND owner, const std::vector<MenuItem>& items, HWND commandTarget, int maxHeight, SIZE& size) {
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
    if (clientHeight + in.top + in.bottom > maxHeight && maxHeight > 0) {
        state->band = itemHeight / 2;
        clientHeight = std::max(maxHeight - in.top - in.bottom, 2 * state->band + itemHeight);
    }
    state->height = clientHeight;
    size = SIZE{width + in.left + in.right, clientHeight + in.top + in.bottom};
    w->extra = std::move(state);
    w->topmost = true;  // above the program's windows, as the shell's menus are
    return popup;
}

void ShowPopup(HWND popup, int x, int top, SIZE size) {
    SetWindowPos(popup, nullptr, x, top, size.cx, size.cy, SWP_NOZORDER);
    WindowBringToTop(popup);
    ShowWindow(popup, SW_SHOW);
    if (PopupState* s = StateOf(popup)) {
        s->previousFocus = GetFocus();
        SetFocus(popup);
    }
    InputSetCapture(popup);
}

// Beside the row of item `index` of `popup`: to its right where the screen has room, else to its left, else at
// the screen's right edge; level with the row and lifted as far as it must to end where the first popup ends.
HWND OpenChild(HWND popup, int index, bool lightFirst) {
    PopupState* s = StateOf(popup);
    if (!s || index < 0 || size_t(index) >= s->items.size()) return nullptr;
    if (s->child) PopupMenuClose(s->child);
    SIZE size{};
    RECT root;
    GetWindowRect(RootOf(popup), &root);
    HWND child = MakePopup(popup, s->items[size_t(index)].items, s->target, root.bottom, size);
    PopupState* c = StateOf(child);
    s = StateOf(popup);
    if (!c || !s) return nullptr;
    c->parentPopup = popup;
    s->child = child;
    s->childItem = index;
    RECT parent;
    GetWindowRect(popup, &parent);
    RECT row = PopupMenuItemRect(popup, index);
    int overlap = DpiScaled(4);
    int x = parent.right - overlap;
    // Where neither side has room, at the screen's right edge: the menu it came from keeps its texts in sight.
    if (x + size.cx > ScreenWidthPixels()) x = parent.left + overlap - size.cx;
    if (x < 0) x = ScreenWidthPixels() - int(size.cx);
    x = std::clamp(x, 0, std::max(0, ScreenWidthPixels() - int(size.cx)));
    int top = row.top - DpiScaled(kPadY) - 1;
    top = std::max(0, std::min(top, int(root.bottom) - int(size.cy)));
    ShowPopup(child, x, top, size);
    if (lightFirst) PopupMenuHighlightFirst(child);
    return child;
}

}  // namespace

HWND PopupMenuOpen(HWND owner, const std::vector<MenuItem>& items, int left, int bottom, HWND commandTarget) {
    SIZE size{};
    HWND popup = MakePopup(owner, items, commandTarget, bottom, size);
    if (!popup) return nullptr;
    int x = std::clamp(left, 0, std::max(0, ScreenWidthPixels() - int(size.cx)));
    int top = std::max(0, bottom - int(size.cy));
    ShowPopup(popup, x, top, size);
    return popup;
}

HWND PopupMenuChild(HWND popup) {
    PopupState* s = StateOf(popup);
    return s && IsWindow(s->child) ? s->child : nullptr;
}

int PopupMenuChildItem(HWND popup) {
    PopupState* s = StateOf(popup);
    return s && IsWindow(s->child) ? s->childItem : -1;
}

// Does nothing for other windows or a popup already closing. Callers must not use a PopupState
// pointer afterwards.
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
    RECT r = Shown(*s, size_t(index));
    return RectEmpty(r) ? r : RectOffset(r, w->client.left, w->client.top);
}

bool PopupMenuChoose(HWND popup, int index) { return Choose(popup, index); }

}  // namespace plat
