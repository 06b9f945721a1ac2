// SPDX-License-Identifier: MIT
// The events libpulse asks its main loop for, kept in three small lists and served from the wait: a socket
// to read is one of the wait's descriptors; a socket to write (only while the kernel's buffer for it is full,
// or while a connect completes) is looked at before each wait; deferred work and due timers make the wait
// return at once. Freed events are reaped after each dispatch, as callbacks may free events of the list
// being walked.
#include "sound_server/pulse_loop.h"

#include "kernel/wait_sources.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/time.h>
#include <time.h>

struct pa_io_event {
    int fd;
    pa_io_event_flags_t events;
    pa_io_event_cb_t cb;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
    int index = -1;         // in this wait's list, -1 when not in it
    bool writable = false;  // found writable before this wait
};

struct pa_time_event {
    bool enabled;
    uint64_t dueUs;  // monotonic
    pa_time_event_cb_t cb;
    void* userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct pa_defer_event {
    bool enabled = true;
    pa_defer_event_cb_t cb;
    void* userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

namespace plat {

namespace {

// libpulse marks a time on its monotonic clock with this bit of tv_usec; without it the time is the wall clock's.
constexpr suseconds_t kMonotonicMark = suseconds_t(1) << 30;
// How soon to look again at a socket that wants writing while the kernel's buffer for it is full.
constexpr int kWriteRetryMs = 2;

uint64_t MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t DueUs(const timeval* tv) {
    if (tv->tv_usec & kMonotonicMark)
        return uint64_t(tv->tv_sec) * 1000000u + uint64_t(tv->tv_usec & ~kMonotonicMark);
    timeval wall{};
    gettimeofday(&wall, nullptr);
    int64_t wallUs = int64_t(wall.tv_sec) * 1000000 + wall.tv_usec;
    int64_t dueWall = int64_t(tv->tv_sec) * 1000000 + tv->tv_usec;
    int64_t delta = std::max<int64_t>(dueWall - wallUs, 0);
    return MonotonicUs() + uint64_t(delta);
}

timeval TimevalOf(uint64_t monotonicUs) {
    timeval tv{};
    tv.tv_sec = time_t(monotonicUs / 1000000u);
    tv.tv_usec = suseconds_t(monotonicUs % 1000000u) | kMonotonicMark;
    return tv;
}

pa_mainloop_api g_api{};
std::vector<std::unique_ptr<pa_io_event>> g_ios;
std::vector<std::unique_ptr<pa_time_event>> g_times;
std::vector<std::unique_ptr<pa_defer_event>> g_defers;
bool g_anyDead = false;

void Prepare(WaitList& list) {
    for (auto& d : g_defers)
        if (!d->dead && d->enabled) list.Narrow(0);
    for (auto& io : g_ios) {
        io->index = -1;
        io->writable = false;
        if (io->dead) continue;
        if (io->events & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR)) io->index = list.Add(io->fd);
        if (io->events & PA_IO_EVENT_OUTPUT) {
            pollfd p{io->fd, POLLOUT, 0};
            io->writable = poll(&p, 1, 0) > 0;
            list.Narrow(io->writable ? 0 : kWriteRetryMs);
        }
    }
    uint64_t now = MonotonicUs();
    for (auto& t : g_times) {
        if (t->dead || !t->enabled) continue;
        list.Narrow(t->dueUs <= now ? 0 : int(std::min<uint64_t>((t->dueUs - now + 999) / 1000, 0x7FFFFFFF)));
    }
}

template <typename Event>
void Reap(std::vector<std::unique_ptr<Event>>& events) {
    // Destroy callbacks may free further events: collect first, call after.
    std::vector<std::unique_ptr<Event>> dead;
    for (auto& e : events)
        if (e->dead) dead.push_back(std::move(e));
    std::erase(events, nullptr);
    for (auto& e : dead)
        if (e->destroy) e->destroy(&g_api, e.get(), e->userdata);
}

void Dispatch(const WaitList& list) {
    // Indexes, not iterators: callbacks add events.
    for (size_t i = 0; i < g_defers.size(); ++i) {
        pa_defer_event* d = g_defers[i].get();
        if (!d->dead && d->enabled) d->cb(&g_api, d, d->userdata);
    }
    for (size_t i = 0; i < g_ios.size(); ++i) {
        pa_io_event* io = g_ios[i].get();
        if (io->dead) continue;
        int flags = 0;
        if (io->index >= 0 && size_t(io->index) < list.size() && list.at(io->index).readable &&
            (io->events & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR)))
            flags |= PA_IO_EVENT_INPUT;
        if (io->writable && (io->events & PA_IO_EVENT_OUTPUT)) flags |= PA_IO_EVENT_OUTPUT;
        io->index = -1;
        io->writable = false;
        if (flags) io->cb(&g_api, io, io->fd, pa_io_event_flags_t(flags), io->userdata);
    }
    uint64_t now = MonotonicUs();
    for (size_t i = 0; i < g_times.size(); ++i) {
        pa_time_event* t = g_times[i].get();
        if (t->dead || !t->enabled || t->dueUs > now) continue;
        t->enabled = false;  // a one-shot until restarted
        timeval tv = TimevalOf(t->dueUs);
        t->cb(&g_api, t, &tv, t->userdata);
    }
    while (g_anyDead) {
        g_anyDead = false;
        Reap(g_defers);
        Reap(g_ios);
        Reap(g_times);
    }
}

const WaitSource kSource{Prepare, Dispatch};

pa_io_event* IoNew(pa_mainloop_api*, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb, void* userdata) {
    g_ios.push_back(std::make_unique<pa_io_event>(pa_io_event{fd, events, cb, userdata}));
    return g_ios.back().get();
}
void IoEnable(pa_io_event* e, pa_io_event_flags_t events) { e->events = events; }
void IoFree(pa_io_event* e) {
    e->dead = true;
    g_anyDead = true;
}
void IoSetDestroy(pa_io_event* e, pa_io_event_destroy_cb_t cb) { e->destroy = cb; }

pa_time_event* TimeNew(pa_mainloop_api*, const timeval* tv, pa_time_event_cb_t cb, void* userdata) {
    g_times.push_back(std::make_unique<pa_time_event>(pa_time_event{tv != nullptr, tv ? DueUs(tv) : 0, cb, userdata}));
    return g_times.back().get();
}
void TimeRestart(pa_time_event* e, const timeval* tv) {
    e->enabled = tv != nullptr;
    if (tv) e->dueUs = DueUs(tv);
}
void TimeFree(pa_time_event* e) {
    e->dead = true;
    g_anyDead = true;
}
void TimeSetDestroy(pa_time_event* e, pa_time_event_destroy_cb_t cb) { e->destroy = cb; }

pa_defer_event* DeferNew(pa_mainloop_api*, pa_defer_event_cb_t cb, void* userdata) {
    g_defers.push_back(std::make_unique<pa_defer_event>(pa_defer_event{true, cb, userdata}));
    return g_defers.back().get();
}
void DeferEnable(pa_defer_event* e, int on) { e->enabled = on != 0; }
void DeferFree(pa_defer_event* e) {
    e->dead = true;
    g_anyDead = true;
}
void DeferSetDestroy(pa_defer_event* e, pa_defer_event_destroy_cb_t cb) { e->destroy = cb; }

void Quit(pa_mainloop_api*, int) {}  // the program's loop ends by its own rules

}  // namespace

pa_mainloop_api* PulseLoopApi() {
    if (!g_api.io_new) {
        g_api = pa_mainloop_api{nullptr,  IoNew,    IoEnable,    IoFree,       IoSetDestroy,   TimeNew,
                                TimeRestart, TimeFree, TimeSetDestroy, DeferNew, DeferEnable, DeferFree,
                                DeferSetDestroy, Quit};
        WaitSourceAdd(&kSource);
    }
    return &g_api;
}

void PulseLoopIterate(int timeoutMs) { WaitSourcesServe(timeoutMs); }

}  // namespace plat
