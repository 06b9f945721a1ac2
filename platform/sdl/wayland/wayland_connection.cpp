// SPDX-License-Identifier: MIT
// The compositor's connection behind SDL's window. SDL reads and dispatches the connection in its pump; the loop
// sleeps here, in one poll() on the connection and the wake-up pipe, with the read prepared the way
// libwayland requires (prepare, flush, poll, then read or cancel), so no event is lost between the two.
#include "wayland/wayland.h"

#include "sdl_video.h"
#include "sdl_wake.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <poll.h>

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

bool WaylandHasGlobal(const char* interface) {
    wl_display* display = Display();
    if (!display) return false;
    // A queue of our own, so that nothing of SDL's is dispatched from here; what the round trip reads for
    // SDL's queue waits there for its next pump.
    struct Probe {
        const char* interface;
        bool found;
    } probe{interface, false};
    static const wl_registry_listener kListener{
        [](void* data, wl_registry*, uint32_t, const char* name, uint32_t) {
            auto* p = static_cast<Probe*>(data);
            if (std::strcmp(name, p->interface) == 0) p->found = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_event_queue* queue = wl_display_create_queue(display);
    if (!queue) return false;
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (wrapper) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
        if (wl_registry* registry = wl_display_get_registry(wrapper)) {
            wl_registry_add_listener(registry, &kListener, &probe);
            wl_display_roundtrip_queue(display, queue);
            wl_registry_destroy(registry);
        }
        wl_proxy_wrapper_destroy(wrapper);
    }
    wl_event_queue_destroy(queue);
    return probe.found;
}

bool WaylandLost() {
    wl_display* display = Display();
    return display && wl_display_get_error(display) != 0;
}

bool WaylandWaitForConnection(int wakeFd, WaitList& list) {
    wl_display* display = Display();
    if (!display) return false;
    // Events already read but not dispatched would not wake poll(): SDL's pump handles them first.
    if (wl_display_prepare_read(display) != 0) return false;
    // A full socket buffer (EAGAIN) is flushed by the next pump; poll() still sees the compositor's answers.
    wl_display_flush(display);
    std::array<pollfd, 2 + WaitList::kCapacity> fds;
    fds[0] = pollfd{wl_display_get_fd(display), POLLIN, 0};
    fds[1] = pollfd{wakeFd, POLLIN, 0};
    for (size_t i = 0; i < list.size(); ++i) fds[2 + i] = pollfd{list.at(int(i)).fd, POLLIN, 0};
    int ready = poll(fds.data(), nfds_t(2 + list.size()), list.timeoutMs());
    for (size_t i = 0; i < list.size(); ++i) list.fds()[i].readable = ready > 0 && fds[2 + i].revents != 0;
    // A hang-up is read too: the read fails and leaves the display's error set for WaylandLost.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (ready > 0 && fds[1].revents) WakeDrain();
    return ready > 0;
}

}  // namespace plat
