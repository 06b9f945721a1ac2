// SPDX-License-Identifier: MIT
// What a window tells assistive technology about the parts it draws itself: each part's place, role and name,
// and the moments they change.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EVENT_OBJECT_NAMECHANGE 0x800C
#define OBJID_CLIENT ((LONG)0xFFFFFFFC)
#define ROLE_SYSTEM_CLOCK 0x3D

// Says or changes a part of `window` (ids from 1): where it stands in the client area, its role and its name;
// FALSE for a null window, a part id under 1 or a null name. The name is copied.
BOOL WINAPI SetAccessiblePart(HWND window, LONG part, const RECT* rect, DWORD role, LPCWSTR name);
// Tells assistive technology that `child` (a part id, 0 for the window itself) of `window` changed.
void WINAPI NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child);
// TRUE while assistive technology listens; the program builds its parts' names only then.
BOOL WINAPI AccessibilityActive(void);

#ifdef __cplusplus
}
#endif
