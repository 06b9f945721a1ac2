// SPDX-License-Identifier: MIT
// Files written by the program: host paths from the handheld's or the host's form, and the file handles.
#pragma once

#include <win/kernel.h>

#include <string>
#include <string_view>

namespace plat {

// The host path of a program path: "/..." as it is, "\..." below the device folder; false for anything else
// (relative, "..", or an unpaired surrogate).
bool FileHostPath(std::u16string_view path, std::string* host);
// The platform's error for an errno value.
DWORD FileError(int error);
// The descriptor of a file of CreateFileW, or -1.
int FileDescriptor(HANDLE handle);
// Closes `handle` when it is a file of CreateFileW: true then, false for any other handle.
bool FileCloseHandle(HANDLE handle);
// GetLocalTime gives `time` from now on (null: the host's clock again), for tests.
void FileFixLocalTime(const SYSTEMTIME* time);
// Open file handles of this process.
size_t FileHandleCount();

}  // namespace plat
