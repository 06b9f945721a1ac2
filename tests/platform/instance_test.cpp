// SPDX-License-Identifier: MIT
// The single-instance socket: the listener answers exactly one request from our own user and drops everything
// else; the client finds a running instance and asks it to raise its window.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "kernel/instance.h"
#include "kernel/wait_sources.h"
#include "user/window.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by two threads: the serving thread adds to it through CountRaise while the test's thread
// reads it, hence the atomic. SetUp puts it back to 0, so the tests can compare absolute counts. A
// forked child works on its own copy, so raises in a child do not show up here.
std::atomic<int> g_raises{0};
void CountRaise() { ++g_raises; }

// The structure is zeroed first because copy() writes no terminator. At most sizeof sun_path - 1
// bytes are copied, so the last byte stays zero; a longer path fails the expectation and is cut
// rather than written past the array.
sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// A plain client socket, without any of the platform's checks; -1 when the connection is refused.
int Connect(const std::string& path) {
    // For a Unix stream socket, connect() succeeds as soon as the connection sits in the
    // listener's backlog, before anybody accepts it. The tests with silent or queued peers build
    // on this.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The descriptor is closed here because the caller gets only -1 and would have nothing to
        // close.
        close(fd);
        return -1;
    }
    return fd;
}

// A socket bound (and listening, if asked) at `path` that never accepts anybody.
int BindRaw(const std::string& path, bool listening) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(path);
    // bind() creates the socket file, and closing the descriptor later does not remove it.
    // NothingIsFoundWithoutAListener uses this to make a stale file.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    // Without listen() the file exists but connections to it are refused; with it they queue up
    // and nobody takes them.
    if (listening) {
        EXPECT_EQ(listen(fd, 4), 0);
    }
    return fd;
}

// What came back over one connection. A time-out keeps the bytes read so far, so `bytes` can be
// filled while `closed` is false.
struct Answer {
    std::string bytes;
    bool closed = false;  // the listener hung up (rather than the time limit running out)
};

// The limit covers the whole read, not each wait: with limitMs 5000 and 1200 ms already gone, the
// next poll gets 3800. A stream may deliver an answer in pieces, so the loop goes on until the
// peer hangs up or time runs out.
Answer ReadUntilClosed(int fd, int limitMs) {
    Answer answer;
    auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // The check for left <= 0 must come before poll(), which takes a negative time-out as
        // "wait for ever". A time-out and a failed poll both return with `closed` still false.
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) return answer;
        char buffer[64];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // Closing with our bytes still unread shows here as a reset rather than an end of stream.
            answer.closed = n == 0 || errno == ECONNRESET;
            return answer;
        }
        answer.bytes.append(buffer, size_t(n));
    }
}

// One whole client conversation: connect, send the payload in one go, optionally end the writing
// side, then collect whatever comes until the listener hangs up.
Answer Exchange(const std::string& path, const std::string& payload, bool endWriting, int limitMs = 5000) {
    int fd = Connect(path);
    EXPECT_GE(fd, 0) << path;
    // The default Answer has no bytes and `closed` false, so a test that expects a reply or a
    // hang-up fails instead of reading from descriptor -1.
    if (fd < 0) return {};
    if (!payload.empty()) {
        // MSG_NOSIGNAL turns a send to a listener that has hung up into an EPIPE error; otherwise
        // SIGPIPE would end the whole test program.
        EXPECT_EQ(send(fd, payload.data(), payload.size(), MSG_NOSIGNAL), ssize_t(payload.size()));
    }
    // Ending only the writing side shows the listener an end of stream while this side can still
    // receive. It sets a request that was cut short apart from one that is merely slow.
    if (endWriting) shutdown(fd, SHUT_WR);
    Answer answer = ReadUntilClosed(fd, limitMs);
    close(fd);
    return answer;
}

// Held as strings so that the tests can cut and join them, as in kRequest + "X" or
// kRequest.substr(0, 10).
const std::string kRequest(plat::kInstanceRequest);
const std::string kReply(plat::kInstanceReply);

// The listener is served by the wait of whoever runs the message loop; here a thread stands in for that loop,
// so that the test's own thread can be the client.
class InstanceTest : public ::testing::Test {
protected:
    // The handler is in place before the thread starts, so no raise can reach another one.
    // InstanceListen is left to the tests, because some must set a read time-out or put another
    // socket at the path first.
    void SetUp() override {
        g_raises = 0;
        plat::SetInstanceRaiseHandlerForTest(&CountRaise);
        StartServing();
    }
    // The thread is joined before InstanceStop, so the listener is taken down while nobody serves
    // it. Handler and time-out are reset last so that they do not carry over into the next test.
    void TearDown() override {
        StopServing();
        plat::InstanceStop();
        plat::SetInstanceRaiseHandlerForTest(nullptr);
        plat::SetInstanceReadTimeoutForTest(0);
    }
    void StartServing() {
        // Set before the thread exists; otherwise its loop could see false and end at once.
        serving_ = true;
        // The flag is looked at between waits of 20 ms, which keeps the join in StopServing short.
        server_ = std::thread([this] {
            while (serving_) plat::WaitSourcesServe(20);
        });
    }
    // Before a fork: the child must not inherit a lock the serving thread holds.
    void StopServing() {
        serving_ = false;
        // Tests that fork have already stopped the thread once, and TearDown stops it again.
        // Joining a thread that is not joinable would throw, so a second call has to do nothing.
        if (server_.joinable()) server_.join();
    }
    static std::string PathOf(const char16_t* className) { return plat::InstanceSocketPath(className); }

private:
    std::atomic<bool> serving_{false};
    std::thread server_;
};

TEST(ParseInstanceRequest, AcceptsExactlyTheOneRequestLine) {
    struct Case {
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"PENDRALL RAISE 1\n", true},
        {"", false},
        {"PENDRALL RAISE 1", false},
        {"PENDRALL RAISE 1\n\n", false},
        {"PENDRALL RAISE 1\r\n", false},
        {"PENDRALL RAISE 2\n", false},
        {"pendrall raise 1\n", false},
        {" PENDRALL RAISE 1\n", false},
        {std::string("PENDRALL\0RAISE 1\n", 17), false},
        {"PENDRALL RAISE 1\nPENDRALL RAISE 1\n", false},
        {"XXXXXXXXXXXXXXXX\n", false},
    };
    for (const Case& c : cases) {
        // The span carries the length, so the row with an embedded null reaches the parser with
        // all its 17 bytes instead of ending after "PENDRALL".
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(plat::ParseInstanceRequest(bytes), c.accepted) << '"' << c.bytes << '"';
    }
}

// The optional part is one space, one of two known names, "=", the token and the line end. A token
// that is empty or too long, or that holds a space, a control character or a byte outside ASCII,
// makes the parser refuse the whole request; it does not fall back to a plain raise.
TEST(ParseInstanceRequest, TakesOneWellFormedLauncherToken) {
    using Kind = plat::InstanceActivation::Kind;
    struct Case {
        std::string bytes;
        bool accepted;
        Kind kind;
        std::string token;
    };
    // Exactly at the limit this token is accepted, and with one more "t" it is refused, so the
    // rows fix the limit from both sides.
    const std::string longest(plat::kInstanceMaxToken, 't');
    const Case cases[] = {
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=abc-123_x\n", true, Kind::XdgActivation, "abc-123_x"},
        {"PENDRALL RAISE 1 DESKTOP_STARTUP_ID=host-42-0_TIME1234\n", true, Kind::StartupId, "host-42-0_TIME1234"},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=" + longest + "\n", true, Kind::XdgActivation, longest},
        {"PENDRALL RAISE 1\n", true, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=" + longest + "t\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=a b\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=a;rm\x7f\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=a\nb\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=\xc3\xa9\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=abc", false, Kind::None, ""},
        {"PENDRALL RAISE 1 OTHER=abc\n", false, Kind::None, ""},
        {"PENDRALL RAISE 1  XDG_ACTIVATION_TOKEN=abc\n", false, Kind::None, ""},
        {"PENDRALL RAISE 2 XDG_ACTIVATION_TOKEN=abc\n", false, Kind::None, ""},
    };
    for (const Case& c : cases) {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        plat::InstanceActivation activation;
        // Filled with leftovers on purpose: the accepted row without a token must overwrite both
        // fields with None and an empty string, or an old token would be taken for a new one.
        activation.kind = Kind::StartupId;
        activation.token = "left over";
        ASSERT_EQ(plat::ParseInstanceRequest(bytes, &activation), c.accepted) << '"' << c.bytes << '"';
        // What a refusal leaves in `activation` is not checked, so kind and token in the refused
        // rows are mere fillers.
        if (!c.accepted) continue;
        EXPECT_EQ(activation.kind, c.kind) << c.bytes;
        EXPECT_EQ(activation.token, c.token) << c.bytes;
    }
}

// The activation token comes first and the startup id is the second choice. An empty or malformed
// first value falls through: "bad token" with "id" sends DESKTOP_STARTUP_ID=id, and "bad token"
// alone sends the plain request.
TEST(InstanceRequestFor, SendsTheEnvironmentsTokenWhereItIsWellFormed) {
    struct Case {
        const char* xdg;
        const char* startup;
        std::string request;
    };
    const Case cases[] = {
        {nullptr, nullptr, "PENDRALL RAISE 1\n"},
        {"tok", "host_TIME5", "PENDRALL RAISE 1 XDG_ACTIVATION_TOKEN=tok\n"},
        {nullptr, "host_TIME5", "PENDRALL RAISE 1 DESKTOP_STARTUP_ID=host_TIME5\n"},
        {"", "host_TIME5", "PENDRALL RAISE 1 DESKTOP_STARTUP_ID=host_TIME5\n"},
        {"bad token", nullptr, "PENDRALL RAISE 1\n"},
        {"bad token", "id", "PENDRALL RAISE 1 DESKTOP_STARTUP_ID=id\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::InstanceRequestFor(c.xdg, c.startup), c.request);
}

TEST_F(InstanceTest, TheRequestRaisesAndIsAnswered) {
    plat::InstanceListen(u"Pendrall");
    std::string path = PathOf(u"Pendrall");
    EXPECT_EQ(path, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pendrall/Pendrall.sock");
    // The writing side stays open, so the line end alone must complete the request; a listener
    // that waited for the end of the stream would not answer here.
    Answer answer = Exchange(path, kRequest, false);
    EXPECT_EQ(answer.bytes, kReply);
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(g_raises, 1) << "raised before the answer was sent";
}

TEST_F(InstanceTest, ProxyFindsAndRaisesTheRunningInstance) {
    plat::InstanceListen(u"Pendrall");
    // The "other" instance is this same process: the serving thread answers while the test's
    // thread plays the second start.
    HWND proxy = plat::InstanceFindRemote(u"Pendrall");
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(plat::InstanceIsRemote(proxy));
    EXPECT_EQ(plat::WindowGet(proxy), nullptr) << "a proxy is never a window of this process";
    EXPECT_EQ(g_raises, 0) << "finding alone raises nothing";
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    EXPECT_EQ(g_raises, 1);
    // Looking again gives the same handle, and it can be used more than once: the raise count goes
    // from 1 to 2.
    EXPECT_EQ(plat::InstanceFindRemote(u"Pendrall"), proxy);
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    EXPECT_EQ(g_raises, 2);
    EXPECT_EQ(plat::InstanceFindRemote(u"OtherClass"), nullptr);
}

TEST_F(InstanceTest, TheSecondStartsTokenReachesTheRaise) {
    plat::InstanceListen(u"Pendrall");
    HWND proxy = plat::InstanceFindRemote(u"Pendrall");
    ASSERT_NE(proxy, nullptr);
    // The variable is set after the find and removed right after the raise, so this passes only if
    // the token is read when the raise is sent.
    setenv("XDG_ACTIVATION_TOKEN", "launcher-token-7", 1);
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    unsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(g_raises, 1);
    // The token of a served request is kept until somebody takes it. Taking it empties the place,
    // which the second call shows.
    plat::InstanceActivation activation = plat::InstanceTakeActivation();
    EXPECT_EQ(activation.kind, plat::InstanceActivation::XdgActivation);
    EXPECT_EQ(activation.token, "launcher-token-7");
    EXPECT_EQ(plat::InstanceTakeActivation().kind, plat::InstanceActivation::None) << "taken once";
    // Raised again without the variable: a plain request must not bring back the earlier token.
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    EXPECT_EQ(plat::InstanceTakeActivation().kind, plat::InstanceActivation::None) << "a plain request has none";
}

TEST_F(InstanceTest, WhatIsNoProxyIsNeitherRemoteNorRaised) {
    const HWND notProxies[] = {nullptr, reinterpret_cast<HWND>(uintptr_t(0x10000)),
                               reinterpret_cast<HWND>(uintptr_t(0x7F5E0001))};  // a proxy value never handed out
    for (HWND h : notProxies) {
        // Both functions are tried on each value, so the raise has to refuse an unknown handle by
        // itself and not count on the caller having asked InstanceIsRemote.
        EXPECT_FALSE(plat::InstanceIsRemote(h)) << h;
        EXPECT_FALSE(plat::InstanceRaiseRemote(h)) << h;
    }
}

TEST_F(InstanceTest, AnythingElseIsDroppedUnanswered) {
    // Several rows send no line end and then stay silent, so the listener drops them by its
    // time-out. 100 ms keeps that far below the 5000 ms that Exchange waits.
    plat::SetInstanceReadTimeoutForTest(100);
    plat::InstanceListen(u"Pendrall");
    std::string path = PathOf(u"Pendrall");
    struct Case {
        const char* what;
        std::string payload;
        bool endWriting;
    };
    // Two rows start with a complete, valid request, and the bytes behind it spoil it. The binary
    // row is built with an explicit length of 3, since a plain literal would end at its leading
    // null.
    const Case cases[] = {
        {"garbage line", "hello\n", false},
        {"wrong version", "PENDRALL RAISE 2\n", false},
        {"request and more", kRequest + "X", false},
        {"two requests", kRequest + kRequest, false},
        {"longer than any request, no line end", std::string(40, 'A'), false},
        {"request cut short, then end", kRequest.substr(0, 10), true},
        {"request without line end, then silence", kRequest.substr(0, kRequest.size() - 1), false},
        {"nothing, then end", "", true},
        {"binary", std::string("\0\xff\n", 3), false},
    };
    for (const Case& c : cases) {
        Answer answer = Exchange(path, c.payload, c.endWriting);
        // Without this check, a listener that ignored the peer and left it hanging would pass too,
        // as it also sends no bytes.
        EXPECT_TRUE(answer.closed) << c.what;
        EXPECT_EQ(answer.bytes, "") << c.what;
    }
    EXPECT_EQ(g_raises, 0);
    EXPECT_EQ(Exchange(path, kRequest, false).bytes, kReply) << "the listener lives on";
    EXPECT_EQ(g_raises, 1);
}

TEST_F(InstanceTest, SilentPeerIsDroppedAfterTheTimeOut) {
    plat::SetInstanceReadTimeoutForTest(100);
    plat::InstanceListen(u"Pendrall");
    // Taken before connecting, so the measured span includes the listener's whole time-out and
    // cannot come out short.
    auto start = Clock::now();
    Answer answer = Exchange(PathOf(u"Pendrall"), "", false);
    EXPECT_TRUE(answer.closed);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100)) << "dropped by the time-out, not at once";
    EXPECT_EQ(g_raises, 0);
}

TEST_F(InstanceTest, SilentPeersHoldUpNobody) {
    // One minute is far more than a client waits. If the listener handled its peers one after
    // another, the raise below would run into the client's time-out.
    plat::SetInstanceReadTimeoutForTest(60000);
    plat::InstanceListen(u"Pendrall");
    std::string path = PathOf(u"Pendrall");
    int silent[3];
    // Connected before the proxy is used, so these three are ahead of the real request in the
    // queue.
    for (int& fd : silent) ASSERT_GE(fd = Connect(path), 0);
    HWND proxy = plat::InstanceFindRemote(u"Pendrall");
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy)) << "answered within the client's time-out";
    EXPECT_EQ(g_raises, 1);
    for (int fd : silent) {
        pollfd p{fd, POLLIN, 0};
        // With a time-out of 0, poll() only looks: a result of 0 means there is neither data nor a
        // hang-up.
        EXPECT_EQ(poll(&p, 1, 0), 0) << "the silent peers still wait for their own time-out";
        close(fd);
    }
}

TEST_F(InstanceTest, AtThePeerLimitTheOldestSilentPeerGivesWay) {
    // Long enough that no silent peer can time out during the test, so any drop seen below comes
    // from the limit.
    plat::SetInstanceReadTimeoutForTest(60000);
    plat::InstanceListen(u"Pendrall");
    std::string path = PathOf(u"Pendrall");
    constexpr size_t kOver = 3;
    std::vector<int> silent;
    for (size_t i = 0; i < plat::kInstanceMaxPeers + kOver; ++i) {
        silent.push_back(Connect(path));
        ASSERT_GE(silent.back(), 0);
    }
    // Connections are taken in order, so the reply also shows that the silent peers queued earlier
    // have been accepted by now.
    EXPECT_EQ(Exchange(path, kRequest, false).bytes, kReply) << "a request is still answered at the limit";
    EXPECT_EQ(g_raises, 1);
    // Peers are accepted in the order they came: the oldest made room for the later ones and the request.
    for (size_t i = 0; i < silent.size(); ++i) {
        // With a limit of M there were M + 3 silent peers and then the request, M + 4 in all, so
        // four had to go. Those are numbers 0 to 3, hence <= and not <.
        if (i <= kOver) {
            EXPECT_TRUE(ReadUntilClosed(silent[i], 5000).closed) << "silent peer " << i << " was dropped";
        } else {
            pollfd p{silent[i], POLLIN, 0};
            EXPECT_EQ(poll(&p, 1, 0), 0) << "silent peer " << i << " still waits for its time-out";
        }
        close(silent[i]);
    }
}

// A listener that cannot accept (no descriptor left) must rest rather than wake again at once for the same
// waiting connection, and must serve again once descriptors are free.
TEST_F(InstanceTest, OutOfDescriptorsTheListenerRestsAndRecovers) {
    // `ready` tells the parent that the child has run out of descriptors; `report` brings back the
    // figures the child measured.
    int ready[2], report[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(report), 0);
    StopServing();
    pid_t child = fork();
    // A forked child has only the thread that called fork, so it must run the wait itself. It must
    // not return into the test framework either: it leaves by _exit or is killed.
    if (child == 0) {
        // The listener needs descriptors of its own, so it is opened before the limit is lowered.
        plat::InstanceListen(u"Pendrall");
        rlimit original{};
        getrlimit(RLIMIT_NOFILE, &original);
        int lowest = dup(0);  // the lowest free descriptor: below it every number is taken
        close(lowest);
        rlimit none = original;
        // The limit is one above the highest number that may be opened: with 0 to 9 in use,
        // `lowest` is 10 and a limit of 10 leaves nothing free. Descriptors already open keep
        // working, the pipes among them. Only the soft limit changes, so the child can raise it
        // again.
        none.rlim_cur = rlim_t(lowest);
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(2);
        char byte = 1;
        // Sent once the limit is in force, so the parent's connections meet a listener that cannot
        // accept.
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        long waits = 0;
        // Counts how often the wait returns in one second. Rounds that last their full 100 ms give
        // about 10; a loop woken again and again by the same waiting connection would run far past
        // the 100 the parent allows.
        for (auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end; ++waits)
            plat::WaitSourcesServe(100);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // User and system time together, in milliseconds, to catch a loop that is busy inside a
        // single wait and so would not show in the count.
        long figures[2] = {waits, usage.ru_utime.tv_sec * 1000 + usage.ru_utime.tv_usec / 1000 +
                                      usage.ru_stime.tv_sec * 1000 + usage.ru_stime.tv_usec / 1000};
        setrlimit(RLIMIT_NOFILE, &original);
        if (write(report[1], figures, sizeof figures) != ssize_t(sizeof figures)) _exit(4);
        // Goes on serving with the limit lifted, until the parent kills it.
        for (;;) plat::WaitSourcesServe(-1);
    }
    StartServing();
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::string path = PathOf(u"Pendrall");
    int idle[3];
    for (int& fd : idle) ASSERT_GE(fd = Connect(path), 0) << "queued, though not accepted";
    long figures[2] = {-1, -1};
    pollfd p{report[0], POLLIN, 0};
    // The parent still holds the writing end of this pipe, so a child that died early would not
    // show as an end of file. The time limit is what ends the wait then.
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_EQ(read(report[0], figures, sizeof figures), ssize_t(sizeof figures));
    EXPECT_LT(figures[0], 100) << "waits in one second: a failing accept must not wake the loop at once";
    EXPECT_LT(figures[1], 300) << "CPU milliseconds of the child";
    // The three idle connections are still queued ahead of this one, so the reply also means that
    // the child has worked through them.
    EXPECT_EQ(Exchange(path, kRequest, false).bytes, kReply) << "served again once descriptors are free";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (int fd : idle) close(fd);
    for (int fd : {ready[0], ready[1], report[0], report[1]}) close(fd);
}

TEST_F(InstanceTest, NothingIsFoundWithoutAListener) {
    std::string path = PathOf(u"Pendrall");
    EXPECT_EQ(plat::InstanceFindRemote(u"Pendrall"), nullptr) << "no socket file";
    // Bound but never listening, then closed: the file stays behind with nobody at it, just as
    // after a kill.
    close(BindRaw(path, false));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(plat::InstanceFindRemote(u"Pendrall"), nullptr) << "a stale socket file of a killed instance";

    plat::InstanceListen(u"Pendrall");
    HWND proxy = plat::InstanceFindRemote(u"Pendrall");
    ASSERT_NE(proxy, nullptr) << "listening replaced the stale file";
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    // A proper stop removes the file, unlike a kill. The proxy value is kept on purpose, to show
    // that a raise through it then reports failure.
    plat::InstanceStop();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(plat::InstanceFindRemote(u"Pendrall"), nullptr);
    EXPECT_FALSE(plat::InstanceRaiseRemote(proxy)) << "the instance behind the proxy is gone";
}

TEST_F(InstanceTest, ListenIsIdempotentAndAnotherNameReplacesIt) {
    plat::InstanceListen(u"First");
    std::string first = PathOf(u"First"), second = PathOf(u"Second");
    struct stat before {}, after {};
    ASSERT_EQ(lstat(first.c_str(), &before), 0);
    plat::InstanceListen(u"First");
    ASSERT_EQ(lstat(first.c_str(), &after), 0);
    EXPECT_TRUE(S_ISSOCK(before.st_mode));
    // An unchanged inode shows that the second call did not remove the socket file and make a new
    // one.
    EXPECT_EQ(before.st_ino, after.st_ino) << "the same listener goes on";

    plat::InstanceListen(u"Second");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(fs::status(second).type(), fs::file_type::socket);
    EXPECT_EQ(Exchange(second, kRequest, false).bytes, kReply);
    plat::InstanceStop();
    // The second stop has nothing left to take down and must do no harm.
    plat::InstanceStop();
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(InstanceTest, ASilentListenerTimesTheClientOut) {
    std::string path = PathOf(u"Mute");
    int mute = BindRaw(path, true);  // accepts into its backlog, never answers
    // A handle comes back although nobody will ever answer: being able to connect is enough for
    // finding, and the missing reply shows only in the raise.
    HWND proxy = plat::InstanceFindRemote(u"Mute");
    ASSERT_NE(proxy, nullptr);
    auto start = Clock::now();
    EXPECT_FALSE(plat::InstanceRaiseRemote(proxy));
    auto waited = Clock::now() - start;
    // The lower bound allows 50 ms of slack for rounding; the upper one, four times the time-out,
    // leaves room for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(plat::kInstanceClientTimeoutMs - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(plat::kInstanceClientTimeoutMs * 4));
    close(mute);
}

TEST_F(InstanceTest, LongClassNamesStillFitTheSocketAddress) {
    std::u16string name(300, u'\u00e9');
    std::string path = plat::InstanceSocketPath(name);
    ASSERT_FALSE(path.empty());
    // Strictly less, because the address also needs a terminating null.
    EXPECT_LT(path.size(), sizeof(sockaddr_un::sun_path));
    plat::InstanceListen(name);
    HWND proxy = plat::InstanceFindRemote(name);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    // 299 characters instead of 300 read the same up to the point where the name is cut, so only
    // the hash can tell the two apart.
    EXPECT_EQ(plat::InstanceFindRemote(std::u16string(299, u'\u00e9')), nullptr) << "the hash keeps them apart";
}

// A socket address holds 107 bytes; a deeper runtime folder still holds the socket itself (reached through its
// descriptor), with no folder elsewhere that another user could have made.
TEST_F(InstanceTest, ADeepRuntimeFolderStillHoldsTheSocket) {
    std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    // This adds 1 + 60 + 1 + 40 = 102 bytes, and "/pendrall/DeepRuntime.sock" another 26. That
    // makes 128, too long for a socket address whatever the runtime folder is called.
    std::string deep = runtime + "/" + std::string(60, 'd') + "/" + std::string(40, 'e');
    fs::create_directories(deep);
    // create_directories leaves the mode to the umask; the runtime folder has to belong to the
    // user alone.
    fs::permissions(deep, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    std::u16string name = u"DeepRuntime";
    std::string path = plat::InstanceSocketPath(name);
    EXPECT_EQ(path, deep + "/pendrall/DeepRuntime.sock");
    plat::InstanceListen(name);
    EXPECT_TRUE(fs::is_socket(path));
    HWND proxy = plat::InstanceFindRemote(name);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(plat::InstanceRaiseRemote(proxy));
    EXPECT_EQ(g_raises, 1);
    plat::InstanceStop();
    EXPECT_FALSE(fs::exists(path));
    // Put back after InstanceStop, so the listener is taken down under the same setting it was
    // made with, and later tests find the usual folder.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(plat::InstanceSocketPath(name).rfind(runtime, 0), 0u) << "a short folder holds it itself";
}

TEST_F(InstanceTest, TraceNotesListeningAndRaisingOnlyWhenAskedFor) {
    // On first, then off: the second round shows that the variable is read anew and not remembered
    // from the first.
    for (bool trace : {true, false}) {
        if (trace) setenv("PENDRALL_TRACE", "1", 1);
        else unsetenv("PENDRALL_TRACE");
        ::testing::internal::CaptureStderr();
        plat::InstanceListen(u"Pendrall");
        EXPECT_TRUE(plat::InstanceRaiseRemote(plat::InstanceFindRemote(u"Pendrall")));
        plat::InstanceStop();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("pendrall: listening for other instances\n") != std::string::npos, trace) << err;
        EXPECT_EQ(err.find("pendrall: raised by another instance\n") != std::string::npos, trace) << err;
    }
}

// A child process that listens for the same class name and reports each raise it gets.
int g_childRaisePipe = -1;
// The handler takes no argument, so the child passes it the pipe through a global. It runs in the
// child alone, where _exit ends that process without running the parent's test code.
void ReportRaise() {
    char byte = 'R';
    if (write(g_childRaisePipe, &byte, 1) != 1) _exit(3);
}

TEST_F(InstanceTest, ALiveListenerOfAnotherProcessKeepsItsPlace) {
    int raised[2], ready[2];
    ASSERT_EQ(pipe(raised), 0);
    ASSERT_EQ(pipe(ready), 0);
    StopServing();
    pid_t child = fork();
    if (child == 0) {
        g_childRaisePipe = raised[1];
        plat::SetInstanceRaiseHandlerForTest(&ReportRaise);
        plat::InstanceListen(u"Pendrall");
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        for (;;) plat::WaitSourcesServe(-1);
    }
    StartServing();
    char byte;
    // Blocks until the child listens; otherwise this process could take the name first.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::string path = PathOf(u"Pendrall");
    struct stat childs {};
    // The inode is noted here and compared after InstanceStop, to prove that the file is still the
    // child's own and not a new one at the same path.
    ASSERT_EQ(lstat(path.c_str(), &childs), 0);

    plat::InstanceListen(u"Pendrall");  // finds the child listening: leaves it be
    EXPECT_TRUE(plat::InstanceRaiseRemote(plat::InstanceFindRemote(u"Pendrall")));
    pollfd p{raised[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 5000), 1) << "the child was raised";
    EXPECT_EQ(g_raises, 0) << "not this process";

    plat::InstanceStop();
    struct stat now {};
    ASSERT_EQ(lstat(path.c_str(), &now), 0) << "stopping never removes another process's socket";
    EXPECT_EQ(now.st_ino, childs.st_ino);
    EXPECT_NE(plat::InstanceFindRemote(u"Pendrall"), nullptr);

    kill(child, SIGKILL);
    // Once waitpid returns, the child's listening socket is closed, so the find below meets a
    // refused connection and not a process that is still dying.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(plat::InstanceFindRemote(u"Pendrall"), nullptr) << "killed: its socket file is stale";
    for (int fd : {raised[0], raised[1], ready[0], ready[1]}) close(fd);
}

// Tests with a second user: root makes a child of user nobody, and opens the way for it to the socket so that
// only the credential checks stand between them.
class ForeignUserTest : public InstanceTest {
protected:
    static constexpr uid_t kNobody = 65534;
    void SetUp() override {
        // A skip here leaves the base SetUp undone, but TearDown still runs. It copes because
        // StopServing joins only a thread that was started.
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
        InstanceTest::SetUp();
    }
    // Lets anyone through every folder from the private home down to the runtime folder.
    static void OpenFolders(mode_t innermost) {
        // Mode 0711 lets others pass through a folder without listing it. The innermost mode is
        // the caller's choice: 0711 to reach a socket, 0777 to let the other user create one
        // there.
        std::string home = std::getenv("HOME"), runtime = std::getenv("XDG_RUNTIME_DIR");
        chmod(home.c_str(), 0711);
        chmod(runtime.c_str(), 0711);
        chmod((runtime + "/pendrall").c_str(), innermost);
    }
    static void BecomeNobody() {
        // The group goes first: after setuid the process would no longer have the right to change
        // it.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(9);
    }
};

TEST_F(ForeignUserTest, ListenerDropsAnotherUsersRequest) {
    plat::InstanceListen(u"Pendrall");
    std::string path = PathOf(u"Pendrall");
    OpenFolders(0711);
    // Connecting needs write permission on the socket file. With that given, a refusal can come
    // only from the listener's check of who is calling.
    chmod(path.c_str(), 0777);
    // Serving goes on across this fork, because the parent must deal with the child's request. The
    // child uses only plain socket calls and none of the platform's functions, so their locks do
    // not matter to it.
    pid_t child = fork();
    if (child == 0) {
        BecomeNobody();
        int fd = Connect(path);
        if (fd < 0) _exit(2);
        // The listener may hang up before the request is even sent.
        if (send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) < 0) _exit(errno == EPIPE ? 0 : 3);
        Answer answer = ReadUntilClosed(fd, 5000);
        // A pass is a hang-up without a single byte. Exit code 1 covers both an answer and a
        // listener that never hung up within 5 seconds.
        _exit(answer.closed && answer.bytes.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not connect, 1: was answered";
    EXPECT_EQ(g_raises, 0);
}

TEST_F(ForeignUserTest, ClientIgnoresAndListenerKeepsAnotherUsersSocket) {
    std::string path = PathOf(u"Pendrall");
    OpenFolders(0777);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        // The user is changed before bind(), so both the socket file and the process behind it
        // belong to the other user.
        BecomeNobody();
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = Address(path);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) _exit(2);
        chmod(path.c_str(), 0777);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        // Keeps the socket live without accepting, until the parent kills the child.
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    int raw = Connect(path);
    EXPECT_GE(raw, 0) << "the foreign socket is live";
    close(raw);

    EXPECT_EQ(plat::InstanceFindRemote(u"Pendrall"), nullptr) << "the server is not our user";
    plat::InstanceListen(u"Pendrall");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody) << "a live socket is never replaced";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
