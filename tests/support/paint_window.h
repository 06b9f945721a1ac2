// SPDX-License-Identifier: MIT
// A full-screen test window to draw into, and reads of what the screen shows of its client area.
#pragma once

#include "message_log.h"

#include <win/testing.h>

#include <functional>

namespace paint_test {

// Runs inside the window's WM_PAINT when set; otherwise the platform's default painting happens.
inline std::function<void(HWND)>& PaintHook() {
    static std::function<void(HWND)> hook;
    return hook;
}

inline LRESULT CALLBACK PaintWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT && PaintHook()) {
        PaintHook()(w);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// Registers a white class `name` whose windows never paint themselves: the tests draw into them directly.
inline void RegisterQuietClass(LPCWSTR name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_PAINT ? 0 : DefWindowProcW(w, m, wp, lp);
    };
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// A window as the program makes its main window: placed by the platform (240 x 294 client below the taskbar),
// erased with the light grey brush, and painted once.
inline HWND MakePaintWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PaintWindowProc;
    wc.lpszClassName = u"PaintTest";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"PaintTest", u"Paint", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    test_support::DrainMessages();
    return w;
}

// What the screen shows at a client point of `w`.
inline COLORREF ClientPixel(HWND w, int x, int y) {
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    return platform_test::ScreenPixelColorref(origin.x + x, origin.y + y);
}

// Screen pixels of a client rectangle of `w` that satisfy `test`.
template <typename Test>
int CountPixels(HWND w, const RECT& r, Test test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += test(ClientPixel(w, x, y)) ? 1 : 0;
    return n;
}

inline int CountColor(HWND w, const RECT& r, COLORREF c) {
    return CountPixels(w, r, [c](COLORREF p) { return p == c; });
}

inline void Fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace paint_test
