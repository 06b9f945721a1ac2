// SPDX-License-Identifier: MIT
// Start and shutdown of the platform as a whole.
#include "user/startup.h"

#include "backend.h"
#include "kernel/tick_source.h"
#include "user/controls.h"
#include "gdi/gdi_object.h"
#include "gdi/icon.h"
#include "user/input.h"
#include "kernel/instance.h"
#include "user/power.h"
#include "user/message.h"
#include "kernel/module.h"
#include "kernel/runtime_dir.h"
#include "gdi/screen.h"
#include "user/taskbar.h"
#include "user/window.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {
// Opens the display once and keeps the outcome in g_started, g_failed and g_error, from which
// later calls to PlatformStart answer. A failed open is final. PlatformShutdown clears g_started
// only, so a start after it opens the display again.
bool g_started = false;
bool g_failed = false;
std::string g_error;
}  // namespace

bool PlatformStart(std::string* error) {
    if (!g_started && !g_failed) {
        ScreenConfigure();
        if (ActiveBackend().video->open(ScreenWidthPixels(), ScreenHeightPixels(), &g_error)) {
            // Set before the taskbar is created: CreateWindowExW calls PlatformEnsureStarted,
            // which would otherwise come back here and open the display a second time.
            g_started = true;
            ScreenSetPresenting(true);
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
    // The idle inhibit is let go while the display is still open; without a held inhibit this does
    // nothing.
    PowerReleaseAwake();
    RuntimeFoldersRemoveIfEmpty();
    if (g_started) ActiveBackend().video->close();
    g_started = false;
    ScreenSetPresenting(false);
}

}  // namespace plat
