// SPDX-License-Identifier: MIT
// org.freedesktop.portal.Settings on the session bus: ReadOne (Read where the portal is older) of the appearance's
// contrast and reduced-motion and of GNOME's enable-animations, then SettingChanged. The connection is opened
// without blocking and its handshake, questions and answers go through libdbus's watches, served from the main
// loop's wait; the portal is asked without being started (a desktop that has one runs it). A bus without the
// portal answers at once that there is none: the connection is closed then, and nothing stays.
#include "sdl_portal_look.h"

#include "kernel/host.h"
#include "kernel/wait_sources.h"
#include "sdl_session_bus.h"
#include "user/desktop_look.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kMatch[] =
    "type='signal',interface='org.freedesktop.portal.Settings',member='SettingChanged',"
    "path='/org/freedesktop/portal/desktop'";

enum Setting { kContrast, kReducedMotion, kGnomeAnimations, kSettingCount };
struct Asked {
    const char* space;
    const char* key;
};
constexpr Asked kAsked[kSettingCount] = {{"org.freedesktop.appearance", "contrast"},
                                         {"org.freedesktop.appearance", "reduced-motion"},
                                         {"org.gnome.desktop.interface", "enable-animations"}};

struct Watch {
    DBusWatch* watch;
    int index;  // in the wait's list, -1 when not added
};

bool g_started = false;
DBusConnection* g_bus = nullptr;
std::vector<Watch> g_watches;
int g_unanswered = 0;
bool g_portalThere = false;  // an answer came from it, even one that does not know a key
bool g_closeSoon = false;    // no portal, or the bus gone: closed once the dispatch is over
// What the portal said of each setting: unset, or a number (contrast and reduced-motion 0 or 1, enable-animations
// false or true).
std::optional<dbus_uint32_t> g_values[kSettingCount];

void Close();

void Publish() {
    PortalLook look;
    if (g_values[kContrast]) look.highContrast = *g_values[kContrast] == 1;
    // Reduced motion where the appearance asks for it, or, where it does not say, where GNOME's animations are off.
    if (g_values[kReducedMotion] && *g_values[kReducedMotion] == 1)
        look.animations = false;
    else if (g_values[kGnomeAnimations])
        look.animations = *g_values[kGnomeAnimations] != 0;
    else if (g_values[kReducedMotion])
        look.animations = true;
    DesktopLookFromPortal(look);
}

// A number or a truth inside however many variants (Read wraps its answer in one more); false for other types.
bool ValueOf(DBusMessageIter* it, dbus_uint32_t* out) {
    for (int depth = 0; depth < 4; ++depth) {
        switch (dbus_message_iter_get_arg_type(it)) {
        case DBUS_TYPE_VARIANT: {
            DBusMessageIter inner;
            dbus_message_iter_recurse(it, &inner);
            *it = inner;
            continue;
        }
        case DBUS_TYPE_UINT32:
        case DBUS_TYPE_INT32:
        case DBUS_TYPE_BOOLEAN: {
            dbus_uint32_t v = 0;
            dbus_message_iter_get_basic(it, &v);
            *out = v;
            return true;
        }
        default:
            return false;
        }
    }
    return false;
}

int SettingOf(const char* space, const char* key) {
    for (int i = 0; i < kSettingCount; ++i)
        if (std::strcmp(kAsked[i].space, space) == 0 && std::strcmp(kAsked[i].key, key) == 0) return i;
    return -1;
}

void Ask(int setting, const char* method);

void OnReply(DBusPendingCall* pending, void* data) {
    const int setting = int(reinterpret_cast<intptr_t>(data) & 0xFF);
    const bool readOne = (reinterpret_cast<intptr_t>(data) & 0x100) != 0;
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(pending);
    --g_unanswered;
    if (!reply) return;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        const char* name = dbus_message_get_error_name(reply);
        if (name && std::strcmp(name, DBUS_ERROR_UNKNOWN_METHOD) == 0 && readOne) {
            g_portalThere = true;
            Ask(setting, "Read");  // a portal from before ReadOne
        } else if (name && (std::strcmp(name, DBUS_ERROR_SERVICE_UNKNOWN) == 0 ||
                            std::strcmp(name, DBUS_ERROR_NAME_HAS_NO_OWNER) == 0 ||
                            std::strcmp(name, DBUS_ERROR_NO_REPLY) == 0 ||
                            std::strcmp(name, DBUS_ERROR_DISCONNECTED) == 0)) {
            // No portal here: nothing to follow.
        } else {
            g_portalThere = true;  // it is there and does not know this setting
        }
    } else {
        g_portalThere = true;
        DBusMessageIter it;
        dbus_uint32_t value = 0;
        if (dbus_message_iter_init(reply, &it) && ValueOf(&it, &value)) {
            g_values[setting] = value;
            Publish();
        }
    }
    dbus_message_unref(reply);
    if (g_unanswered == 0 && !g_portalThere) g_closeSoon = true;
}

void Ask(int setting, const char* method) {
    if (!g_bus) return;
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPath, kSettings, method);
    if (!call) return;
    dbus_message_set_auto_start(call, FALSE);
    const char* space = kAsked[setting].space;
    const char* key = kAsked[setting].key;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
    DBusPendingCall* pending = nullptr;
    // No time limit: nothing waits for the answer, and a portal that never answers costs nothing.
    if (dbus_connection_send_with_reply(g_bus, call, &pending, DBUS_TIMEOUT_INFINITE) && pending) {
        const intptr_t tag = setting | (std::strcmp(method, "ReadOne") == 0 ? 0x100 : 0);
        ++g_unanswered;
        if (!dbus_pending_call_set_notify(pending, OnReply, reinterpret_cast<void*>(tag), nullptr)) {
            --g_unanswered;
            dbus_pending_call_unref(pending);
        }
    }
    dbus_message_unref(call);
}

DBusHandlerResult OnMessage(DBusConnection*, DBusMessage* message, void*) {
    if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        g_closeSoon = true;
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (!dbus_message_is_signal(message, kSettings, "SettingChanged")) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessageIter it;
    const char* space = nullptr;
    const char* key = nullptr;
    dbus_uint32_t value = 0;
    if (!dbus_message_iter_init(message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return DBUS_HANDLER_RESULT_HANDLED;
    dbus_message_iter_get_basic(&it, &space);
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return DBUS_HANDLER_RESULT_HANDLED;
    dbus_message_iter_get_basic(&it, &key);
    const int setting = SettingOf(space, key);
    if (setting >= 0 && dbus_message_iter_next(&it) && ValueOf(&it, &value)) {
        g_values[setting] = value;
        Publish();
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}

dbus_bool_t AddWatch(DBusWatch* watch, void*) {
    g_watches.push_back(Watch{watch, -1});
    return TRUE;
}
void RemoveWatch(DBusWatch* watch, void*) {
    std::erase_if(g_watches, [watch](const Watch& w) { return w.watch == watch; });
}
void ToggleWatch(DBusWatch*, void*) {}  // each wait asks dbus_watch_get_enabled anew

bool Pending(DBusConnection* bus) {
    return dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS;
}

void Drain() {
    while (g_bus && !g_closeSoon && Pending(g_bus)) dbus_connection_dispatch(g_bus);
    if (g_closeSoon) Close();
}

// A descriptor libdbus wants to write to is taken as writable at once: its socket is a local one, and the write
// watch is on only while bytes wait to go out.
void Prepare(WaitList& list) {
    if (!g_bus) return;
    for (Watch& w : g_watches) {
        w.index = -1;
        if (!dbus_watch_get_enabled(w.watch)) continue;
        const unsigned flags = dbus_watch_get_flags(w.watch);
        if (flags & DBUS_WATCH_READABLE) w.index = list.Add(dbus_watch_get_unix_fd(w.watch));
        if (flags & DBUS_WATCH_WRITABLE) list.Narrow(0);
    }
    if (Pending(g_bus)) list.Narrow(0);
}

void Dispatch(const WaitList& list) {
    if (!g_bus) return;
    // Handling a watch may remove others; each is looked up again before it is handled.
    std::vector<Watch> watches = g_watches;
    for (const Watch& w : watches) {
        if (!g_bus) return;
        auto still = std::find_if(g_watches.begin(), g_watches.end(), [&](const Watch& x) { return x.watch == w.watch; });
        if (still == g_watches.end() || !dbus_watch_get_enabled(w.watch)) continue;
        const unsigned flags = dbus_watch_get_flags(w.watch);
        if ((flags & DBUS_WATCH_READABLE) && w.index >= 0 && list.at(w.index).readable)
            dbus_watch_handle(w.watch, DBUS_WATCH_READABLE);
        else if (flags & DBUS_WATCH_WRITABLE)
            dbus_watch_handle(w.watch, DBUS_WATCH_WRITABLE);
    }
    Drain();
}

const WaitSource kSource{Prepare, Dispatch};

// The look is being read: answers already in the socket are taken first, without waiting.
void CatchUp() {
    if (!g_bus) return;
    dbus_connection_read_write(g_bus, 0);
    Drain();
}

void Close() {
    g_closeSoon = false;
    if (!g_bus) return;
    DBusConnection* bus = g_bus;
    g_bus = nullptr;
    WaitSourceRemove(&kSource);
    DesktopLookSetCatchUp(nullptr);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    g_watches.clear();
}

std::string Address() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return address;
    const char* runtime = HostRuntimeDir();
    return runtime && *runtime ? std::string("unix:path=") + runtime + "/bus" : std::string();
}

void SendNoReply(DBusMessage* m) {
    if (!m) return;
    dbus_message_set_no_reply(m, TRUE);
    dbus_connection_send(g_bus, m, nullptr);
    dbus_message_unref(m);
}

}  // namespace

void PortalLookStart() {
    if (g_started) return;
    g_started = true;
    if (!SessionBusKnown()) return;
    const std::string address = Address();
    if (address.empty()) return;
    DBusError error;
    dbus_error_init(&error);
    // Connects the socket alone; the handshake goes on in the waits that follow.
    g_bus = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (!g_bus) return;
    dbus_connection_set_exit_on_disconnect(g_bus, FALSE);
    if (!dbus_connection_set_watch_functions(g_bus, AddWatch, RemoveWatch, ToggleWatch, nullptr, nullptr) ||
        !dbus_connection_add_filter(g_bus, OnMessage, nullptr, nullptr)) {
        dbus_connection_close(g_bus);
        dbus_connection_unref(g_bus);
        g_bus = nullptr;
        g_watches.clear();
        return;
    }
    // The bus's greeting first, then the match for changes, then the questions, all queued until the
    // handshake is done.
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (hello) {
        dbus_connection_send(g_bus, hello, nullptr);
        dbus_message_unref(hello);
    }
    DBusMessage* match = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
    if (match) {
        const char* rule = kMatch;
        dbus_message_append_args(match, DBUS_TYPE_STRING, &rule, DBUS_TYPE_INVALID);
        SendNoReply(match);
    }
    for (int i = 0; i < kSettingCount; ++i) Ask(i, "ReadOne");
    WaitSourceAdd(&kSource);
    DesktopLookSetCatchUp(CatchUp);
    // The first bytes of the handshake go out now, so that the answers may be in before the first frame.
    dbus_connection_read_write(g_bus, 0);
}

void PortalLookStop() { Close(); }

}  // namespace plat
