// SPDX-License-Identifier: MIT
// The end signals turned into the close request the desktop's close button makes, so that a log-out, kill,
// Ctrl+C or timeout ends the program the way Exit does: the game torn down, the instance files removed.
#include "sdl_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace plat {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_wakeFd{-1};
volatile sig_atomic_t g_pending = 0;
struct sigaction g_previous[3];
bool g_installed[3] = {};

// Only async-signal-safe calls: a store and a write. errno is kept for the code the signal interrupted.
void OnEndSignal(int) {
    int saved = errno;
    g_pending = 1;
    int fd = g_wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        char one = 1;
        ssize_t ignored = write(fd, &one, 1);  // a full pipe already holds a wake-up
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

void SdlSignalsInstall(int wakeFd) {
    g_wakeFd.store(wakeFd);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls elsewhere (the audio thread, file writes) are undisturbed; the wait wakes through
    // the pipe, not through EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (g_installed[i] || sigaction(kEndSignals[i], nullptr, &g_previous[i]) != 0) continue;
        // A signal ignored by whoever started us stays ignored, as nohup and a shell's background jobs expect.
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
        g_installed[i] = sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
}

void SdlSignalsRemove() {
    for (int i = 0; i < 3; ++i) {
        if (g_installed[i]) sigaction(kEndSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    g_wakeFd.store(-1);
}

bool SdlSignalsTake() {
    if (!g_pending) return false;
    g_pending = 0;
    return true;
}

}  // namespace plat
