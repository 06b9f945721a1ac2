// SPDX-License-Identifier: MIT
// The wake-up pipe and event. The pipe is non-blocking at both ends: a full pipe already wakes the wait, and a
// drain stops at empty.
#include "sdl_wake.h"

#include <SDL.h>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plat {
namespace {

int g_pipe[2] = {-1, -1};
Uint32 g_event = 0;

}  // namespace

bool WakeOpen() {
    g_event = SDL_RegisterEvents(1);
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
    g_pipe[0] = g_pipe[1] = -1;
    return false;
}

void WakeClose() {
    for (int& fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int WakeReadFd() { return g_pipe[0]; }
int WakeWriteFd() { return g_pipe[1]; }

void WakeDrain() {
    char drain[64];
    while (g_pipe[0] >= 0 && read(g_pipe[0], drain, sizeof drain) > 0) {
    }
}

void WakeWaitAlone(int timeoutMs) {
    pollfd wake{g_pipe[0], POLLIN, 0};
    if (poll(&wake, 1, timeoutMs) > 0) WakeDrain();
}

void WakeByPipe() {
    if (g_pipe[1] < 0) return;
    char one = 1;
    while (write(g_pipe[1], &one, 1) < 0 && errno == EINTR) {
    }
}

void WakeBySdlEvent() {
    if (!g_event || g_event == Uint32(-1)) return;
    SDL_Event e{};
    e.type = g_event;
    SDL_PushEvent(&e);
}

uint32_t WakeSdlEvent() { return g_event; }

}  // namespace plat
