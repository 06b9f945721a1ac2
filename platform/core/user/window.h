// SPDX-License-Identifier: MIT
// Windows: the objects behind HWND, their classes, geometry, z-order and painting state.
#pragma once

#include "formats/surface.h"
#include "gdi/screen.h"

#include <win/user.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct WindowClass {
    std::u16string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
};

// Per-window state owned by a control or dialog implementation.
struct WindowExtra {
    virtual ~WindowExtra() = default;
};

struct Window {
    HWND handle = nullptr;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    int id = 0;
    RECT rect{};    // window rectangle, screen coordinates
    RECT client{};  // client rectangle, screen coordinates
    bool enabled = true;
    bool visible = false;
    bool destroying = false;
    bool destroyed = false;
    bool topmost = false;  // platform windows that stay above the program's (the taskbar)
    HWND boundTo = nullptr;  // a platform window that lives and dies with this program window (its menu bar)
    RECT invalid{};  // pending update area, client coordinates; empty when none
    bool erase = false;
    bool frameDirty = false;  // the non-client frame needs a redraw
    LONG_PTR userData = 0;
    std::array<LONG_PTR, 3> dialogData{};  // DWL_MSGRESULT, DWL_DLGPROC, DWL_USER
    HGDIOBJ font = nullptr;
    std::vector<HWND> children;  // in creation order, which is also the tab order
    std::unique_ptr<Surface> surface;  // top-level windows draw into their own backing store
    std::unique_ptr<WindowExtra> extra;
};

// The live window behind a handle, or null.
Window* WindowGet(HWND handle);
// The top-level window that holds `w` (itself when top-level).
Window* WindowTopLevel(Window* w);
// Top-level windows, bottom first.
const std::vector<HWND>& WindowZOrder();
// Moves a top-level window to the top of the z-order.
void WindowBringToTop(HWND handle);
// The window that takes mouse input at a screen point (disabled ones excluded: null then), and whether it hit
// the non-client frame.
HWND WindowFromScreenPoint(int x, int y, bool* inFrame);
// The desktop's main window: the first visible top-level window without an owner, or null.
HWND WindowMain();
const WindowClass* WindowFindClass(const std::u16string& name);
// Whether `w` and every parent above it is enabled (an owner's state does not pass to its owned windows).
bool WindowEffectivelyEnabled(const Window* w);

// Non-client frame insets of a window with this style (caption, border).
RECT FrameInsets(DWORD style, DWORD exStyle, bool child);
// Dialog and control code can draw frames and handle clicks in them.
struct FrameHooks {
    // Paints the frame of a top-level window (caption, border) into its surface; the client is not touched.
    void (*paint)(Window& w) = nullptr;
    // A mouse message at a screen point inside the frame; true when handled.
    bool (*mouse)(Window& w, UINT message, int x, int y) = nullptr;
};
void SetFrameHooks(const FrameHooks& hooks);
const FrameHooks& GetFrameHooks();

// Marks part of a window's surface (surface coordinates) as changed on screen.
void WindowSurfaceChanged(Window& topLevel, const RECT& surfaceRect);
// Client rectangle of `w` in the coordinates of its top-level window's surface.
RECT ClientInSurface(const Window& w);

// The size of the taskbar and menu bar (the screen's own is gdi/screen.h's), and the rectangle of CW_USEDEFAULT
// windows.
constexpr int kTaskbarHeight = 26;  // at 96 dpi
constexpr int kMenuBarHeight = 26;  // at 96 dpi
inline int TaskbarHeight() { return DpiScaled(kTaskbarHeight); }
inline int MenuBarHeight() { return DpiScaled(kMenuBarHeight); }
RECT DefaultWindowRect();

// Frees destroyed windows; called where no handler can still hold one.
void WindowCollectGarbage();
// Removes every window and class (test reset).
void WindowResetAll();

}  // namespace plat
