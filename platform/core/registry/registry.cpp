// SPDX-License-Identifier: MIT
// The registry of the current user, kept in one REGEDIT4 file that every access reads afresh.
//
// Open keys hold only their path. A query reads the file; a change reads, modifies and rewrites it under an
// advisory lock (flock on a lock file beside it), through a temporary file, fsync, rename and fsync of the
// folder, so that concurrent writers never lose each other's values and a crash leaves the old or the new file.
// A rewrite keeps the comments and blank lines of the file; where the file is a symbolic link, the file it leads
// to is replaced in its own folder and the link stays. A failed save is said once on stderr.
#include "registry/registry.h"

#include "formats/regedit.h"
#include "kernel/handle_table.h"
#include "kernel/host.h"
#include "formats/utf.h"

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

// A file's faults are reported once per state of it, so a file edited into another faulty state is reported again.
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

// The last failed save that was reported, until a save succeeds: a lasting fault is said once, not at every try.
std::string& ReportedSaveFailure() {
    static std::string reported;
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

// The error for `error` (an errno), with what went wrong in `why` for the report.
LONG Failed(int error, const std::string& what, std::string& why) {
    why = what + ": " + std::strerror(error);
    return ErrorFromErrno(error);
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

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Whether this state of the file was reported already; records it as reported.
bool AlreadyReported(const std::string& path, const struct stat& info) {
    FileState state{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    auto [it, added] = ReportedDamage().emplace(path, state);
    if (!added && it->second == state) return true;
    it->second = state;
    return false;
}

void ReportDamage(const std::string& path, const struct stat& info, const std::string& reason) {
    if (AlreadyReported(path, info)) return;
    std::fprintf(stderr, "pendrall: settings file %s is damaged (%s); using defaults\n", path.c_str(),
                 reason.c_str());
}

void ReportBadLines(const std::string& path, const struct stat& info, const RegistryTextReport& report) {
    if (AlreadyReported(path, info)) return;
    for (const std::string& line : report.badLines)
        std::fprintf(stderr, "pendrall: settings file %s: skipped %s\n", path.c_str(), line.c_str());
    if (report.badLineCount > report.badLines.size())
        std::fprintf(stderr, "pendrall: settings file %s: skipped %zu more bad lines\n", path.c_str(),
                     report.badLineCount - report.badLines.size());
}

void ReportSaveFailure(const std::string& path, const std::string& why) {
    std::string said = path + '\n' + why;
    if (ReportedSaveFailure() == said) return;
    ReportedSaveFailure() = said;
    std::fprintf(stderr, "pendrall: cannot save the settings to %s: %s\n", path.c_str(), why.c_str());
}

// How the file read: whole, with lines skipped (the rest is used), or damaged as a whole (defaults are used).
enum class FileHealth { kGood, kBadLines, kDamaged };

// Reads the file into `model`; a missing file is an empty registry. A damaged one (not a file, too large, not
// a settings file) gives ERROR_BADDB. Faults are reported once.
LONG ReadRegistry(const Paths& paths, RegistryModel& model, FileHealth& health) {
    model.Clear();
    health = FileHealth::kGood;
    UniqueFd fd(open(paths.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return ERROR_READ_FAULT;
    RegistryTextReport report;
    if (!S_ISREG(info.st_mode)) {
        report.fault = "not a regular file";
    } else if (static_cast<uintmax_t>(info.st_size) > kRegistryFileLimit) {
        report.fault = "file too large (" + std::to_string(info.st_size) + " bytes; the limit is " +
                       std::to_string(kRegistryFileLimit) + ")";
    } else {
        // Read to the end, not to the size fstat gave: the file may have grown since. One byte beyond the
        // limit is enough to refuse it.
        std::string text;
        char chunk[65536];
        while (text.size() <= kRegistryFileLimit) {
            ssize_t n = read(fd.get(), chunk, std::min(sizeof chunk, kRegistryFileLimit + 1 - text.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ERROR_READ_FAULT;
            if (n == 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        if (!ReadRegistryText(text, model, &report) && report.fault.empty()) report.fault = "not readable";
    }
    if (!report.fault.empty()) {
        health = FileHealth::kDamaged;
        ReportDamage(paths.file, info, report.fault);
        return ERROR_BADDB;
    }
    if (report.badLineCount > 0) {
        health = FileHealth::kBadLines;
        ReportBadLines(paths.file, info, report);
    }
    return ERROR_SUCCESS;
}

bool SyncFolder(const std::string& folder) {
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

// Creates the configuration folder and ours inside it, owner-only, as the base-directory convention asks.
LONG MakeFolders(const Paths& paths, std::string& why) {
    struct stat info;
    if (stat(paths.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return ERROR_SUCCESS;
    for (const std::string* folder : {&paths.base, &paths.folder}) {
        if (mkdir(folder->c_str(), 0700) == 0) {
            // The mode is set again because a umask may have taken bits from it.
            if (chmod(folder->c_str(), 0700) != 0) return Failed(errno, "cannot make the folder " + *folder, why);
            SyncFolder(ParentOf(*folder));
        } else if (errno != EEXIST) {
            return Failed(errno, "cannot make the folder " + *folder, why);
        }
    }
    return ERROR_SUCCESS;
}

// The file a save replaces: the settings file, or where it is a symbolic link (as dotfile managers make them)
// the regular file the link leads to, or the name it leads to while nothing is there, so that the link stays. A
// link to anything else (a device, a pipe, a folder) is replaced itself.
std::string SaveTarget(const std::string& file) {
    // The link's end, named from its real folder (the link's text may climb through "..").
    auto reached = [&](const std::string& path) {
        char* folder = realpath(ParentOf(path).c_str(), nullptr);
        if (!folder) return file;
        std::string real = folder;
        std::free(folder);
        return (real == "/" ? "" : real) + path.substr(path.rfind('/'));
    };
    std::string path = file;
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT || hop == 0) return file;
            struct stat folder;
            return stat(ParentOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? reached(path) : file;
        }
        if (S_ISREG(info.st_mode)) return hop == 0 ? path : reached(path);
        if (!S_ISLNK(info.st_mode)) return file;
        char buffer[4096];
        ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<size_t>(n) == sizeof buffer) return file;
        std::string link(buffer, static_cast<size_t>(n));
        path = link.front() == '/' ? link : ParentOf(path) + "/" + link;
    }
    return file;
}

// A file the user made read-only is theirs to keep as it is: a save does not replace it.
bool ReadOnly(const std::string& target) {
    struct stat info;
    if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return (info.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0;
}

// Keeps what is at `target` under <target>.bad-<local time> (with a counter when that name is taken) before
// a save replaces it: as a second name of the same file where the system allows one, so that `target` is
// never without a file, otherwise by renaming it.
LONG KeepAside(const std::string& file, const std::string& target, FileHealth health, std::string& why) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = target + ".bad-" + stamp;
    struct stat info;
    for (int n = 2; lstat(aside.c_str(), &info) == 0; ++n) {
        if (n > 1000) {
            why = "no free name to keep the old file under";
            return ERROR_WRITE_FAULT;
        }
        aside = target + ".bad-" + stamp + "-" + std::to_string(n);
    }
    if (link(target.c_str(), aside.c_str()) != 0 && rename(target.c_str(), aside.c_str()) != 0)
        return Failed(errno, "cannot keep the old file as " + aside, why);
    ReportedDamage().erase(file);
    if (health == FileHealth::kDamaged)
        std::fprintf(stderr, "pendrall: moved damaged settings file to %s\n", aside.c_str());
    else
        std::fprintf(stderr, "pendrall: kept the settings file with its skipped lines as %s\n", aside.c_str());
    return ERROR_SUCCESS;
}

// Replaces `target` with `text` in one step, through a temporary file in the same folder.
LONG WriteAtomically(const std::string& target, const std::string& text, std::string& why) {
    std::string temporary = target + ".tmp";
    // Whatever a killed writer or anyone else left under that name (a file of another mode, a link) goes
    // first, so that the file written is always a new one of our own.
    unlink(temporary.c_str());
    UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return Failed(errno, "cannot create " + temporary, why);
    auto fail = [&](int error, const char* what) {
        fd.Close();
        unlink(temporary.c_str());
        return Failed(error, what, why);
    };
    // The mode is set again because a umask may have taken bits from it.
    if (fchmod(fd.get(), 0600) != 0) return fail(errno, "cannot set the mode of the new file");
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno, "cannot write the new file");
        done += static_cast<size_t>(n);
    }
    if (fsync(fd.get()) != 0) return fail(errno, "cannot write the new file");
    if (!fd.Close()) return fail(errno, "cannot write the new file");
    if (rename(temporary.c_str(), target.c_str()) != 0) return fail(errno, "cannot put the new file in place");
    if (SyncFolder(ParentOf(target))) return ERROR_SUCCESS;
    why = "the folder's change did not reach the disk";
    return ERROR_WRITE_FAULT;
}

// Read-modify-write under the lock. `change` returns true when the model must be written. A damaged file, or
// one with skipped lines, is kept aside and replaced when `forValue` (a value is written); a key creation
// leaves it as it is and writes nothing.
LONG UpdateFile(const Paths& paths, bool forValue, const std::function<bool(RegistryModel&)>& change,
                std::string& why) {
    LONG result = MakeFolders(paths, why);
    if (result != ERROR_SUCCESS) return result;
    UniqueFd lock(open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) return Failed(errno, "cannot open the lock file " + paths.lock, why);
    while (flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return Failed(errno, "cannot lock " + paths.lock, why);
    }
    RegistryModel model;
    FileHealth health;
    result = ReadRegistry(paths, model, health);
    if (health != FileHealth::kGood && !forValue) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS && health != FileHealth::kDamaged) {
        why = "the file cannot be read";
        return result;
    }
    if (!change(model)) return ERROR_SUCCESS;
    std::string text = SerializeRegistry(model);
    if (text.size() > kRegistryFileLimit) {
        why = "they would take " + std::to_string(text.size()) + " bytes; the limit is " +
              std::to_string(kRegistryFileLimit);
        return ERROR_OUTOFMEMORY;
    }
    std::string target = SaveTarget(paths.file);
    if (ReadOnly(target)) {
        why = target == paths.file ? "the file is read-only" : target + ", which it links to, is read-only";
        return ERROR_ACCESS_DENIED;
    }
    if (health != FileHealth::kGood && (result = KeepAside(paths.file, target, health, why)) != ERROR_SUCCESS)
        return result;
    return WriteAtomically(target, text, why);
}

// A save, whose failure is reported on stderr (once while it lasts).
LONG Update(const Paths& paths, bool forValue, const std::function<bool(RegistryModel&)>& change) {
    std::string why;
    LONG result = UpdateFile(paths, forValue, change, why);
    if (result == ERROR_SUCCESS)
        ReportedSaveFailure().clear();
    else
        ReportSaveFailure(paths.file, why);
    return result;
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
    ReportedSaveFailure().clear();
}

}  // namespace plat

using namespace plat;

// The file's key is created by the first access that finds it missing, a read included; a damaged file, or
// one with skipped lines, is left alone until a value is written, and its keys count as existing (a skipped
// line may have been theirs).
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
    FileHealth health;
    status = ReadRegistry(paths, model, health);
    if (status != ERROR_SUCCESS && health != FileHealth::kDamaged) return status;
    bool created = false;
    if (health == FileHealth::kGood && !model.KeyExists(path)) {
        status = Update(paths, false, [&](RegistryModel& current) { return created = current.CreateKey(path); });
        if (status != ERROR_SUCCESS) return status;
    }
    *result = reinterpret_cast<HKEY>(OpenKeys().insert(std::make_unique<OpenKey>(OpenKey{path})));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Never writes: a key missing from the file (or no file at all) gives ERROR_FILE_NOT_FOUND. Keys of a damaged
// file, or of one with skipped lines, count as existing, as they do for RegCreateKeyExW; in a damaged file
// their queries fail.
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
    FileHealth health;
    status = ReadRegistry(paths, model, health);
    if (status != ERROR_SUCCESS && health != FileHealth::kDamaged) return status;
    if (health == FileHealth::kGood && !model.KeyExists(path)) return ERROR_FILE_NOT_FOUND;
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
    FileHealth health;
    if ((status = ReadRegistry(paths, model, health)) != ERROR_SUCCESS) return status;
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
    Paths paths;
    if (!GetPaths(paths)) return ERROR_ACCESS_DENIED;
    // Refused before any copy is made: such a value could never fit in the file.
    if (size > kRegistryFileLimit) {
        ReportSaveFailure(paths.file, "a value of " + std::to_string(size) + " bytes cannot fit in the file");
        return ERROR_OUTOFMEMORY;
    }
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
