// SPDX-License-Identifier: MIT
// Frames of dialogs and message boxes: the 1-px border, the caption bar with the window's text, the close
// box (WS_SYSMENU, IDCANCEL) and the caption's OK button (WS_EX_CAPTIONOKBTN, IDOK); and the borders of
// WS_BORDER children, which lie outside their client areas.
#include "user/controls.h"

#include <win/gdi.h>

#include <algorithm>

namespace plat {

namespace {

enum class Box { None, Close, Ok };

constexpr int kCloseWidth = 22;
constexpr int kOkWidth = 28;

struct Pressed {
    HWND window = nullptr;
    Box box = Box::None;
};
Pressed g_pressed;

bool HasCaption(const Window& w) { return !(w.style & WS_CHILD) && (w.style & WS_CAPTION) == WS_CAPTION; }

// The caption bar in window coordinates (from the window's top left).
RECT CaptionRect(const Window& w) {
    RECT in = FrameInsets(w.style, w.exStyle, false);
    int width = w.rect.right - w.rect.left;
    return RECT{in.left, in.left, width - in.right, in.top};
}

RECT BoxRect(const Window& w, Box box) {
    RECT bar = CaptionRect(w);
    int right = bar.right;
    if (w.style & WS_SYSMENU) {
        if (box == Box::Close) return RECT{right - kCloseWidth, bar.top, right, bar.bottom};
        right -= kCloseWidth;
    }
    if (box == Box::Ok && (w.exStyle & WS_EX_CAPTIONOKBTN)) return RECT{right - kOkWidth, bar.top, right, bar.bottom};
    return RECT{};
}

void PaintCloseBox(HDC dc, const RECT& r, COLORREF ink) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 9; ++i) {
        FillSolid(dc, RECT{cx - 4 + i, cy - 4 + i, cx - 2 + i, cy - 3 + i}, ink);
        FillSolid(dc, RECT{cx + 3 - i, cy - 4 + i, cx + 5 - i, cy - 3 + i}, ink);
    }
}

void PaintOkBox(HDC dc, const RECT& r, COLORREF ink) {
    RECT b{r.left + 2, r.top + 3, r.right - 2, r.bottom - 3};
    // A rounded outline: the corners are left out.
    FillSolid(dc, RECT{b.left + 2, b.top, b.right - 2, b.top + 1}, ink);
    FillSolid(dc, RECT{b.left + 2, b.bottom - 1, b.right - 2, b.bottom}, ink);
    FillSolid(dc, RECT{b.left, b.top + 2, b.left + 1, b.bottom - 2}, ink);
    FillSolid(dc, RECT{b.right - 1, b.top + 2, b.right, b.bottom - 2}, ink);
    FillSolid(dc, RECT{b.left + 1, b.top + 1, b.left + 2, b.top + 2}, ink);
    FillSolid(dc, RECT{b.right - 2, b.top + 1, b.right - 1, b.top + 2}, ink);
    FillSolid(dc, RECT{b.left + 1, b.bottom - 2, b.left + 2, b.bottom - 1}, ink);
    FillSolid(dc, RECT{b.right - 2, b.bottom - 2, b.right - 1, b.bottom - 1}, ink);
    SelectObject(dc, UiFont(8, FW_BOLD));
    SetTextColor(dc, ink);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"ok", -1, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintFrame(Window& w) {
    if (w.style & WS_CHILD) return;
    RECT in = FrameInsets(w.style, w.exStyle, false);
    if (in.left == 0 && in.top == 0) return;
    HDC dc = FrameDc(w);
    if (!dc) return;
    int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    FrameSolid(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_WINDOWFRAME));
    if (HasCaption(w)) {
        COLORREF bar = GetSysColor(COLOR_ACTIVECAPTION), ink = GetSysColor(COLOR_CAPTIONTEXT);
        RECT caption = CaptionRect(w);
        FillSolid(dc, caption, bar);
        RECT text{caption.left + 6, caption.top, caption.right - 4, caption.bottom};
        for (Box box : {Box::Close, Box::Ok}) {
            RECT r = BoxRect(w, box);
            if (RectEmpty(r)) continue;
            text.right = std::min(text.right, r.left - 2);
            bool down = g_pressed.window == w.handle && g_pressed.box == box;
            if (down) FillSolid(dc, r, ink);
            COLORREF boxInk = down ? bar : ink;
            if (box == Box::Close)
                PaintCloseBox(dc, r, boxInk);
            else
                PaintOkBox(dc, r, boxInk);
        }
        SelectObject(dc, UiFont(9, FW_BOLD));
        SetTextColor(dc, ink);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, w.text.c_str(), int(w.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ReleaseDC(w.handle, dc);
}

// A tap on the close box or the OK button: pressed at stylus-down, the command posted when the stylus lifts
// over the same box.
bool FrameMouse(Window& w, UINT message, int x, int y) {
    if (!HasCaption(w)) return false;
    int px = x - w.rect.left, py = y - w.rect.top;
    Box hit = Box::None;
    for (Box box : {Box::Close, Box::Ok})
        if (RectContains(BoxRect(w, box), px, py)) hit = box;
    if (message == WM_LBUTTONDOWN) {
        if (Window* old = WindowGet(g_pressed.window)) old->frameDirty = true;
        g_pressed = Pressed{hit == Box::None ? nullptr : w.handle, hit};
        w.frameDirty = true;
        return true;
    }
    if (message == WM_LBUTTONUP) {
        bool same = g_pressed.window == w.handle && g_pressed.box == hit && hit != Box::None;
        if (Window* old = WindowGet(g_pressed.window)) old->frameDirty = true;
        g_pressed = Pressed{};
        if (same) PostMessageW(w.handle, WM_COMMAND, MAKEWPARAM(hit == Box::Close ? IDCANCEL : IDOK, BN_CLICKED), 0);
        return true;
    }
    return true;
}

}  // namespace

void FrameInstall() {
    const FrameHooks& current = GetFrameHooks();
    if (current.paint == PaintFrame && current.mouse == FrameMouse) return;
    FrameHooks hooks;
    hooks.paint = PaintFrame;
    hooks.mouse = FrameMouse;
    SetFrameHooks(hooks);
}

void FramePaintChildBorder(HWND child) {
    Window* w = WindowGet(child);
    if (!w || !(w->style & WS_CHILD) || !(w->style & WS_BORDER)) return;
    HDC dc = WindowRectDc(*w);
    if (!dc) return;
    FrameSolid(dc, RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}, GetSysColor(COLOR_WINDOWFRAME));
    ReleaseDC(child, dc);
}

}  // namespace plat
