// SPDX-License-Identifier: MIT
// The host table of a POSIX process: its environment and the account database.
#include "sdl_backend.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace plat {

namespace {

const char* Variable(const char* name) { return std::getenv(name); }

std::string AccountHome() {
    std::vector<char> buffer(16384);
    struct passwd entry, *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

const HostBackend kPosixHost{Variable, AccountHome};

}  // namespace plat
