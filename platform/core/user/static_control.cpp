// SPDX-License-Identifier: MIT
// The "static" class: text (SS_LEFT, SS_CENTER, SS_RIGHT, word-wrapped, & prefixes unless SS_NOPREFIX) and
// icons (SS_ICON, the template's title naming an icon resource).
#include "user/controls.h"
#include "gdi/icon.h"

#include <win/resource.h>

namespace plat {

namespace {

// Implements the window procedure of a control that shows either wrapped text or one icon, chosen
// by the type bits of its style. WM_CREATE attaches this state to the window, and painting,
// STM_SETICON and WM_DESTROY find it again through StateOf, which gives null when the window is
// dead or holds no such state. The control owns the icon it holds: WM_DESTROY destroys it, while
// STM_SETICON hands the previous one back to the sender.
struct StaticState : WindowExtra {
    HICON icon = nullptr;
};

StaticState* StateOf(HWND window) {
    Window* w = WindowGet(window);
    return w ? dynamic_cast<StaticState*>(w->extra.get()) : nullptr;
}

DWORD Kind(HWND window) { return DWORD(GetWindowLongW(window, GWL_STYLE)) & SS_TYPEMASK; }

// The icon an SS_ICON static names: 0xFFFF and an ordinal, or a resource name.
HICON LoadNamedIcon(HINSTANCE instance, LPCWSTR name) {
    if (!name || !name[0]) return nullptr;
    // An ordinal name is two units long: 0xFFFF followed by 101 loads icon resource 101.
    if (name[0] == 0xFFFF) return LoadIconW(instance, MAKEINTRESOURCEW(name[1]));
    return LoadIconW(instance, name);
}

// The icon's image for the screen: the one nearest the icon size of the screen's dpi (32 pixels at 96 dpi).
const IconImage* ShownImage(HICON icon) { return icon ? IconImageNearest(icon, DpiScaled(32)) : nullptr; }

void FitIcon(HWND window, HICON icon) {
    if (const IconImage* image = ShownImage(icon))
        SetWindowPos(window, nullptr, 0, 0, image->image.width, image->image.height, SWP_NOMOVE | SWP_NOZORDER);
}

void OnCreate(HWND window, const CREATESTRUCTW* cs) {
    Window* w = WindowGet(window);
    auto state = std::make_unique<StaticState>();
    if (Kind(window) == SS_ICON && cs) {
        state->icon = LoadNamedIcon(cs->hInstance, cs->lpszName);
        // The title named the icon, so it must not stay behind as the window's text.
        w->text.clear();
        // As on the platform, an icon static takes the size of its icon.
        FitIcon(window, state->icon);
    }
    // FitIcon resizes the window, which sends WM_SIZE, and a handler may destroy the window; hence
    // the second lookup before the state is attached.
    if ((w = WindowGet(window))) w->extra = std::move(state);
}

// SS_RIGHT with SS_NOPREFIX, for example, gives word break, tab expansion, DT_RIGHT and
// DT_NOPREFIX. Type bits without a case of their own fall back to left alignment.
UINT TextFormat(DWORD style) {
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT;
        break;
    default:
        format |= DT_LEFT;
        break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    return format;
}

void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    RECT all;
    GetClientRect(window, &all);
    StaticState* s = StateOf(window);
    if (Kind(window) == SS_ICON) {
        if (const IconImage* image = s ? ShownImage(s->icon) : nullptr)
            BlitImage(dc, 0, 0, image->image, image->alpha.empty() ? nullptr : image->alpha.data());
    } else {
        Window* w = WindowGet(window);
        HGDIOBJ old = SelectObject(dc, ControlFont(window));
        SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, w->text.c_str(), int(w->text.size()), &all, TextFormat(DWORD(GetWindowLongW(window, GWL_STYLE))));
        SelectObject(dc, old);
    }
    EndPaint(window, &ps);
    FramePaintChildBorder(window);
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    case WM_DESTROY:
        if (StaticState* s = StateOf(window); s && s->icon) {
            DestroyIcon(s->icon);
            s->icon = nullptr;
        }
        return 0;
    case STM_SETICON: {
        StaticState* s = StateOf(window);
        if (!s || Kind(window) != SS_ICON) return 0;
        HICON old = s->icon;
        // From here on WM_DESTROY destroys the new icon, so the sender must not destroy it while
        // the control holds it.
        s->icon = reinterpret_cast<HICON>(wParam);
        FitIcon(window, s->icon);
        InvalidateRect(window, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_ERASEBKGND:
        EraseControl(window, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_SETTEXT: {
        // The default handler goes first; the repaint it leads to reads the text from the window.
        LRESULT r = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace plat
