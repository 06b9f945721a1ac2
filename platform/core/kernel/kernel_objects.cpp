// SPDX-License-Identifier: MIT
// Kernel objects: the thread's last error, and mutexes. A named mutex is an flock on a per-user lock file, so
// "the object already exists" holds across processes and ends when the holder dies, however it dies.
#include "kernel/kernel_objects.h"

#include "kernel/file.h"
#include "kernel/handle_table.h"
#include "kernel/runtime_dir.h"

#include <win/kernel.h>

#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// Opens and locks the file at `path`. -1 when another process holds it (`*heldElsewhere` set) or the file
// cannot be used. A holder unlinks the file before letting go, so a lock won on a file no longer at `path`
// guards nothing and is tried again.
int AcquireLockFile(const std::string& path, bool* heldElsewhere) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            *heldElsewhere = errno == EWOULDBLOCK;
            close(fd);
            return -1;
        }
        struct stat opened {}, named {};
        if (fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    return -1;
}

// One named mutex as this process sees it, shared by all its handles here. It holds the lock when this
// process made the object; a process that found it existing holds a handle but not the lock.
struct NamedMutex {
    std::u16string name;
    std::string path;
    int fd = -1;

    NamedMutex(std::u16string n, std::string p, int f) : name(std::move(n)), path(std::move(p)), fd(f) {}
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex() {
        if (fd < 0) return;
        unlink(path.c_str());  // still locked here, so nobody can win the lock on this file any more
        close(fd);
    }
};

struct KernelObject {
    std::shared_ptr<NamedMutex> named;  // null for an unnamed mutex
};

std::mutex g_lock;
HandleTable<KernelObject> g_handles(0x70000);
std::map<std::u16string, std::weak_ptr<NamedMutex>> g_names;  // object names are case-sensitive

}  // namespace

std::string MutexLockPath(const std::u16string& name) {
    std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    std::string file = SafeFileName(name, ".lock", NAME_MAX);
    return file.empty() ? std::string() : folder + "/" + file;
}

size_t KernelHandleCount() {
    std::lock_guard lock(g_lock);
    return g_handles.size();
}

void KernelResetAll() {
    std::lock_guard lock(g_lock);
    g_handles.clear();
    g_names.clear();
}

}  // namespace plat

using namespace plat;

DWORD WINAPI GetLastError(void) { return t_lastError; }

void WINAPI SetLastError(DWORD error) { t_lastError = error; }

// The initial-owner flag changes nothing: no call here waits on a mutex, and the lock stands for the
// existence of the object, which its creator holds until it closes its last handle.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
    std::lock_guard lock(g_lock);
    auto object = std::make_unique<KernelObject>();
    DWORD result = ERROR_SUCCESS;
    if (name && name[0]) {
        std::u16string key(name);
        auto found = g_names.find(key);
        std::shared_ptr<NamedMutex> named = found != g_names.end() ? found->second.lock() : nullptr;
        if (named) {
            result = ERROR_ALREADY_EXISTS;
        } else {
            std::string path;
            bool heldElsewhere = false;
            int fd = -1;
            // An instance that ends removes the runtime folder once it is empty, which may be just before the
            // lock file is made: the folder is made again and the file tried once more.
            for (int attempt = 0; attempt < 3 && fd < 0 && !heldElsewhere; ++attempt) {
                path = MutexLockPath(key);
                fd = path.empty() ? -1 : AcquireLockFile(path, &heldElsewhere);
                if (fd < 0 && errno != ENOENT) break;
            }
            if (fd < 0 && !heldElsewhere) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            if (heldElsewhere) result = ERROR_ALREADY_EXISTS;
            named = std::make_shared<NamedMutex>(key, path, fd);
            g_names[key] = named;
        }
        object->named = std::move(named);
    }
    HANDLE handle = reinterpret_cast<HANDLE>(g_handles.insert(std::move(object)));
    SetLastError(result);
    return handle;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    if (plat::FileCloseHandle(object)) return TRUE;
    std::lock_guard lock(g_lock);
    std::unique_ptr<KernelObject> owned = g_handles.remove(reinterpret_cast<uintptr_t>(object));
    if (!owned) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (owned->named && owned->named.use_count() == 1) g_names.erase(owned->named->name);
    return TRUE;  // the last handle of a name releases its lock as `owned` goes
}
