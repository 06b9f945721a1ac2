// SPDX-License-Identifier: MIT
// Start, shutdown and the test reset of the platform as a whole.
#include "platform.h"

#include "backend.h"
#include "clock.h"
#include "controls.h"
#include "gdi_object.h"
#include "icon.h"
#include "input.h"
#include "instance.h"
#include "message.h"
#include "module.h"
#include "screen.h"
#include "taskbar.h"
#include "window.h"

#include <win/testing.h>

#include <cstdio>
#include <cstdlib>

namespace plat {

// Opens the display and builds what depends on it, closes it again, and puts the layers back to a
// fresh state for tests. The outcome of a start is kept in shared flags, so PlatformStart can be
// called repeatedly: while started it does nothing more, and after a failure it returns the stored
// error.
void TaskbarReset();

namespace {
bool g_started = false;
// Not cleared by shutdown or by the test reset, so a failed open is not tried again.
bool g_failed = false;
std::string g_error;
}  // namespace

bool PlatformStart(std::string* error) {
    if (!g_started && !g_failed) {
        // Comes before the open, which needs the configured width and height.
        ScreenConfigure();
        if (SdlVideoBackend().open(ScreenWidthPixels(), ScreenHeightPixels(), &g_error)) {
            g_started = true;
            TaskbarCreate();
            IconSetDesktop(ModuleMain());
            // The system's control classes exist from the start, as on the platform.
            ControlsRegisterSystemClasses();
        } else {
            g_failed = true;
        }
    }
    if (!g_started && error) *error = g_error;
    return g_started;
}

void PlatformEnsureStarted() {
    std::string error;
    if (PlatformStart(&error)) return;
    std::fprintf(stderr, "pendrall: cannot open the display: %s\n", error.c_str());
    std::exit(1);
}

bool PlatformStarted() { return g_started; }

void PlatformShutdown() {
    InstanceStop();
    if (g_started) SdlVideoBackend().close();
    g_started = false;
}

}  // namespace plat

namespace platform_test {

void ResetPlatform() {
    using namespace plat;
    InstanceStop();
    MessageReset();
    InputReset();
    WindowResetAll();
    TaskbarReset();
    GdiResetAll();
    ScreenReset();
    ClockUseReal();
    if (g_started) {
        // The display stayed open through the reset, so PlatformStart would skip these steps.
        TaskbarCreate();
        ControlsRegisterSystemClasses();
    }
}

}  // namespace platform_test
