// SPDX-License-Identifier: MIT
// The two halves as parts a screen reader reads: "Side A, white, 4 minutes 58 seconds left, move 12, running".
// Their names change at once on a press, a pause, a flag or a new game, and at most once a second as a clock
// runs. Nothing is built while no assistive technology listens.
#pragma once

#include <win/platform.h>

#define HALF_PART_A 1
#define HALF_PART_B 2

// Publishes both halves' names and tells of those that changed: `now` for a press, a pause, a flag or a new
// game; otherwise (a tick) only a half whose last report is a second old or more.
void PublishHalves(HWND window, BOOL now);
