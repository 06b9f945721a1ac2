// SPDX-License-Identifier: MIT
// The sound server client's main loop interface served by the main loop's wait: sockets to read and to write,
// timers on either of libpulse's clocks, deferred work, and events freed from inside callbacks.
#include "kernel/wait_sources.h"
#include "sound_server/pulse_loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Both ends are non-blocking, so a callback can read until the pipe is empty and get an error
// there instead of hanging the wait that called it. The destructor closes both ends, which is why
// the tests free their io event first, while its descriptor is still open.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
};

// The callbacks are lambdas without captures, as a C function pointer needs, so they cannot reach
// a test's locals and report here instead. The list outlives a test, so each test that uses it
// clears it first.
std::vector<int> g_seen;  // what the callbacks saw, in order

timeval MonotonicIn(int ms) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Adding in whole microseconds carries into the seconds by itself: 10 s and 999000 us plus 5
    // ms is 11004000 us, split below into 11 s and 4000 us.
    long long us = now.tv_sec * 1000000LL + now.tv_nsec / 1000 + ms * 1000LL;
    timeval tv{};
    tv.tv_sec = time_t(us / 1000000);
    // Bit 30 is free for the mark because a microsecond count stays below 1000000, which is less
    // than 2^20.
    tv.tv_usec = suseconds_t(us % 1000000) | (suseconds_t(1) << 30);  // libpulse's mark of its monotonic clock
    return tv;
}

// The same type with bit 30 left clear: that bit alone tells the loop which clock a time belongs
// to.
timeval WallIn(int ms) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    long long us = tv.tv_sec * 1000000LL + tv.tv_usec + ms * 1000LL;
    return timeval{time_t(us / 1000000), suseconds_t(us % 1000000)};
}

TEST(PulseLoop, ReadableSocketsCallBackUntilDisabled) {
    pa_mainloop_api* api = plat::PulseLoopApi();
    Pipe p;
    g_seen.clear();
    pa_io_event* io = api->io_new(
        api, p.fds[0], PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t flags, void*) {
            char c;
            while (read(fd, &c, 1) == 1) g_seen.push_back(c);
            EXPECT_EQ(flags, PA_IO_EVENT_INPUT);
        },
        nullptr);
    plat::WaitSourcesServe(0);
    EXPECT_TRUE(g_seen.empty()) << "nothing to read yet";
    ASSERT_EQ(write(p.fds[1], "ab", 2), 2);
    plat::WaitSourcesServe(1000);
    EXPECT_EQ(g_seen, (std::vector<int>{'a', 'b'}));
    api->io_enable(io, PA_IO_EVENT_NULL);
    ASSERT_EQ(write(p.fds[1], "c", 1), 1);
    plat::WaitSourcesServe(0);
    EXPECT_EQ(g_seen.size(), 2u) << "disabled: not called";
    api->io_free(io);
    // One more pass after the free, while the pipe is open and still holds the unread 'c', gives a
    // freed event its chance to misbehave inside this test.
    plat::WaitSourcesServe(0);
}

TEST(PulseLoop, WritableSocketsAreOfferedWithoutAThread) {
    pa_mainloop_api* api = plat::PulseLoopApi();
    Pipe p;
    // Static so that the lambda can count without a capture, and set to 0 by hand because it keeps
    // its value when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    pa_io_event* io = api->io_new(
        api, p.fds[1], PA_IO_EVENT_OUTPUT,
        [](pa_mainloop_api* a, pa_io_event* e, int, pa_io_event_flags_t flags, void*) {
            EXPECT_EQ(flags, PA_IO_EVENT_OUTPUT);
            ++calls;
            a->io_enable(e, PA_IO_EVENT_NULL);  // written: no more interest, as libpulse does
        },
        nullptr);
    plat::WaitSourcesServe(1000);
    // The pipe is still writable here, so only the callback's own io_enable keeps the count at 1.
    plat::WaitSourcesServe(0);
    EXPECT_EQ(calls, 1);
    api->io_free(io);
    plat::WaitSourcesServe(0);
}

TEST(PulseLoop, TimersFireOnceOnEitherClockAndRestart) {
    pa_mainloop_api* api = plat::PulseLoopApi();
    g_seen.clear();
    auto note = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* which) {
        g_seen.push_back(int(reinterpret_cast<intptr_t>(which)));
    };
    // The gap between 5 ms and 30 ms fixes the expected order 1, 2. The third timer, 100 s away,
    // must stay silent throughout.
    timeval soon = MonotonicIn(5), later = WallIn(30), never = MonotonicIn(100000);
    pa_time_event* a = api->time_new(api, &soon, note, reinterpret_cast<void*>(1));
    pa_time_event* b = api->time_new(api, &later, note, reinterpret_cast<void*>(2));
    pa_time_event* c = api->time_new(api, &never, note, reinterpret_cast<void*>(3));
    // The wait's own time limit brings each expiry: no spinning, no sleeping here.
    for (int i = 0; i < 50 && g_seen.size() < 2; ++i) plat::WaitSourcesServe(-1);
    EXPECT_EQ(g_seen, (std::vector<int>{1, 2}));
    timeval again = MonotonicIn(1);
    // A timer that has fired still exists: the restart arms the same event with its old callback
    // and user data, hence a second 1.
    api->time_restart(a, &again);
    for (int i = 0; i < 50 && g_seen.size() < 3; ++i) plat::WaitSourcesServe(-1);
    EXPECT_EQ(g_seen, (std::vector<int>{1, 2, 1}));
    api->time_free(a);
    api->time_free(b);
    api->time_free(c);
    plat::WaitSourcesServe(0);
}

TEST(PulseLoop, DeferredWorkRunsEachWaitWhileEnabledAndFreesFromItsOwnCallback) {
    pa_mainloop_api* api = plat::PulseLoopApi();
    static int runs = 0, destroyed = 0;
    runs = destroyed = 0;
    pa_defer_event* d = api->defer_new(
        api,
        [](pa_mainloop_api* a, pa_defer_event* e, void*) {
            // The third run frees the event while its own callback is still on the stack, so the
            // loop must cope with that.
            if (++runs == 3) a->defer_free(e);
        },
        nullptr);
    api->defer_set_destroy(d, [](pa_mainloop_api*, pa_defer_event*, void*) { ++destroyed; });
    for (int i = 0; i < 3; ++i) plat::WaitSourcesServe(-1);  // enabled deferred work never lets the wait sleep
    // No limit of -1 here: with the event gone there is nothing left to end such a wait.
    for (int i = 0; i < 2; ++i) plat::WaitSourcesServe(0);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(destroyed, 1) << "freed once, its destroy callback called once";

    pa_defer_event* off = api->defer_new(api, [](pa_mainloop_api*, pa_defer_event*, void*) { ++runs; }, nullptr);
    api->defer_enable(off, 0);
    plat::WaitSourcesServe(0);
    EXPECT_EQ(runs, 3) << "disabled: not run";
    api->defer_free(off);
    plat::WaitSourcesServe(0);
}

}  // namespace
