// SPDX-License-Identifier: MIT
// Files: create or open, write, flush, close, rename without replacing, folders, and the local time. Only what the
// program's records need: no sharing modes, no overlapped writes. Reading, locking and listing are in file_access.cpp.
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

// Implements the Windows-style file calls on top of POSIX descriptors. CreateFileW turns a program
// path into a host path with FileHostPath, opens it and stores the descriptor in g_files under a
// handle; the calls that take a handle look it up there, and an OpenFile closes its descriptor
// when it is destroyed. g_lock guards that table and the fixed time of the tests. Failures are
// left in the last error, largely through FileError's translation of errno.
struct OpenFile {
    int fd = -1;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    explicit OpenFile(int f) : fd(f) {}
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

// WriteFile and FlushFileBuffers hold this for the whole operation, not just the lookup, so
// FileCloseHandle cannot take the file away in the middle. The price is that a slow write or sync
// makes other users of the table wait.
std::mutex g_lock;
HandleTable<OpenFile> g_files(0x46490000);
// Set by the tests: the local time GetLocalTime gives instead of the host's.
bool g_fixedTime = false;
SYSTEMTIME g_fixedLocalTime;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

DWORD ErrorOf(int error) { return FileError(error); }

// An empty result is passed on as empty, so that a caller fails instead of working with
// "/pendrall" at the root of the host.
std::string DataFolder() {
    std::string data = HostDataHome();
    return data.empty() ? std::string() : data + "/pendrall";
}

// The folder that holds `path`, for syncing the name of a file made or moved there.
void SyncFolderOf(const std::string& path) {
    // Syncing a file does not by itself make its directory entry durable, which is why the folder
    // is synced too. For "/a" the slash is at 0 and the part before it would be empty, hence the
    // special case. This is best effort: no failure is reported.
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Creates every missing folder along the path by cutting it at each slash and at its end: "/a/b"
// makes "/a", then "/a/b". Starting at 1 skips the leading slash. On failure errno tells the
// caller why.
bool MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir gives when a plain file has the name, so the last component is
    // checked to be a folder. stat sets no errno for that case, so ENOTDIR is put there for the
    // caller to translate.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) errno = ENOTDIR;
    return S_ISDIR(info.st_mode);
}

bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // The high bits of the lead byte give the number of bytes that follow: 110 means one, 1110
        // two, 11110 three. Anything else, such as a stray continuation byte, is refused.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The last byte of the sequence, at i + extra, must lie inside the string; a single byte
        // always does, so the added 1 keeps the test from refusing it.
        if (extra < 0 || i + extra >= in.size() + (extra == 0 ? 1 : 0)) return false;
        // The mask keeps the lead byte's payload bits. E2 82 AC has extra = 2: E2 & 0F is 2, then
        // adding six bits at a time gives 0x82 and 0x20AC.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        i += size_t(extra) + 1;
        if (code >= 0x10000) {
            // Codes past the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, whose
            // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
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

// An errno value not listed becomes ERROR_WRITE_FAULT. Callers that need a finer answer test errno
// themselves first, as DeleteFileW does to report a missing file rather than a missing path.
DWORD FileError(int error) {
    switch (error) {
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EWOULDBLOCK:
        return ERROR_LOCK_VIOLATION;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// The table keeps ownership of the descriptor: a caller may use it but must not close it.
int FileDescriptor(HANDLE handle) {
    std::lock_guard lock(g_lock);
    OpenFile* open = g_files.get(reinterpret_cast<uintptr_t>(handle));
    return open ? open->fd : -1;
}

// The first character picks the form. A host path is rebuilt from its components, so "//a/./b"
// becomes "/a/b". The root "/" is accepted here, while "\" alone is refused by DevicePathToHost.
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

void FileFixLocalTime(const SYSTEMTIME* time) {
    std::lock_guard lock(g_lock);
    g_fixedTime = time != nullptr;
    if (time) g_fixedLocalTime = *time;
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
    DWORD both = GENERIC_READ | GENERIC_WRITE;
    // Access must be exactly read, write or both; zero or any further bit is refused, as is any
    // other disposition.
    if ((access & ~both) || !access ||
        (disposition != CREATE_NEW && disposition != CREATE_ALWAYS && disposition != OPEN_EXISTING)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    // O_RDWR is a value of its own rather than the two other modes combined, so the three cases
    // are told apart.
    int mode = access == both ? O_RDWR : access == GENERIC_READ ? O_RDONLY : O_WRONLY;
    // Non-blocking, so that a FIFO in a file's place is refused below instead of waiting for a reader.
    mode |= O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // O_EXCL makes the check for an existing file and the creation one step. With OPEN_EXISTING
    // neither line adds a flag, so a missing file fails.
    if (disposition == CREATE_NEW) mode |= O_CREAT | O_EXCL;
    if (disposition == CREATE_ALWAYS) mode |= O_CREAT | O_TRUNC;
    int fd = open(host.c_str(), mode, 0644);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : plat::ErrorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The flag was needed only for the open; the handle is used in ordinary blocking mode from
    // here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::lock_guard lock(plat::g_lock);
    return reinterpret_cast<HANDLE>(plat::g_files.insert(std::make_unique<plat::OpenFile>(fd)));
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPVOID overlapped) {
    (void)overlapped;
    if (written) *written = 0;
    std::lock_guard lock(plat::g_lock);
    plat::OpenFile* open = plat::g_files.get(reinterpret_cast<uintptr_t>(file));
    // The standard error handle is not in the table, so it is recognised by value and mapped to
    // descriptor 2.
    int fd = open ? open->fd : file == GetStdHandle(STD_ERROR_HANDLE) ? 2 : -1;
    if (fd < 0) return plat::Fail(ERROR_INVALID_HANDLE);
    const char* at = static_cast<const char*>(data);
    DWORD done = 0;
    // write may take fewer bytes than asked: if 6 of 10 go out, the next round sends 4 from at +
    // 6. A signal before any byte was written only repeats the call. A size of zero succeeds
    // without calling write.
    while (done < size) {
        ssize_t n = write(fd, at + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The caller learns how much went out before the failure.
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
    // Only handles from CreateFileW are accepted, so flushing the standard error handle fails
    // here.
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
    // Makes one level only: a missing parent gives ERROR_PATH_NOT_FOUND, and a name already taken
    // gives ERROR_ALREADY_EXISTS. The folder is open to its owner alone.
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
    // Only the target's folder is synced, and only after the move, so that the new name is what
    // reaches the disk.
    if (flags & MOVEFILE_WRITE_THROUGH) plat::SyncFolderOf(to);
    return TRUE;
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    {
        // The inner block releases the lock before the host's clock is read.
        std::lock_guard lock(plat::g_lock);
        if (plat::g_fixedTime) {
            *time = plat::g_fixedLocalTime;
            return;
        }
    }
    // Seconds and milliseconds come from one reading, so they belong together; two readings could
    // straddle a second.
    struct timeval now {};
    gettimeofday(&now, nullptr);
    struct tm local {};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // struct tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1: 125
    // and 0 become 2025 and 1. Both count weekdays from Sunday as 0.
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
    // Cleared first, so the failures before the name is copied leave an empty string.
    path[0] = 0;
    std::string host = plat::DataFolder();
    std::u16string wide;
    if (host.empty()) return plat::Fail(ERROR_PATH_NOT_FOUND);
    if (!plat::Utf8ToUtf16(host, &wide)) return plat::Fail(ERROR_INVALID_NAME);
    // On failure the caller still gets as much of the name as fits, to say which folder could not be used.
    size_t shown = wide.size() < MAX_PATH ? wide.size() : MAX_PATH - 1;
    wide.copy(path, shown);
    path[shown] = 0;
    if (wide.size() >= MAX_PATH) return plat::Fail(ERROR_FILENAME_EXCED_RANGE);
    // A "." or ".." component is refused, as every path of the program's files is.
    if ((host + "/").find("/./") != std::string::npos || (host + "/").find("/../") != std::string::npos)
        return plat::Fail(ERROR_INVALID_NAME);
    // Without `create` the name is given without checking that the folder exists.
    if (create && !plat::MakeFolders(host)) return plat::Fail(plat::ErrorOf(errno));
    return TRUE;
}

// Standard error is the only stream offered. Its handle is a fixed value never entered in g_files;
// WriteFile compares against it when its table lookup finds nothing.
HANDLE WINAPI GetStdHandle(DWORD which) {
    if (which != STD_ERROR_HANDLE) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(uintptr_t(0x46450000));
}
