// SPDX-License-Identifier: MIT
// Test hook: a fresh process state, so that tests can run WinMain more than once in one process.
#include <win/testing.h>

#include "gdi/gdi_object.h"
#include "gdi/screen.h"
#include "gdi/text_compose.h"
#include "kernel/instance.h"
#include "user/startup.h"
#include "kernel/tick_source.h"
#include "user/controls.h"
#include "user/input.h"
#include "user/message.h"
#include "user/taskbar.h"
#include "user/window.h"

namespace platform_test {

void ResetPlatform() {
    using namespace plat;
    InstanceStop();
    MessageReset();
    InputReset();
    WindowResetAll();
    TaskbarReset();
    GdiResetAll();
    ClearTextRecord();
    TextCompositionReset();
    ScreenReset();
    ClockUseReal();
    if (PlatformStarted()) {
        TaskbarCreate();
        ControlsRegisterSystemClasses();
    }
}

}  // namespace platform_test
