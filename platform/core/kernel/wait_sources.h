// SPDX-License-Identifier: MIT
// The descriptors the main loop's one wait watches beside the display and its wake-up pipe. A part of the
// platform that has a socket or pipe of its own adds it as a source instead of keeping a thread that sleeps on
// it: before each wait the source names its descriptors and how long it may wait, after it the source handles
// what became readable, on the thread that waits.
#pragma once

#include <array>
#include <cstddef>

namespace plat {

struct WaitSource;

// One descriptor to wait for; the wait sets `readable` (also for an error or a hang-up: a read tells which).
struct WaitFd {
    int fd = -1;
    bool readable = false;
};

// The descriptors and the time limit of one wait, in a fixed room so that waiting never allocates.
class WaitList {
public:
    static constexpr size_t kCapacity = 32;
    static constexpr size_t kMaxSources = 8;
    // Adds `fd`; its index for the source to find it again after the wait, or -1 when the list is full.
    int Add(int fd);
    // Waits at most `ms` (ms >= 0) in this wait.
    void Narrow(int ms);
    void Clear(int timeoutMs);

    WaitFd* fds() { return fds_.data(); }
    const WaitFd& at(int index) const { return fds_[size_t(index)]; }
    size_t size() const { return count_; }
    int timeoutMs() const { return timeoutMs_; }

private:
    friend void WaitSourcesPrepare(WaitList&, int);
    friend void WaitSourcesDispatch(const WaitList&);
    std::array<WaitFd, kCapacity> fds_{};
    size_t count_ = 0;
    int timeoutMs_ = -1;
    std::array<const WaitSource*, kMaxSources> sources_{};  // the sources prepare asked
    size_t sourceCount_ = 0;
};

// A source of descriptors. Both calls run on the waiting thread, one wait after the other.
struct WaitSource {
    // Adds the descriptors to watch and narrows the time limit (a deadline of its own).
    void (*prepare)(WaitList& list);
    // Handles what the wait found; called after every wait that prepare came before, readable or not, so that
    // deadlines are served too.
    void (*dispatch)(const WaitList& list);
};

// Adds or removes a source (a source is added once however often this is called; at most eight). A source may
// be removed while another thread waits with it: it must then ignore the dispatch that may still follow.
void WaitSourceAdd(const WaitSource* source);
void WaitSourceRemove(const WaitSource* source);

// Fills `list` from every source, starting from `timeoutMs` (-1: no limit).
void WaitSourcesPrepare(WaitList& list, int timeoutMs);
// Lets every source handle what the wait left in `list`.
void WaitSourcesDispatch(const WaitList& list);
// Whether a wait has asked the sources in this process: from then on a source is served, and work may wait for it.
bool WaitSourcesServed();
// Waits on the sources' descriptors alone (no display) at most `timeoutMs`, then dispatches: for loops that
// have no display to wait on, and with 0 for a look without waiting.
void WaitSourcesServe(int timeoutMs);

}  // namespace plat
