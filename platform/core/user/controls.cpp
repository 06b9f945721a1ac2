// SPDX-License-Identifier: MIT
// Registration of the platform's control classes.
#include "user/controls.h"

namespace plat {

namespace {

void Register(const char16_t* name, WNDPROC proc) {
    if (WindowFindClass(name)) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

}  // namespace

// Classes live in the window table, which a platform reset empties; so this checks each time.
void ControlsRegisterSystemClasses() {
    Register(u"static", StaticWndProc);
    Register(u"edit", EditWndProc);
    Register(u"button", ButtonWndProc);
    FrameInstall();
}

bool ControlsRegisterShellClasses() {
    ControlsRegisterSystemClasses();
    Register(u"TTBUTTON", TtButtonWndProc);
    return WindowFindClass(u"TTBUTTON") != nullptr;
}

}  // namespace plat
