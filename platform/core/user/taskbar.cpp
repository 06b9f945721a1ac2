// SPDX-License-Identifier: MIT
// The taskbar and SHFullScreen: the title of the foreground window, the Start icon and the input-panel button.
#include "user/taskbar.h"

#include "backend.h"
#include "gdi/gdi_object.h"
#include "user/window.h"

#include <win/gdi.h>
#include <win/shell.h>
#include <win/user.h>

namespace plat {
namespace {

// Paints the strip along the top of the screen and lets the program hide parts of it.
// TaskbarCreate registers the class and makes the window; after that TaskbarUpdate only
// invalidates it, and the drawing happens in TaskbarProc at the next WM_PAINT. SHFullScreen
// reaches the painting through the two g_show flags: it sets them, then calls TaskbarUpdate.
HWND g_taskbar = nullptr;
// Made at the first paint, because its height depends on the DPI of the device context, and then
// reused.
HFONT g_font = nullptr;
bool g_showStartIcon = true;
bool g_showSipButton = true;
constexpr COLORREF kBarColor = RGB(0, 40, 120);
constexpr COLORREF kTextColor = RGB(255, 255, 255);

void PaintStartIcon(HDC dc) {
    // A four-pane flag, drawn small at the left end.
    static constexpr COLORREF panes[4] = {RGB(230, 60, 40), RGB(60, 180, 60), RGB(40, 110, 230), RGB(250, 200, 30)};
    auto s = DpiScaled;
    for (int i = 0; i < 4; ++i) {
        // Pane 3, at the lower right, gets left 5 + 7 = 12, top 5 + 8 = 13, right 18 and bottom 20
        // before DPI scaling.
        RECT r{s(5 + (i % 2) * 7), s(5 + (i / 2) * 8), s(11 + (i % 2) * 7), s(12 + (i / 2) * 8)};
        HBRUSH b = CreateSolidBrush(panes[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
}

void PaintSipButton(HDC dc, const RECT& bar) {
    // A small keyboard: a light key block with two rows of dark keys.
    auto s = DpiScaled;
    RECT body{bar.right - s(26), s(7), bar.right - s(6), s(19)};
    HBRUSH light = CreateSolidBrush(RGB(220, 220, 220));
    HBRUSH dark = CreateSolidBrush(RGB(40, 40, 40));
    FillRect(dc, &body, light);
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 5; ++k) {
            // Keys are 2 units square and 4 apart, so row 1, key 4 starts 18 units right of and 6
            // below the body's corner.
            RECT key{body.left + s(2 + k * 4), body.top + s(2 + row * 4), body.left + s(4 + k * 4),
                     body.top + s(4 + row * 4)};
            FillRect(dc, &key, dark);
        }
    DeleteObject(light);
    DeleteObject(dark);
}

LRESULT CALLBACK TaskbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT bar;
    GetClientRect(window, &bar);
    HBRUSH background = CreateSolidBrush(kBarColor);
    FillRect(dc, &bar, background);
    DeleteObject(background);
    if (g_showStartIcon) PaintStartIcon(dc);
    if (g_showSipButton) PaintSipButton(dc, bar);
    WCHAR title[100] = {0};
    if (HWND fg = GetForegroundWindow()) GetWindowTextW(fg, title, 100);
    if (!g_font) {
        LOGFONTW lf{};
        // A negative height asks for character height, not cell height: 13 pixels at 96 DPI, 26 at
        // 192.
        lf.lfHeight = -(13 * GetDeviceCaps(dc, LOGPIXELSY)) / 96;
        lf.lfWeight = FW_BOLD;
        lf.lfPitchAndFamily = VARIABLE_PITCH;
        lf.lfQuality = ANTIALIASED_QUALITY;
        g_font = CreateFontIndirectW(&lf);
        // The platform's own font is not one of the program's objects.
        if (GdiObject* o = GdiGet(g_font)) o->stock = true;
    }
    SelectObject(dc, g_font);
    SetTextColor(dc, kTextColor);
    SetBkMode(dc, TRANSPARENT);
    // The left edge depends on whether the Start icon is shown; the 32 units at the right stay
    // reserved even with the button hidden.
    RECT text{DpiScaled(g_showStartIcon ? 26 : 6), 0, bar.right - DpiScaled(32), bar.bottom};
    DrawTextW(dc, title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(window, &ps);
    return 0;
}

}  // namespace

void TaskbarCreate() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TaskbarProc;
    wc.lpszClassName = u"#taskbar";
    RegisterClassW(&wc);
    g_taskbar = CreateWindowExW(0, u"#taskbar", u"", WS_POPUP, 0, 0, ScreenWidthPixels(), TaskbarHeight(), nullptr,
                                nullptr, nullptr, nullptr);
    if (Window* w = WindowGet(g_taskbar)) {
        w->topmost = true;
        w->enabled = false;  // it takes no taps
    }
    ShowWindow(g_taskbar, SW_SHOW);
}

void TaskbarUpdate() {
    // No erase is needed, since TaskbarProc fills the whole bar before drawing.
    if (g_taskbar) InvalidateRect(g_taskbar, nullptr, FALSE);
    // The desktop window carries the main window's title.
    if (Window* main = WindowGet(WindowMain())) ActiveBackend().video->setTitle(main->text);
}

HWND TaskbarWindow() { return g_taskbar; }

void TaskbarReset() {
    // Only the handles are dropped. With g_font null, the next paint makes a new font.
    g_taskbar = nullptr;
    g_font = nullptr;
    g_showStartIcon = g_showSipButton = true;
}

}  // namespace plat

BOOL WINAPI SHFullScreen(HWND window, DWORD state) {
    using namespace plat;
    if (!WindowGet(window)) return FALSE;
    // Show flags are tested after hide flags, so a state holding both for one element ends with it
    // shown.
    if (state & SHFS_HIDETASKBAR) ShowWindow(g_taskbar, SW_HIDE);
    if (state & SHFS_SHOWTASKBAR) ShowWindow(g_taskbar, SW_SHOW);
    if (state & SHFS_HIDESTARTICON) g_showStartIcon = false;
    if (state & SHFS_SHOWSTARTICON) g_showStartIcon = true;
    if (state & SHFS_HIDESIPBUTTON) g_showSipButton = false;
    if (state & SHFS_SHOWSIPBUTTON) g_showSipButton = true;
    TaskbarUpdate();
    return TRUE;
}
