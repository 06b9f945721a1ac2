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
// Opens the regular file at a device path below `folder` for reading, without blocking and without following a
// symbolic link anywhere below the folder (a link could lead out of it); anything but a regular file is refused
// unopened. -1 with `why` saying what stood in the way ("missing", "not a regular file", ...).
int OpenDeviceFile(std::string_view folder, std::u16string_view path, std::string* why);
// True when both device paths name the same file, comparing ASCII letters without case as the handheld does.
bool SameDevicePath(std::u16string_view a, std::u16string_view b);

}  // namespace plat
