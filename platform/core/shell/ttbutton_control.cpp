// SPDX-License-Identifier: MIT
// "TTBUTTON", the shell's tool-tip check box: its text before "~~" is the label, the text after it a tip
// that appears while the stylus is held on the box, each carriage return starting a new line of the tip.
// A hold that brought the tip up is a request for help, so lifting the stylus then toggles nothing.
#include "user/controls.h"

#include <algorithm>
#include <vector>

namespace plat {

namespace {

// WM_TIMER compares against this id, so ticks of any other timer on the window go on to
// ButtonWndProc.
constexpr UINT_PTR kHoldTimer = 0x7E51;
constexpr UINT kHoldDelay = 500;  // ms the stylus rests on the box before the tip shows
constexpr char16_t kTipClass[] = u"#tooltip";
constexpr int kPadX = 4, kPadY = 2;

// Extends the button's own state, so one object in the window's extra slot holds the pressed flags
// and label as well as the tip.
struct TtButtonState : ButtonState {
    std::u16string tip;
    HWND tipWindow = nullptr;
};

struct TipState : WindowExtra {
    std::vector<std::u16string> lines;
    HFONT font = nullptr;
};

TtButtonState* StateOf(HWND window) {
    Window* w = WindowGet(window);
    return w ? dynamic_cast<TtButtonState*>(w->extra.get()) : nullptr;
}

// Only the first "~~" divides the text: "Save~~Keep a copy" has its mark at 4, giving the label
// "Save" and, from 6 on, the tip "Keep a copy". Without a mark the tip is empty, and an empty tip
// starts no hold timer.
void Split(TtButtonState& s, const std::u16string& text) {
    size_t mark = text.find(u"~~");
    s.useLabel = true;
    s.label = mark == std::u16string::npos ? text : text.substr(0, mark);
    s.tip = mark == std::u16string::npos ? std::u16string() : text.substr(mark + 2);
}

// Starts with one line so that back() is valid from the first character. CR, LF and a CR LF pair
// each make one break, and a break at the end leaves an empty last line: "a\r\nb\r" gives "a", "b"
// and "".
std::vector<std::u16string> TipLines(const std::u16string& tip) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < tip.size(); ++i) {
        if (tip[i] == u'\r' || tip[i] == u'\n') {
            if (tip[i] == u'\r' && i + 1 < tip.size() && tip[i + 1] == u'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back().push_back(tip[i]);
        }
    }
    return lines;
}

// Messages sent while the window is being created arrive before ShowTip attaches the TipState, so
// the state may be null here.
LRESULT CALLBACK TipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowGet(window);
    auto* s = w ? dynamic_cast<TipState*>(w->extra.get()) : nullptr;
    switch (message) {
    case WM_ERASEBKGND: {
        RECT all;
        GetClientRect(window, &all);
        FillSolid(reinterpret_cast<HDC>(wParam), all, GetSysColor(COLOR_INFOBK));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc && s) {
            HGDIOBJ old = SelectObject(dc, s->font);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            SetBkMode(dc, TRANSPARENT);
            int height = LineHeight(dc);
            // Padding, font and line height must match what ShowTip measured with, or the text no
            // longer fits the window.
            for (size_t i = 0; i < s->lines.size(); ++i)
                ExtTextOutW(dc, DpiScaled(kPadX), DpiScaled(kPadY) + int(i) * height, 0, nullptr,
                            s->lines[i].c_str(), UINT(s->lines[i].size()), nullptr);
            SelectObject(dc, old);
        }
        if (dc) EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void HideTip(HWND button) {
    TtButtonState* s = StateOf(button);
    if (!s || !s->tipWindow) return;
    HWND tip = s->tipWindow;
    // Cleared before the destruction, which sends messages synchronously: a nested HideTip then
    // finds nothing left to destroy.
    s->tipWindow = nullptr;
    DestroyWindow(tip);
}

// Creates the window at zero size, measures the lines on its device context, then sizes, places
// and shows it. Does nothing when a tip is already up or there is no text.
void ShowTip(HWND button) {
    TtButtonState* s = StateOf(button);
    Window* b = WindowGet(button);
    if (!s || !b || s->tipWindow || s->tip.empty()) return;
    if (!WindowFindClass(kTipClass)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TipWndProc;
        wc.lpszClassName = kTipClass;
        RegisterClassW(&wc);
    }
    HWND owner = WindowTopLevel(b) ? WindowTopLevel(b)->handle : nullptr;
    HWND tip = CreateWindowExW(0, kTipClass, u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    Window* t = WindowGet(tip);
    if (!t) return;
    auto state = std::make_unique<TipState>();
    state->lines = TipLines(s->tip);
    state->font = ControlFont(button);
    int width = 0, height = 0;
    if (HDC dc = GetDC(tip)) {
        HGDIOBJ old = SelectObject(dc, state->font);
        for (const std::u16string& line : state->lines) width = std::max(width, TextWidth(dc, line));
        height = LineHeight(dc) * int(state->lines.size());
        SelectObject(dc, old);
        ReleaseDC(tip, dc);
    }
    t->extra = std::move(state);
    // Platform windows of this kind float above the program's and take no taps.
    t->topmost = true;
    t->enabled = false;
    // The last 2 covers the one-pixel border on both sides. A line wider than the screen is cut
    // off, not wrapped.
    int w = std::min(width + 2 * DpiScaled(kPadX) + 2, ScreenWidthPixels());
    int h = height + 2 * DpiScaled(kPadY) + 2;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. On a
    // 240-pixel screen a tip 110 wide starts at 130 at most.
    int x = std::clamp<int>(b->rect.left, 0, std::max(0, ScreenWidthPixels() - w));
    int y = b->rect.bottom + 2;
    // A tip that would reach into the menu bar's rows moves above the box. With a screen height of
    // 320, a bar of 26 and a tip of 40, a box from 250 to 270 gives 272 + 40 > 294, so the tip
    // goes to 208.
    if (y + h > ScreenHeightPixels() - MenuBarHeight()) y = std::max<int>(0, b->rect.top - h - 2);
    SetWindowPos(tip, nullptr, x, y, w, h, SWP_NOZORDER);
    WindowBringToTop(tip);
    ShowWindow(tip, SW_SHOW);
    s->tipWindow = tip;
}

}  // namespace

LRESULT CALLBACK TtButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        auto state = std::make_unique<TtButtonState>();
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        Split(*state, cs && cs->lpszName ? std::u16string(cs->lpszName) : std::u16string());
        if (Window* w = WindowGet(window)) w->extra = std::move(state);
        return ButtonWndProc(window, message, wParam, lParam);
    }
    case WM_SETTEXT: {
        LRESULT r = ButtonWndProc(window, message, wParam, lParam);
        // Split reads the stored window text, so ButtonWndProc has to handle the message first. A
        // tip already showing keeps its own copy of the old lines.
        if (TtButtonState* s = StateOf(window)) Split(*s, WindowGet(window)->text);
        return r;
    }
    case WM_LBUTTONDOWN: {
        LRESULT r = ButtonWndProc(window, message, wParam, lParam);
        // The pressed flag is tested after ButtonWndProc has handled the press, and the state is
        // looked up afresh because that call may have changed the window.
        if (TtButtonState* s = StateOf(window); s && s->pressed && !s->tip.empty())
            SetTimer(window, kHoldTimer, kHoldDelay, nullptr);
        return r;
    }
    case WM_TIMER:
        if (wParam != kHoldTimer) break;
        // A window timer repeats until killed; one hold needs a single tick.
        KillTimer(window, kHoldTimer);
        if (TtButtonState* s = StateOf(window); s && s->pressed && !s->keyPressed) ShowTip(window);
        return 0;
    case WM_LBUTTONUP:
        KillTimer(window, kHoldTimer);
        // With a tip up, the lift never reaches ButtonWndProc and the press is cancelled instead.
        // A shorter tap has only its timer stopped and goes on as an ordinary click.
        if (TtButtonState* s = StateOf(window); s && s->tipWindow) {
            HideTip(window);
            ButtonCancelPress(window);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
    case WM_DESTROY:
        // Stops a pending hold too, so no tip appears after the box has lost the focus or is being
        // destroyed.
        KillTimer(window, kHoldTimer);
        HideTip(window);
        break;
    default:
        break;
    }
    return ButtonWndProc(window, message, wParam, lParam);
}

}  // namespace plat
