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

// Widths at 96 dpi; BoxRect scales them.
constexpr int kCloseWidth = 22;
constexpr int kOkWidth = 28;

// The one box held down, shared by all frames. It keeps a handle rather than a pointer, so a
// window destroyed in the meantime is simply not found by WindowGet.
struct Pressed {
    HWND window = nullptr;
    Box box = Box::None;
};
Pressed g_pressed;

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
// window with a border alone would pass a plain bit test.
bool HasCaption(const Window& w) { return !(w.style & WS_CHILD) && (w.style & WS_CAPTION) == WS_CAPTION; }

// The caption bar in window coordinates (from the window's top left).
RECT CaptionRect(const Window& w) {
    // The left inset serves as the border's thickness at the top too, and the top inset is where
    // the bar ends. A window 200 wide with insets of 1 left, 1 right and 24 top has its bar at 1,
    // 1, 199, 24.
    RECT in = FrameInsets(w.style, w.exStyle, false);
    int width = w.rect.right - w.rect.left;
    return RECT{in.left, in.left, width - in.right, in.top};
}

// Painting and hit testing both ask here, so they cannot disagree. With the bar ending at 199 and
// no scaling, the close box spans 177 to 199 and OK 149 to 177; without WS_SYSMENU, OK moves to
// 171 to 199. A box the window lacks gives an empty rectangle.
RECT BoxRect(const Window& w, Box box) {
    RECT bar = CaptionRect(w);
    int right = bar.right;
    if (w.style & WS_SYSMENU) {
        if (box == Box::Close) return RECT{right - DpiScaled(kCloseWidth), bar.top, right, bar.bottom};
        right -= DpiScaled(kCloseWidth);
    }
    if (box == Box::Ok && (w.exStyle & WS_EX_CAPTIONOKBTN))
        return RECT{right - DpiScaled(kOkWidth), bar.top, right, bar.bottom};
    return RECT{};
}

// The 96-dpi drawings below, each pixel a square of k x k at a higher dpi.
void Dot(HDC dc, int x0, int y0, int k, int x, int y, int w, int h, COLORREF ink) {
    FillSolid(dc, RECT{x0 + x * k, y0 + y * k, x0 + (x + w) * k, y0 + (y + h) * k}, ink);
}

void PaintCloseBox(HDC dc, const RECT& r, COLORREF ink) {
    // A cross of two strokes two pixels wide, 11 x 9 pixels at 96 dpi, its middle half a pixel right of and below
    // (cx, cy). Between the whole multiples of 96 dpi the same strokes, scaled, with the cross's middle at the box's.
    if (ScreenDpi() % 96 != 0) {
        FillScaledDrawing(dc, r, ScreenDpi() / 96.0, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 0.5, 0.5, ink,
                          [](double u, double v) {
                              if (v < -4 || v >= 5) return false;
                              return (u - v >= -0.5 && u - v < 1.5) || (u + v >= -0.5 && u + v < 1.5);
                          });
        return;
    }
    const int k = DpiPictureScale();
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 9; ++i) {
        Dot(dc, cx, cy, k, -4 + i, -4 + i, 2, 1, ink);
        Dot(dc, cx, cy, k, 3 - i, -4 + i, 2, 1, ink);
    }
}

void PaintOkBox(HDC dc, const RECT& r, COLORREF ink) {
    const int k = DpiPictureScale();
    RECT b{r.left + 2 * k, r.top + 3 * k, r.right - 2 * k, r.bottom - 3 * k};
    // A rounded outline: the corners are left out.
    FillSolid(dc, RECT{b.left + 2 * k, b.top, b.right - 2 * k, b.top + k}, ink);
    FillSolid(dc, RECT{b.left + 2 * k, b.bottom - k, b.right - 2 * k, b.bottom}, ink);
    FillSolid(dc, RECT{b.left, b.top + 2 * k, b.left + k, b.bottom - 2 * k}, ink);
    FillSolid(dc, RECT{b.right - k, b.top + 2 * k, b.right, b.bottom - 2 * k}, ink);
    // The four sides stop two dots short of the corners; these single dots, one step in from each
    // corner, join them diagonally.
    FillSolid(dc, RECT{b.left + k, b.top + k, b.left + 2 * k, b.top + 2 * k}, ink);
    FillSolid(dc, RECT{b.right - 2 * k, b.top + k, b.right - k, b.top + 2 * k}, ink);
    FillSolid(dc, RECT{b.left + k, b.bottom - 2 * k, b.left + 2 * k, b.bottom - k}, ink);
    FillSolid(dc, RECT{b.right - 2 * k, b.bottom - 2 * k, b.right - k, b.bottom - k}, ink);
    SelectObject(dc, UiFont(8, FW_BOLD));
    SetTextColor(dc, ink);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"ok", -1, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintFrame(Window& w) {
    if (w.style & WS_CHILD) return;
    RECT in = FrameInsets(w.style, w.exStyle, false);
    // No insets means the window has no frame to draw.
    if (in.left == 0 && in.top == 0) return;
    HDC dc = FrameDc(w);
    if (!dc) return;
    int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    FrameSolid(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_WINDOWFRAME));
    if (HasCaption(w)) {
        COLORREF bar = GetSysColor(COLOR_ACTIVECAPTION), ink = GetSysColor(COLOR_CAPTIONTEXT);
        RECT caption = CaptionRect(w);
        FillSolid(dc, caption, bar);
        RECT text{caption.left + DpiScaled(6), caption.top, caption.right - DpiScaled(4), caption.bottom};
        for (Box box : {Box::Close, Box::Ok}) {
            RECT r = BoxRect(w, box);
            if (RectEmpty(r)) continue;
            // Each box present pushes the title's right edge in, which is why the boxes come first
            // and the text is drawn last.
            text.right = std::min(text.right, r.left - 2);
            // A pressed box is shown with its colours exchanged: filled with the ink, its picture
            // drawn in the bar's colour.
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
    // The point arrives in screen coordinates, while BoxRect works from the window's top left.
    int px = x - w.rect.left, py = y - w.rect.top;
    Box hit = Box::None;
    for (Box box : {Box::Close, Box::Ok})
        if (RectContains(BoxRect(w, box), px, py)) hit = box;
    if (message == WM_LBUTTONDOWN) {
        // The previously pressed box may belong to another window, whose frame must be redrawn too
        // once g_pressed changes.
        if (Window* old = WindowGet(g_pressed.window)) old->frameDirty = true;
        // A press on the bare bar stores a null window, so no later lift can match it.
        g_pressed = Pressed{hit == Box::None ? nullptr : w.handle, hit};
        w.frameDirty = true;
        return true;
    }
    if (message == WM_LBUTTONUP) {
        bool same = g_pressed.window == w.handle && g_pressed.box == hit && hit != Box::None;
        if (Window* old = WindowGet(g_pressed.window)) old->frameDirty = true;
        // Cleared on every lift that arrives here, matched or not, so the box is drawn released.
        // The comparison above has to be made first.
        g_pressed = Pressed{};
        // Posted, so the command is handled from the message loop and not inside this call. It
        // looks like a button click with no control handle: closing sends IDCANCEL, as a Cancel
        // button would.
        if (same) PostMessageW(w.handle, WM_COMMAND, MAKEWPARAM(hit == Box::Close ? IDCANCEL : IDOK, BN_CLICKED), 0);
        return true;
    }
    return true;
}

}  // namespace

void FrameInstall() {
    const FrameHooks& current = GetFrameHooks();
    // Calling this again once both hooks are in place changes nothing.
    if (current.paint == PaintFrame && current.mouse == FrameMouse) return;
    FrameHooks hooks;
    hooks.paint = PaintFrame;
    hooks.mouse = FrameMouse;
    SetFrameHooks(hooks);
}

// Controls call this at the end of their own painting. The context covers the whole window
// rectangle, so the outline starts at 0, 0 and takes its size from that rectangle; windows that
// are not children or have no WS_BORDER are left alone.
void FramePaintChildBorder(HWND child) {
    Window* w = WindowGet(child);
    if (!w || !(w->style & WS_CHILD) || !(w->style & WS_BORDER)) return;
    HDC dc = WindowRectDc(*w);
    if (!dc) return;
    FrameSolid(dc, RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}, GetSysColor(COLOR_WINDOWFRAME));
    ReleaseDC(child, dc);
}

}  // namespace plat
