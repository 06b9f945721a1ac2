// SPDX-License-Identifier: MIT
// The per-user runtime folder and file names made from object names.
#include "kernel/runtime_dir.h"

#include "kernel/host.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Makes `path` a folder that only we can enter, or says why not: an existing entry must be a real folder
// (not a symlink) owned by us; wider permissions on our own folder are narrowed.
bool EnsurePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

// $XDG_RUNTIME_DIR is trusted as the session manager made it, but only when it looks like one of ours.
bool UsableRuntimeDir(const char* dir) {
    if (!dir || dir[0] != '/') return false;
    struct stat st {};
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && access(dir, W_OK | X_OK) == 0;
}

bool KeptAsIs(char16_t c, bool first) {
    if (c == u'.') return !first;  // no hidden files, and never "." or ".."
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-';
}

uint64_t Fnv1a(std::u16string_view name) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char16_t c : name) {
        for (int shift : {0, 8}) {
            h ^= (c >> shift) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

void AppendHex(std::string& out, uint64_t value, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
}

}  // namespace

std::string RuntimeFolderFrom(const char* xdgRuntimeDir, const std::string& tmpRoot) {
    std::string runtime;
    if (UsableRuntimeDir(xdgRuntimeDir)) {
        runtime = xdgRuntimeDir;
        while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    } else {
        runtime = tmpRoot + "/pendrall-" + std::to_string(geteuid());
        if (!EnsurePrivateFolder(runtime)) return {};
    }
    std::string folder = (runtime == "/" ? "" : runtime) + "/pendrall";
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string RuntimeFolder() { return RuntimeFolderFrom(HostRuntimeDir(), "/tmp"); }

std::string SafeFileName(std::u16string_view name, std::string_view suffix, size_t maxLength) {
    std::string encoded;
    for (size_t i = 0; i < name.size(); ++i) {
        if (KeptAsIs(name[i], i == 0)) {
            encoded += char(name[i]);
        } else {
            encoded += '%';
            AppendHex(encoded, name[i], 4);
        }
    }
    if (encoded.empty() && suffix.empty()) return {};
    if (encoded.size() + suffix.size() <= maxLength) return encoded + std::string(suffix);

    constexpr size_t kHashPart = 17;  // '~' and 16 hex digits; '~' never appears in an encoding
    if (maxLength < suffix.size() + kHashPart) return {};
    size_t room = maxLength - suffix.size() - kHashPart;
    size_t keep = 0;
    while (keep < encoded.size()) {
        size_t token = encoded[keep] == '%' ? 5 : 1;  // never cut an escape in two
        if (keep + token > room) break;
        keep += token;
    }
    std::string out = encoded.substr(0, keep) + '~';
    AppendHex(out, Fnv1a(name), 16);
    return out + std::string(suffix);
}

}  // namespace plat
