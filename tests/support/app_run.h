// SPDX-License-Identifier: MIT
// Drives the program's real WinMain from the platform's idle hook: one scripted step each time a message loop
// (the main loop or a dialog's) would wait, under the manual clock.
#pragma once

#include <win/testing.h>

#include "kernel/module.h"
#include "user/window.h"
#include "resource.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace app_test {

// The main window's client area starts below the taskbar.
constexpr int kClientTop = 26;
// Where the manual clock starts unless a test says otherwise.
constexpr uint64_t kClockStart = 1'000'000;

inline HWND MainWindow() { return FindWindowW(u"Pendrall", u"Pendrall"); }

// A top-level window by its caption (dialogs, message boxes).
inline HWND FindCaption(LPCWSTR caption) { return FindWindowW(nullptr, caption); }

// The topmost visible top-level window owned by the main window (a dialog or message box), or null.
inline HWND OwnedWindow() {
    HWND main = MainWindow();
    const auto& order = plat::WindowZOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (main && GetWindow(*it, GW_OWNER) == main && IsWindowVisible(*it)) return *it;
    return nullptr;
}

inline void TapClient(int x, int y) { platform_test::Tap(x, y + kClientTop); }

inline void PostCommand(WORD id, WORD code = 0) {
    PostMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}

// The stylus-down as the main window receives it, for rows that a real tap cannot reach (under the menu bar).
inline void PostStylusDown(int x, int y) {
    PostMessageW(MainWindow(), WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
}

inline std::u16string WindowText(HWND window) {
    WCHAR buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

// The texts of a window's children, in creation order.
inline std::vector<std::u16string> ChildTexts(HWND window) {
    std::vector<std::u16string> texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    return texts;
}

inline bool HasChildText(HWND window, const std::u16string& text) {
    for (const auto& t : ChildTexts(window))
        if (t == text) return true;
    return false;
}

// Centre of a window on the screen.
inline POINT WindowCentre(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline bool StoreDword(LPCWSTR keyPath, LPCWSTR name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A stored setting of the program; false when the value is missing.
inline bool ReadSetting(LPCWSTR name, DWORD* value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane\\Pendrall", 0, nullptr, REG_OPTION_NON_VOLATILE, 0,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof *value;
    LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

inline bool StoreSetting(LPCWSTR name, DWORD value) {
    return StoreDword(u"Software\\Orvane\\Pendrall", name, value);
}

// The device's idle time-outs, in seconds, as the platform's power override gives them.
inline void StoreIdleTimeouts(DWORD battery, DWORD external, DWORD wakeup) {
    StoreDword(u"Software\\Pendrall\\Platform\\Power", u"BatteryIdleTimeout", battery);
    StoreDword(u"Software\\Pendrall\\Platform\\Power", u"ExternalIdleTimeout", external);
    StoreDword(u"Software\\Pendrall\\Platform\\Power", u"WakeupIdleTimeout", wakeup);
}

// Texts drawn in `window` (the main window when null) by DrawTextW (the clock times) or by ExtTextOutW (the
// status line) since the record was cleared.
inline std::vector<platform_test::DrawnText> DrawnTexts(bool viaDrawText, HWND window = nullptr) {
    if (!window) window = MainWindow();
    std::vector<platform_test::DrawnText> found;
    for (auto& drawn : platform_test::TextRecord())
        if (drawn.window == window && drawn.viaDrawText == viaDrawText) found.push_back(drawn);
    return found;
}

inline bool NothingDrawnIn(HWND window) {
    for (auto& drawn : platform_test::TextRecord())
        if (drawn.window == window) return false;
    return true;
}

inline int CountDrawn(const std::u16string& text, bool viaDrawText) {
    int n = 0;
    for (auto& drawn : DrawnTexts(viaDrawText))
        if (drawn.text == text) ++n;
    return n;
}

inline int CountSounds(const std::u16string& name) {
    int n = 0;
    for (auto& sound : platform_test::SoundRecord())
        if (sound.name == name) ++n;
    return n;
}

class ProgramRun {
public:
    explicit ProgramRun(uint64_t clockStart = kClockStart) { platform_test::UseManualClock(clockStart); }
    ~ProgramRun() { platform_test::SetIdleHook({}); }

    // A step runs on one idle turn of whichever loop waits.
    ProgramRun& Step(std::function<void()> step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    ProgramRun& Repeat(int times, const std::function<void()>& step) {
        for (int i = 0; i < times; ++i) steps_.push_back(step);
        return *this;
    }
    // One clock advance per idle turn, so that every due timer message is handled between advances.
    ProgramRun& Advance(uint32_t milliseconds, uint32_t stride = 250) {
        while (milliseconds > 0) {
            uint32_t step = milliseconds < stride ? milliseconds : stride;
            steps_.push_back([step] { platform_test::AdvanceClock(step); });
            milliseconds -= step;
        }
        return *this;
    }
    // Without this, IDM_EXIT is posted once the steps are done.
    ProgramRun& NoAutoExit() {
        autoExit_ = false;
        return *this;
    }

    // Runs WinMain with the given module until it returns; its exit code.
    int Run(HINSTANCE module = plat::ModuleMain()) {
        // Built before the run, so that the steps themselves allocate nothing.
        steps_.reserve(steps_.size() + 1);
        platform_test::SetIdleHook([this] { OnIdle(); });
        WCHAR commandLine[1] = {};
        int code = WinMain(module, nullptr, commandLine, SW_SHOW);
        platform_test::SetIdleHook({});
        return code;
    }

    int idleTurnsAfterSteps() const { return idleAfter_; }

private:
    void OnIdle() {
        if (next_ < steps_.size()) {
            // Advanced first: a step that opens a dialog runs the later steps inside the dialog's loop.
            size_t current = next_++;
            steps_[current]();
            return;
        }
        ++idleAfter_;
        if (idleAfter_ == 1) {
            if (autoExit_ && MainWindow()) {
                PostCommand(IDM_EXIT);
            } else {
                PostQuitMessage(0);
            }
            return;
        }
        if (idleAfter_ > 50) {
            std::fprintf(stderr, "app_run: the program did not end after its script\n");
            std::abort();
        }
        PostQuitMessage(0);
    }

    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    bool autoExit_ = true;
    int idleAfter_ = 0;
};

}  // namespace app_test
