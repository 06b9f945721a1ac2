// SPDX-License-Identifier: MIT
// The per-user folder that holds the named-mutex lock files and the single-instance socket.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// `<runtime>/pendrall`, made 0700 when missing. Runtime is $XDG_RUNTIME_DIR when it is an absolute folder of
// ours that we may write; else a private folder in the temporary folder (HostTempFolder): `pendrall-<uid>` when
// it is a real folder of ours with mode 0700 (made so when missing), else the first of `pendrall-<uid>.2` to
// `.64` that is or can be made one, said once on stderr, so that every instance of ours meets in the same folder
// whatever another user made. Empty when no folder can be made safe.
std::string RuntimeFolder();
// The same with the environment and the temporary folder given (`xdgRuntimeDir` may be null).
std::string RuntimeFolderFrom(const char* xdgRuntimeDir, const std::string& tmpRoot);
// At exit: removes each folder handed out above (the private temporary one included, never $XDG_RUNTIME_DIR)
// that is empty; what other instances still keep there keeps its folder.
void RuntimeFoldersRemoveIfEmpty();

// A file name for an object name that cannot leave its folder: [A-Za-z0-9._-] stay, every other UTF-16 unit
// becomes %XXXX, then `suffix` follows. Encodings longer than `maxLength` keep a prefix and end in '~' and a
// 64-bit hash of the whole name. Empty when `maxLength` leaves no room for that.
std::string SafeFileName(std::u16string_view name, std::string_view suffix, size_t maxLength);

}  // namespace plat
