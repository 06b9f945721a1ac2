// SPDX-License-Identifier: MIT
// The registry of the current user, kept in one REGEDIT4 file that every access reads afresh.
//
// Open keys hold only their path. A query reads the file; a change reads, modifies and rewrites it under an
// advisory lock (flock on a lock file beside it), through a temporary file, fsync, rename and fsync of the
// folder, so that concurrent writers never lose each other's values and a crash leaves the old or the new file.
#include "registry/registry.h"

#include "formats/regedit.h"
#include "kernel/handle_table.h"
#include "kernel/host.h"
#include "kernel/utf.h"

#include <win/kernel.h>
#include <win/registry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr char kRootPath[] = "HKEY_CURRENT_USER";

struct OpenKey {
    std::string path;
};

HandleTable<OpenKey>& OpenKeys() {
    static HandleTable<OpenKey> table(0x6B650000);
    return table;
}

// A damaged file is reported once per state of it, so a file edited into another damaged state is reported again.
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    bool operator==(const FileState& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::unordered_map<std::string, FileState>& ReportedDamage() {
    static std::unordered_map<std::string, FileState> reported;
    return reported;
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; false when the kernel reports an error (for a written file, a lost write).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_;
};

LONG ErrorFromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

struct Paths {
    std::string base;    // the configuration folder
    std::string folder;  // ours, inside it
    std::string file;
    std::string lock;
};

bool GetPaths(Paths& paths) {
    paths.base = HostConfigHome();
    if (paths.base.empty()) return false;
    paths.folder = paths.base + "/pendrall";
    paths.file = paths.folder + "/hkcu.reg";
    paths.lock = paths.file + ".lock";
    return true;
}

void ReportDamage(const std::string& path, const struct stat& info, const std::string& reason) {
    FileState state{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    auto [it, added] = ReportedDamage().emplace(path, state);
    if (!added && it->second == state) return;
    it->second = state;
    std::fprintf(stderr, "pendrall: settings file %s is damaged (%s); using defaults\n", path.c_str(),
                 reason.c_str());
}

// Reads the file into `model`; a missing file is an empty registry. A damaged one (unparsable, too large,
// not a file) is reported once, sets `damaged` and gives ERROR_BADDB.
LONG ReadRegistry(const Paths& paths, RegistryModel& model, bool& damaged) {
    model.Clear();
    damaged = false;
    UniqueFd fd(open(paths.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return ERROR_READ_FAULT;
    std::string reason;
    std::string text;
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
    } else if (static_cast<uintmax_t>(info.st_size) > kRegistryFileLimit) {
        reason = "file too large (" + std::to_string(info.st_size) + " bytes; the limit is " +
                 std::to_string(kRegistryFileLimit) + ")";
    } else {
        // Read to the end, not to the size fstat gave: the file may have grown since. One byte beyond the
        // limit is enough to refuse it.
        char chunk[65536];
        while (text.size() <= kRegistryFileLimit) {
            ssize_t n = read(fd.get(), chunk, std::min(sizeof chunk, kRegistryFileLimit + 1 - text.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ERROR_READ_FAULT;
            if (n == 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        if (!ParseRegistryText(text, model, &reason) && reason.empty()) reason = "not readable";
    }
    if (!reason.empty()) {
        damaged = true;
        ReportDamage(paths.file, info, reason);
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

bool SyncFolder(const std::string& folder) {
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

// Creates the configuration folder and ours inside it, owner-only, as the base-directory convention asks.
LONG MakeFolders(const Paths& paths) {
    struct stat info;
    if (stat(paths.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return ERROR_SUCCESS;
    for (const std::string* folder : {&paths.base, &paths.folder}) {
        if (mkdir(folder->c_str(), 0700) == 0) {
            // The mode is set again because a umask may have taken bits from it.
            if (chmod(folder->c_str(), 0700) != 0) return ErrorFromErrno(errno);
            std::string parent = folder->substr(0, folder->rfind('/'));
            SyncFolder(parent.empty() ? "/" : parent);
        } else if (errno != EEXIST) {
            return ErrorFromErrno(errno);
        }
    }
    return ERROR_SUCCESS;
}

// Renames the damaged file to <file>.bad-<local time>, with a counter when that name is taken.
LONG MoveAside(const Paths& paths) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = paths.file + ".bad-" + stamp;
    struct stat info;
    for (int n = 2; lstat(target.c_str(), &info) == 0; ++n) {
        if (n > 1000) return ERROR_WRITE_FAULT;
        target = paths.file + ".bad-" + stamp + "-" + std::to_string(n);
    }
    if (rename(paths.file.c_str(), target.c_str()) != 0) return ErrorFromErrno(errno);
    ReportedDamage().erase(paths.file);
    std::fprintf(stderr, "pendrall: moved damaged settings file to %s\n", target.c_str());
    return ERROR_SUCCESS;
}

LONG WriteAtomically(const Paths& paths, const std::string& text) {
    std::string temporary = paths.file + ".tmp";
    // Whatever a killed writer or anyone else left under that name (a file of another mode, a link) goes
    // first, so that the file written is always a new one of our own.
    unlink(temporary.c_str());
    UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return ErrorFromErrno(errno);
    auto fail = [&](int error) {
        fd.Close();
        unlink(temporary.c_str());
        return ErrorFromErrno(error);
    };
    // The mode is set again because a umask may have taken bits from it.
    if (fchmod(fd.get(), 0600) != 0) return fail(errno);
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        done += static_cast<size_t>(n);
    }
    if (fsync(fd.get()) != 0) return fail(errno);
    if (!fd.Close()) return fail(errno);
    if (rename(temporary.c_str(), paths.file.c_str()) != 0) return fail(errno);
    return SyncFolder(paths.folder) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// Read-modify-write under the lock. `change` returns true when the model must be written. A damaged file is
// moved aside and replaced when `replaceDamaged`; otherwise it is left alone and nothing is written.
LONG Update(const Paths& paths, bool replaceDamaged, const std::function<bool(RegistryModel&)>& change) {
    LONG result = MakeFolders(paths);
    if (result != ERROR_SUCCESS) return result;
    UniqueFd lock(open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) return ErrorFromErrno(errno);
    while (flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return ErrorFromErrno(errno);
    }
    RegistryModel model;
    bool damaged;
    result = ReadRegistry(paths, model, damaged);
    if (damaged && !replaceDamaged) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS && !damaged) return result;
    if (!change(model)) return ERROR_SUCCESS;
    std::string text = SerializeRegistry(model);
    if (text.size() > kRegistryFileLimit) return ERROR_OUTOFMEMORY;
    if (damaged && (result = MoveAside(paths)) != ERROR_SUCCESS) return result;
    return WriteAtomically(paths, text);
}

// The path of an open key, or of the predefined root.
LONG KeyPath(HKEY key, std::string& path) {
    if (key == HKEY_CURRENT_USER) {
        path = kRootPath;
        return ERROR_SUCCESS;
    }
    OpenKey* open = OpenKeys().get(reinterpret_cast<uintptr_t>(key));
    if (!open) return ERROR_INVALID_HANDLE;
    path = open->path;
    return ERROR_SUCCESS;
}

// A name as UTF-8, read no further than `limit` units: false when longer, not valid UTF-16, or holding a
// control character (the file's quoted form has no escape for those).
bool NameToUtf8(LPCWSTR name, size_t limit, std::string& out) {
    out.clear();
    if (!name) return true;
    size_t length = 0;
    while (length <= limit && name[length] != 0) ++length;
    if (length > limit) return false;
    std::u16string_view view(name, length);
    for (char16_t c : view) {
        if (c < 0x20) return false;
    }
    return Utf16ToUtf8(view, out);
}

// A relative key path, backslash-separated: no empty component, each within the platform's name limit.
LONG SubKeyToUtf8(LPCWSTR subKey, std::string& out) {
    constexpr size_t kPathLimit = 32767;  // longer texts are not scanned at all
    if (!NameToUtf8(subKey, kPathLimit, out)) return ERROR_INVALID_PARAMETER;
    if (out.empty()) return ERROR_SUCCESS;
    std::u16string_view view(subKey, std::char_traits<char16_t>::length(subKey));
    size_t start = 0;
    for (;;) {
        size_t end = view.find(u'\\', start);
        size_t length = (end == std::u16string_view::npos ? view.size() : end) - start;
        if (length == 0 || length > kRegistryKeyNameLimit) return ERROR_INVALID_PARAMETER;
        if (end == std::u16string_view::npos) return ERROR_SUCCESS;
        start = end + 1;
    }
}

// The path of `subKey` below the open key `key`.
LONG FullKeyPath(HKEY key, LPCWSTR subKey, std::string& path) {
    std::string relative;
    LONG status = KeyPath(key, path);
    if (status != ERROR_SUCCESS) return status;
    if ((status = SubKeyToUtf8(subKey, relative)) != ERROR_SUCCESS) return status;
    if (!relative.empty()) path += "\\" + relative;
    return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryFilePath() {
    Paths paths;
    return GetPaths(paths) ? paths.file : std::string();
}

void RegistryReset() {
    OpenKeys().clear();
    ReportedDamage().clear();
}

}  // namespace plat

using namespace plat;

// The file's key is created by the first access that finds it missing, a read included; a damaged file is
// left alone until a value is written, and its keys count as existing.
LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                            REGSAM access, LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition) {
    (void)className, (void)access, (void)security;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Volatile keys are not kept: every key here outlives the process.
    if (reserved != 0 || options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    std::string path;
    LONG status = FullKeyPath(key, subKey, path);
    if (status != ERROR_SUCCESS) return status;

    Paths paths;
    if (!GetPaths(paths)) return ERROR_ACCESS_DENIED;
    RegistryModel model;
    bool damaged;
    status = ReadRegistry(paths, model, damaged);
    if (status != ERROR_SUCCESS && !damaged) return status;
    bool created = false;
    if (!damaged && !model.KeyExists(path)) {
        status = Update(paths, false, [&](RegistryModel& current) { return created = current.CreateKey(path); });
        if (status != ERROR_SUCCESS) return status;
    }
    *result = reinterpret_cast<HKEY>(OpenKeys().insert(std::make_unique<OpenKey>(OpenKey{path})));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Never writes: a key missing from the file (or no file at all) gives ERROR_FILE_NOT_FOUND. Keys of a damaged
// file count as existing, as they do for RegCreateKeyExW; their queries fail.
LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result) {
    (void)access;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != 0) return ERROR_INVALID_PARAMETER;
    std::string path;
    LONG status = FullKeyPath(key, subKey, path);
    if (status != ERROR_SUCCESS) return status;

    Paths paths;
    if (!GetPaths(paths)) return ERROR_FILE_NOT_FOUND;
    RegistryModel model;
    bool damaged;
    status = ReadRegistry(paths, model, damaged);
    if (status != ERROR_SUCCESS && !damaged) return status;
    if (!damaged && !model.KeyExists(path)) return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(OpenKeys().insert(std::make_unique<OpenKey>(OpenKey{path})));
    return ERROR_SUCCESS;
}

// As on the platform: with no data buffer only the size is reported; a buffer too small is left untouched and
// the call fails with ERROR_MORE_DATA and the size needed.
LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    std::string path, valueName;
    LONG status = KeyPath(key, path);
    if (status != ERROR_SUCCESS) return status;
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    // A name that could never have been stored names no value.
    if (!NameToUtf8(name, kRegistryValueNameLimit, valueName)) return ERROR_FILE_NOT_FOUND;
    Paths paths;
    if (!GetPaths(paths)) return ERROR_FILE_NOT_FOUND;
    RegistryModel model;
    bool damaged;
    if ((status = ReadRegistry(paths, model, damaged)) != ERROR_SUCCESS) return status;
    const RegistryValue* value = model.FindValue(path, valueName);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    DWORD needed = static_cast<DWORD>(value->data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed) std::memcpy(data, value->data.data(), needed);
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

// The key is written again if it vanished from the file since it was opened.
LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    (void)reserved;
    std::string path, valueName;
    LONG status = KeyPath(key, path);
    if (status != ERROR_SUCCESS) return status;
    if ((!data && size) || !NameToUtf8(name, kRegistryValueNameLimit, valueName)) return ERROR_INVALID_PARAMETER;
    // Refused before any copy is made: such a value could never fit in the file.
    if (size > kRegistryFileLimit) return ERROR_OUTOFMEMORY;
    Paths paths;
    if (!GetPaths(paths)) return ERROR_ACCESS_DENIED;
    RegistryValue value{valueName, type, std::vector<uint8_t>(data, data + size)};
    return Update(paths, true, [&](RegistryModel& current) {
        current.SetValue(path, std::move(value));
        return true;
    });
}

LONG WINAPI RegCloseKey(HKEY key) {
    // Closing a predefined key succeeds and changes nothing, as on the platform.
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return OpenKeys().remove(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
