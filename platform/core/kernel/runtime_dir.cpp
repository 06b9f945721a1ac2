// SPDX-License-Identifier: MIT
// The per-user runtime folder and file names made from object names.
#include "kernel/runtime_dir.h"

#include "kernel/host.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Makes `path` a folder that only we can enter, or says why not: an existing entry must be a real folder
// (not a symlink) owned by us; wider permissions on our own folder are narrowed (it lies in a private folder).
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

// Whether `path` in the shared temporary folder is, or is now made, a real folder of ours with mode 0700. One
// that was ever open to others may hold what they put there, so it is passed over, not narrowed; `why` says how.
bool SharedSpaceFolder(const std::string& path, std::string* why) {
    bool made = mkdir(path.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) {
        *why = std::strerror(errno);
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        struct stat link {};
        bool seen = lstat(path.c_str(), &link) == 0;
        *why = seen && S_ISLNK(link.st_mode)    ? "a symbolic link"
               : seen && !S_ISDIR(link.st_mode) ? "not a folder"
                                                : std::strerror(error);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    // A umask may have taken bits from a folder just made.
    if (ok && made && st.st_uid == geteuid() && (st.st_mode & 07777) != 0700 && fchmod(fd, 0700) == 0)
        st.st_mode = (st.st_mode & ~07777) | 0700;
    close(fd);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    if (!ok)
        *why = std::strerror(errno);
    else if (st.st_uid != geteuid())
        *why = "owned by user " + std::to_string(st.st_uid);
    else if ((st.st_mode & 07777) != 0700)
        *why = std::string("mode ") + mode + ", not 0700";
    else
        return true;
    return false;
}

// Each note once per process: every object and socket looks its folder up again.
void SayOnce(const std::string& note) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard guard(lock);
    if (said.insert(note).second) std::fprintf(stderr, "pendrall: %s\n", note.c_str());
}

// The private folder in the shared temporary folder: `pendrall-<uid>`, or where another user made that name
// (or it is not private) the first of `pendrall-<uid>.2` ... `.64` that is ours or can be made. Every instance
// walks the same names and so meets the others in the same folder.
std::string SharedSpaceRoot(const std::string& tmpRoot) {
    constexpr int kNames = 64;
    std::string base = (tmpRoot == "/" ? "" : tmpRoot) + "/pendrall-" + std::to_string(geteuid());
    std::string firstWhy;
    for (int n = 1; n <= kNames; ++n) {
        std::string path = n == 1 ? base : base + "." + std::to_string(n);
        std::string why;
        if (SharedSpaceFolder(path, &why)) {
            if (n > 1) SayOnce(base + " is not a private folder of this user (" + firstWhy + "); using " + path);
            return path;
        }
        if (n == 1) firstWhy = why;
    }
    SayOnce("no private folder of this user can be made in " + tmpRoot + " (" + base + ": " + firstWhy +
            "); the single-instance rule is off");
    return {};
}

std::mutex g_foldersLock;
std::set<std::string> g_folders;  // the folders handed out in this process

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
    bool shared = false;
    if (UsableRuntimeDir(xdgRuntimeDir)) {
        runtime = xdgRuntimeDir;
        while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    } else {
        runtime = SharedSpaceRoot(tmpRoot);
        if (runtime.empty()) return {};
        shared = true;
        if (xdgRuntimeDir && xdgRuntimeDir[0])
            SayOnce(std::string("ignoring XDG_RUNTIME_DIR=") + xdgRuntimeDir +
                    " (not an absolute folder of this user); using " + runtime);
    }
    std::string folder = (runtime == "/" ? "" : runtime) + "/pendrall";
    if (!EnsurePrivateFolder(folder)) return {};
    std::lock_guard guard(g_foldersLock);
    g_folders.insert(folder);
    if (shared) g_folders.insert(runtime);
    return folder;
}

std::string RuntimeFolder() { return RuntimeFolderFrom(HostRuntimeDir(), HostTempFolder()); }

void RuntimeFoldersRemoveIfEmpty() {
    std::lock_guard guard(g_foldersLock);
    // Longest first: a folder goes before the one that holds it. rmdir refuses a folder that is not empty,
    // so another instance's files keep theirs.
    std::vector<std::string> folders(g_folders.begin(), g_folders.end());
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    for (const std::string& folder : folders) rmdir(folder.c_str());
    g_folders.clear();
}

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
