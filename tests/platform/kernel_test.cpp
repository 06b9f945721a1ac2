// SPDX-License-Identifier: MIT
// Kernel objects: the last error, mutex handles, and named mutexes as per-user locks between processes.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "gdi/screen.h"
#include "kernel/host.h"
#include "kernel/kernel_objects.h"
#include "kernel/runtime_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Read anew at each call, because tests change the variable. It must be set: a std::string cannot
// be made from the null that getenv returns otherwise.
std::string RuntimeEnv() { return std::getenv("XDG_RUNTIME_DIR"); }

// lstat does not follow a symlink, so a link in place of a folder shows its own mode. The mask
// keeps the permission bits and the sticky, setuid and setgid bits. If lstat fails, the zeroed
// structure gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A forked child that creates a named mutex, reports the last error it saw and then waits to be told to
// close it and end, or to be killed.
// Fork only while this process holds no named mutex, or the child would share its table and lock.
class MutexHolder {
public:
    // Returns only after the child has reported its last error, so the mutex has already been
    // tried in the child when the test goes on. The child never returns from here: it leaves by
    // _exit, past the test framework.
    explicit MutexHolder(const char16_t* name) {
        int report[2], command[2];
        EXPECT_EQ(pipe(report), 0);
        EXPECT_EQ(pipe(command), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(report[0]);
            // If the child kept its copy of the writing end, its read on the command pipe could
            // never see an end of file when the parent goes away.
            close(command[1]);
            HANDLE h = CreateMutexW(nullptr, TRUE, name);
            // 0xFFFFFFFF stands for "no handle". The parent's error_ starts with the same value,
            // so neither a failed create nor a failed read can pass for ERROR_SUCCESS.
            DWORD error = h ? GetLastError() : 0xFFFFFFFF;
            if (write(report[1], &error, sizeof error) != sizeof error) _exit(2);
            char byte;
            // Waits here, holding the mutex, until CloseInChild sends a byte. The byte written
            // back comes after CloseHandle, so the parent knows the close is done.
            if (read(command[0], &byte, 1) == 1) CloseHandle(h);
            if (write(report[1], &byte, 1) != 1) _exit(2);
            _exit(0);
        }
        // With the parent's copy of the writing end gone, a child that dies early ends the read
        // below instead of blocking it for ever.
        close(report[1]);
        close(command[0]);
        report_ = report[0];
        command_ = command[1];
        EXPECT_EQ(read(report_, &error_, sizeof error_), ssize_t(sizeof error_));
    }
    ~MutexHolder() {
        // The check matters: after Kill, or after a failed fork, pid_ is -1, and kill(-1, ...)
        // would signal every process this user may reach. A child that has already ended by itself
        // still needs the call, since its waitpid collects it.
        if (pid_ > 0) Kill();
        close(report_);
        close(command_);
    }
    DWORD error() const { return error_; }
    // Closes the handle in the child and waits until it has.
    void CloseInChild() {
        char byte = 1, done;
        // Good for one call: the child answers this byte and then ends.
        ASSERT_EQ(write(command_, &byte, 1), 1);
        ASSERT_EQ(read(report_, &done, 1), 1);
    }
    void Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        // When waitpid returns, the child is gone and its lock with it, so a test may take the
        // name straight away.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int report_ = -1, command_ = -1;
    DWORD error_ = 0xFFFFFFFF;
};

TEST(LastError, EachThreadKeepsItsOwn) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at a value other than ERROR_SUCCESS, so the check below fails if the thread did not
    // store anything.
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_INVALID_HANDLE);
    });
    other.join();
    // A new thread starts without an error, whatever the thread that made it has set; and its own
    // SetLastError leaves ours alone.
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST(Mutex, UnnamedMutexesAreDistinctPlainHandles) {
    // A null name and an empty one both mean unnamed.
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u""}) {
        // An old error is planted so that the check shows the successful call clearing it.
        SetLastError(ERROR_ACCESS_DENIED);
        HANDLE a = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        HANDLE b = CreateMutexW(nullptr, TRUE, name);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "unnamed mutexes never already exist";
        EXPECT_NE(a, b);
        EXPECT_TRUE(CloseHandle(a));
        EXPECT_TRUE(CloseHandle(b));
    }
    EXPECT_EQ(plat::KernelHandleCount(), 0u);
    std::string folder = RuntimeEnv() + "/pendrall";
    // The folder may be missing or left over from earlier, but nothing may lie in it.
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << "unnamed mutexes need no lock files";
}

TEST(Mutex, CloseHandleRefusesWhatIsNoOpenHandle) {
    // A handle that was valid once: closing it a second time has to fail like any made-up value.
    HANDLE closed = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    const HANDLE invalid[] = {nullptr, closed, reinterpret_cast<HANDLE>(intptr_t(-1)),
                              reinterpret_cast<HANDLE>(uintptr_t(0x1234)),
                              reinterpret_cast<HANDLE>(uintptr_t(0x10000))};  // where window handles start
    for (HANDLE h : invalid) {
        // Cleared in each round, or the error left by the round before would satisfy the check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CloseHandle(h)) << h;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << h;
    }
}

TEST(Mutex, NamedMutexIsALockFileInThePrivateRuntimeFolder) {
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a new object clears the last error";
    std::string folder = RuntimeEnv() + "/pendrall";
    EXPECT_EQ(plat::MutexLockPath(u"Pendrall"), folder + "/Pendrall.lock");
    EXPECT_TRUE(fs::exists(folder + "/Pendrall.lock"));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(fs::exists(folder + "/Pendrall.lock")) << "the last holder removes its lock file";
}

TEST(Mutex, SameNameInOneProcessAlreadyExistsUntilTheLastHandleCloses) {
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Two handles, one object: each call gives a value of its own, and each has to be closed by
    // itself.
    EXPECT_NE(first, second);

    HANDLE otherCase = CreateMutexW(nullptr, TRUE, u"pendrall");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "object names are case-sensitive";

    // The object lives as long as one handle does. Closing `first` leaves `second`, so `third`
    // still finds it; once `second` and `third` are closed the count is 0, and `again` makes a new
    // object.
    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = CreateMutexW(nullptr, TRUE, u"Pendrall");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "the second handle still keeps the object";
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(third));
    HANDLE again = CreateMutexW(nullptr, TRUE, u"Pendrall");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_TRUE(CloseHandle(otherCase));
}

TEST(Mutex, LockFileDescriptorsAreClosedOnExec) {
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_NE(h, nullptr);
    std::string lock = plat::MutexLockPath(u"Pendrall");
    int found = 0;
    // The entries here are symlinks to what each descriptor has open, so the one whose target is
    // the lock path is the lock's descriptor.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The overload with an error code does not throw for an entry that cannot be read; such an
        // entry simply does not match.
        if (fs::read_symlink(entry.path(), ec) != lock) continue;
        ++found;
        int fd = std::stoi(entry.path().filename().string());
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "a started program must not inherit the lock";
    }
    // Without this count the test would also pass if the loop had found no descriptor to check.
    EXPECT_EQ(found, 1);
    CloseHandle(h);
}

TEST(MutexAcrossProcesses, SecondProcessGetsAHandleAndAlreadyExists) {
    MutexHolder holder(u"Pendrall");
    ASSERT_EQ(holder.error(), ERROR_SUCCESS);
    // Cleared first, so ERROR_ALREADY_EXISTS can only come from the call below.
    SetLastError(ERROR_SUCCESS);
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_NE(h, nullptr) << "an existing mutex still gives a handle";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(fs::exists(plat::MutexLockPath(u"Pendrall"))) << "a handle without the lock leaves the file be";
}

TEST(MutexAcrossProcesses, KilledHolderFreesTheName) {
    MutexHolder holder(u"Pendrall");
    ASSERT_EQ(holder.error(), ERROR_SUCCESS);
    HANDLE refused = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Closed before the kill, so this process keeps no object of that name; otherwise the later
    // create would find our own and report that it exists.
    CloseHandle(refused);

    holder.Kill();
    EXPECT_TRUE(fs::exists(plat::MutexLockPath(u"Pendrall"))) << "SIGKILL leaves the file, but not the lock";
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
}

TEST(MutexAcrossProcesses, CloseHandleInTheHolderFreesTheName) {
    MutexHolder holder(u"Pendrall");
    ASSERT_EQ(holder.error(), ERROR_SUCCESS);
    // Returns after the child has confirmed the close, so the create below cannot run ahead of it.
    holder.CloseInChild();
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Pendrall");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
}

TEST(MutexAcrossProcesses, OtherNamesAreIndependent) {
    MutexHolder holder(u"Pendrall");
    // The holder's name is a prefix of this one, so the test also shows that names are compared as
    // a whole.
    HANDLE h = CreateMutexW(nullptr, TRUE, u"Pendrall2");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(h);
}

TEST(Mutex, HostileNamesStayInsideTheFolder) {
    // Climbing paths with both kinds of slash, an absolute path, a name that already looks
    // escaped, a line break, a leading dash and leading dots.
    const char16_t* names[] = {u"../x", u"..", u".", u"/etc/passwd", u"a/../../b", u"..\\..\\x", u"%2e%2e%2fx",
                               u"\u00e9t\u00e9", u"new\nline", u"-rf", u".hidden"};
    std::string folder = RuntimeEnv() + "/pendrall";
    std::vector<HANDLE> handles;
    std::vector<std::string> files;
    for (const char16_t* name : names) {
        std::string path = plat::MutexLockPath(name);
        SCOPED_TRACE(path);
        ASSERT_EQ(fs::path(path).parent_path(), folder);
        std::string file = fs::path(path).filename();
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file[0], '.') << "no hidden files, never . or ..";
        // Kept to be compared with what really lies in the folder while the mutexes are held.
        files.push_back(file);
        HANDLE h = CreateMutexW(nullptr, TRUE, name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "every name is a mutex of its own";
        handles.push_back(h);
    }
    size_t inFolder = 0;
    // Looked at while the handles are still open, since closing the last handle of a mutex removes
    // its lock file.
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++inFolder;
        EXPECT_NE(std::find(files.begin(), files.end(), entry.path().filename()), files.end()) << entry.path();
    }
    // Eleven names must give eleven files: with fewer, two names would share a lock; with more,
    // something unexpected would have been made.
    EXPECT_EQ(inFolder, std::size(names));
    size_t inRuntime = 0;
    // Counts anything in the runtime folder besides our own subfolder, which is where a name that
    // escaped by one level would land.
    for (const auto& entry : fs::directory_iterator(RuntimeEnv())) inRuntime += entry.path() != folder ? 1 : 0;
    EXPECT_EQ(inRuntime, 0u) << "nothing outside the folder";
    for (HANDLE h : handles) CloseHandle(h);
}

TEST(SafeFileName, EncodingIsInjectiveAndBounded) {
    struct Case {
        const char16_t* name;
        const char* expected;
    };
    // An escape is "%" and four hex digits of the UTF-16 unit, so "/" becomes %002F. The "%" is
    // itself escaped as %0025, which keeps the name "a/b" (a%002Fb) apart from the literal name
    // "a%002Fb" (a%0025002Fb). Of the dots only a leading one is escaped.
    const Case cases[] = {
        {u"Pendrall", "Pendrall.sock"},
        {u"a.b_c-9", "a.b_c-9.sock"},
        {u"a/b", "a%002Fb.sock"},
        {u"a%002Fb", "a%0025002Fb.sock"},
        {u"..", "%002E..sock"},
        {u"\u20ac", "%20AC.sock"},
        {u"", ".sock"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::SafeFileName(c.name, ".sock", 255), c.expected);

    // Two names that agree in their first 299 characters. Both are cut to 255 bytes with the
    // suffix, so the difference has to come from the hash.
    std::u16string longA(300, u'a'), longB = longA;
    longB.back() = u'b';
    std::string a = plat::SafeFileName(longA, ".lock", 255), b = plat::SafeFileName(longB, ".lock", 255);
    EXPECT_EQ(a.size(), 255u);
    EXPECT_NE(a, b) << "names that differ only past the cut still differ";
    EXPECT_EQ(a.substr(a.size() - 5), ".lock");

    // Sixty slashes escape to 300 characters, far beyond the 40 allowed.
    std::u16string slashes(60, u'/');
    std::string cut = plat::SafeFileName(slashes, ".sock", 40);
    ASSERT_LE(cut.size(), 40u);
    size_t tilde = cut.find('~');
    ASSERT_NE(tilde, std::string::npos);
    // What stands before the "~" is whole escapes of five characters, so its position must be a
    // multiple of 5. A cut inside an escape would break that and could make two names look alike.
    EXPECT_EQ(tilde % 5, 0u) << "an escape is never cut in two: " << cut;

    // The result is empty rather than a shortened name without a hash, which different long names
    // could share.
    EXPECT_EQ(plat::SafeFileName(longA, ".sock", 10), "") << "no room for the hash";
}

class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::getenv("HOME");
        // Two levels below the home folder, and neither exists after SetUp, so the code under test
        // has to make the missing ones itself.
        state_ = home_ + "/state-home/deeper";
        fs::remove_all(home_ + "/state-home");
    }
    std::string home_, state_;
};

TEST_F(RuntimeFolderTest, FallsBackToThePrivateStateFolderWhenXdgIsNotUsable) {
    // A path that is absolute and exists but is no folder, for the last of the unusable values.
    std::string file = home_ + "/plain-file";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    // With an empty umask the modes checked below come from the code alone; a folder made with
    // 0777 would show as such instead of being narrowed by the mask.
    mode_t oldMask = umask(0);
    const char* unusable[] = {nullptr, "", "relative/runtime", "/nonexistent/runtime", file.c_str()};
    // The first round makes the folders; the later ones find them there and must give the same
    // result.
    for (const char* xdg : unusable) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        EXPECT_EQ(plat::RuntimeFolderFrom(xdg, state_), state_ + "/pendrall");
        EXPECT_EQ(ModeOf(home_ + "/state-home"), 0700u) << "missing folders are made the user's alone";
        EXPECT_EQ(ModeOf(state_), 0700u);
        EXPECT_EQ(ModeOf(state_ + "/pendrall"), 0700u);
    }
    umask(oldMask);
    EXPECT_EQ(plat::RuntimeFolderFrom(RuntimeEnv().c_str(), state_), RuntimeEnv() + "/pendrall");
    // A trailing slash in either setting must not end up doubled in the result.
    EXPECT_EQ(plat::RuntimeFolderFrom((RuntimeEnv() + "/").c_str(), state_), RuntimeEnv() + "/pendrall");
    EXPECT_EQ(plat::RuntimeFolderFrom(nullptr, state_ + "/"), state_ + "/pendrall");
}

// The fall-back is used only where no other user can have made or change what is there; otherwise the rule is
// off, said once with the folder and why, and what was found is left as it was.
TEST_F(RuntimeFolderTest, RefusesAStateFolderThatAnotherUserCouldHaveMadeAndSaysWhy) {
    const bool root = geteuid() == 0;
    // `make` builds the folder layout of a case, and `said` is the complete text expected on
    // stderr, so an additional message fails the test as well.
    struct Case {
        const char* label;
        std::function<void()> make;
        std::string said;
        bool needsRoot;
    };
    const std::string elsewhere = home_ + "/elsewhere";
    const std::string off = "); the rule is off\n";
    // Whoever can write to a folder can rename or replace what lies below it, so the whole path
    // counts and not just its last part. The message names the folder that is at fault, here the
    // upper one and not state_ itself.
    const Case cases[] = {
        {"a folder above open to all",
         [&] {
             fs::create_directories(state_);
             chmod((home_ + "/state-home").c_str(), 0777);
         },
         "pendrall: no private folder of this user for the single-instance rule (" + home_ +
             "/state-home: mode 0777, writable by others" + off,
         false},
        {"our folder a symlink, even to a folder of ours",
         [&] {
             fs::create_directories(state_);
             fs::create_directories(elsewhere);
             fs::create_symlink(elsewhere, state_ + "/pendrall");
         },
         "pendrall: no private folder of this user for the single-instance rule (" + state_ +
             "/pendrall is not a folder of this user alone" + off,
         false},
        {"another user's folder",
         [&] {
             fs::create_directories(state_);
             ASSERT_EQ(chown(state_.c_str(), 65534, 65534), 0);
         },
         "pendrall: no private folder of this user for the single-instance rule (" + state_ +
             ": owned by user 65534" + off,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsRoot && !root) continue;  // folders of another user need root to make
        // Each case starts from nothing, so the layout of the one before cannot cause the refusal.
        fs::remove_all(home_ + "/state-home");
        fs::remove_all(elsewhere);
        c.make();
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::RuntimeFolderFrom(nullptr, state_), "");
        // The result stays empty on the second call, but the text compared below appears only
        // once.
        EXPECT_EQ(plat::RuntimeFolderFrom(nullptr, state_), "") << "the same at every start";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        // Nothing may have been created through the symlink.
        EXPECT_FALSE(fs::exists(elsewhere + "/pendrall"));
    }

    // A sticky folder open to all (the shared temporary folder) may hold a folder of ours.
    fs::remove_all(home_ + "/state-home");
    fs::create_directories(state_);
    // In a sticky folder only the owner of an entry, of the folder, or root may rename or delete
    // it, so other users cannot swap our folder for one of theirs. That is why 01777 is accepted
    // where 0777 was refused.
    chmod((home_ + "/state-home").c_str(), 01777);
    EXPECT_EQ(plat::RuntimeFolderFrom(nullptr, state_), state_ + "/pendrall");
    chmod((home_ + "/state-home").c_str(), 0700);

    if (!root) GTEST_SKIP() << "the rest needs another user's folders";
    std::string foreignXdg = home_ + "/foreign-xdg";
    fs::create_directory(foreignXdg);
    // Another user's XDG folder does not turn the rule off: the state folder is used instead, and
    // stderr says which setting was ignored.
    ASSERT_EQ(chown(foreignXdg.c_str(), 65534, 65534), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::RuntimeFolderFrom(foreignXdg.c_str(), state_), state_ + "/pendrall") << "not used";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pendrall: ignoring XDG_RUNTIME_DIR=" + foreignXdg + " (not an absolute folder of this user); using " +
                  state_ + "\n");
    EXPECT_FALSE(fs::exists(foreignXdg + "/pendrall"));
}

TEST_F(RuntimeFolderTest, EmptyFoldersGoAtExitAndOthersFilesKeepTheirs) {
    const std::string folder = plat::RuntimeFolderFrom(nullptr, state_);
    ASSERT_EQ(folder, state_ + "/pendrall");
    const std::string xdg = plat::RuntimeFolderFrom(RuntimeEnv().c_str(), state_);
    ASSERT_EQ(xdg, RuntimeEnv() + "/pendrall");
    // Stands for the lock of another running instance; the folder around it must survive the
    // clean-up.
    std::fclose(std::fopen((xdg + "/another-instance.lock").c_str(), "w"));
    plat::RuntimeFoldersRemoveIfEmpty();
    EXPECT_FALSE(fs::exists(folder)) << "the one in the state folder goes";
    EXPECT_TRUE(fs::is_directory(state_)) << "the state folder is the user's, never removed";
    EXPECT_TRUE(fs::exists(xdg + "/another-instance.lock")) << "another instance's file keeps its folder";
    fs::remove(xdg + "/another-instance.lock");
    // With that file gone the folder is asked for once more, and this time the clean-up finds it
    // empty and removes it.
    EXPECT_EQ(plat::RuntimeFolderFrom(RuntimeEnv().c_str(), state_), xdg);
    plat::RuntimeFoldersRemoveIfEmpty();
    EXPECT_FALSE(fs::exists(xdg));
    EXPECT_TRUE(fs::is_directory(RuntimeEnv())) << "$XDG_RUNTIME_DIR is the session's, never removed";
}

TEST(Mutex, NoSafeFolderMeansNoMutex) {
    fs::create_directories(std::string(std::getenv("HOME")) + "/elsewhere");
    // A symlink where the private folder should be. The named mutex is refused with an error
    // instead of being made without a lock, and the folder behind the link stays empty.
    fs::create_directory_symlink(std::string(std::getenv("HOME")) + "/elsewhere", RuntimeEnv() + "/pendrall");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, u"Pendrall"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::is_empty(std::string(std::getenv("HOME")) + "/elsewhere"));
    EXPECT_NE(CreateMutexW(nullptr, TRUE, nullptr), nullptr) << "unnamed ones need no folder";
}

TEST(Mutex, WithoutXdgRuntimeDirTheLockLivesInTheStateFolder) {
    // Saved before the variable is removed, because RuntimeEnv cannot be called while it is unset.
    const std::string runtime = RuntimeEnv();
    unsetenv("XDG_RUNTIME_DIR");
    std::u16string name = u"kernel-test-";
    // The process id in the name keeps test programs that run side by side from meeting on the
    // same lock.
    for (char c : std::to_string(getpid())) name += char16_t(c);
    std::string own = std::string(std::getenv("HOME")) + "/.local/state";
    HANDLE h = CreateMutexW(nullptr, TRUE, name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    std::string lock = plat::MutexLockPath(name);
    EXPECT_EQ(fs::path(lock).parent_path(), own + "/pendrall");
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_EQ(ModeOf(own), 0700u);
    EXPECT_EQ(ModeOf(own + "/pendrall"), 0700u);
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(lock));
    // Put back for the tests that follow, which read the variable through RuntimeEnv.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TEST(Mutex, ResetClosesEveryHandleAndReleasesTheLocks) {
    // The handles are dropped on purpose: only the reset can close them.
    CreateMutexW(nullptr, TRUE, u"Pendrall");
    CreateMutexW(nullptr, TRUE, nullptr);
    EXPECT_EQ(plat::KernelHandleCount(), 2u);
    plat::KernelResetAll();
    EXPECT_EQ(plat::KernelHandleCount(), 0u);
    // Forked after the reset, when this process holds no named mutex any more. That another
    // process gets the name shows that the lock itself was released and not just the handle table
    // emptied.
    MutexHolder other(u"Pendrall");
    EXPECT_EQ(other.error(), ERROR_SUCCESS);
}

// ---- The program's environment variables ----

// Whole numbers in range, nothing else: a bad value is named on stderr with its variable, once, and the default
// holds. The values that used to slip through (wrapped, with a tail, signed) are among the rows.
TEST(HostSettings, NumbersAreWholeAndInRangeOrRefusedAloud) {
    struct Case {
        const char* name;
        const char* value;  // null: unset
        long min, max;
        std::optional<long> taken;
    };
    // An empty value counts as unset and is passed over in silence. 4294967299 is 2^32 + 3 and
    // would become a valid 3 if it were cut to 32 bits. Leading zeros are allowed and read as
    // decimal, so "03" gives 3.
    const Case cases[] = {
        {"PENDRALL_SCALE", nullptr, 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "1", 1, 16, 1},
        {"PENDRALL_SCALE", "16", 1, 16, 16},
        {"PENDRALL_SCALE", "03", 1, 16, 3},
        {"PENDRALL_SCALE", "0", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "-1", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "17", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "abc", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "4294967299", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "99999999999999999999999", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "3abc", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", " 3", 1, 16, std::nullopt},
        {"PENDRALL_SCALE", "+3", 1, 16, std::nullopt},
        {"PENDRALL_TRACE", "1", 0, 1, 1},
        {"PENDRALL_TRACE", "0", 0, 1, 0},
        {"PENDRALL_TRACE", "yes", 0, 1, std::nullopt},
        {"PENDRALL_TRACE", "2", 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "(unset)"));
        if (c.value)
            setenv(c.name, c.value, 1);
        else
            unsetenv(c.name);
        // Asked twice: the result must be the same both times, while the complaint appears only
        // the first time.
        for (int time = 0; time < 2; ++time) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(plat::HostNumberSetting(c.name, c.min, c.max, "the default"), c.taken);
            std::string said = testing::internal::GetCapturedStderr();
            // A complaint is due only for a value that is set, not empty and not taken.
            bool refused = c.value && *c.value && !c.taken;
            std::string expected = "pendrall: ignoring " + std::string(c.name) + "=" + (c.value ? c.value : "") +
                                   " (expected a whole number from " + std::to_string(c.min) + " to " +
                                   std::to_string(c.max) + "); using the default\n";
            EXPECT_EQ(said, refused && time == 0 ? expected : "") << "said once per value";
        }
        unsetenv(c.name);
    }
    setenv("PENDRALL_TRACE", "1", 1);
    EXPECT_TRUE(plat::HostTraceEnabled());
    // "true" is no number and "11" is out of range, so both are refused and tracing stays off, as
    // it does for a plain 0.
    for (const char* off : {"0", "true", "11"}) {
        setenv("PENDRALL_TRACE", off, 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(plat::HostTraceEnabled()) << off;
        // The complaints are caught and thrown away here; their wording was checked in the loop
        // above.
        testing::internal::GetCapturedStderr();
    }
    unsetenv("PENDRALL_TRACE");
    EXPECT_FALSE(plat::HostTraceEnabled());
}

TEST(HostSettings, TheScreenIsWidthByHeightAtDpiInRange) {
    struct Case {
        const char* value;
        int width, height, dpi;  // 0: refused
        const char* why;
    };
    // The dpi part may be left out and is then 96. A sign or trailing text is a fault of form,
    // while a well-formed number outside its limits gets a message with those limits. 4294967536
    // is 2^32 + 240 and would pass as 240 if it were cut to 32 bits.
    const Case cases[] = {
        {"240x320", 240, 320, 96, nullptr},
        {"480x640@192", 480, 640, 192, nullptr},
        {"120x160@48", 120, 160, 48, nullptr},
        {"4096x4096@960", 4096, 4096, 960, nullptr},
        {"240x320@5000", 0, 0, 0, "the dots per inch must be 48 to 960"},
        {"240x320@47", 0, 0, 0, "the dots per inch must be 48 to 960"},
        {"240x320@-5", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {"240x320garbage", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {"240x320@96x", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {"240x320@", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {"4294967536x320", 0, 0, 0, "the width must be 120 to 4096"},
        {"119x320", 0, 0, 0, "the width must be 120 to 4096"},
        {"240x4097", 0, 0, 0, "the height must be 160 to 4096"},
        {"240", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {"240X320", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {" 240x320", 0, 0, 0, "expected WIDTHxHEIGHT"},
        {"-240x320", 0, 0, 0, "expected WIDTHxHEIGHT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Starting values that no accepted setting can give, so a refused value that still wrote
        // something would be noticed.
        int w = -1, h = -1, dpi = -1;
        std::string why;
        EXPECT_EQ(plat::ParseScreenSetting(c.value, &w, &h, &dpi, &why), c.width != 0);
        if (c.width) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(dpi, c.dpi);
        } else {
            EXPECT_EQ(w, -1) << "a refused value changes nothing";
            // Only the beginning of the reason is compared, so the message may go on after it.
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        }
    }
}

}  // namespace
