// SPDX-License-Identifier: MIT
// The per-user folder that holds the named-mutex lock files and the single-instance socket.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// `<runtime>/pendrall`, made 0700 when missing. Runtime is $XDG_RUNTIME_DIR when it is an absolute folder of
// ours that we may write; else the user's state folder (HostStateHome), made 0700 where missing: a folder that
// only the user can create or change, so that no other user can squat the name first, as anyone could in the
// shared temporary folder. Empty, said once on stderr, when neither gives a folder that is safely ours.
std::string RuntimeFolder();
// The same with the environment given (`xdgRuntimeDir` may be null; `stateHome` is the state folder).
std::string RuntimeFolderFrom(const char* xdgRuntimeDir, const std::string& stateHome);
// At exit: removes each folder handed out above that is empty (never $XDG_RUNTIME_DIR or the state folder
// itself); what other instances still keep there keeps its folder.
void RuntimeFoldersRemoveIfEmpty();

// A file name for an object name that cannot leave its folder: [A-Za-z0-9._-] stay, every other UTF-16 unit
// becomes %XXXX, then `suffix` follows. Encodings longer than `maxLength` keep a prefix and end in '~' and a
// 64-bit hash of the whole name. Empty when `maxLength` leaves no room for that.
std::string SafeFileName(std::u16string_view name, std::string_view suffix, size_t maxLength);

}  // namespace plat
