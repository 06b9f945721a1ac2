// SPDX-License-Identifier: MIT
// The handheld's file system has one root and no drive letters; here it lives below the device folder.
#include "kernel/device_path.h"

#include "kernel/host.h"
#include "formats/utf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Turns device paths into names below one host folder and opens files there. SplitDevicePath is
// the shared gate: it cuts a path into UTF-8 components and refuses "..", and the functions that
// take a path work on the components it returns. DevicePathToHost joins them into one string,
// while OpenDeviceFile walks them one descriptor at a time so that no link below the folder is
// followed. SameDevicePath compares two component lists. Nothing is remembered between calls.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string DeviceFolder() {
    std::string data = HostDataHome();
    return data.empty() ? std::string() : data + "/pendrall/device";
}

bool SplitDevicePath(std::u16string_view path, std::vector<std::string>* components) {
    components->clear();
    size_t start = 0;
    // The bound includes path.size() so that an empty last part ends the loop normally; once `end`
    // reaches the size, `start` becomes size + 1. "\windows\type.wav" yields "", "windows" and
    // "type.wav", and the empty one drops out.
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = path.size();
        std::u16string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == u".") continue;
        // Components before the refused one stay in the vector, so a caller must not use it after
        // false.
        if (part == u"..") return false;
        std::string utf8;
        if (!Utf16ToUtf8(part, utf8)) return false;
        components->push_back(std::move(utf8));
    }
    return true;
}

bool DevicePathToHost(std::string_view folder, std::u16string_view path, std::string* host) {
    std::vector<std::string> components;
    // A path such as "\" leaves no components: it would name the folder itself, not a file in it.
    if (folder.empty() || !SplitDevicePath(path, &components) || components.empty()) return false;
    std::string out(folder);
    for (const std::string& c : components) out += '/' + c;
    *host = std::move(out);
    return true;
}

int OpenDeviceFile(std::string_view folder, std::u16string_view path, std::string* why) {
    std::vector<std::string> components;
    if (folder.empty() || !SplitDevicePath(path, &components) || components.empty()) {
        *why = "no file of the device";
        return -1;
    }
    // What stands at `name` in the folder `dir`, told without following it.
    auto describe = [&](int dir, const std::string& name, int error) {
        // The caller hands in its errno as `error`, because this fstatat may overwrite it.
        struct stat info {};
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            *why = errno == ENOENT || errno == ENOTDIR ? "missing" : std::strerror(errno);
        } else if (S_ISLNK(info.st_mode)) {
            *why = "a symbolic link, which is not followed";
        } else {
            *why = error ? std::strerror(error) : "not a regular file";
        }
    };
    int dir = open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        *why = errno == ENOENT ? "missing" : std::strerror(errno);
        return -1;
    }
    // Each folder is opened relative to the descriptor of the one before, so renaming a folder
    // meanwhile cannot redirect the walk. Only one folder descriptor stays open from step to step.
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        int next = openat(dir, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) describe(dir, components[i], errno == ENOTDIR ? 0 : errno);
        close(dir);
        if (next < 0) return -1;
        dir = next;
    }
    const std::string& name = components.back();
    struct stat info {};
    int fd = -1;
    // Looked at before it is opened: opening a pipe or a device may wait or act.
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        describe(dir, name, 0);
    } else {
        // O_NONBLOCK matters if a pipe took the file's place after the look: open would otherwise
        // wait for a writer.
        fd = openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        // It may have been swapped for something else in between.
        if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            describe(dir, name, fd < 0 ? errno : 0);
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
    close(dir);
    return fd;
}

bool SameDevicePath(std::u16string_view a, std::u16string_view b) {
    std::vector<std::string> x, y;
    if (!SplitDevicePath(a, &x) || !SplitDevicePath(b, &y) || x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        // Lengths are UTF-8 bytes, and checking them first keeps y[i][j] in range. Lower changes
        // only A to Z, so bytes of other characters must match exactly.
        if (x[i].size() != y[i].size()) return false;
        for (size_t j = 0; j < x[i].size(); ++j)
            if (Lower(x[i][j]) != Lower(y[i][j])) return false;
    }
    return true;
}

}  // namespace plat
