// SPDX-License-Identifier: MIT
// Writing files: create, write, flush, close, rename without replacing, folders, and the local time. Only what the
// program's records need: no reading, no sharing modes, no overlapped writes.
#include "kernel/file.h"

#include "kernel/device_path.h"
#include "kernel/handle_table.h"
#include "kernel/host.h"
#include "formats/utf.h"

#include <win/kernel.h>
#include <win/shell.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace plat {

namespace {

struct OpenFile {
    int fd = -1;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    explicit OpenFile(int f) : fd(f) {}
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

std::mutex g_lock;
HandleTable<OpenFile> g_files(0x46490000);

DWORD ErrorOf(int error) {
    switch (error) {
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_WRITE_FAULT;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::string DataFolder() {
    std::string data = HostDataHome();
    return data.empty() ? std::string() : data + "/pendrall";
}

// The folder that holds `path`, for syncing the name of a file made or moved there.
void SyncFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= in.size() + (extra == 0 ? 1 : 0)) return false;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        i += size_t(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(char16_t(0xD800 + (code >> 10)));
            out->push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(char16_t(code));
        }
    }
    return true;
}

}  // namespace

bool FileHostPath(std::u16string_view path, std::string* host) {
    if (path.empty()) return false;
    if (path[0] == u'\\') return DevicePathToHost(DeviceFolder(), path, host);
    if (path[0] != u'/') return false;
    std::vector<std::string> components;
    if (!SplitDevicePath(path, &components)) return false;
    std::string out;
    for (const std::string& c : components) out += '/' + c;
    *host = out.empty() ? "/" : out;
    return true;
}

bool FileCloseHandle(HANDLE handle) {
    std::lock_guard lock(g_lock);
    return g_files.remove(reinterpret_cast<uintptr_t>(handle)) != nullptr;
}

size_t FileHandleCount() {
    std::lock_guard lock(g_lock);
    return g_files.size();
}

}  // namespace plat

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
    (void)shareMode, (void)attributes, (void)flags, (void)templateFile;
    std::string host;
    if (!path || !plat::FileHostPath(path, &host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (access != GENERIC_WRITE || (disposition != CREATE_NEW && disposition != CREATE_ALWAYS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    int mode = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (disposition == CREATE_NEW ? O_EXCL : O_TRUNC);
    int fd = open(host.c_str(), mode, 0644);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : plat::ErrorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(plat::g_lock);
    return reinterpret_cast<HANDLE>(plat::g_files.insert(std::make_unique<plat::OpenFile>(fd)));
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPVOID overlapped) {
    (void)overlapped;
    if (written) *written = 0;
    std::lock_guard lock(plat::g_lock);
    plat::OpenFile* open = plat::g_files.get(reinterpret_cast<uintptr_t>(file));
    if (!open) return plat::Fail(ERROR_INVALID_HANDLE);
    const char* at = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < size) {
        ssize_t n = write(open->fd, at + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (written) *written = done;
            return plat::Fail(plat::ErrorOf(errno));
        }
        done += DWORD(n);
    }
    if (written) *written = done;
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
    std::lock_guard lock(plat::g_lock);
    plat::OpenFile* open = plat::g_files.get(reinterpret_cast<uintptr_t>(file));
    if (!open) return plat::Fail(ERROR_INVALID_HANDLE);
    return fsync(open->fd) == 0 ? TRUE : plat::Fail(plat::ErrorOf(errno));
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
    std::string host;
    if (!path || !plat::FileHostPath(path, &host)) return plat::Fail(ERROR_PATH_NOT_FOUND);
    if (unlink(host.c_str()) != 0) return plat::Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : plat::ErrorOf(errno));
    return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
    (void)attributes;
    std::string host;
    if (!path || !plat::FileHostPath(path, &host)) return plat::Fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(host.c_str(), 0700) != 0) return plat::Fail(plat::ErrorOf(errno));
    return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    std::string from, to;
    if (!existing || !target || !plat::FileHostPath(existing, &from) || !plat::FileHostPath(target, &to))
        return plat::Fail(ERROR_PATH_NOT_FOUND);
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        if (rename(from.c_str(), to.c_str()) != 0) return plat::Fail(plat::ErrorOf(errno));
    } else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // One step that never replaces a file, as the platform's move is. A file system without it gets a hard
        // link (it too appears whole and never replaces one) and the old name's removal, a moment apart.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return plat::Fail(plat::ErrorOf(errno));
        if (link(from.c_str(), to.c_str()) != 0) return plat::Fail(plat::ErrorOf(errno));
        unlink(from.c_str());
    }
    if (flags & MOVEFILE_WRITE_THROUGH) plat::SyncFolderOf(to);
    return TRUE;
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    struct timeval now {};
    gettimeofday(&now, nullptr);
    struct tm local {};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    time->wYear = WORD(local.tm_year + 1900);
    time->wMonth = WORD(local.tm_mon + 1);
    time->wDayOfWeek = WORD(local.tm_wday);
    time->wDay = WORD(local.tm_mday);
    time->wHour = WORD(local.tm_hour);
    time->wMinute = WORD(local.tm_min);
    time->wSecond = WORD(local.tm_sec);
    time->wMilliseconds = WORD(now.tv_usec / 1000);
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create) {
    (void)owner;
    if (!path || folder != CSIDL_APPDATA) return plat::Fail(ERROR_INVALID_PARAMETER);
    path[0] = 0;
    std::string host = plat::DataFolder();
    std::u16string wide;
    if (host.empty() || !plat::Utf8ToUtf16(host, &wide) || wide.size() >= MAX_PATH)
        return plat::Fail(ERROR_PATH_NOT_FOUND);
    if (create && !plat::MakeFolders(host)) return plat::Fail(plat::ErrorOf(errno));
    wide.copy(path, wide.size());
    path[wide.size()] = 0;
    return TRUE;
}
