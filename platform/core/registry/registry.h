// SPDX-License-Identifier: MIT
// The per-user registry file behind the Reg* functions.
#pragma once

#include <string>

namespace plat {

// ${XDG_CONFIG_HOME:-$HOME/.config}/pendrall/hkcu.reg, read from the environment at each call; empty when
// neither names a folder.
std::string RegistryFilePath();
// A fresh process state: closes every open key and forgets which damaged files were already reported.
void RegistryReset();

}  // namespace plat
