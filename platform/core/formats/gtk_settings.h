// SPDX-License-Identifier: MIT
// The two facts the program takes from GTK's settings.ini and GTK_THEME: whether the theme is a high-contrast
// one, and whether the desktop turned animations off.
#pragma once

#include <optional>
#include <string_view>

namespace plat {

struct GtkLook {
    std::optional<bool> highContrast;  // the theme's name says HighContrast (any case); unset: no theme named
    std::optional<bool> animations;    // gtk-enable-animations; unset: not said
};

// Reads the [Settings] group of a settings.ini text: gtk-theme-name and gtk-enable-animations. Other groups,
// keys and malformed lines are skipped.
GtkLook ReadGtkSettings(std::string_view text);
// Whether a theme name (GTK_THEME's "name:variant" or a theme-name value) names a high-contrast theme.
bool IsHighContrastTheme(std::string_view name);

}  // namespace plat
