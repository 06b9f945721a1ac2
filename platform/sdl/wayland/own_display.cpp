// SPDX-License-Identifier: MIT
// The own window's connection to the compositor and the globals it binds, each at the version whose requests
// it uses. The connection is made before SDL's video would start, so that the screen can be laid out at the
// outputs' scale (as the desktop's dpi lays it out on X11), and kept for the window.
#include "wayland/own_wayland.h"

#include "kernel/host.h"

#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace plat {
namespace {

std::unique_ptr<OwnDisplay> g_display;
bool g_tried = false;

const wl_output_listener kOutputListener{
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    [](void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
        auto* o = static_cast<OwnOutput*>(data);
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        o->modeW = w;
        o->modeH = h;
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, int32_t factor) { static_cast<OwnOutput*>(data)->scale = std::max(1, int(factor)); },
    nullptr,  // name and description: bound at version 2, which has neither
    nullptr,
};

template <typename T>
T* Bind(wl_registry* registry, uint32_t id, const wl_interface& interface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, id, &interface, std::min(offered, wanted)));
}

void Global(void* data, wl_registry* registry, uint32_t id, const char* name, uint32_t version) {
    auto& d = *static_cast<OwnDisplay*>(data);
    auto is = [&](const wl_interface& i) { return std::strcmp(name, i.name) == 0; };
    if (is(wl_compositor_interface) && !d.compositor) {
        d.compositorVersion = std::min(version, 4u);
        d.compositor = Bind<wl_compositor>(registry, id, wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface) && !d.shm) {
        d.shm = Bind<wl_shm>(registry, id, wl_shm_interface, version, 1);
    } else if (is(wl_seat_interface) && !d.seat) {
        d.seat = Bind<wl_seat>(registry, id, wl_seat_interface, version, 5);
        OwnInputSeat(d.seat);
    } else if (is(wl_output_interface)) {
        // A list: each listener holds its own record, which must not move.
        auto& o = d.outputs.emplace_back();
        o.name = id;
        o.output = Bind<wl_output>(registry, id, wl_output_interface, version, 2);
        wl_output_add_listener(o.output, &kOutputListener, &o);
    } else if (is(zwp_idle_inhibit_manager_v1_interface) && !d.idleInhibit) {
        d.idleInhibit = Bind<zwp_idle_inhibit_manager_v1>(registry, id, zwp_idle_inhibit_manager_v1_interface,
                                                          version, 1);
    } else if (is(xdg_activation_v1_interface) && !d.activation) {
        d.activation = Bind<xdg_activation_v1>(registry, id, xdg_activation_v1_interface, version, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && !d.fractionalScale) {
        d.fractionalScale = Bind<wp_fractional_scale_manager_v1>(registry, id,
                                                                 wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(wp_viewporter_interface) && !d.viewporter) {
        d.viewporter = Bind<wp_viewporter>(registry, id, wp_viewporter_interface, version, 1);
    } else if (std::strcmp(name, "xdg_wm_base") == 0) {
        d.hasShell = true;
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t id) {
    auto& d = *static_cast<OwnDisplay*>(data);
    for (auto it = d.outputs.begin(); it != d.outputs.end(); ++it) {
        if (it->name != id) continue;
        if (it->output) wl_output_destroy(it->output);
        it->output = nullptr;  // kept as an empty record: its listener's data stays valid
        it->modeW = it->modeH = 0;
        it->scale = 1;
        return;
    }
}

const wl_registry_listener kRegistryListener{Global, GlobalRemove};

// Whether SDL's choice of video would be Wayland: named first in SDL_VIDEODRIVER, or, with nothing named, no
// X display to prefer (SDL takes X11 wherever DISPLAY is set); and the user did not ask for SDL's window.
bool WaylandWanted() {
    // SDL's own window instead, where the user asks for it.
    if (auto sdl = HostNumberSetting("PENDRALL_SDL_WINDOW", 0, 1, "the program's own window"); sdl && *sdl == 1)
        return false;
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (named && *named) {
        std::string first(named);
        first = first.substr(0, first.find(','));
        return strcasecmp(first.c_str(), "wayland") == 0;
    }
    const char* x11 = std::getenv("DISPLAY");
    return !(x11 && *x11);
}

}  // namespace

OwnDisplay* OwnDisplayGet() { return g_display.get(); }

bool OwnDisplayConnect() {
    if (g_tried) return g_display && g_display->compositor && g_display->shm && g_display->hasShell;
    g_tried = true;
    if (!WaylandWanted()) return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    g_display = std::make_unique<OwnDisplay>();
    g_display->display = display;
    g_display->registry = wl_display_get_registry(display);
    wl_registry_add_listener(g_display->registry, &kRegistryListener, g_display.get());
    wl_display_roundtrip(display);  // the globals
    wl_display_roundtrip(display);  // the outputs' modes and scales
    if (g_display->compositor && g_display->shm && g_display->hasShell) return true;
    OwnDisplayDisconnect();
    g_tried = true;
    return false;
}

void OwnDisplayDisconnect() {
    if (!g_display) return;
    OwnDisplay& d = *g_display;
    OwnInputClose();
    for (OwnOutput& o : d.outputs)
        if (o.output) wl_output_destroy(o.output);
    if (d.idleInhibit) zwp_idle_inhibit_manager_v1_destroy(d.idleInhibit);
    if (d.activation) xdg_activation_v1_destroy(d.activation);
    if (d.fractionalScale) wp_fractional_scale_manager_v1_destroy(d.fractionalScale);
    if (d.viewporter) wp_viewporter_destroy(d.viewporter);
    if (d.seat) wl_seat_destroy(d.seat);
    if (d.shm) wl_shm_destroy(d.shm);
    if (d.compositor) wl_compositor_destroy(d.compositor);
    if (d.registry) wl_registry_destroy(d.registry);
    wl_display_flush(d.display);
    wl_display_disconnect(d.display);
    g_display.reset();
    g_tried = false;
}

int OwnDisplayScale() {
    int scale = 1;
    if (g_display)
        for (const OwnOutput& o : g_display->outputs)
            if (o.output) scale = std::max(scale, o.scale);
    return scale;
}

void OwnDisplayModeSize(int* w, int* h) {
    *w = *h = 0;
    if (!g_display) return;
    for (const OwnOutput& o : g_display->outputs) {
        if (!o.output || o.modeW <= 0) continue;
        *w = o.modeW;
        *h = o.modeH;
        return;
    }
}

int OwnOutputScale(wl_output* output) {
    if (g_display)
        for (const OwnOutput& o : g_display->outputs)
            if (o.output == output) return o.scale;
    return 1;
}

bool OwnDisplayLost() { return g_display && wl_display_get_error(g_display->display) != 0; }

}  // namespace plat
