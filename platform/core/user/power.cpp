// SPDX-License-Identifier: MIT
// The desktop's idle time-outs and idle countdown, standing in for the handheld's power manager. The desktop's
// idle time-out (on X11 the screen saver's) is the moment the desktop blanks or locks, which is what a
// handheld's idle switch-off means to the user; the registry may override each value.
//
// A reset also holds the desktop's own idle inhibit (a screen saver's or compositor's), which desktops that
// keep their idle countdown to themselves honour instead. It is held on behalf of the resets: while they keep
// coming, and no longer than the idle time-out after the last, or until the timer that makes them is killed.
#include "user/power.h"

#include "backend.h"
#include "user/desktop_look.h"
#include "user/message.h"

#include <win/kernel.h>
#include <win/power.h>
#include <win/registry.h>
#include <win/user.h>

#include <algorithm>

namespace {

// HKEY_CURRENT_USER\Software\Pendrall\Platform\Power, REG_DWORD values in seconds (0 = never).
constexpr char16_t kPowerKey[] = u"Software\\Pendrall\\Platform\\Power";

// True with the override's value when the key exists and holds the name as a REG_DWORD. Opens the key only,
// so that reading never creates the key or writes the registry file.
bool RegistryOverride(LPCWSTR name, DWORD* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPowerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = REG_NONE, data = 0, size = sizeof data;
    LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
    *value = data;
    return true;
}

bool DesktopIdleTimeout(DWORD* value) {
    uint32_t seconds = 0;
    if (!plat::ActiveBackend().power->idleTimeout(&seconds)) return false;
    *value = seconds;
    return true;
}

// The inhibit and who holds it: the timer whose callback made the last reset (none for a direct call), and
// the thread timer that lets it go when resets stop coming.
struct AwakeHold {
    bool held = false;
    HWND window = nullptr;
    UINT_PTR timerId = 0;
    bool byTimer = false;
    UINT_PTR releaseTimer = 0;
};
AwakeHold g_hold;

// Without a known time-out the inhibit lasts this long after a reset: longer than the default period.
constexpr DWORD kFallbackHoldSeconds = 60;

void CALLBACK ReleaseWhenIdle(HWND, UINT, UINT_PTR, DWORD) { plat::PowerReleaseAwake(); }

// How long after a reset the desktop would idle: the longest of the time-outs a keep-awake timer chooses from,
// so a timer whose period is one second shorter than its choice always comes again before it.
DWORD HoldMilliseconds() {
    DWORD longest = 0;
    for (UINT action : {UINT(SPI_GETBATTERYIDLETIMEOUT), UINT(SPI_GETEXTERNALIDLETIMEOUT),
                        UINT(SPI_GETWAKEUPIDLETIMEOUT)}) {
        DWORD seconds = 0;
        if (SystemParametersInfoW(action, 0, &seconds, 0)) longest = std::max(longest, seconds);
    }
    if (longest == 0 || longest > 0x7FFFFFFF / 1000 - 1) longest = kFallbackHoldSeconds;
    return (longest + 1) * 1000;
}

}  // namespace

namespace plat {

void PowerReleaseAwake() {
    if (!g_hold.held) return;
    UINT_PTR release = g_hold.releaseTimer;
    g_hold = AwakeHold{};
    if (release) KillTimer(nullptr, release);
    ActiveBackend().power->holdAwake(false);
}

void PowerTimerGone(HWND window, UINT_PTR id, bool all) {
    if (!g_hold.held || !g_hold.byTimer || g_hold.window != window) return;
    if (all || g_hold.timerId == id) PowerReleaseAwake();
}

bool PowerAwakeHeld() { return g_hold.held; }

}  // namespace plat

namespace {

BOOL DesktopLook(UINT action, LPVOID out) {
    if (action == SPI_GETCLIENTAREAANIMATION) {
        *static_cast<BOOL*>(out) = plat::DesktopAnimations() ? TRUE : FALSE;
        return TRUE;
    }
    auto* contrast = static_cast<HIGHCONTRASTW*>(out);
    if (contrast->cbSize < sizeof(HIGHCONTRASTW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    contrast->dwFlags = plat::DesktopHighContrast() ? HCF_HIGHCONTRASTON : 0;
    contrast->lpszDefaultScheme = nullptr;
    return TRUE;
}

}  // namespace

// Without an override and without an X server there is no idle time-out to know: battery and external report
// failure and still write 0 ("never"), so that a caller that ignores the result arms no keep-awake timer.
// The desktop is never woken other than by the user, so the wake-up time-out is 0 wherever it is asked.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, LPVOID out, UINT winIni) {
    (void)param, (void)winIni;
    LPCWSTR name;
    if ((action == SPI_GETHIGHCONTRAST || action == SPI_GETCLIENTAREAANIMATION) && out) return DesktopLook(action, out);
    switch (action) {
    case SPI_GETBATTERYIDLETIMEOUT: name = u"BatteryIdleTimeout"; break;
    case SPI_GETEXTERNALIDLETIMEOUT: name = u"ExternalIdleTimeout"; break;
    case SPI_GETWAKEUPIDLETIMEOUT: name = u"WakeupIdleTimeout"; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD* result = static_cast<DWORD*>(out);
    if (RegistryOverride(name, result)) return TRUE;
    if (action == SPI_GETWAKEUPIDLETIMEOUT) {
        *result = 0;
        return TRUE;
    }
    if (DesktopIdleTimeout(result)) return TRUE;
    *result = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

void WINAPI SystemIdleTimerReset(void) {
    plat::ActiveBackend().power->resetIdle();
    HWND window = nullptr;
    UINT_PTR id = 0;
    g_hold.byTimer = plat::MessageDispatchingTimer(&window, &id);
    g_hold.window = window;
    g_hold.timerId = id;
    if (!g_hold.held) {
        g_hold.held = true;
        plat::ActiveBackend().power->holdAwake(true);
    }
    if (g_hold.releaseTimer) KillTimer(nullptr, g_hold.releaseTimer);
    g_hold.releaseTimer = SetTimer(nullptr, 0, HoldMilliseconds(), ReleaseWhenIdle);
}
