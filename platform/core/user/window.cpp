// SPDX-License-Identifier: MIT
// Window classes, creation and destruction, geometry, z-order, hit testing, focus and window text.
#include "user/window.h"

#include "kernel/handle_table.h"
#include "kernel/instance.h"
#include "user/input.h"
#include "user/message.h"
#include "user/startup.h"
#include "gdi/dc.h"
#include "gdi/screen.h"
#include "gdi/text_compose.h"

#include <win/gdi.h>
#include <win/kernel.h>

#include <algorithm>

namespace plat {

namespace {

// Keeps the tree of windows and carries out the API calls on it. CreateWindowExW enters a window
// in the handle table, then in its parent's child list or, for a top-level window, in the z-order
// that hit testing, activation and the screen's layers walk. Rectangles are in screen coordinates,
// and only top-level windows own a surface, on which their children draw. Handlers of messages
// sent along the way may destroy windows, so handles are looked up again with WindowGet. Destroyed
// objects wait in the graveyard until WindowCollectGarbage frees them, which keeps pointers held
// further up the call stack valid.
HandleTable<Window> g_windows(0x10000);
// Held by pointer, because windows keep the address of their class and the vector moves its
// elements when it grows.
std::vector<std::unique_ptr<WindowClass>> g_classes;
std::vector<HWND> g_zorder;           // top-level windows, bottom first
std::vector<std::unique_ptr<Window>> g_graveyard;  // destroyed windows, freed when no handler can hold them
// This and g_foreground may name a window that has died since, so GetFocus and GetForegroundWindow
// check them with WindowGet before answering.
HWND g_focus = nullptr;
HWND g_foreground = nullptr;
FrameHooks g_frameHooks;
constexpr int kCaptionHeight = 22;

// Folds the letters a to z only; other characters must match exactly. Length counts too: "Edit"
// against "EDITOR" fails inside the loop when `a` runs out, and "Editor" against "EDIT" fails at
// the final comparison of 4 with 6.
bool EqualNoCase(const std::u16string& a, LPCWSTR b) {
    size_t n = 0;
    for (; b[n]; ++n) {
        if (n >= a.size()) return false;
        char16_t x = a[n], y = b[n];
        if (x < 128) x = char16_t(x >= 'a' && x <= 'z' ? x - 32 : x);
        if (y < 128) y = char16_t(y >= 'a' && y <= 'z' ? y - 32 : y);
        if (x != y) return false;
    }
    return n == a.size();
}

WindowClass* FindClass(LPCWSTR name) {
    if (!name) return nullptr;
    for (auto& c : g_classes)
        if (EqualNoCase(c->name, name)) return c.get();
    return nullptr;
}

// Children hold screen coordinates of their own, so a move has to reach every level below the
// window, or they would stay behind.
void OffsetTree(Window& w, int dx, int dy) {
    w.rect = RectOffset(w.rect, dx, dy);
    w.client = RectOffset(w.client, dx, dy);
    for (HWND c : w.children)
        if (Window* child = WindowGet(c)) OffsetTree(*child, dx, dy);
}

void SetClientFromRect(Window& w) {
    RECT in = FrameInsets(w.style, w.exStyle, (w.style & WS_CHILD) != 0);
    w.client = RECT{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
    // A window smaller than its frame gets an empty client area, not an inverted one. With 23
    // pixels of frame above and 1 below, a height of 10 gives top 23 and bottom 9, and bottom is
    // raised to 23.
    if (w.client.right < w.client.left) w.client.right = w.client.left;
    if (w.client.bottom < w.client.top) w.client.bottom = w.client.top;
}

void ResizeSurface(Window& w) {
    if (w.style & WS_CHILD) return;
    int width = std::max<LONG>(0, w.rect.right - w.rect.left), height = std::max<LONG>(0, w.rect.bottom - w.rect.top);
    // A surface of the right size is kept with its pixels. A new one starts without the old
    // drawing, so whoever resizes must also invalidate the window, as SetWindowPos does.
    if (!w.surface || w.surface->width != width || w.surface->height != height) {
        w.surface = std::make_unique<Surface>(width, height, 0);
        TextCompositionSurfacesChanged();
    }
}

// The whole window, frame included, must be drawn again.
void InvalidateWhole(Window& w) {
    w.frameDirty = true;
    // The invalid area is in client coordinates, unlike the window's rectangles, so it starts at
    // 0, 0.
    RECT all{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
    w.invalid = RectUnion(w.invalid, all);
    w.erase = true;
    for (HWND c : w.children)
        if (Window* child = WindowGet(c)) InvalidateWhole(*child);
}

// Reads the window's present rectangle. A caller that moves a window therefore calls it before and
// after, to have both the place left and the place taken redrawn.
void MarkVisibleArea(const Window& w) {
    const Window* top = WindowTopLevel(const_cast<Window*>(&w));
    if (top && top->visible) ScreenMarkDirty(w.rect);
}

// Hands the foreground to the highest window that is visible, enabled and not a topmost platform
// window. It does nothing unless `lost` was in the foreground. When no window qualifies, the
// foreground stays null.
void ActivateAfterLoss(HWND lost) {
    if (g_foreground != lost) return;
    g_foreground = nullptr;
    for (auto it = g_zorder.rbegin(); it != g_zorder.rend(); ++it) {
        Window* w = WindowGet(*it);
        if (w && w->visible && w->enabled && !w->topmost && !w->destroying) {
            SetForegroundWindow(w->handle);
            return;
        }
    }
}

void DestroyTree(Window& w) {
    // Set before the message goes out, so that a DestroyWindow call from the WM_DESTROY handler
    // returns at once. WindowGet still finds the window meanwhile, and the handler can use its
    // handle normally.
    w.destroying = true;
    SendMessageW(w.handle, WM_DESTROY, 0, 0);
    // Children go after their parent has heard WM_DESTROY, as on the platform.
    std::vector<HWND> kids = w.children;
    // Walks a copy, since a handler may destroy a sibling and thereby change the parent's child
    // list.
    for (HWND c : kids)
        if (Window* child = WindowGet(c)) DestroyTree(*child);
    MessageForgetWindow(w.handle);
    if (g_focus == w.handle) g_focus = nullptr;
}

// A context for `window` draws on its top-level window's surface, inside its client area and its holders'.
bool DcTargetOf(HWND window, DcTarget* out) {
    Window* w = WindowGet(window);
    Window* top = WindowTopLevel(w);
    if (!w || !top) return false;
    out->top = top->handle;
    out->surface = top->surface.get();
    out->client = ClientInSurface(*w);
    constexpr LONG kFar = 1 << 30;
    RECT holders{-kFar, -kFar, kFar, kFar};
    // Steps to the parent before clipping, so the window's own client area is left out and the
    // top-level one is included. For a button in a group in a dialog it clips to the group, then
    // to the dialog, and ends. A top-level window takes no step and keeps the unbounded rectangle.
    for (Window* p = w; p != top && (p = WindowGet(p->parent));) holders = RectIntersect(holders, ClientInSurface(*p));
    out->holders = holders;
    return true;
}

Surface* DcSurfaceOf(HWND window, HWND* topLevel) {
    Window* top = WindowTopLevel(WindowGet(window));
    if (!top) return nullptr;
    *topLevel = top->handle;
    return top->surface.get();
}

void DcSurfaceChanged(HWND topLevel, const RECT& surfaceRect) {
    if (Window* top = WindowGet(topLevel)) WindowSurfaceChanged(*top, surfaceRect);
}

size_t LayerCount() { return g_zorder.size(); }

// `index` counts from the bottom of the z-order and must be below LayerCount(). False means that
// this window has nothing to show at the moment.
bool LayerShown(size_t index, ScreenLayer* out) {
    const Window* w = WindowGet(g_zorder[index]);
    if (!w || !w->visible || !w->surface) return false;
    *out = ScreenLayer{w->surface.get(), w->rect};
    return true;
}

// A new screen size: the windows that stand along the screen's edges follow them (the taskbar along the top,
// the menu bars along the bottom, the windows that fill the space between), each told by WM_SIZE; any other
// window is moved back onto the screen where it now stands off it.
void RelayOutWindows(int oldWidth, int oldHeight, int oldDpi) {
    // The old edges have to be worked out with the old dpi, as only a window that matches one of
    // them exactly is treated as standing along it. A height of 24 at 144 dpi becomes 24 * 144 /
    // 96 = 36.
    auto at = [oldDpi](int pixels96) { return pixels96 * oldDpi / 96; };
    const RECT oldTaskbar{0, 0, oldWidth, at(kTaskbarHeight)};
    const RECT oldDefault{0, at(kTaskbarHeight), oldWidth, oldHeight};
    const RECT oldBar{0, oldHeight - at(kMenuBarHeight), oldWidth, oldHeight};
    const int width = ScreenWidthPixels(), height = ScreenHeightPixels();
    const std::vector<HWND> windows = g_zorder;  // a handler may create or destroy windows
    for (HWND handle : windows) {
        Window* w = WindowGet(handle);
        if (!w) continue;
        const RECT r = w->rect;
        RECT to = r;
        if (RectSame(r, oldTaskbar))
            to = RECT{0, 0, width, TaskbarHeight()};
        else if (RectSame(r, oldDefault))
            to = DefaultWindowRect();
        else if (RectSame(r, oldBar))
            to = RECT{0, height - MenuBarHeight(), width, height};
        else {
            const int w0 = r.right - r.left, h0 = r.bottom - r.top;
            // A window 200 wide at x 700, on a screen that is now 480 wide, moves to 480 - 200 =
            // 280. One wider than the screen has an upper limit of 0 and lands at the left edge.
            const int x = std::clamp<int>(r.left, 0, std::max(0, width - w0));
            const int y = std::clamp<int>(r.top, 0, std::max(0, height - h0));
            to = RECT{x, y, x + w0, y + h0};
        }
        if (RectSame(to, r)) continue;
        SetWindowPos(handle, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top, SWP_NOZORDER);
    }
}

// The screen and the contexts ask the window manager through these, given once before the first window exists.
void RegisterWindowHooks() {
    static const bool registered = [] {
        DcSetWindowHooks(DcWindowHooks{DcTargetOf, DcSurfaceOf, DcSurfaceChanged});
        ScreenSetLayers(ScreenLayers{LayerCount, LayerShown});
        ScreenSetRelayOutHook(RelayOutWindows);
        return true;
    }();
    (void)registered;
}

}  // namespace

Window* WindowGet(HWND handle) {
    // Null for a window marked destroyed, but not for one whose destruction is still under way;
    // callers to whom that matters test `destroying`.
    Window* w = g_windows.get(reinterpret_cast<uintptr_t>(handle));
    return (w && !w->destroyed) ? w : nullptr;
}

Window* WindowTopLevel(Window* w) {
    while (w && (w->style & WS_CHILD)) w = WindowGet(w->parent);
    return w;
}

const std::vector<HWND>& WindowZOrder() { return g_zorder; }

// Child windows are not in the z-order, so for them nothing happens. With A, B and the taskbar
// from bottom to top, raising A first removes it, then steps the insert position down past the
// taskbar, which gives B, A, taskbar.
void WindowBringToTop(HWND handle) {
    auto it = std::find(g_zorder.begin(), g_zorder.end(), handle);
    if (it == g_zorder.end()) return;
    g_zorder.erase(it);
    // Platform windows such as the taskbar stay above everything the program opens.
    auto pos = g_zorder.end();
    Window* w = WindowGet(handle);
    if (!w || !w->topmost)
        while (pos != g_zorder.begin()) {
            Window* below = WindowGet(*(pos - 1));
            if (!below || !below->topmost) break;
            --pos;
        }
    g_zorder.insert(pos, handle);
    if (w && w->visible) ScreenMarkDirty(w->rect);
}

bool WindowEffectivelyEnabled(const Window* w) {
    // An owned window (a dialog over its disabled owner) keeps its own state; only parents pass theirs down.
    for (; w; w = (w->style & WS_CHILD) ? WindowGet(w->parent) : nullptr)
        if (!w->enabled) return false;
    return true;
}

// Searches from the top down and settles on the first visible window that covers the point. If
// that window or the child hit is disabled the answer is null; the point does not fall through to
// what lies beneath. `inFrame` reports the frame of a top-level window only: a point on a child's
// border returns the child and leaves it false.
HWND WindowFromScreenPoint(int x, int y, bool* inFrame) {
    if (inFrame) *inFrame = false;
    for (auto it = g_zorder.rbegin(); it != g_zorder.rend(); ++it) {
        Window* w = WindowGet(*it);
        if (!w || !w->visible || !RectContains(w->rect, x, y)) continue;
        if (!WindowEffectivelyEnabled(w)) return nullptr;
        if (!RectContains(w->client, x, y)) {
            if (inFrame) *inFrame = true;
            return w->handle;
        }
        // The first child in creation order is on top, as on the platform.
        Window* hit = w;
        // Each round goes one level deeper, into the first visible child that covers the point,
        // and the search ends at a window where no child does.
        for (bool descended = true; descended;) {
            descended = false;
            for (HWND c : hit->children) {
                Window* child = WindowGet(c);
                if (child && child->visible && RectContains(child->rect, x, y)) {
                    if (!child->enabled) return nullptr;
                    hit = child;
                    descended = true;
                    break;
                }
            }
        }
        return hit->handle;
    }
    return nullptr;
}

// Searches from the bottom of the z-order, so of two windows that qualify the lower one is
// returned. Owned and topmost windows are passed over, as are those whose class name begins with
// '#', such as the system's dialog class.
HWND WindowMain() {
    for (HWND h : g_zorder) {
        Window* w = WindowGet(h);
        if (w && !w->topmost && !w->owner && !(w->style & WS_CHILD) && (w->cls && w->cls->name[0] != u'#'))
            return h;
    }
    return nullptr;
}

const WindowClass* WindowFindClass(const std::u16string& name) { return FindClass(name.c_str()); }

// Gives the frame's thickness on each side. A top-level window with a caption at 96 dpi gets 1 on
// the left, right and bottom and 1 + 22 = 23 at the top. WS_CAPTION is compared as a whole because
// it contains the WS_BORDER bit, so a plain border would pass a test for any bit. Children never
// get caption space.
RECT FrameInsets(DWORD style, DWORD exStyle, bool child) {
    (void)exStyle;
    RECT r{0, 0, 0, 0};
    int border = 0;
    if (child) {
        if (style & WS_BORDER) border = 1;
    } else if ((style & WS_CAPTION) == WS_CAPTION || (style & DS_MODALFRAME) || (style & WS_BORDER)) {
        border = 1;
    }
    r = RECT{border, border, border, border};
    if (!child && (style & WS_CAPTION) == WS_CAPTION) r.top += DpiScaled(kCaptionHeight);
    return r;
}

void SetFrameHooks(const FrameHooks& hooks) { g_frameHooks = hooks; }
const FrameHooks& GetFrameHooks() { return g_frameHooks; }

// `surfaceRect` counts from the top-left corner of the window, frame included; adding the window's
// position turns it into screen coordinates.
void WindowSurfaceChanged(Window& topLevel, const RECT& surfaceRect) {
    if (!topLevel.visible) return;
    ScreenMarkDirty(RectOffset(surfaceRect, topLevel.rect.left, topLevel.rect.top));
}

RECT ClientInSurface(const Window& w) {
    const Window* top = WindowTopLevel(const_cast<Window*>(&w));
    if (!top) return RECT{};
    // A window at (100, 50) with its client area at (101, 73) gives (1, 23), the offset of the
    // client area within the surface.
    return RectOffset(w.client, -top->rect.left, -top->rect.top);
}

RECT DefaultWindowRect() { return RECT{0, TaskbarHeight(), ScreenWidthPixels(), ScreenHeightPixels()}; }

void WindowCollectGarbage() {
    if (g_graveyard.empty()) return;
    g_graveyard.clear();
    TextCompositionSurfacesChanged();  // their surfaces are freed
}

// Drops everything without sending WM_DESTROY. The windows go before the classes they point to.
void WindowResetAll() {
    g_zorder.clear();
    g_graveyard.clear();
    g_windows.clear();
    TextCompositionSurfacesChanged();
    g_classes.clear();
    g_focus = g_foreground = nullptr;
    g_frameHooks = FrameHooks{};
}

}  // namespace plat

using namespace plat;

BOOL WINAPI RegisterClassW(const WNDCLASSW* wc) {
    // A name already registered is refused whatever its case, and the first registration stays as
    // it was.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || FindClass(wc->lpszClassName)) return FALSE;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->proc = wc->lpfnWndProc;
    c->style = wc->style;
    c->instance = wc->hInstance;
    c->background = wc->hbrBackground;
    c->icon = wc->hIcon;
    g_classes.push_back(std::move(c));
    return TRUE;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // The hooks come before the start because starting the platform creates the taskbar, which may
    // bring control back into this function before the outer call goes on.
    RegisterWindowHooks();
    PlatformEnsureStarted();
    WindowClass* cls = FindClass(className);
    bool child = (style & WS_CHILD) != 0;
    Window* parentWindow = parent ? WindowGet(parent) : nullptr;
    if (!cls || (child && !parentWindow) || (parent && !parentWindow)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.cls = cls;
    w.proc = cls->proc;
    w.text = title ? title : u"";
    // The window starts hidden and its enabled state lives in a field. WS_VISIBLE is acted on only
    // after WM_CREATE, through ShowWindow, so that the window is not shown before its handler has
    // set it up.
    w.style = style & ~(WS_VISIBLE | WS_DISABLED);
    w.enabled = !(style & WS_DISABLED);
    w.exStyle = exStyle;
    // For a child the `menu` argument carries the control's number instead of a menu.
    w.id = child ? int(reinterpret_cast<uintptr_t>(menu)) : 0;
    if (child) {
        w.parent = parent;
        RECT pc = parentWindow->client;
        w.rect = RECT{pc.left + x, pc.top + y, pc.left + x + std::max(width, 0), pc.top + y + std::max(height, 0)};
    } else {
        w.owner = parent;
        RECT d = DefaultWindowRect();
        // A default x takes the whole default rectangle and ignores y, width and height. With a
        // given x, a default width or height is replaced by that of the default rectangle.
        if (x == CW_USEDEFAULT) {
            w.rect = d;
        } else {
            int cx = width == CW_USEDEFAULT ? d.right - d.left : width;
            int cy = height == CW_USEDEFAULT ? d.bottom - d.top : height;
            w.rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
        }
    }
    SetClientFromRect(w);
    ResizeSurface(w);
    HWND handle = reinterpret_cast<HWND>(g_windows.insert(std::move(owned)));
    // The object is owned by the table from here on, and it must be reachable by its handle before
    // WM_CREATE, whose handler already works with it.
    Window* created = WindowGet(handle);
    created->handle = handle;
    if (child)
        parentWindow->children.push_back(handle);
    else
        g_zorder.push_back(handle), WindowBringToTop(handle);

    // Carries the arguments as the caller gave them, so CW_USEDEFAULT arrives here unresolved; a
    // handler that needs the real size asks for the window's rectangle.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), title, className, exStyle};
    // A handler refuses the window by returning -1. The window is already linked into the tree by
    // then, so it has to go through DestroyWindow like any other.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if ((style & WS_VISIBLE) && WindowGet(handle)) {
        WindowGet(handle)->style |= WS_VISIBLE;
        ShowWindow(handle, SW_SHOW);
    }
    created = WindowGet(handle);
    if (!created) return nullptr;
    // Only the window that WindowMain picks is announced, under its class name, which is also the
    // key FindWindowW hands to InstanceFindRemote.
    if (!child && !created->owner && WindowMain() == handle) InstanceListen(created->cls->name, InputRequestRaise);
    return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    Window* w = WindowGet(handle);
    // A second call during the window's own destruction ends here, so WM_DESTROY is not sent
    // twice.
    if (!w || w->destroying) return FALSE;
    bool topLevel = !(w->style & WS_CHILD);
    // Owned windows (dialogs, popups) and the platform's windows bound to this one (its menu bar) go first.
    if (topLevel) {
        // Collected first, because each nested DestroyWindow removes entries from the z-order that
        // the loop is walking.
        std::vector<HWND> owned;
        for (HWND h : g_zorder)
            if (Window* o = WindowGet(h); o && (o->owner == handle || o->boundTo == handle)) owned.push_back(h);
        for (HWND h : owned) DestroyWindow(h);
    }
    w = WindowGet(handle);
    // The handlers of the owned windows may have destroyed this one as well, and then the work is
    // done.
    if (!w) return TRUE;
    MarkVisibleArea(*w);
    DestroyTree(*w);
    w = WindowGet(handle);
    if (!w) return TRUE;
    if (topLevel) {
        g_zorder.erase(std::remove(g_zorder.begin(), g_zorder.end(), handle), g_zorder.end());
    } else if (Window* p = WindowGet(w->parent)) {
        p->children.erase(std::remove(p->children.begin(), p->children.end(), handle), p->children.end());
    }
    // Mark the whole tree dead, then keep the objects until the next message fetch.
    std::vector<HWND> stack{handle};
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        // Reads the table directly and lists the children before the object moves to the
        // graveyard. From then on WindowGet fails for the handle, while the memory stays valid for
        // callers that still hold a pointer.
        Window* d = g_windows.get(reinterpret_cast<uintptr_t>(h));
        if (!d) continue;
        for (HWND c : d->children) stack.push_back(c);
        d->destroyed = true;
        g_graveyard.push_back(g_windows.remove(reinterpret_cast<uintptr_t>(h)));
    }
    // Comes after the window has left the z-order, so it cannot be chosen as its own successor.
    if (topLevel) ActivateAfterLoss(handle);
    return TRUE;
}

// Any command but SW_HIDE shows the window. The result is the earlier visibility, and a call that
// changes nothing returns before it raises, repaints or activates the window.
BOOL WINAPI ShowWindow(HWND handle, int command) {
    Window* w = WindowGet(handle);
    if (!w) return FALSE;
    bool was = w->visible;
    bool show = command != SW_HIDE;
    if (show == was) return was;
    w->visible = show;
    if (show) {
        w->style |= WS_VISIBLE;
        InvalidateWhole(*w);
    } else {
        w->style &= ~WS_VISIBLE;
        if (w->style & WS_CHILD)
            if (Window* p = WindowGet(w->parent)) {
                // The parent must repaint what the child covered, in its own client coordinates: a
                // child at (110, 80) in a client area starting at (101, 73) gives (9, 7).
                RECT r = RectOffset(w->rect, -p->client.left, -p->client.top);
                InvalidateRect(p->handle, &r, TRUE);
            }
    }
    MarkVisibleArea(*w);
    if (!(w->style & WS_CHILD)) {
        if (show) {
            WindowBringToTop(handle);
            if (!w->topmost) SetForegroundWindow(handle);
        } else {
            // Marked directly, since MarkVisibleArea has just found the window hidden and marked
            // nothing.
            ScreenMarkDirty(w->rect);
            ActivateAfterLoss(handle);
        }
    }
    return was;
}

BOOL WINAPI IsWindow(HWND handle) { return WindowGet(handle) != nullptr; }
BOOL WINAPI IsWindowVisible(HWND handle) {
    for (Window* w = WindowGet(handle); w; w = (w->style & WS_CHILD) ? WindowGet(w->parent) : nullptr)
        if (!w->visible) return FALSE;
    // A dead handle never enters the loop, so its existence is tested separately. Hidden parents
    // hide a child, but a hidden owner does not count.
    return WindowGet(handle) != nullptr;
}
BOOL WINAPI IsWindowEnabled(HWND handle) {
    Window* w = WindowGet(handle);
    return w && w->enabled;
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    Window* w = WindowGet(handle);
    if (!w) return FALSE;
    BOOL wasDisabled = !w->enabled;
    // Without a change no WM_ENABLE is sent. The result tells whether the window was disabled
    // before the call, not whether the call succeeded.
    if (w->enabled == bool(enable)) return wasDisabled;
    w->enabled = enable != FALSE;
    if (!enable && g_focus) {
        // A disabled window loses the focus it or its children held.
        for (Window* f = WindowGet(g_focus); f; f = WindowGet(f->parent))
            if (f->handle == handle) {
                SetFocus(nullptr);
                break;
            }
    }
    SendMessageW(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(handle, nullptr, TRUE);
    return wasDisabled;
}

// A null class or title matches any. The program's own windows are searched first, from the bottom
// up and without the topmost ones; only then is another instance looked for, by class alone, so
// the title is not compared there.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR title) {
    for (HWND h : g_zorder) {
        Window* w = WindowGet(h);
        if (!w || w->topmost) continue;
        if (className && !EqualNoCase(w->cls->name, className)) continue;
        if (title && !EqualNoCase(w->text, title)) continue;
        return h;
    }
    if (!className) return nullptr;
    return InstanceFindRemote(className);
}

// A child's handle raises the top-level window it belongs to. Handles of another instance's
// windows are passed on before any local lookup.
BOOL WINAPI SetForegroundWindow(HWND handle) {
    if (InstanceIsRemote(handle)) return InstanceRaiseRemote(handle) ? TRUE : FALSE;
    Window* w = WindowTopLevel(WindowGet(handle));
    if (!w) return FALSE;
    HWND top = w->handle;
    WindowBringToTop(top);
    bool changed = g_foreground != top;
    g_foreground = top;
    if (changed) MessageForegroundChanged();
    // Keyboard focus moves into the window unless it already holds it.
    bool inside = false;
    for (Window* f = WindowGet(g_focus); f; f = WindowTopLevel(f) == f ? nullptr : WindowGet(f->parent))
        if (WindowTopLevel(f) == w) inside = true;
    // A field inside the window that has the focus keeps it. A disabled window is raised all the
    // same, but is not given the focus.
    if (!inside && w->enabled) SetFocus(top);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) { return WindowGet(g_foreground) ? g_foreground : nullptr; }

HWND WINAPI SetFocus(HWND handle) {
    HWND old = WindowGet(g_focus) ? g_focus : nullptr;
    if (handle && !WindowGet(handle)) return nullptr;
    if (handle == old) return old;
    // Changed before either message, so a WM_KILLFOCUS handler that asks GetFocus sees the new
    // window. If that handler moves the focus elsewhere, the test before WM_SETFOCUS fails and
    // this window is not told of a focus it no longer has.
    g_focus = handle;
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    if (handle && g_focus == handle) SendMessageW(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void) { return WindowGet(g_focus) ? g_focus : nullptr; }

HWND WINAPI GetParent(HWND handle) {
    Window* w = WindowGet(handle);
    if (!w) return nullptr;
    // As on the platform, a top-level window's "parent" is its owner.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND WINAPI GetWindow(HWND handle, UINT relation) {
    Window* w = WindowGet(handle);
    if (!w) return nullptr;
    switch (relation) {
    case GW_CHILD:
        // Children are listed in creation order, so GW_CHILD and then repeated GW_HWNDNEXT visits
        // them in that order until null.
        return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    case GW_HWNDNEXT: {
        if (!(w->style & WS_CHILD)) return nullptr;
        Window* p = WindowGet(w->parent);
        auto it = std::find(p->children.begin(), p->children.end(), handle);
        return (it == p->children.end() || it + 1 == p->children.end()) ? nullptr : *(it + 1);
    }
    default:
        return nullptr;
    }
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    Window* w = WindowGet(handle);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    Window* w = WindowGet(handle);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    return TRUE;
}

// A child's position is relative to its parent's client area, a top-level window's to the screen.
// The move comes before the resize, which measures from the new left and top. `after` has no
// effect: without SWP_NOZORDER a top-level window goes to the top.
BOOL WINAPI SetWindowPos(HWND handle, HWND after, int x, int y, int width, int height, UINT flags) {
    (void)after;
    Window* w = WindowGet(handle);
    if (!w) return FALSE;
    MarkVisibleArea(*w);
    if (!(flags & SWP_NOMOVE)) {
        int nx = x, ny = y;
        if (w->style & WS_CHILD) {
            Window* p = WindowGet(w->parent);
            nx += p->client.left;
            ny += p->client.top;
        }
        OffsetTree(*w, nx - w->rect.left, ny - w->rect.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + std::max(width, 0);
        w->rect.bottom = w->rect.top + std::max(height, 0);
        SetClientFromRect(*w);
        ResizeSurface(*w);
        // Sent for every call without SWP_NOSIZE, even if the size is the same, and carries the
        // size of the client area. The handler may destroy the window, hence the lookup that
        // follows.
        SendMessageW(handle, WM_SIZE, 0, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        w = WindowGet(handle);
        if (!w) return TRUE;
    }
    if (!(flags & SWP_NOZORDER) && !(w->style & WS_CHILD)) WindowBringToTop(handle);
    if (flags & SWP_SHOWWINDOW) ShowWindow(handle, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
    if ((w = WindowGet(handle))) {
        if (w->style & WS_CHILD) {
            InvalidateWhole(*w);
            // The parent is repainted whole, which also covers the place the child has left.
            if (Window* p = WindowGet(w->parent)) InvalidateRect(p->handle, nullptr, TRUE);
        } else {
            InvalidateWhole(*w);
        }
        MarkVisibleArea(*w);
    }
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL WINAPI SetWindowTextW(HWND handle, LPCWSTR text) {
    // Goes through the window procedure, so that a control can react to its new text, as the
    // static control does by repainting itself.
    return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND handle, LPWSTR buffer, int size) {
    return int(SendMessageW(handle, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND handle) { return int(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0)); }

LONG WINAPI GetWindowLongW(HWND handle, int index) {
    Window* w = WindowGet(handle);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE:
        // The visible and enabled fields decide these two bits, whatever the stored style holds.
        return LONG(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
        return LONG(w->exStyle);
    case GWL_ID:
        return w->id;
    case GWL_USERDATA:
        return LONG(w->userData);
    case DWL_MSGRESULT:
    case DWL_DLGPROC:
    case DWL_USER:
        // The dialog offsets 0, 4 and 8 become slots 0, 1 and 2.
        return LONG(w->dialogData[size_t(index / 4)]);
    default:
        return 0;
    }
}

LONG WINAPI SetWindowLongW(HWND handle, int index, LONG value) {
    Window* w = WindowGet(handle);
    if (!w) return 0;
    LONG old = GetWindowLongW(handle, index);
    switch (index) {
    case GWL_STYLE:
        // Visibility and the enabled state change only through ShowWindow and EnableWindow, so
        // their bits are dropped here. New frame bits do not move the client area until
        // SetWindowPos next sets a size.
        w->style = DWORD(value) & ~(WS_VISIBLE | WS_DISABLED);
        break;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        break;
    case GWL_ID:
        w->id = value;
        break;
    case GWL_USERDATA:
        w->userData = value;
        break;
    case DWL_MSGRESULT:
    case DWL_DLGPROC:
    case DWL_USER:
        w->dialogData[size_t(index / 4)] = value;
        break;
    default:
        return 0;
    }
    return old;
}

// Pointers kept in the user data or a dialog slot have to be read here, because GetWindowLongW
// casts them to LONG. Other indexes are passed on to it.
LONG_PTR WINAPI GetWindowLongPtrW(HWND handle, int index) {
    Window* w = WindowGet(handle);
    if (!w) return 0;
    if (index == GWL_USERDATA) return w->userData;
    if (index == DWL_MSGRESULT || index == DWL_DLGPROC || index == DWL_USER) return w->dialogData[size_t(index / 4)];
    return GetWindowLongW(handle, index);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    Window* w = WindowGet(handle);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtrW(handle, index);
    if (index == GWL_USERDATA)
        w->userData = value;
    else if (index == DWL_MSGRESULT || index == DWL_DLGPROC || index == DWL_USER)
        w->dialogData[size_t(index / 4)] = value;
    else
        SetWindowLongW(handle, index, LONG(value));
    return old;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
    Window* w = WindowGet(handle);
    if (!w || !point) return FALSE;
    // The client area is stored in screen coordinates, so one addition is enough at any depth: (5,
    // 5) in a client area at (101, 73) is (106, 78) on the screen. ScreenToClient subtracts the
    // same offset.
    point->x += w->client.left;
    point->y += w->client.top;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point) {
    Window* w = WindowGet(handle);
    if (!w || !point) return FALSE;
    point->x -= w->client.left;
    point->y -= w->client.top;
    return TRUE;
}
