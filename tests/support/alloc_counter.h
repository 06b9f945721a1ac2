// SPDX-License-Identifier: MIT
// Counting allocations, for the tests that promise a path allocates nothing. Linking alloc_counter.cpp replaces
// operator new and, with glibc outside the sanitizers, malloc, calloc and realloc, so that the C allocations of
// SDL, SDL_ttf and fontconfig count too.
#pragma once

namespace alloc_counter {

// Which allocations count: those of the thread that starts counting, or those of every thread (an audio
// callback runs on SDL's thread).
enum class Threads { Calling, All };

// Starts counting from 0.
void Start(Threads threads = Threads::Calling);
// Stops counting and returns the count.
long Stop();
// Leaves out what follows until Resume (work that is not the code under test's, such as a library's own);
// pauses nest, and outside Start..Stop they do nothing.
void Pause();
void Resume();
// The count so far.
long Count();
// True when malloc itself is counted, not only operator new.
bool CountsMalloc();

}  // namespace alloc_counter
