// SPDX-License-Identifier: MIT
// Starting the AT-SPI bridge and driving its GLib main context from the main loop's one wait.
#include "a11y/atk_presenter.h"

#include "kernel/wait_sources.h"
#include "user/accessible_parts.h"

#include <atk-bridge.h>
#include <dbus/dbus.h>
#include <glib.h>

#include <win/accessibility.h>

#include <array>
#include <cstdlib>

namespace plat {

namespace {

bool g_started = false;
GMainContext* g_context = nullptr;
constexpr int kMaxPolls = 16;
std::array<GPollFD, kMaxPolls> g_polls{};
std::array<int, kMaxPolls> g_index{};
int g_pollCount = 0;
gint g_priority = 0;
bool g_queried = false;

// Before the wait: the tree catches up with what the last messages did, then GLib names its descriptors and
// its next deadline. A descriptor GLib wants to write to is taken as writable at once (the bridge's socket
// asks for that only while a message waits to go out).
void Prepare(WaitList& list) {
    if (AtkTreeRunActions()) list.Narrow(0);
    AtkTreeSync();
    if (g_main_context_prepare(g_context, &g_priority)) list.Narrow(0);
    gint timeout = -1;
    std::array<GPollFD, 64> all{};
    const int n = g_main_context_query(g_context, g_priority, &timeout, all.data(), gint(all.size()));
    g_pollCount = n < kMaxPolls ? n : kMaxPolls;
    for (int i = 0; i < g_pollCount; ++i) {
        g_polls[size_t(i)] = all[size_t(i)];
        g_polls[size_t(i)].revents = 0;
        g_index[size_t(i)] = (all[size_t(i)].events & (G_IO_IN | G_IO_PRI)) ? list.Add(all[size_t(i)].fd) : -1;
        if (all[size_t(i)].events & G_IO_OUT) list.Narrow(0);
    }
    if (timeout >= 0) list.Narrow(timeout);
    g_queried = true;
}

void Dispatch(const WaitList& list) {
    if (!g_queried) return;
    g_queried = false;
    for (int i = 0; i < g_pollCount; ++i) {
        GPollFD& p = g_polls[size_t(i)];
        if (g_index[size_t(i)] >= 0 && list.at(g_index[size_t(i)]).readable) p.revents |= G_IO_IN;
        if (p.events & G_IO_OUT) p.revents |= G_IO_OUT;
    }
    if (g_main_context_check(g_context, g_priority, g_polls.data(), g_pollCount)) g_main_context_dispatch(g_context);
}

const WaitSource kGlibSource{Prepare, Dispatch};

}  // namespace

bool AtkBusPresent() {
    const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
    if (direct && *direct) return true;
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) return false;  // no autolaunch of a session bus for a question
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const bool owned = dbus_bus_name_has_owner(bus, "org.a11y.Bus", &error);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return owned;
}

void AtkPresenterStart() {
    if (g_started) return;
    g_started = true;
    const char* off = std::getenv("NO_AT_BRIDGE");
    if ((off && std::atoi(off) != 0) || !AtkBusPresent()) return;
    g_context = g_main_context_default();
    if (!g_main_context_acquire(g_context)) return;
    AtkTreeInstall();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
    SetAccessibleEventListener([](DWORD event, HWND window, LONG, LONG child) {
        if (event == EVENT_OBJECT_NAMECHANGE) AtkTreeNameChanged(window, child);
    });
    SetAccessibilityActive(true);
    WaitSourceAdd(&kGlibSource);
}

}  // namespace plat
