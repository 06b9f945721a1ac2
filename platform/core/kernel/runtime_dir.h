// SPDX-License-Identifier: MIT
// The per-user folder that holds the named-mutex lock files and the single-instance socket.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// `<runtime>/pendrall`, made 0700 when missing: runtime is $XDG_RUNTIME_DIR when it is an absolute folder of
// ours that we may write, else `/tmp/pendrall-<uid>` (0700). Empty when no folder can be made safe (a symlink,
// not ours, not a folder).
std::string RuntimeFolder();
// The same with the environment and the fallback root given (`xdgRuntimeDir` may be null).
std::string RuntimeFolderFrom(const char* xdgRuntimeDir, const std::string& tmpRoot);

// A file name for an object name that cannot leave its folder: [A-Za-z0-9._-] stay, every other UTF-16 unit
// becomes %XXXX, then `suffix` follows. Encodings longer than `maxLength` keep a prefix and end in '~' and a
// 64-bit hash of the whole name. Empty when `maxLength` leaves no room for that.
std::string SafeFileName(std::u16string_view name, std::string_view suffix, size_t maxLength);

}  // namespace plat
