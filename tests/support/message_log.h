// SPDX-License-Identifier: MIT
// A window class whose procedure logs the messages it receives, for message-order tests.
#pragma once

#include <win/platform.h>
#include <win/testing.h>

#include <functional>
#include <vector>

namespace test_support {

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<LoggedMessage>& MessageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

// Extra behaviour a test can attach to the logging procedure; returning true means "handled, result 0".
inline std::function<bool(HWND, UINT, WPARAM, LPARAM)>& LogHook() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM)> hook;
    return hook;
}

inline LRESULT CALLBACK LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    MessageLog().push_back({w, m, wp, lp});
    if (LogHook() && LogHook()(w, m, wp, lp)) return 0;
    return DefWindowProcW(w, m, wp, lp);
}

inline void RegisterLoggingClass(LPCWSTR name = u"TestLog") {
    WNDCLASSW wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = name;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    RegisterClassW(&wc);
}

// A fresh start for a test of windows: the manual clock at 1000 ms, the logging class, an empty log, no hook.
inline void StartLoggedWindows() {
    platform_test::UseManualClock(1000);
    RegisterLoggingClass();
    MessageLog().clear();
    LogHook() = nullptr;
}

inline std::vector<UINT> MessagesOf(HWND w) {
    std::vector<UINT> out;
    for (const auto& m : MessageLog())
        if (m.window == w) out.push_back(m.message);
    return out;
}

// Dispatches everything that is ready now, without waiting.
inline void DrainMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace test_support
