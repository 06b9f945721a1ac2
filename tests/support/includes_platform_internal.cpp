// SPDX-License-Identifier: MIT
// Compiled with the program's include path by the boundary test, which expects it not to compile: the
// program cannot reach the platform's internals.
#include "kernel/host.h"
