// SPDX-License-Identifier: MIT
// Reading, positioning, locking and describing the files CreateFileW opened, and listing a folder.
#include "kernel/file.h"

#include "kernel/handle_table.h"
#include "formats/utf.h"

#include <win/kernel.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Reads, positions, locks and describes open files, and lists folders by pattern. The calls on a
// file handle ask FileDescriptor for its descriptor, refuse -1, make the matching POSIX call and
// translate its outcome. Listings have their own table: FindFirstFileW opens the folder and stores
// a FolderListing, FindNextFileW goes on from where its directory stream stands, and FindClose
// removes it. NextMatch does the filtering for both, and g_findLock guards the table.
struct FolderListing {
    DIR* dir = nullptr;
    std::u16string pattern;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    FolderListing(DIR* d, std::u16string p) : dir(d), pattern(std::move(p)) {}
    ~FolderListing() {
        if (dir) closedir(dir);
    }
};

std::mutex g_findLock;
HandleTable<FolderListing> g_listings(0x46440000);

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The pattern's * matches any run of characters, ? any one.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
    // `star` is the last * seen and `resume` the place in the name where its run currently ends.
    // Characters are compared exactly, so case counts.
    size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the last * swallows one more character and the rest of the pattern is
            // tried again. With "*.wav" and "a.b.wav" the tail is tried at 0, 1 and 2 before it
            // fits at 3.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The name is used up, so anything but stars left in the pattern means no match: "a?" does not
    // match "a".
    return p == pattern.size();
}

// The next entry of `listing` that matches its pattern, or false at the end.
bool NextMatch(FolderListing& listing, LPWIN32_FIND_DATAW found) {
    while (dirent* entry = readdir(listing.dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // A name that is not UTF-8 cannot be named back to the host: left out.
        std::u16string wide = Utf8ToUtf16Lenient(name);
        // Converting back and comparing shows whether the lenient conversion changed anything.
        // Names of MAX_PATH units or more are skipped too, so that the copy below has room for its
        // terminator.
        std::string back;
        if (!Utf16ToUtf8(wide, back) || back != name || wide.size() >= MAX_PATH || !Matches(listing.pattern, wide))
            continue;
        *found = WIN32_FIND_DATAW{};
        struct stat info {};
        // A link is described as itself, not as its target. If the entry vanished since readdir,
        // it is still returned, with attributes and size zero.
        if (fstatat(dirfd(listing.dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            found->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            // The size is split into 32-bit halves: 5 GiB, 0x140000000, gives low 0x40000000 and
            // high 1.
            found->nFileSizeLow = DWORD(info.st_size);
            found->nFileSizeHigh = DWORD(uint64_t(info.st_size) >> 32);
        }
        wide.copy(found->cFileName, wide.size());
        found->cFileName[wide.size()] = 0;
        return true;
    }
    return false;
}

}  // namespace

}  // namespace plat

BOOL WINAPI ReadFile(HANDLE file, LPVOID data, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    (void)overlapped;
    if (read) *read = 0;
    int fd = plat::FileDescriptor(file);
    if (fd < 0) return plat::Fail(ERROR_INVALID_HANDLE);
    ssize_t n = 0;
    // One successful read is enough, so fewer bytes than asked may arrive. At the end of the file
    // the call succeeds with a count of zero.
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return plat::Fail(ERROR_READ_FAULT);
    if (read) *read = DWORD(n);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    int fd = plat::FileDescriptor(file);
    // This also bounds the index into `whence` below; method is unsigned, so one comparison does
    // it.
    if (fd < 0 || method > FILE_END) {
        SetLastError(fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high half, the low half is taken as unsigned, or its sign would overwrite the high
    // bits. Without one it is signed: the bits 0x80000000 alone mean -2147483648, but with a high
    // half of 0 they mean +2147483648.
    int64_t offset = distanceHigh ? (int64_t(*distanceHigh) << 32) | uint32_t(distance) : int64_t(distance);
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t at = lseek(fd, off_t(offset), whence[method]);
    if (at < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = LONG(uint64_t(at) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, so the last error is
    // cleared to let the caller tell success from failure.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(at));
}

BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lowBytes, DWORD highBytes,
                       LPOVERLAPPED overlapped) {
    (void)reserved, (void)lowBytes, (void)highBytes, (void)overlapped;
    int fd = plat::FileDescriptor(file);
    if (fd < 0) return plat::Fail(ERROR_INVALID_HANDLE);
    // flock covers the whole file, so the byte range asked for plays no part. The lock belongs to
    // the open file rather than the process: two handles from separate CreateFileW calls on one
    // file can conflict even here. Without LOCKFILE_FAIL_IMMEDIATELY the call waits.
    int operation = (flags & LOCKFILE_EXCLUSIVE_LOCK ? LOCK_EX : LOCK_SH) | (flags & LOCKFILE_FAIL_IMMEDIATELY ? LOCK_NB : 0);
    int result = 0;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? TRUE : plat::Fail(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : plat::FileError(errno));
}

BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    int fd = plat::FileDescriptor(file);
    if (fd < 0 || !information) return plat::Fail(ERROR_INVALID_HANDLE);
    struct stat info {};
    if (fstat(fd, &info) != 0) return plat::Fail(plat::FileError(errno));
    *information = BY_HANDLE_FILE_INFORMATION{};
    information->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    information->nFileSizeLow = DWORD(info.st_size);
    information->nFileSizeHigh = DWORD(uint64_t(info.st_size) >> 32);
    information->nNumberOfLinks = DWORD(info.st_nlink);
    // Inode and device number together identify the file, so two handles on the same file report
    // the same values. The device number is cut to 32 bits.
    information->nFileIndexLow = DWORD(info.st_ino);
    information->nFileIndexHigh = DWORD(uint64_t(info.st_ino) >> 32);
    information->dwVolumeSerialNumber = DWORD(info.st_dev);
    return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    std::string host;
    if (!path || !plat::FileHostPath(path, &host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info {};
    // Unlike the listing, this follows a link and describes its target.
    if (stat(host.c_str(), &info) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : plat::FileError(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
    // A null pattern becomes an empty string, which has no separator and is refused below.
    std::u16string whole = pattern ? pattern : u"";
    // Everything before the last separator is the folder, the rest the pattern: "\windows\*.wav"
    // lists "\windows" for "*.wav". Wildcards in the folder part are not expanded.
    size_t split = whole.find_last_of(u"\\/");
    std::string host;
    if (!found || split == std::u16string::npos || !plat::FileHostPath(whole.substr(0, split), &host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(host.c_str());
    if (!dir) {
        SetLastError(plat::FileError(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The listing owns the directory stream from here, so the return without a match closes it. No
    // lock is needed until the insertion, since no other thread can reach it yet.
    auto listing = std::make_unique<plat::FolderListing>(dir, whole.substr(split + 1));
    if (!plat::NextMatch(*listing, found)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(plat::g_findLock);
    return reinterpret_cast<HANDLE>(plat::g_listings.insert(std::move(listing)));
}

BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW found) {
    // Held through NextMatch, so a FindClose on another thread cannot remove the listing while its
    // stream is being read.
    std::lock_guard lock(plat::g_findLock);
    plat::FolderListing* listing = plat::g_listings.get(reinterpret_cast<uintptr_t>(find));
    if (!listing || !found) return plat::Fail(ERROR_INVALID_HANDLE);
    return plat::NextMatch(*listing, found) ? TRUE : plat::Fail(ERROR_NO_MORE_FILES);
}

BOOL WINAPI FindClose(HANDLE find) {
    std::lock_guard lock(plat::g_findLock);
    return plat::g_listings.remove(reinterpret_cast<uintptr_t>(find)) ? TRUE : plat::Fail(ERROR_INVALID_HANDLE);
}
