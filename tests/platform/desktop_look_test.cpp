// SPDX-License-Identifier: MIT
// The desktop's look as SystemParametersInfoW reports it: GTK's theme name and its animations switch, from
// GTK_THEME and the settings.ini files of gtk-4.0 and gtk-3.0.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "formats/gtk_settings.h"
#include "user/desktop_look.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// An expectation of nullopt means the text leaves that setting unsaid, which differs from a false:
// an unsaid value lets another source decide.
struct SettingsCase {
    const char* text;
    std::optional<bool> highContrast;
    std::optional<bool> animations;
};

class GtkSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(GtkSettings, ReadsTheThemeAndTheAnimationsOfTheSettingsGroup) {
    const SettingsCase& c = GetParam();
    plat::GtkLook look = plat::ReadGtkSettings(c.text);
    EXPECT_EQ(look.highContrast, c.highContrast) << c.text;
    EXPECT_EQ(look.animations, c.animations) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GtkSettings,
    ::testing::Values(SettingsCase{"[Settings]\ngtk-theme-name=HighContrast\n", true, std::nullopt},
                      SettingsCase{"[Settings]\r\n  gtk-theme-name = \"HighContrastInverse\"  \r\n", true, std::nullopt},
                      SettingsCase{"[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations=false\n", false, false},
                      SettingsCase{"[Settings]\ngtk-enable-animations=0\n", std::nullopt, false},
                      SettingsCase{"[Settings]\ngtk-enable-animations=true\n", std::nullopt, true},
                      SettingsCase{"[Other]\ngtk-theme-name=HighContrast\n", std::nullopt, std::nullopt},
                      SettingsCase{"# gtk-theme-name=HighContrast\n[Settings]\nnoise\n=\n", std::nullopt, std::nullopt},
                      SettingsCase{"[Settings]\ngtk-enable-animations=maybe\n", std::nullopt, std::nullopt},
                      SettingsCase{"", std::nullopt, std::nullopt}));

TEST(DesktopLook, ThemeNamesOfHighContrast) {
    EXPECT_TRUE(plat::IsHighContrastTheme("HighContrast"));
    EXPECT_TRUE(plat::IsHighContrastTheme("highcontrast:dark"));
    EXPECT_FALSE(plat::IsHighContrastTheme("Adwaita:highcontrast"));  // the variant is not the theme
    EXPECT_FALSE(plat::IsHighContrastTheme("Adwaita"));
}

class DesktopLookFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running side by side out of each other's
        // folders.
        config_ = fs::temp_directory_path() / ("pendrall-look-" + std::to_string(getpid()));
        fs::create_directories(config_ / "gtk-3.0");
        fs::create_directories(config_ / "gtk-4.0");
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // A GTK_THEME inherited from the shell, or left set by an earlier test, would override the
        // files written here. The remembered look is dropped last, once the environment is in
        // place.
        unsetenv("GTK_THEME");
        plat::DesktopLookForget();
    }
    void TearDown() override { fs::remove_all(config_); }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the look is read again. Opening it replaces what the file held.
    void Write(const char* folder, const char* text) { std::ofstream(config_ / folder / "settings.ini") << text; }
    static bool HighContrast() {
        HIGHCONTRASTW contrast = {};
        // The structure has to state its own size before the call; ASmallStructureIsRefused covers
        // a size that is too small.
        contrast.cbSize = sizeof contrast;
        EXPECT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0));
        return contrast.dwFlags & HCF_HIGHCONTRASTON;
    }
    static bool Animates() {
        BOOL animates = FALSE;
        EXPECT_TRUE(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animates, 0));
        return animates;
    }
    fs::path config_;
};

TEST_F(DesktopLookFiles, NothingSaidIsNormalContrastWithAnimations) {
    EXPECT_FALSE(HighContrast());
    EXPECT_TRUE(Animates());
}

TEST_F(DesktopLookFiles, Gtk4FirstThenGtk3AndTheVariableBeforeBoth) {
    // The gtk-4.0 file says nothing of the theme, so HighContrast comes from gtk-3.0. Both files
    // speak of animations, and there the false of gtk-4.0 wins over the true of gtk-3.0.
    Write("gtk-4.0", "[Settings]\ngtk-enable-animations=false\n");
    Write("gtk-3.0", "[Settings]\ngtk-theme-name=HighContrast\ngtk-enable-animations=true\n");
    EXPECT_TRUE(HighContrast());
    EXPECT_FALSE(Animates());
    setenv("GTK_THEME", "Adwaita", 1);
    // The look is remembered between calls, so a change to the variable or the files is followed
    // by a forget before it is checked.
    plat::DesktopLookForget();
    EXPECT_FALSE(HighContrast()) << "GTK_THEME overrides the files";
    setenv("GTK_THEME", "HighContrast", 1);
    // The opposite conflict: now the file names a plain theme and the variable asks for high
    // contrast.
    Write("gtk-3.0", "[Settings]\ngtk-theme-name=Adwaita\n");
    plat::DesktopLookForget();
    EXPECT_TRUE(HighContrast());
}

// The portal's answer joins GTK's: either asks for high contrast, either for reduced motion; unsaid is neither.
TEST_F(DesktopLookFiles, ThePortalJoinsGtksSettings) {
    struct Case {
        const char* gtk;
        std::optional<bool> portalContrast, portalAnimations;
        bool highContrast, animates;
    };
    // In the second row a portal that says false to animations stops them though GTK is silent. In
    // the fourth its false for contrast does not cancel GTK's HighContrast.
    const Case cases[] = {
        {"", true, std::nullopt, true, true},
        {"", false, false, false, false},
        {"", std::nullopt, true, false, true},
        {"[Settings]\ngtk-theme-name=HighContrast\n", false, true, true, true},
        {"[Settings]\ngtk-enable-animations=false\n", std::nullopt, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gtk);
        Write("gtk-3.0", c.gtk);
        plat::DesktopLookForget();
        plat::DesktopLookFromPortal(plat::PortalLook{c.portalContrast, c.portalAnimations});
        EXPECT_EQ(HighContrast(), c.highContrast);
        EXPECT_EQ(Animates(), c.animates);
    }
    // An answer with both fields unsaid replaces the last row's, so with an emptied file the
    // defaults must come back.
    plat::DesktopLookFromPortal(plat::PortalLook{});
    Write("gtk-3.0", "");
    plat::DesktopLookForget();
    EXPECT_FALSE(HighContrast());
    EXPECT_TRUE(Animates());
}

TEST_F(DesktopLookFiles, ASmallStructureIsRefused) {
    HIGHCONTRASTW contrast = {};
    // Four bytes is less than a HIGHCONTRASTW, and both cbSize and the size argument say so.
    contrast.cbSize = 4;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, 4, &contrast, 0));
}

}  // namespace
