// SPDX-License-Identifier: MIT
// The host's folders and the program's own environment variables, read in this one place with one rule: a
// folder variable counts only when it is an absolute path, and the home folder is $HOME when absolute, else
// the account's home folder.
#pragma once

#include <string>

namespace plat {

// The user's home folder; empty when neither $HOME nor the account names an absolute one.
std::string HostHomeFolder();
// $XDG_CONFIG_HOME, else <home>/.config; empty without a home folder.
std::string HostConfigHome();
// $XDG_DATA_HOME, else <home>/.local/share; empty without a home folder.
std::string HostDataHome();
// $XDG_RUNTIME_DIR as set (null when unset); whether it can be used is the runtime folder's decision.
const char* HostRuntimeDir();
// The folder for temporary files shared by all users: $TMPDIR when absolute, else /tmp.
std::string HostTempFolder();
// One of the program's PENDRALL_* variables; null when unset.
const char* HostSetting(const char* name);

}  // namespace plat
