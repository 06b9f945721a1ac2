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
// (not a symlink) owned by us; wider permissions on our own folder are narrowed (it lies in a folder that no one
// else may change).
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

// Each note once per process: every object and socket looks its folder up again.
void SayOnce(const std::string& note) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard guard(lock);
    if (said.insert(note).second) std::fprintf(stderr, "pendrall: %s\n", note.c_str());
}

// Whether no other user can replace `folder` or an entry in it: it is a folder owned by us or by root that no
// one else may write, or may write only under the sticky bit (which keeps others from removing what is ours);
// a group of our own may write it. `why` says what is wrong.
bool GuardedFolder(const std::string& folder, std::string* why) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        *why = folder + ": " + std::strerror(errno);
        return false;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    bool sticky = (st.st_mode & S_ISVTX) != 0;
    if (!S_ISDIR(st.st_mode))
        *why = folder + ": not a folder";
    else if (st.st_uid != geteuid() && st.st_uid != 0)
        *why = folder + ": owned by user " + std::to_string(st.st_uid);
    else if (!sticky && ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != getegid())))
        *why = folder + ": mode " + mode + ", writable by others";
    else
        return true;
    return false;
}

// The state folder made where missing (0700, as the base-directory convention asks), and it and every folder
// above it guarded; `why` says what is wrong.
bool GuardedStateHome(const std::string& stateHome, std::string* why) {
    if (stateHome.empty() || stateHome[0] != '/') {
        *why = "no home folder";
        return false;
    }
    if (!GuardedFolder("/", why)) return false;
    std::string path;
    size_t start = 1;
    for (;;) {
        size_t slash = stateHome.find('/', start);
        std::string part = stateHome.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            path += "/" + part;
            if (mkdir(path.c_str(), 0700) == 0) {
                chmod(path.c_str(), 0700);  // a umask may have taken bits from it
            } else if (errno != EEXIST) {
                *why = path + ": " + std::strerror(errno);
                return false;
            }
        }
        if (!path.empty() && !GuardedFolder(path, why)) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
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

std::string RuntimeFolderFrom(const char* xdgRuntimeDir, const std::string& stateHome) {
    std::string runtime;
    if (UsableRuntimeDir(xdgRuntimeDir)) {
        runtime = xdgRuntimeDir;
    } else {
        runtime = stateHome;
        std::string why;
        if (!GuardedStateHome(stateHome, &why)) {
            SayOnce("no private folder of this user for the single-instance rule (" + why + "); the rule is off");
            return {};
        }
        if (xdgRuntimeDir && xdgRuntimeDir[0])
            SayOnce(std::string("ignoring XDG_RUNTIME_DIR=") + xdgRuntimeDir +
                    " (not an absolute folder of this user); using " + stateHome);
    }
    while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    std::string folder = (runtime == "/" ? "" : runtime) + "/pendrall";
    if (!EnsurePrivateFolder(folder)) {
        SayOnce("no private folder of this user for the single-instance rule (" + folder +
                " is not a folder of this user alone); the rule is off");
        return {};
    }
    std::lock_guard guard(g_foldersLock);
    g_folders.insert(folder);
    return folder;
}

std::string RuntimeFolder() { return RuntimeFolderFrom(HostRuntimeDir(), HostStateHome()); }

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
