// SPDX-License-Identifier: MIT
// The sources of the main loop's wait, and the wait on them alone.
#include "kernel/wait_sources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include <poll.h>

namespace plat {

namespace {

// Keeps a process-wide table of wait sources and runs a wait in two halves around poll. Prepare
// copies the table into the caller's list and lets those sources add descriptors and shorten the
// timeout; dispatch then calls the same copy with the results. The lock guards the table and its
// count, while the served flag is atomic and read without it.
std::mutex g_lock;
std::array<const WaitSource*, WaitList::kMaxSources> g_sources{};
size_t g_count = 0;
std::atomic<bool> g_served{false};

}  // namespace

int WaitList::Add(int fd) {
    if (count_ == kCapacity) return -1;
    // Resets `readable` too, since a reused list still holds the last wait's entries.
    fds_[count_] = WaitFd{fd, false};
    return int(count_++);
}

void WaitList::Narrow(int ms) {
    ms = std::max(ms, 0);
    // A negative limit means none, so any value replaces it: from -1, narrowing by 100, 25 and 40
    // leaves 25.
    if (timeoutMs_ < 0 || ms < timeoutMs_) timeoutMs_ = ms;
}

void WaitList::Clear(int timeoutMs) {
    count_ = 0;
    sourceCount_ = 0;
    timeoutMs_ = timeoutMs < 0 ? -1 : timeoutMs;
}

void WaitSourceAdd(const WaitSource* source) {
    std::lock_guard lock(g_lock);
    if (std::find(g_sources.begin(), g_sources.begin() + g_count, source) != g_sources.begin() + g_count) return;
    if (g_count < g_sources.size()) g_sources[g_count++] = source;
}

void WaitSourceRemove(const WaitSource* source) {
    std::lock_guard lock(g_lock);
    // Later sources move down in order; an unknown pointer leaves the count as it was.
    auto end = std::remove(g_sources.begin(), g_sources.begin() + g_count, source);
    g_count = size_t(end - g_sources.begin());
}

bool WaitSourcesServed() { return g_served.load(std::memory_order_relaxed); }

void WaitSourcesPrepare(WaitList& list, int timeoutMs) {
    g_served.store(true, std::memory_order_relaxed);
    list.Clear(timeoutMs);
    {
        std::lock_guard lock(g_lock);
        std::copy_n(g_sources.begin(), std::min(g_count, list.sources_.size()), list.sources_.begin());
        list.sourceCount_ = std::min(g_count, list.sources_.size());
    }
    // Called after the lock is released, so a callback may add or remove sources without
    // deadlocking on the non-recursive mutex.
    for (size_t i = 0; i < list.sourceCount_; ++i) list.sources_[i]->prepare(list);
}

void WaitSourcesDispatch(const WaitList& list) {
    for (size_t i = 0; i < list.sourceCount_; ++i) list.sources_[i]->dispatch(list);
}

void WaitSourcesServe(int timeoutMs) {
    static thread_local WaitList list;
    WaitSourcesPrepare(list, timeoutMs);
    std::array<pollfd, WaitList::kCapacity> fds;
    for (size_t i = 0; i < list.size(); ++i) fds[i] = pollfd{list.fds()[i].fd, POLLIN, 0};
    int ready = poll(fds.data(), nfds_t(list.size()), list.timeoutMs());
    // On a timeout or a failed poll the flags stay false from Add, and dispatch still runs.
    if (ready > 0)
        for (size_t i = 0; i < list.size(); ++i) list.fds()[i].readable = fds[i].revents != 0;
    WaitSourcesDispatch(list);
}

}  // namespace plat
