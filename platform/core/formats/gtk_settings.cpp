// SPDX-License-Identifier: MIT
// GTK's settings.ini, read as GTK reads it: key = value lines in groups, '#' or ';' comments, spaces around.
#include "formats/gtk_settings.h"

#include <cctype>
#include <string>

namespace plat {

namespace {

// Takes the theme and animation settings out of an ini text in one pass. ReadGtkSettings cuts the
// text into trimmed lines, tracks whether it stands in the wanted group, and turns values into
// optional flags through IsHighContrastTheme and Boolean. When a key is repeated, the later line
// wins.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Any other word gives nullopt, so such a line also clears the answer of an earlier one.
std::optional<bool> Boolean(std::string_view value) {
    std::string v = Lower(value);
    if (v == "true" || v == "1" || v == "yes") return true;
    if (v == "false" || v == "0" || v == "no") return false;
    return std::nullopt;
}

}  // namespace

bool IsHighContrastTheme(std::string_view name) {
    // Without a colon find gives npos and the whole name is kept; "HighContrast:dark" is cut to
    // "HighContrast".
    std::string lower = Lower(name.substr(0, name.find(':')));
    return lower.find("highcontrast") != std::string::npos;
}

GtkLook ReadGtkSettings(std::string_view text) {
    GtkLook look;
    bool inSettings = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // Any other header, even one differing in case, turns reading off until the group
            // comes again.
            inSettings = line == "[Settings]";
            continue;
        }
        size_t equals = line.find('=');
        if (!inSettings || equals == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (key == "gtk-theme-name") look.highContrast = IsHighContrastTheme(value);
        if (key == "gtk-enable-animations") look.animations = Boolean(value);
    }
    return look;
}

}  // namespace plat
