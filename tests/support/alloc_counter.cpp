// SPDX-License-Identifier: MIT
// The allocation counter: replacements of operator new and, where glibc lets it be wrapped, of malloc.
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <pthread.h>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<bool> g_allThreads{false};
std::atomic<long> g_allocations{0};
std::atomic<int> g_paused{0};
pthread_t g_countedThread;

void NoteAllocation() {
    if (!g_counting.load(std::memory_order_relaxed) || g_paused.load(std::memory_order_relaxed) > 0) return;
    if (g_allThreads.load(std::memory_order_relaxed) || pthread_equal(pthread_self(), g_countedThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && defined(__GLIBC__)
#define PENDRALL_TEST_WRAPS_MALLOC 1
#endif

namespace alloc_counter {

void Start(Threads threads) {
    g_countedThread = pthread_self();
    g_allThreads = threads == Threads::All;
    g_allocations = 0;
    g_paused = 0;
    g_counting = true;
}

long Stop() {
    g_counting = false;
    return g_allocations.load();
}

long Count() { return g_allocations.load(); }

void Pause() { ++g_paused; }
void Resume() {
    if (g_paused > 0) --g_paused;
}

bool CountsMalloc() {
#ifdef PENDRALL_TEST_WRAPS_MALLOC
    return true;
#else
    return false;
#endif
}

}  // namespace alloc_counter

// Where malloc itself is wrapped it counts; operator new only counts on its own where it is not. Kept out of
// line, so that the compiler does not pair a new-expression with the free inside.
__attribute__((noinline)) static void NoteNew() {
#ifndef PENDRALL_TEST_WRAPS_MALLOC
    NoteAllocation();
#endif
}

__attribute__((noinline)) void* operator new(std::size_t size) {
    NoteNew();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    NoteNew();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// These replace the library's operators, so what the new ones take from malloc the delete ones give back to
// free; the compiler, seeing only a new-expression paired with free, would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#ifdef PENDRALL_TEST_WRAPS_MALLOC
// glibc's own entry points.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
extern "C" void __libc_free(void* p);
extern "C" void* malloc(size_t size) noexcept {
    NoteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) noexcept {
    NoteAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) noexcept {
    NoteAllocation();
    return __libc_realloc(p, size);
}
extern "C" void free(void* p) noexcept { __libc_free(p); }
#endif
