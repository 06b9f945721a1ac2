// SPDX-License-Identifier: MIT
// SHInitExtraControls: the shell's extra control classes, among them the tool-tip check box "TTBUTTON".
#include "user/controls.h"

#include <win/shell.h>

BOOL WINAPI SHInitExtraControls(void) { return plat::ControlsRegisterShellClasses() ? TRUE : FALSE; }
