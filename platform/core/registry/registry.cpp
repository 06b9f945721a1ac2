// SPDX-License-Identifier: MIT
// The registry of the current user, kept in one REGEDIT4 file.
//
// Open keys hold only their path. The parsed file is kept and read again only when the file changed (its
// identity, size or times); a change reads, modifies and rewrites it under an advisory lock (flock on a lock
// file beside it), through a temporary file, fsync, rename and fsync of the folder, so that concurrent writers
// never lose each other's values and a crash leaves the old or the new file. A rewrite keeps the comments and
// blank lines of the file; where the file is a symbolic link, the file it leads to is replaced in its own folder
// and the link stays. A failed save, and a file that cannot be read, are said once on stderr.
//
// A lock held by another process never blocks the program: once the main loop waits, a change that cannot have
// the lock at once is kept in memory (queries see it, as the platform's own registry keeps a set value in memory
// before it reaches the hive file) and written from the loop's wait within kSaveLockWaitMs; past that the save
// fails, says so once, and the change waits for the next save (or the program's exit).
#include "registry/registry.h"

#include "formats/regedit.h"
#include "kernel/handle_table.h"
#include "kernel/host.h"
#include "formats/utf.h"
#include "kernel/tick_source.h"
#include "kernel/wait_sources.h"

#include <win/kernel.h>
#include <win/registry.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

// What tells one content of a file from another without reading it: its identity, size and times. A file's
// faults are reported once per state of it, so a file edited into another faulty state is reported again.
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
    bool operator==(const FileState& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileState StateOf(const struct stat& info) {
    return FileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::unordered_map<std::string, FileState>& ReportedDamage() {
    static std::unordered_map<std::string, FileState> reported;
    return reported;
}

// The last failed save that was reported, until a save succeeds: a lasting fault is said once, not at every try.
std::string& ReportedSaveFailure() {
    static std::string reported;
    return reported;
}

// The last file that could not be read, and why, until a read succeeds.
std::string& ReportedUnreadable() {
    static std::string reported;
    return reported;
}

// How the file read: whole, with lines skipped (the rest is used), or damaged as a whole (defaults are used).
enum class FileHealth { kGood, kBadLines, kDamaged };

// The file as last read and parsed, kept while its state stays the same.
struct ParsedFile {
    bool valid = false;
    std::string path;
    FileState state{};
    // Written within the file system's clock tick in which it was read, so that a later write of the same size
    // in that tick would leave the state as it is: read again at the next access.
    bool racy = false;
    RegistryModel model;
    FileHealth health = FileHealth::kGood;
    LONG result = ERROR_SUCCESS;
};

ParsedFile& Parsed() {
    static ParsedFile parsed;
    return parsed;
}

std::atomic<size_t> g_fileReads{0};

// One change a save makes: a key made, a value set (which makes its key too), or a value removed.
struct Change {
    std::string path;
    std::optional<RegistryValue> value;
    bool remove = false;  // `value` names the value to remove
};

// In the view of pending changes a removed value stands as a value of this type, which hides the file's.
constexpr uint32_t kRemovedType = 0xFFFFFFFFu;

// Whether `change` altered `model` (the file's, or the pending view when `view`).
bool Apply(RegistryModel& model, const Change& change, bool view = false) {
    if (!change.value) return model.CreateKey(change.path);
    if (change.remove && !view) return model.DeleteValue(change.path, change.value->name);
    if (change.remove) {
        model.SetValue(change.path, RegistryValue{change.value->name, kRemovedType, {}});
        return true;
    }
    model.SetValue(change.path, *change.value);
    return true;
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
    FileState state = StateOf(info);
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

// A file that exists but cannot be read (its permissions, a loop of symbolic links, a read error): its settings
// are unknown, so the defaults hold and no save may replace it. Said once while it lasts.
LONG Unreadable(const std::string& path, int error) {
    std::string said = path + '\n' + std::strerror(error);
    if (ReportedUnreadable() != said) {
        ReportedUnreadable() = said;
        std::fprintf(stderr, "pendrall: settings file %s cannot be read (%s); using defaults\n", path.c_str(),
                     std::strerror(error));
    }
    return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
}

const RegistryModel& EmptyModel() {
    static const RegistryModel empty;
    return empty;
}

// Reads the open file `fd`, whose state is `info`, into `model`.
LONG ReadOpenFile(const Paths& paths, int fd, const struct stat& info, RegistryModel& model,
                  FileHealth& health) {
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
            ssize_t n = read(fd, chunk, std::min(sizeof chunk, kRegistryFileLimit + 1 - text.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Unreadable(paths.file, errno);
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

// Reads the file (or takes it as last parsed, when its state has not changed since) and points `model` at it,
// until the next read; a missing file is an empty registry. A damaged one (not a file, too large, not a
// settings file) gives ERROR_BADDB. Faults are reported once.
LONG ReadRegistry(const Paths& paths, const RegistryModel*& model, FileHealth& health) {
    ParsedFile& parsed = Parsed();
    model = &EmptyModel();
    health = FileHealth::kGood;
    struct stat seen;
    if (stat(paths.file.c_str(), &seen) != 0) {
        parsed.valid = false;
        if (errno == ENOENT || errno == ENOTDIR) {
            ReportedUnreadable().clear();
            return ERROR_SUCCESS;
        }
        return Unreadable(paths.file, errno);
    }
    if (parsed.valid && !parsed.racy && parsed.path == paths.file && parsed.state == StateOf(seen)) {
        model = &parsed.model;
        health = parsed.health;
        return parsed.result;
    }
    parsed.valid = false;
    parsed.model.Clear();
    model = &parsed.model;
    // The coarse clock is the one the file system stamps files with.
    struct timespec readAt {};
    clock_gettime(CLOCK_REALTIME_COARSE, &readAt);
    UniqueFd fd(open(paths.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;
        return Unreadable(paths.file, errno);
    }
    ReportedUnreadable().clear();
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return Unreadable(paths.file, errno);
    ++g_fileReads;
    LONG result = ReadOpenFile(paths, fd.get(), info, parsed.model, health);
    if (S_ISREG(info.st_mode) && result != ERROR_READ_FAULT) {
        parsed.valid = true;
        parsed.path = paths.file;
        parsed.state = StateOf(info);
        parsed.racy = !Before(info.st_mtim, readAt);
        parsed.health = health;
        parsed.result = result;
    }
    return result;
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

// Read-modify-write under the lock, taken without waiting: ERROR_LOCK_VIOLATION while another process holds it.
// Nothing is written when no change alters the file. A damaged file, or one with skipped lines, is kept aside
// and replaced when a change sets a value; a key creation alone leaves it as it is and writes nothing.
LONG UpdateFile(const Paths& paths, const std::vector<Change>& changes, std::string& why) {
    LONG result = MakeFolders(paths, why);
    if (result != ERROR_SUCCESS) return result;
    UniqueFd lock(open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) return Failed(errno, "cannot open the lock file " + paths.lock, why);
    while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            why = "the lock file " + paths.lock + " is held by another process";
            return ERROR_LOCK_VIOLATION;
        }
        if (errno != EINTR) return Failed(errno, "cannot lock " + paths.lock, why);
    }
    bool forValue = std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.value.has_value(); });
    const RegistryModel* read = nullptr;
    FileHealth health;
    result = ReadRegistry(paths, read, health);
    if (health != FileHealth::kGood && !forValue) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS && health != FileHealth::kDamaged) {
        why = "the file cannot be read, and a save would lose what it holds";
        return result;
    }
    RegistryModel model = *read;
    bool changed = false;
    for (const Change& change : changes) changed = Apply(model, change) || changed;
    if (!changed) return ERROR_SUCCESS;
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
    Parsed().valid = false;  // whatever happens next, the file is read again
    if (health != FileHealth::kGood && (result = KeepAside(paths.file, target, health, why)) != ERROR_SUCCESS)
        return result;
    return WriteAtomically(target, text, why);
}

// Changes not yet in the file because another process held its lock.
struct PendingSaves {
    Paths paths;
    std::vector<Change> changes;
    RegistryModel view;      // the changes alone, which queries look at before the file
    bool retrying = false;   // the main loop's wait tries the lock again
    uint64_t deadline = 0;   // ClockNow() at which that gives up
    uint64_t nextTry = 0;
};

PendingSaves& Pending() {
    static PendingSaves pending;
    return pending;
}

constexpr uint64_t kSaveRetryMs = 25;

void ForgetPending() {
    PendingSaves& pending = Pending();
    pending.changes.clear();
    pending.view.Clear();
    pending.retrying = false;
}

void PrepareSaveRetry(WaitList& list);
void DispatchSaveRetry(const WaitList& list);
const WaitSource kSaveRetrySource{PrepareSaveRetry, DispatchSaveRetry};

// One try at writing every pending change. Done (written, or failed for another reason than the lock, which
// drops them as a failed save always did) ends the pending state and says a failure once.
LONG TryPending() {
    PendingSaves& pending = Pending();
    std::string why;
    LONG result = UpdateFile(pending.paths, pending.changes, why);
    if (result == ERROR_LOCK_VIOLATION) return result;
    if (result == ERROR_SUCCESS)
        ReportedSaveFailure().clear();
    else
        ReportSaveFailure(pending.paths.file, why);
    ForgetPending();
    WaitSourceRemove(&kSaveRetrySource);
    return result;
}

void SayLockHeld() {
    const PendingSaves& pending = Pending();
    ReportSaveFailure(pending.paths.file, "the lock file " + pending.paths.lock +
                                              " is held by another process; the settings are kept for the next save");
}

void PrepareSaveRetry(WaitList& list) {
    const PendingSaves& pending = Pending();
    if (!pending.retrying) return;
    uint64_t now = ClockNow(), due = std::min(pending.nextTry, pending.deadline);
    list.Narrow(due <= now ? 0 : int(due - now));
}

void DispatchSaveRetry(const WaitList&) {
    PendingSaves& pending = Pending();
    uint64_t now = ClockNow();
    if (!pending.retrying || now < std::min(pending.nextTry, pending.deadline)) return;
    if (TryPending() != ERROR_LOCK_VIOLATION) return;
    pending.nextTry = now + kSaveRetryMs;
    if (now < pending.deadline) return;
    pending.retrying = false;
    WaitSourceRemove(&kSaveRetrySource);
    SayLockHeld();
}

// Tries the lock every kSaveRetryMs for at most `ms` of real time, here and now.
LONG WaitForPending(uint64_t ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    LONG result;
    while ((result = TryPending()) == ERROR_LOCK_VIOLATION && std::chrono::steady_clock::now() < until) {
        struct timespec pause{0, long(kSaveRetryMs) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return result;
}

// At exit, what is still pending gets the rest of its time: the last chance to keep it.
void SavePendingAtExit() {
    PendingSaves& pending = Pending();
    if (pending.changes.empty()) return;
    uint64_t now = ClockNow();
    if (WaitForPending(pending.deadline > now ? pending.deadline - now : 0) == ERROR_LOCK_VIOLATION)
        std::fprintf(stderr, "pendrall: cannot save the settings to %s: the lock file %s is held by another "
                             "process; the last changes are lost\n",
                     pending.paths.file.c_str(), pending.paths.lock.c_str());
}

// Registers SavePendingAtExit. What it uses is made first: statics made after the registration would be gone by
// the time it runs.
bool RegisterExitSave() {
    ReportedDamage();
    ReportedSaveFailure();
    ReportedUnreadable();
    Parsed();
    EmptyModel();
    return std::atexit(SavePendingAtExit) == 0;
}

// A save. When another process holds the lock: once the main loop waits, the change joins the pending ones and
// the loop's wait tries again for kSaveLockWaitMs (the call succeeds, as the change is kept); before that (no
// loop that could try), this call tries for as long itself. Failures are reported on stderr, once while they
// last.
LONG Save(const Paths& paths, Change change) {
    PendingSaves& pending = Pending();
    if (!pending.changes.empty() && pending.paths.file != paths.file) ForgetPending();  // another home
    pending.paths = paths;
    Apply(pending.view, change, true);
    pending.changes.push_back(std::move(change));
    LONG result = TryPending();
    if (result != ERROR_LOCK_VIOLATION) return result;
    static bool exitHook = RegisterExitSave();
    (void)exitHook;
    if (WaitSourcesServed()) {
        uint64_t now = ClockNow();
        pending.retrying = true;
        pending.deadline = now + kSaveLockWaitMs;
        pending.nextTry = now + kSaveRetryMs;
        WaitSourceAdd(&kSaveRetrySource);
        return ERROR_SUCCESS;
    }
    if ((result = WaitForPending(kSaveLockWaitMs)) == ERROR_LOCK_VIOLATION) SayLockHeld();
    return result;
}

// The value as the process sees it: a pending change first, then the file.
const RegistryValue* FindValue(const RegistryModel& file, const std::string& path, const std::string& name) {
    const PendingSaves& pending = Pending();
    if (!pending.changes.empty())
        if (const RegistryValue* value = pending.view.FindValue(path, name))
            return value->type == kRemovedType ? nullptr : value;
    return file.FindValue(path, name);
}

// The key's values as the process sees them, in the order they were first stored: the file's, each as a
// pending change left it, then those only pending changes made.
std::vector<const RegistryValue*> ValuesOf(const RegistryModel& file, const std::string& path) {
    std::vector<const RegistryValue*> values;
    const PendingSaves& pending = Pending();
    const RegistryKey* inFile = file.FindKey(path);
    if (inFile)
        for (const RegistryValue& v : inFile->values)
            if (const RegistryValue* seen = FindValue(file, path, v.name)) values.push_back(seen);
    if (pending.changes.empty()) return values;
    if (const RegistryKey* inView = pending.view.FindKey(path))
        for (const RegistryValue& v : inView->values)
            if (v.type != kRemovedType && !(inFile && file.FindValue(path, v.name))) values.push_back(&v);
    return values;
}

bool KeyExists(const RegistryModel& file, const std::string& path) {
    const PendingSaves& pending = Pending();
    return file.KeyExists(path) || (!pending.changes.empty() && pending.view.KeyExists(path));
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
    ReportedUnreadable().clear();
    Parsed().valid = false;
    ForgetPending();
    WaitSourceRemove(&kSaveRetrySource);
}

size_t RegistryFileReads() { return g_fileReads.load(); }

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
    const RegistryModel* model = nullptr;
    FileHealth health;
    status = ReadRegistry(paths, model, health);
    if (status != ERROR_SUCCESS && health != FileHealth::kDamaged) return status;
    bool created = false;
    if (health == FileHealth::kGood && !KeyExists(*model, path)) {
        status = Save(paths, Change{path, std::nullopt});
        if (status != ERROR_SUCCESS) return status;
        created = true;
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
    const RegistryModel* model = nullptr;
    FileHealth health;
    status = ReadRegistry(paths, model, health);
    if (status != ERROR_SUCCESS && health != FileHealth::kDamaged) return status;
    if (health == FileHealth::kGood && !KeyExists(*model, path)) return ERROR_FILE_NOT_FOUND;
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
    const RegistryModel* model = nullptr;
    FileHealth health;
    if ((status = ReadRegistry(paths, model, health)) != ERROR_SUCCESS) return status;
    const RegistryValue* value = FindValue(*model, path, valueName);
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
    return Save(paths, Change{path, RegistryValue{valueName, type, std::vector<uint8_t>(data, data + size)}});
}

LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD size) {
    std::string path;
    LONG status = KeyPath(key, path);
    if (status != ERROR_SUCCESS) return status;
    if (reserved || !name || !nameChars || (data && !size)) return ERROR_INVALID_PARAMETER;
    Paths paths;
    if (!GetPaths(paths)) return ERROR_NO_MORE_ITEMS;
    const RegistryModel* model = nullptr;
    FileHealth health;
    if ((status = ReadRegistry(paths, model, health)) != ERROR_SUCCESS) return status;
    std::vector<const RegistryValue*> values = ValuesOf(*model, path);
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = *values[index];
    std::u16string wide = Utf8ToUtf16Lenient(value.name);
    DWORD needed = static_cast<DWORD>(value.data.size());
    if (wide.size() + 1 > *nameChars || (data && *size < needed)) {
        if (size) *size = needed;
        return ERROR_MORE_DATA;
    }
    std::copy(wide.begin(), wide.end(), name);
    name[wide.size()] = 0;
    *nameChars = static_cast<DWORD>(wide.size());
    if (type) *type = value.type;
    if (data && needed) std::memcpy(data, value.data.data(), needed);
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR name) {
    std::string path, valueName;
    LONG status = KeyPath(key, path);
    if (status != ERROR_SUCCESS) return status;
    if (!NameToUtf8(name, kRegistryValueNameLimit, valueName)) return ERROR_FILE_NOT_FOUND;
    Paths paths;
    if (!GetPaths(paths)) return ERROR_FILE_NOT_FOUND;
    const RegistryModel* model = nullptr;
    FileHealth health;
    if ((status = ReadRegistry(paths, model, health)) != ERROR_SUCCESS) return status;
    if (!FindValue(*model, path, valueName)) return ERROR_FILE_NOT_FOUND;
    Change change{path, RegistryValue{valueName, REG_NONE, {}}};
    change.remove = true;
    return Save(paths, std::move(change));
}

LONG WINAPI RegCloseKey(HKEY key) {
    // Closing a predefined key succeeds and changes nothing, as on the platform.
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return OpenKeys().remove(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
