// SPDX-License-Identifier: MIT
// Test main: a private, throw-away home for each test process, and SDL's headless drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string g_home;

void MakePrivateHome() {
    char pattern[] = "/tmp/pendrall-test-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_home = pattern;
    for (const char* sub : {"/config", "/data", "/runtime"}) std::filesystem::create_directories(g_home + sub);
    std::filesystem::permissions(g_home + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_home + "/runtime").c_str(), 1);
    // The texts the tests expect are English, whatever language the machine's user has; a test of another
    // language sets its own.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
    // The desktop's theme and speech service are the test's to give, not the developer's.
    unsetenv("GTK_THEME");
    unsetenv("SPEECHD_ADDRESS");
    // So is the session bus, where the desktop's portal and accessibility bus would answer.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Tests that need the real X server ask for it themselves.
    if (!getenv("PENDRALL_TEST_KEEP_DRIVERS")) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    MakePrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
    return result;
}
