// SPDX-License-Identifier: MIT
// Test hooks: the manual clock and the idle hook that drives it.
#include <win/testing.h>

#include "kernel/file.h"
#include "kernel/tick_source.h"
#include "user/message.h"

namespace platform_test {

void UseManualClock(uint64_t start) { plat::ClockUseManual(start); }
void AdvanceClock(uint32_t milliseconds) { plat::ClockAdvance(milliseconds); }
void FixLocalTime(const SYSTEMTIME* time) { plat::FileFixLocalTime(time); }
void SetIdleHook(std::function<void()> hook) { plat::MessageSetIdleHook(std::move(hook)); }

}  // namespace platform_test
