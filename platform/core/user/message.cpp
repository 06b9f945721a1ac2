// SPDX-License-Identifier: MIT
// The message queue: posted and sent messages, WM_QUIT, and the WM_PAINT and WM_TIMER that the queue
// generates when nothing else is waiting, in the platform's order (posted, quit, paint, timer).
#include "user/message.h"

#include "backend.h"
#include "user/power.h"
#include "kernel/tick_source.h"
#include "gdi/dc.h"
#include "user/input.h"
#include "user/startup.h"
#include "gdi/screen.h"
#include "user/taskbar.h"
#include "user/window.h"

#include <win/gdi.h>
#include <win/kernel.h>


#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace plat {

namespace {

// A fixed ring, so that posting never allocates; posting to a full queue fails, as on the platform.
constexpr size_t kQueueCapacity = 4096;
std::array<MSG, kQueueCapacity> g_queue;
size_t g_head = 0, g_count = 0;

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    uint64_t due;
    TIMERPROC proc;
};
std::vector<Timer> g_timers;
UINT_PTR g_nextThreadTimerId = 0x7F00;
constexpr UINT kMinimumPeriod = 10;  // shorter periods are raised to this, as on the platform

// The timer whose callback runs now, for SystemIdleTimerReset to know who holds the idle inhibit.
bool g_inTimerCallback = false;
HWND g_callbackWindow = nullptr;
UINT_PTR g_callbackId = 0;

bool g_quitPosted = false;
int g_quitCode = 0;
std::function<void()> g_idleHook;
void (*g_menuKeyHook)(HWND topLevel) = nullptr;

bool Push(const MSG& m) {
    if (g_count == kQueueCapacity) return false;
    g_queue[(g_head + g_count) % kQueueCapacity] = m;
    ++g_count;
    return true;
}

MSG Make(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    MSG m{};
    m.hwnd = w;
    m.message = message;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    return m;
}

// Frames first (they are the platform's own), then the first window in tree order with an update area.
bool FindPaint(Window& w, HWND* out) {
    if (!w.visible) return false;
    if (!RectEmpty(w.invalid)) {
        *out = w.handle;
        return true;
    }
    for (HWND c : w.children)
        if (Window* child = WindowGet(c); child && FindPaint(*child, out)) return true;
    return false;
}

bool NextPaint(MSG* out) {
    const FrameHooks& hooks = GetFrameHooks();
    for (HWND h : WindowZOrder()) {
        Window* w = WindowGet(h);
        if (w && w->visible && w->frameDirty) {
            w->frameDirty = false;
            if (hooks.paint) hooks.paint(*w);
        }
    }
    for (HWND h : WindowZOrder()) {
        Window* w = WindowGet(h);
        HWND found = nullptr;
        if (w && FindPaint(*w, &found)) {
            *out = Make(found, WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

bool NextTimer(MSG* out) {
    uint64_t now = ClockNow();
    Timer* best = nullptr;
    for (Timer& t : g_timers)
        if (t.due <= now && (!best || t.due < best->due)) best = &t;
    if (!best) return false;
    best->due = now + best->period;
    *out = Make(best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    return true;
}

bool Fetch(MSG* out, bool remove) {
    WindowCollectGarbage();
    while (!g_count && InputDrainOne()) {
    }
    if (g_count) {
        *out = g_queue[g_head];
        if (remove) {
            g_head = (g_head + 1) % kQueueCapacity;
            // An empty ring starts again at its first slot: a long game then keeps using the same few pages of it
            // rather than, message by message, every page of its 190 KB.
            if (--g_count == 0) g_head = 0;
        }
        return true;
    }
    if (g_quitPosted) {
        *out = Make(nullptr, WM_QUIT, WPARAM(g_quitCode), 0);
        if (remove) g_quitPosted = false;
        return true;
    }
    return NextPaint(out) || NextTimer(out);
}

}  // namespace

void MessageForgetWindow(HWND window) {
    size_t kept = 0;
    for (size_t i = 0; i < g_count; ++i) {
        MSG m = g_queue[(g_head + i) % kQueueCapacity];
        if (m.hwnd != window) g_queue[(g_head + kept++) % kQueueCapacity] = m;
    }
    g_count = kept;
    std::erase_if(g_timers, [window](const Timer& t) { return t.window == window && window; });
    if (window) PowerTimerGone(window, 0, true);
}

void MessageForegroundChanged() { TaskbarUpdate(); }

int MessageNextTimerDelay() {
    if (g_timers.empty()) return -1;
    uint64_t now = ClockNow(), next = UINT64_MAX;
    for (const Timer& t : g_timers) next = std::min(next, t.due);
    return next <= now ? 0 : int(std::min<uint64_t>(next - now, 0x7FFFFFFF));
}

void MessageWaitForWork() {
    ScreenPresent();
    if (g_idleHook) {
        // Drain the backend as the real wait would, so that its own queue (device events and the like) never
        // piles up over a long run under the test's clock.
        ActiveBackend().video->pump();
        WaitSourcesServe(0);
        g_idleHook();
        return;
    }
    if (ClockIsManual()) {
        std::fprintf(stderr, "pendrall: a message loop waits under the manual clock with no idle hook\n");
        std::abort();
    }
    // One wait for everything: the desktop, the timers and the platform's own sockets and pipes.
    static WaitList list;
    WaitSourcesPrepare(list, MessageNextTimerDelay());
    ActiveBackend().video->wait(list);
    WaitSourcesDispatch(list);
}

bool MessageDispatchingTimer(HWND* window, UINT_PTR* id) {
    if (!g_inTimerCallback) return false;
    *window = g_callbackWindow;
    *id = g_callbackId;
    return true;
}

void MessageReset() {
    PowerReleaseAwake();
    g_head = g_count = 0;
    g_timers.clear();
    g_quitPosted = false;
    g_quitCode = 0;
    g_idleHook = nullptr;
}

}  // namespace plat

using namespace plat;

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
    (void)window, (void)first, (void)last;
    if (!msg) return FALSE;
    PlatformEnsureStarted();
    while (!Fetch(msg, true)) MessageWaitForWork();
    return msg->message != WM_QUIT;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    (void)window, (void)first, (void)last;
    if (!msg) return FALSE;
    return Fetch(msg, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // A timer with a callback: its expiries go to the callback, never to the window procedure.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        for (const Timer& t : g_timers)
            if (t.window == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
                // The callback may set or kill timers, which moves g_timers: `t` is not used after it.
                bool outer = g_inTimerCallback;
                HWND outerWindow = g_callbackWindow;
                UINT_PTR outerId = g_callbackId;
                g_inTimerCallback = true;
                g_callbackWindow = msg->hwnd;
                g_callbackId = msg->wParam;
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                g_inTimerCallback = outer;
                g_callbackWindow = outerWindow;
                g_callbackId = outerId;
                return 0;
            }
        return 0;
    }
    Window* w = WindowGet(msg->hwnd);
    if (!w) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowGet(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->proc(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !WindowGet(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Push(Make(window, message, wParam, lParam)) ? TRUE : FALSE;
}

void WINAPI PostQuitMessage(int exitCode) {
    g_quitPosted = true;
    g_quitCode = exitCode;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
    if (window && !WindowGet(window)) return 0;
    UINT period = std::max(elapse, kMinimumPeriod);
    uint64_t due = ClockNow() + period;
    if (window) {
        for (Timer& t : g_timers)
            if (t.window == window && t.id == id) {
                t.period = period, t.due = due, t.proc = callback;
                return id ? id : 1;
            }
    } else {
        id = ++g_nextThreadTimerId;
    }
    if (g_timers.capacity() == 0) g_timers.reserve(32);
    g_timers.push_back(Timer{window, id, period, due, callback});
    return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    size_t before = g_timers.size();
    std::erase_if(g_timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    if (g_timers.size() == before) return FALSE;
    PowerTimerGone(window, id, false);
    return TRUE;
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowGet(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls ? w->cls->background : nullptr;
        if (!brush) return 0;
        RECT all{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        FillRect(reinterpret_cast<HDC>(wParam), &all, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? text : u"";
        w->frameDirty = true;
        if (!(w->style & WS_CHILD)) TaskbarUpdate();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::copy_n(w->text.data(), n, buffer);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HGDIOBJ>(wParam);
        if (lParam) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            Window* top = WindowTopLevel(w);
            if (top) PostMessageW(top->handle, WM_CLOSE, 0, 0);
        }
        // F10 alone goes to the menu bar, as on the desktop: its first popup opens.
        if (wParam == VK_F10 && !(lParam & (1 << 29))) {
            Window* top = WindowTopLevel(w);
            if (top && g_menuKeyHook) g_menuKeyHook(top->handle);
        }
        return 0;
    default:
        return 0;
    }
}

namespace plat {
void MessageSetIdleHook(std::function<void()> hook) { g_idleHook = std::move(hook); }
void MessageSetMenuKeyHook(void (*hook)(HWND topLevel)) { g_menuKeyHook = hook; }
}  // namespace plat
