// SPDX-License-Identifier: MIT
// The per-user registry file behind the Reg* functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// ${XDG_CONFIG_HOME:-$HOME/.config}/pendrall/hkcu.reg, read from the environment at each call; empty when
// neither names a folder.
std::string RegistryFilePath();
// A fresh process state: closes every open key, forgets the parsed file, the changes still waiting for the lock
// and which faults were already reported.
void RegistryReset();
// How many times this process has read and parsed the file (it is kept while it stays the same).
size_t RegistryFileReads();
// How long a save waits for the lock that another process holds before it fails.
inline constexpr uint64_t kSaveLockWaitMs = 2000;

}  // namespace plat
