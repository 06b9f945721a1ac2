// SPDX-License-Identifier: MIT
// The single-instance rule with the real program: a second start raises the first and ends at once, showing
// nothing, and a killed instance leaves the name free. Processes run headless under SDL's dummy driver in this
// test's private HOME and XDG folders; PENDRALL_TRACE=1 makes the platform note on stderr what is observed.
#include <gtest/gtest.h>

#include <win/platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kListening[] = "pendrall: listening for other instances";
constexpr char kRaised[] = "pendrall: raised by another instance";

// One run of the program, its stderr read line by line.
class Program {
public:
    Program() {
        setenv("PENDRALL_TRACE", "1", 1);
        int err[2];
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        char* argv[] = {const_cast<char*>(PENDRALL_BINARY), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, PENDRALL_BINARY, &actions, nullptr, argv, environ), 0) << PENDRALL_BINARY;
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        stderr_ = err[0];
        // Debian 12's <sys/pidfd.h> lacks C linkage for C++, so go through the system call.
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        EXPECT_GE(pidfd_, 0);
    }
    ~Program() {
        if (!exited_) Kill();
        close(stderr_);
        close(pidfd_);
    }

    // Reads stderr until a line equal to `line` arrives; false when the time runs out or stderr closes first.
    bool WaitForLine(const std::string& line, int timeoutMs) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (SeenLine(line)) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !ReadSome(int(left))) return SeenLine(line);
        }
    }
    // Waits for the process to end; its exit status, or -1 when it still runs after `timeoutMs`.
    int WaitForExit(int timeoutMs) {
        pollfd p{pidfd_, POLLIN, 0};
        if (!exited_ && poll(&p, 1, timeoutMs) != 1) return -1;
        Reap();
        while (ReadSome(0)) {
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    void Kill() {
        kill(pid_, SIGKILL);
        Reap();
    }
    const std::string& errors() const { return text_; }

private:
    bool SeenLine(const std::string& line) const {
        return ("\n" + text_).find("\n" + line + "\n") != std::string::npos;
    }
    // One read from stderr, waiting at most `timeoutMs`; false when nothing more came.
    bool ReadSome(int timeoutMs) {
        pollfd p{stderr_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return false;
        char buffer[512];
        ssize_t n = read(stderr_, buffer, sizeof buffer);
        if (n <= 0) return false;
        text_.append(buffer, size_t(n));
        return true;
    }
    void Reap() {
        if (exited_) return;
        waitpid(pid_, &status_, 0);
        exited_ = true;
    }

    pid_t pid_ = -1;
    int stderr_ = -1, pidfd_ = -1, status_ = 0;
    bool exited_ = false;
    std::string text_;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(PENDRALL_BINARY, X_OK), 0) << "build the program first: " << PENDRALL_BINARY;
    }
};

TEST_F(SingleInstanceTest, SecondStartRaisesTheFirstAndEndsAtOnceShowingNothing) {
    Program first;
    ASSERT_TRUE(first.WaitForLine(kListening, 20000)) << first.errors();

    Program second;
    auto start = Clock::now();
    EXPECT_EQ(second.WaitForExit(10000), 0) << second.errors();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "the second start ends at once";
    EXPECT_EQ(second.errors().find(kListening), std::string::npos) << "it made no main window: " << second.errors();
    EXPECT_TRUE(first.WaitForLine(kRaised, 5000)) << first.errors();
    EXPECT_EQ(first.WaitForExit(0), -1) << "the first runs on";

    first.Kill();
    HANDLE lock = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the killed instance's lock is free again";
    CloseHandle(lock);

    Program third;
    EXPECT_TRUE(third.WaitForLine(kListening, 20000)) << "a new first instance, over the stale socket: "
                                                      << third.errors();
}

TEST_F(SingleInstanceTest, StartWhileTheNameIsHeldWithoutAWindowEndsQuietly) {
    // Another instance holds the name but has no window yet: nothing comes forward, and the start still ends.
    HANDLE lock = CreateMutexW(nullptr, TRUE, u"Pendrall");
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    Program program;
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.errors();
    EXPECT_EQ(program.errors().find(kListening), std::string::npos) << program.errors();
    CloseHandle(lock);
}

// A second account of this machine, to act as another local user: made with useradd when missing and removed
// again when the test made it. Null, with why, where that cannot be done (not root, no useradd).
struct OtherAccount {
    static constexpr char kName[] = "pendrall-rival";
    bool made = false;
    const passwd* Get(std::string* why) {
        if (geteuid() != 0) {
            *why = "needs root to create a second account";
            return nullptr;
        }
        if (const passwd* account = getpwnam(kName)) return account;
        int status = std::system("useradd --system --no-create-home --shell /usr/sbin/nologin pendrall-rival "
                                 ">/dev/null 2>&1");
        made = status == 0;
        if (const passwd* account = getpwnam(kName)) return account;
        *why = "useradd could not create a second account (status " + std::to_string(status) + ")";
        return nullptr;
    }
    ~OtherAccount() {
        if (made && std::system("userdel pendrall-rival >/dev/null 2>&1") != 0) std::printf("userdel failed\n");
    }
};

// Runs `body` as `account` in a child; true when it returned true.
bool AsAccount(const passwd* account, const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        bool ok = setgroups(0, nullptr) == 0 && setgid(account->pw_gid) == 0 && setuid(account->pw_uid) == 0 &&
                  body();
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without $XDG_RUNTIME_DIR the instances meet in the user's own state folder. Another local user who makes
// every name the program once took in the shared temporary folder, open to all, or makes one and removes it
// after the first start (which once let a second clock start silently), changes nothing: the rule holds.
TEST_F(SingleInstanceTest, AnotherUserCannotSwitchTheRuleOffThroughTheTemporaryFolder) {
    std::string why;
    OtherAccount account;
    const passwd* rival = account.Get(&why);
    if (!rival) {
        std::printf("skipped: %s\n", why.c_str());
        GTEST_SKIP() << why;
    }
    char shared[] = "/tmp/pendrall-shared-XXXXXX";
    ASSERT_NE(mkdtemp(shared), nullptr);
    ASSERT_EQ(chmod(shared, 01777), 0);  // as the shared temporary folder is
    const std::string base = std::string(shared) + "/pendrall-" + std::to_string(geteuid());
    auto name = [&](int n) { return n == 1 ? base : base + "." + std::to_string(n); };
    ASSERT_TRUE(AsAccount(rival, [&] {
        for (int n = 1; n <= 64; ++n)
            if (mkdir(name(n).c_str(), 0777) != 0 || chmod(name(n).c_str(), 0777) != 0) return false;
        return true;
    }));
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", shared, 1);
    const std::string folder = std::string(std::getenv("HOME")) + "/.local/state/pendrall";

    for (const char* variant : {"every name squatted", "the first name removed after the first start"}) {
        SCOPED_TRACE(variant);
        Program first;
        ASSERT_TRUE(first.WaitForLine(kListening, 20000)) << first.errors();
        EXPECT_TRUE(std::filesystem::is_socket(folder + "/Pendrall.sock")) << "in the user's own state folder";
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        if (std::string(variant) != "every name squatted") {
            ASSERT_TRUE(AsAccount(rival, [&] { return rmdir(base.c_str()) == 0; }));
        }

        Program second;
        EXPECT_EQ(second.WaitForExit(10000), 0) << second.errors();
        EXPECT_EQ(second.errors().find(kListening), std::string::npos) << "a second clock runs: " << second.errors();
        EXPECT_TRUE(first.WaitForLine(kRaised, 5000)) << first.errors();
        EXPECT_EQ(first.errors().find(shared), std::string::npos) << "the temporary folder plays no part";
        first.Kill();
    }
    for (int n = 64; n >= 1; --n) rmdir(name(n).c_str());
    rmdir(shared);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("TMPDIR");
}

}  // namespace
