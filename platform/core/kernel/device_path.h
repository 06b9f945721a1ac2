// SPDX-License-Identifier: MIT
// Paths of the handheld's file system ("\windows\type.wav"), kept below one folder of the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ${XDG_DATA_HOME:-$HOME/.local/share}/pendrall/device, or empty when neither variable gives an absolute path.
std::string DeviceFolder();
// The components of a device path: backslashes and slashes separate, empty and "." components drop out.
// False for a ".." component (it would climb out of the device folder) or an unpaired surrogate.
bool SplitDevicePath(std::u16string_view path, std::vector<std::string>* components);
// The host file for a device path below `folder`; false when SplitDevicePath refuses it or it names no file.
bool DevicePathToHost(std::string_view folder, std::u16string_view path, std::string* host);
// True when both device paths name the same file, comparing ASCII letters without case as the handheld does.
bool SameDevicePath(std::u16string_view a, std::u16string_view b);

}  // namespace plat
