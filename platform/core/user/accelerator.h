// SPDX-License-Identifier: MIT
// Keyboard accelerators: matching key messages against a table.
#pragma once

#include "formats/res_format.h"

#include <win/user.h>

#include <optional>
#include <span>

namespace plat {

// The command of the first entry that `message` (WM_KEYDOWN/WM_SYSKEYDOWN with a virtual key, or
// WM_CHAR/WM_SYSCHAR with a character, in `key`) triggers with `modifiers` (FSHIFT | FCONTROL | FALT) held.
// Virtual-key entries need all three modifiers to match; character entries match the character, and their
// FALT must match whether Alt is down (WM_SYSCHAR, or FALT held); their Shift and Control are not looked at.
std::optional<WORD> MatchAccelerator(std::span<const res::AccelEntry> table, UINT message, WPARAM key,
                                     BYTE modifiers);

}  // namespace plat
