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

BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, LPVOID out, UINT winIni);
void WINAPI SystemIdleTimerReset(void);

#ifdef __cplusplus
}
#endif
