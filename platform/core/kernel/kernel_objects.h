// SPDX-License-Identifier: MIT
// Kernel objects behind HANDLE: mutexes, the named ones being per-user locks shared between processes.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// The lock file behind a mutex name (`<runtime folder>/<safe name>.lock`); empty when no safe folder exists.
std::string MutexLockPath(const std::u16string& name);
// Open kernel handles of this process.
size_t KernelHandleCount();
// Closes every kernel handle, releasing the locks they hold (test reset).
void KernelResetAll();

}  // namespace plat
