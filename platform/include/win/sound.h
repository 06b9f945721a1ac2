// SPDX-License-Identifier: MIT
// Sound.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_FILENAME 0x00020000L
// This value includes the SND_MEMORY bit (0x00040004 & 0x0004 is nonzero), so telling the two
// apart takes a comparison with the whole value.
#define SND_RESOURCE 0x00040004L

BOOL WINAPI PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

#ifdef __cplusplus
}
#endif
