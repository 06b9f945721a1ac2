// SPDX-License-Identifier: MIT
// The time source behind GetTickCount and every timer.
#include "kernel/tick_source.h"

#include <win/user.h>


#include <time.h>

namespace plat {

namespace {
bool g_manual = false;
uint64_t g_manualNow = 0;

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}
}  // namespace

uint64_t ClockNow() { return g_manual ? g_manualNow : MonotonicMs(); }
bool ClockIsManual() { return g_manual; }
void ClockUseManual(uint64_t start) {
    g_manual = true;
    g_manualNow = start;
}
void ClockAdvance(uint32_t ms) { g_manualNow += ms; }
void ClockUseReal() { g_manual = false; }

}  // namespace plat

// The platform's tick count is the low 32 bits of the millisecond clock, so it wraps after about 49.7 days.
DWORD WINAPI GetTickCount(void) { return DWORD(plat::ClockNow() & 0xFFFFFFFFu); }
