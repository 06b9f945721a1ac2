// SPDX-License-Identifier: MIT
// Idle time-outs of the device and its idle countdown.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPI_GETBATTERYIDLETIMEOUT 252
#define SPI_GETEXTERNALIDLETIMEOUT 254
#define SPI_GETWAKEUPIDLETIMEOUT 256
// The desktop's look: its high-contrast theme (out: HIGHCONTRASTW) and whether it animates (out: BOOL, FALSE for
// reduced motion).
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_GETCLIENTAREAANIMATION 0x1042
// Told to every top-level window with WM_SETTINGCHANGE when the desktop's look changes while the program runs.
#define SPI_SETHIGHCONTRAST 0x0043
#define SPI_SETCLIENTAREAANIMATION 0x1043
#define HCF_HIGHCONTRASTON 0x00000001

typedef struct tagHIGHCONTRASTW {
    UINT cbSize;
    DWORD dwFlags;
    LPWSTR lpszDefaultScheme;
} HIGHCONTRASTW;

BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, LPVOID out, UINT winIni);
void WINAPI SystemIdleTimerReset(void);

#ifdef __cplusplus
}
#endif
