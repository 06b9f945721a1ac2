// SPDX-License-Identifier: MIT
// Update areas and the device contexts of painting: InvalidateRect, BeginPaint, GetDC and friends.
#include "gdi/dc.h"
#include "user/window.h"

#include <win/gdi.h>
#include <win/user.h>

namespace plat {
namespace {

// Children are drawn into the same surface as their parent, so what invalidates a parent invalidates the
// children it covers too (the platform's behaviour for parents without WS_CLIPCHILDREN).
void InvalidateTree(Window& w, const RECT& clientRect, bool erase) {
    RECT all{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
    RECT r = RectIntersect(clientRect, all);
    if (RectEmpty(r)) return;
    w.invalid = RectUnion(w.invalid, r);
    w.erase = w.erase || erase;
    for (HWND c : w.children) {
        Window* child = WindowGet(c);
        if (!child) continue;
        RECT inChild = RectOffset(r, w.client.left - child->client.left, w.client.top - child->client.top);
        InvalidateTree(*child, inChild, erase);
    }
}

}  // namespace
}  // namespace plat

using namespace plat;

BOOL WINAPI InvalidateRect(HWND window, LPCRECT rect, BOOL erase) {
    Window* w = WindowGet(window);
    if (!w) return FALSE;
    RECT r = rect ? *rect : RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    InvalidateTree(*w, r, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, LPCRECT rect) {
    Window* w = WindowGet(window);
    if (!w) return FALSE;
    // The update area is kept as one rectangle; validating part of it keeps the whole.
    if (!rect) w->invalid = RECT{};
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    Window* w = WindowGet(window);
    if (!w) return FALSE;
    if (w->visible && !RectEmpty(w->invalid)) SendMessageW(window, WM_PAINT, 0, 0);
    if (!(w = WindowGet(window))) return TRUE;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) UpdateWindow(c);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    if (!window) return DcAcquire(nullptr, RECT{});
    Window* w = WindowGet(window);
    if (!w) return nullptr;
    return DcAcquire(window, RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    (void)window;
    Dc* d = DcGet(dc);
    if (!d) return 0;
    DcRelease(dc);
    return 1;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    Window* w = WindowGet(window);
    if (!w || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->rcPaint = w->invalid;
    bool erase = w->erase;
    w->invalid = RECT{};
    w->erase = false;
    HDC dc = DcAcquire(window, paint->rcPaint);
    paint->hdc = dc;
    if (erase && dc) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    (void)window;
    if (!paint || !DcGet(paint->hdc)) return FALSE;
    DcRelease(paint->hdc);
    return TRUE;
}
