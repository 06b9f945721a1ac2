// SPDX-License-Identifier: MIT
// The platform's single time source: the monotonic clock, or a manual one under tests.
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds of the time source; 64 bits so that internal deadlines never wrap.
uint64_t ClockNow();
bool ClockIsManual();
void ClockUseManual(uint64_t start);
void ClockAdvance(uint32_t ms);
void ClockUseReal();

}  // namespace plat
