// SPDX-License-Identifier: MIT
// The own window's keep-awake: the compositor's idle inhibitor on the window's surface (our own binding of
// zwp_idle_inhibit_manager_v1, destroyed the moment the hold ends), and beside it the session bus's screen-saver
// inhibit where the bus has a screen saver to ask.
#include "wayland/own_wayland.h"

#include "sdl_session_bus.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace plat {
namespace {

zwp_idle_inhibitor_v1* g_inhibitor = nullptr;

}  // namespace

void OwnIdleHold(bool hold) {
    OwnDisplay* d = OwnDisplayGet();
    if (hold && !g_inhibitor && d && d->idleInhibit && OwnWindowSurface())
        g_inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(d->idleInhibit, OwnWindowSurface());
    if (!hold && g_inhibitor) {
        zwp_idle_inhibitor_v1_destroy(g_inhibitor);
        g_inhibitor = nullptr;
    }
    if (d) wl_display_flush(d->display);  // at once, not with the next frame
    SessionBusInhibit(hold);
}

void OwnIdleClose() {
    if (g_inhibitor) zwp_idle_inhibitor_v1_destroy(g_inhibitor);
    g_inhibitor = nullptr;
    SessionBusClose();
}

const char* OwnIdleDescription(bool sessionBus) {
    OwnDisplay* d = OwnDisplayGet();
    const bool protocol = d && d->idleInhibit;
    const bool bus = sessionBus && SessionBusScreenSaverOwned();
    if (protocol && bus)
        return "holding the compositor's idle inhibitor on the window and the session bus's screen-saver inhibit";
    if (protocol)
        return sessionBus ? "holding the compositor's idle inhibitor on the window (the session bus has no screen "
                            "saver)"
                          : "no session bus; holding the compositor's idle inhibitor on the window";
    if (bus) return "no idle-inhibit protocol in the compositor; holding the session bus's screen-saver inhibit";
    return sessionBus ? "no idle-inhibit protocol in the compositor and no screen saver on the session bus: the "
                        "desktop is not kept awake"
                      : "no session bus and no idle-inhibit protocol in the compositor: the desktop is not kept "
                        "awake";
}

}  // namespace plat
