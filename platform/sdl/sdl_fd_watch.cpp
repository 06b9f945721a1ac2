// SPDX-License-Identifier: MIT
// The helper thread of SdlFdWatchBegin. It sleeps in poll() only while the main thread waits in SDL, and is
// stopped through a pipe of its own before the main thread reads the descriptors' state.
#include "sdl_fd_watch.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace plat {

namespace {

// Runs a blocking poll() beside SDL's own wait and hands the result back through one shared Watch.
// SdlFdWatchBegin fills the descriptors and arms the helper, Run polls them and pushes the wake
// event, and SdlFdWatchEnd stops the poll, copies the results and returns the state to Idle. While
// the state is Polling the helper uses fds without the lock, so a Begin that armed it needs its
// End before the next Begin.
enum class State { Idle, Armed, Polling, Done, Quit };

struct Watch {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    int stop[2] = {-1, -1};
    State state = State::Idle;
    Uint32 wakeEvent = 0;
    // Slot 0 is the stop pipe's read end; list entry i sits in slot i + 1, hence the extra
    // element.
    std::array<pollfd, WaitList::kCapacity + 1> fds{};
    size_t count = 0;

    void Run() {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return state == State::Armed || state == State::Quit; });
            if (state == State::Quit) return;
            state = State::Polling;
            size_t n = count;
            guard.unlock();
            int ready;
            while ((ready = poll(fds.data(), nfds_t(n + 1), -1)) < 0 && errno == EINTR) {
            }
            bool found = false;
            for (size_t i = 1; i <= n; ++i) found = found || fds[i].revents != 0;
            // SDL_RegisterEvents gives Uint32(-1) when it fails, so neither that nor 0 is pushed.
            if (found && wakeEvent && wakeEvent != Uint32(-1)) {
                SDL_Event e{};
                e.type = wakeEvent;
                SDL_PushEvent(&e);
            }
            guard.lock();
            // A Quit set during the poll must survive, or the loop would sleep again and the join
            // never return.
            if (state == State::Polling) state = State::Done;
            changed.notify_all();
        }
    }

    bool Start() {
        if (thread.joinable()) return true;
        if (pipe2(stop, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        // Signals stay with the program's own thread.
        sigset_t all, previous;
        // A new thread inherits its creator's mask, so signals are blocked around the creation and
        // restored afterwards.
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        thread = std::thread([this] { Run(); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return true;
    }
};

Watch g_watch;

}  // namespace

void SdlFdWatchBegin(const WaitList& list, Uint32 wakeEvent) {
    if (!list.size() || !g_watch.Start()) return;
    std::lock_guard guard(g_watch.lock);
    g_watch.fds[0] = pollfd{g_watch.stop[0], POLLIN, 0};
    for (size_t i = 0; i < list.size(); ++i) g_watch.fds[i + 1] = pollfd{list.at(int(i)).fd, POLLIN, 0};
    g_watch.count = list.size();
    g_watch.wakeEvent = wakeEvent;
    g_watch.state = State::Armed;
    g_watch.changed.notify_all();
}

void SdlFdWatchEnd(WaitList& list) {
    std::unique_lock guard(g_watch.lock);
    if (g_watch.state == State::Idle) return;
    if (g_watch.state == State::Armed) {
        g_watch.state = State::Idle;  // never got to poll: nothing is readable as far as it knows
        return;
    }
    if (g_watch.state == State::Polling) {
        char one = 1;
        while (write(g_watch.stop[1], &one, 1) < 0 && errno == EINTR) {
        }
        g_watch.changed.wait(guard, [] { return g_watch.state == State::Done; });
    }
    // A byte left in the pipe would end the next poll at once; the non-blocking read fails when
    // the pipe is empty, which ends the loop.
    char drain[16];
    while (read(g_watch.stop[0], drain, sizeof drain) > 0) {
    }
    for (size_t i = 0; i < g_watch.count && i < list.size(); ++i)
        list.fds()[i].readable = g_watch.fds[i + 1].revents != 0;
    g_watch.state = State::Idle;
}

// Call after SdlFdWatchEnd: the notify wakes a helper in its condition wait, not one inside
// poll().
void SdlFdWatchShutdown() {
    {
        std::lock_guard guard(g_watch.lock);
        if (!g_watch.thread.joinable()) return;
        g_watch.state = State::Quit;
        g_watch.changed.notify_all();
    }
    g_watch.thread.join();
    for (int& fd : g_watch.stop) {
        close(fd);
        fd = -1;
    }
    g_watch.state = State::Idle;
}

}  // namespace plat
