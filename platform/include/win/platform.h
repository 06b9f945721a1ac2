// SPDX-License-Identifier: MIT
// Everything the program may call of the platform.
#pragma once

#include "types.h"
#include "kernel.h"
#include "user.h"
#include "gdi.h"
#include "resource.h"
#include "registry.h"
#include "sound.h"
#include "speech.h"
#include "accessibility.h"
#include "power.h"
#include "shell.h"

#ifdef __cplusplus
extern "C" {
#endif

// The program's entry point, called by the platform's launcher.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);

#ifdef __cplusplus
}
#endif
