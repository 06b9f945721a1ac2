// SPDX-License-Identifier: MIT
// The Wayland-only parts of the SDL backend. SDL reads and dispatches the connection in its pump; the loop
// sleeps here, in one poll() on the connection and the wake-up pipe, with the read prepared the way
// libwayland requires (prepare, flush, poll, then read or cancel), so no event is lost between the two.
#include "sdl_wayland.h"

#include "sdl_video.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace plat {

namespace {

wl_display* Display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "wayland") != 0) return nullptr;
    SDL_Window* window = SdlMainWindow();
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return info.info.wl.display;
}

}  // namespace

bool WaylandConnected() { return Display() != nullptr; }

bool WaylandLost() {
    wl_display* display = Display();
    return display && wl_display_get_error(display) != 0;
}

bool WaylandWaitForConnection(int wakeFd, int timeoutMs) {
    wl_display* display = Display();
    if (!display) return false;
    // Events already read but not dispatched would not wake poll(): SDL's pump handles them first.
    if (wl_display_prepare_read(display) != 0) return false;
    // A full socket buffer (EAGAIN) is flushed by the next pump; poll() still sees the compositor's answers.
    wl_display_flush(display);
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = poll(fds, 2, timeoutMs);
    // A hang-up is read too: the read fails and leaves the display's error set for WaylandLost.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (ready > 0 && fds[1].revents) {
        char drain[64];
        while (read(wakeFd, drain, sizeof drain) > 0) {
        }
    }
    return ready > 0;
}

}  // namespace plat
