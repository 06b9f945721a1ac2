// SPDX-License-Identifier: MIT
// What the desktop asks of a program's look: high contrast and reduced motion, from GTK's own settings (the
// GTK_THEME variable first, then gtk-4.0's and gtk-3.0's settings.ini in the user's config folder), read once.
//
// Not done: the desktop portal's org.freedesktop.appearance (contrast and reduced-motion) over the session bus,
// and GNOME's dconf database, which only its own library reads.
#include "user/desktop_look.h"

#include "formats/gtk_settings.h"
#include "kernel/host.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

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

const Look& Current() {
    std::lock_guard lock(g_lock);
    if (!g_look) g_look = ReadLook();
    return *g_look;
}

}  // namespace

bool DesktopHighContrast() { return Current().highContrast; }
bool DesktopAnimations() { return Current().animations; }
void DesktopLookForget() {
    std::lock_guard lock(g_lock);
    g_look.reset();
}

}  // namespace plat
