// SPDX-License-Identifier: MIT
// The host's folders and the program's environment, through the backend's host table.
#include "kernel/host.h"

#include "backend.h"

namespace plat {

namespace {

const char* Variable(const char* name) { return ActiveBackend().host->variable(name); }

std::string AbsoluteVariable(const char* name) {
    const char* value = Variable(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The base-directory convention: a relative value is invalid and ignored.
std::string XdgFolder(const char* name, const char* belowHome) {
    std::string folder = AbsoluteVariable(name);
    if (!folder.empty()) return folder;
    std::string home = HostHomeFolder();
    return home.empty() ? std::string() : home + belowHome;
}

}  // namespace

std::string HostHomeFolder() {
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty()) return home;
    home = ActiveBackend().host->accountHome();
    return !home.empty() && home[0] == '/' ? home : std::string();
}

std::string HostConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }
std::string HostDataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }
const char* HostRuntimeDir() { return Variable("XDG_RUNTIME_DIR"); }

std::string HostTempFolder() {
    std::string folder = AbsoluteVariable("TMPDIR");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder.empty() ? std::string("/tmp") : folder;
}
const char* HostSetting(const char* name) { return Variable(name); }

}  // namespace plat
