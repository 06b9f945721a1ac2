// SPDX-License-Identifier: MIT
// What the desktop asks of a program's look: high contrast and reduced motion, from GTK's own settings (the
// GTK_THEME variable first, then gtk-4.0's and gtk-3.0's settings.ini in the user's config folder), read once,
// and from the desktop's settings portal, which the host asks and follows on the session bus.
//
// Not done: GNOME's dconf database, which only its own library reads (the portal passes on what it holds).
#include "user/desktop_look.h"

#include "formats/gtk_settings.h"
#include "kernel/host.h"
#include "user/window.h"

#include <win/power.h>
#include <win/user.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

namespace plat {

namespace {

constexpr size_t kMostSettingsBytes = 64 * 1024;

struct Look {
    bool highContrast = false;
    bool animations = true;
};

GtkLook ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string text;
    text.resize(kMostSettingsBytes);
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(file.gcount()));
    return ReadGtkSettings(text);
}

Look ReadLook() {
    Look look;
    std::optional<bool> contrast;
    std::optional<bool> animations;
    if (const char* theme = HostVariable("GTK_THEME"); theme && *theme) contrast = IsHighContrastTheme(theme);
    std::string config = HostConfigHome();
    if (!config.empty()) {
        for (const char* folder : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
            GtkLook found = ReadFile(config + folder);
            if (!contrast) contrast = found.highContrast;
            if (!animations) animations = found.animations;
        }
    }
    look.highContrast = contrast.value_or(false);
    look.animations = animations.value_or(true);
    return look;
}

std::mutex g_lock;
std::optional<Look> g_look;
PortalLook g_portal;
void (*g_catchUp)() = nullptr;

// GTK's settings read once, and the portal's latest answer over them.
Look Current() {
    if (g_catchUp) g_catchUp();
    std::lock_guard lock(g_lock);
    if (!g_look) g_look = ReadLook();
    Look look = *g_look;
    look.highContrast = look.highContrast || g_portal.highContrast.value_or(false);
    look.animations = look.animations && g_portal.animations.value_or(true);
    return look;
}

void TellWindows(UINT what) {
    for (HWND h : WindowZOrder()) {
        const Window* w = WindowGet(h);
        if (w && !w->parent && !w->destroying && !w->destroyed) PostMessageW(h, WM_SETTINGCHANGE, what, 0);
    }
}

}  // namespace

bool DesktopHighContrast() { return Current().highContrast; }
bool DesktopAnimations() { return Current().animations; }
void DesktopLookForget() {
    std::lock_guard lock(g_lock);
    g_look.reset();
}

void DesktopLookFromPortal(const PortalLook& look) {
    void (*catchUp)() = std::exchange(g_catchUp, nullptr);  // the answer being taken is the catch-up's own
    const Look before = Current();
    {
        std::lock_guard lock(g_lock);
        g_portal = look;
    }
    const Look after = Current();
    g_catchUp = catchUp;
    if (after.highContrast != before.highContrast) TellWindows(SPI_SETHIGHCONTRAST);
    if (after.animations != before.animations) TellWindows(SPI_SETCLIENTAREAANIMATION);
}

void DesktopLookSetCatchUp(void (*catchUp)()) { g_catchUp = catchUp; }

}  // namespace plat
