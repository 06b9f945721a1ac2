// SPDX-License-Identifier: MIT
// org.freedesktop.ScreenSaver's Inhibit and UnInhibit on the session bus, each one call that waits for its
// answer a short while; made only while keep-awake holds, never at start-up.
#include "sdl_session_bus.h"

#include "kernel/host.h"
#include "sdl_quiet_start.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace plat {
namespace {

constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
constexpr int kCallTimeoutMs = 1000;

DBusConnection* g_bus = nullptr;
bool g_connectTried = false;
dbus_uint32_t g_cookie = 0;
bool g_holding = false;

DBusConnection* Bus() {
    if (g_bus || g_connectTried || !SessionBusKnown()) return g_bus;
    g_connectTried = true;
    DBusError error;
    dbus_error_init(&error);
    g_bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    // The program goes on when the bus does not: libdbus must not end the process for it.
    if (g_bus) dbus_connection_set_exit_on_disconnect(g_bus, FALSE);
    return g_bus;
}

}  // namespace

bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return std::strcmp(address, kNoSessionBusAddress) != 0;
    const char* runtime = HostRuntimeDir();
    if (!runtime || !*runtime) return false;
    struct stat st;
    return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SessionBusScreenSaverOwned() {
    DBusConnection* bus = Bus();
    if (!bus) return false;
    DBusError error;
    dbus_error_init(&error);
    bool owned = dbus_bus_name_has_owner(bus, kService, &error);
    dbus_error_free(&error);
    return owned;
}

void SessionBusInhibit(bool hold) {
    if (hold == g_holding) return;
    DBusConnection* bus = Bus();
    if (!bus) return;
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, hold ? "Inhibit" : "UnInhibit");
    if (!call) return;
    if (hold) {
        const char* app = "Pendrall";
        const char* reason = "A game is running";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
    } else {
        dbus_message_append_args(call, DBUS_TYPE_UINT32, &g_cookie, DBUS_TYPE_INVALID);
    }
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    if (hold && reply) {
        dbus_uint32_t cookie = 0;
        if (dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
            g_cookie = cookie;
            g_holding = true;
        }
    } else if (!hold) {
        g_holding = false;  // let go, or lost with the screen saver that held it
        g_cookie = 0;
    }
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&error);
}

void SessionBusClose() {
    SessionBusInhibit(false);
    if (g_bus) {
        dbus_connection_close(g_bus);
        dbus_connection_unref(g_bus);
    }
    g_bus = nullptr;
    g_connectTried = false;
}

}  // namespace plat
