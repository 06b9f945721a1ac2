// SPDX-License-Identifier: MIT
// A pointer for the end-to-end scenarios on Wayland compositors that take input from a client: wlroots'
// virtual pointer (sway, phoc) or KWin's fake input. It reads one command a line on stdin and answers "ok"
// once the compositor has had it (a round trip), so a scenario waits on the answer, not on time:
//   abs X Y W H   the pointer to X,Y of a W x H layout (logical pixels)
//   rel DX DY     the pointer moved by DX,DY
//   press | release | click   the left button
//   key CODE      an evdev key code pressed and released (KWin's fake input only)
//   token         an activation token from the compositor, as a launcher gets one: "token TEXT" or "token none"
//   token X Y W H the same, bound to a click as a launcher's is: the helper shows a window of its own, clicks it at
//                 X,Y of the W x H layout (where the compositor puts a new window) and asks with that click's serial
//   show W H      only shows that window, for a click from elsewhere (mutter's remote desktop); a "token" after it
//                 is bound to that click
// It starts by printing "ready wlr", "ready kwin", or "ready none" where neither is offered (then only tokens).
// The protocols' interfaces are declared here: those two come with no Debian package's headers, and
// xdg-activation's generated code would be the only other thing the helper needs from wayland-protocols.
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>

#define BTN_LEFT 0x110

static const struct wl_interface* no_types[8];

// zwlr_virtual_pointer_v1: motion, motion_absolute, button, axis, frame, axis_source, axis_stop,
// axis_discrete, destroy (opcodes in that order).
static const struct wl_message vp_requests[] = {
    {"motion", "uff", no_types},       {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},       {"axis", "uuf", no_types},
    {"frame", "", no_types},           {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},     {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
static const struct wl_interface vp_interface = {"zwlr_virtual_pointer_v1", 2, 9, vp_requests, 0, NULL};

static const struct wl_interface* vpm_create_types[] = {&wl_seat_interface, &vp_interface};
static const struct wl_message vpm_requests[] = {
    {"create_virtual_pointer", "?on", vpm_create_types},
    {"destroy", "", no_types},
};
static const struct wl_interface vpm_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, vpm_requests, 0, NULL};

// org_kde_kwin_fake_input (version 4): authenticate, pointer_motion, button, axis, four touch requests, a touch
// frame, pointer_motion_absolute, keyboard_key.
static const struct wl_message fi_requests[] = {
    {"authenticate", "ss", no_types},      {"pointer_motion", "ff", no_types},
    {"button", "uu", no_types},            {"axis", "uf", no_types},
    {"touch_down", "2uff", no_types},      {"touch_motion", "2uff", no_types},
    {"touch_up", "2u", no_types},          {"touch_cancel", "2", no_types},
    {"touch_frame", "2", no_types},        {"pointer_motion_absolute", "3ff", no_types},
    {"keyboard_key", "4uu", no_types},
};
static const struct wl_interface fi_interface = {"org_kde_kwin_fake_input", 4, 11, fi_requests, 0, NULL};

// xdg_activation_v1: destroy, get_activation_token, activate; its token: set_serial, set_app_id, set_surface,
// commit, destroy, and the event done(token).
static const struct wl_message tok_requests[] = {
    {"set_serial", "uo", no_types}, {"set_app_id", "s", no_types}, {"set_surface", "o", no_types},
    {"commit", "", no_types},       {"destroy", "", no_types},
};
static const struct wl_message tok_events[] = {{"done", "s", no_types}};
static const struct wl_interface tok_interface = {"xdg_activation_token_v1", 1, 5, tok_requests, 1, tok_events};
static const struct wl_interface* act_get_types[] = {&tok_interface};
static const struct wl_message act_requests[] = {
    {"destroy", "", no_types}, {"get_activation_token", "n", act_get_types}, {"activate", "so", no_types},
};
static const struct wl_interface act_interface = {"xdg_activation_v1", 1, 3, act_requests, 0, NULL};

// xdg_wm_base (destroy, create_positioner, get_xdg_surface, pong; event ping), xdg_surface (destroy,
// get_toplevel, get_popup, set_window_geometry, ack_configure; event configure), xdg_toplevel (destroy first;
// events configure and close): just enough for a window to click on.
static const struct wl_message xt_events[] = {{"configure", "iia", no_types}, {"close", "", no_types}};
static const struct wl_message xt_requests[] = {{"destroy", "", no_types}};
static const struct wl_interface xt_interface = {"xdg_toplevel", 1, 1, xt_requests, 2, xt_events};
static const struct wl_interface* xs_get_types[] = {&xt_interface};
static const struct wl_message xs_requests[] = {
    {"destroy", "", no_types},           {"get_toplevel", "n", xs_get_types}, {"get_popup", "n?oo", no_types},
    {"set_window_geometry", "iiii", no_types}, {"ack_configure", "u", no_types},
};
static const struct wl_message xs_events[] = {{"configure", "u", no_types}};
static const struct wl_interface xs_interface = {"xdg_surface", 1, 5, xs_requests, 1, xs_events};
static const struct wl_interface* xw_get_types[] = {&xs_interface, &wl_surface_interface};
static const struct wl_message xw_requests[] = {
    {"destroy", "", no_types}, {"create_positioner", "n", no_types}, {"get_xdg_surface", "no", xw_get_types},
    {"pong", "u", no_types},
};
static const struct wl_message xw_events[] = {{"ping", "u", no_types}};
static const struct wl_interface xw_interface = {"xdg_wm_base", 1, 4, xw_requests, 1, xw_events};

static struct wl_seat* seat;
static struct wl_proxy* activation;
static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct wl_proxy* wm_base;
static uint32_t click_serial, configured;
static struct wl_proxy* own_xdg_surface;
static struct wl_proxy* own_toplevel;
static char token[512];
static struct wl_proxy* vpm;
static struct wl_proxy* pointer;  // the virtual pointer, where wlroots offers one
static struct wl_proxy* fake;     // KWin's fake input, where it is offered instead

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, "wl_seat") == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, vpm_interface.name) == 0)
        vpm = wl_registry_bind(registry, name, &vpm_interface, 1);
    else if (strcmp(interface, fi_interface.name) == 0)
        fake = wl_registry_bind(registry, name, &fi_interface, version < 4 ? version : 4);
    else if (strcmp(interface, act_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &act_interface, 1);
    else if (strcmp(interface, "wl_compositor") == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, "wl_shm") == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xw_interface.name) == 0)
        wm_base = wl_registry_bind(registry, name, &xw_interface, 1);
}

static void wm_ping(void* data, struct wl_proxy* proxy, uint32_t serial) {
    (void)data;
    wl_proxy_marshal_flags(proxy, 3, NULL, 1, 0, serial);
}
static const struct {
    void (*ping)(void*, struct wl_proxy*, uint32_t);
} wm_listener = {wm_ping};

static void surface_configure(void* data, struct wl_proxy* proxy, uint32_t serial) {
    (void)data;
    wl_proxy_marshal_flags(proxy, 4, NULL, 1, 0, serial);
    configured = 1;
}
static const struct {
    void (*configure)(void*, struct wl_proxy*, uint32_t);
} surface_listener = {surface_configure};

static void toplevel_configure(void* d, struct wl_proxy* p, int32_t w, int32_t h, struct wl_array* s) {
    (void)d, (void)p, (void)w, (void)h, (void)s;
}
static void toplevel_close(void* d, struct wl_proxy* p) { (void)d, (void)p; }
static const struct {
    void (*configure)(void*, struct wl_proxy*, int32_t, int32_t, struct wl_array*);
    void (*close)(void*, struct wl_proxy*);
} toplevel_listener = {toplevel_configure, toplevel_close};

static void p_enter(void* d, struct wl_pointer* p, uint32_t serial, struct wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
    (void)d, (void)p, (void)serial, (void)s, (void)x, (void)y;
}
static void p_leave(void* d, struct wl_pointer* p, uint32_t serial, struct wl_surface* s) {
    (void)d, (void)p, (void)serial, (void)s;
}
static void p_motion(void* d, struct wl_pointer* p, uint32_t t, wl_fixed_t x, wl_fixed_t y) {
    (void)d, (void)p, (void)t, (void)x, (void)y;
}
static void p_button(void* d, struct wl_pointer* p, uint32_t serial, uint32_t t, uint32_t b, uint32_t state) {
    (void)d, (void)p, (void)t, (void)b;
    if (state == 1) click_serial = serial;
}
static void p_axis(void* d, struct wl_pointer* p, uint32_t t, uint32_t a, wl_fixed_t v) {
    (void)d, (void)p, (void)t, (void)a, (void)v;
}
static const struct wl_pointer_listener pointer_listener = {
    .enter = p_enter, .leave = p_leave, .motion = p_motion, .button = p_button, .axis = p_axis};

static void token_done(void* data, struct wl_proxy* proxy, const char* text) {
    (void)data, (void)proxy;
    snprintf(token, sizeof token, "%s", text);
}

static const struct {
    void (*done)(void*, struct wl_proxy*, const char*);
} token_listener = {token_done};

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Shows a window of the helper's own, grey, the size of the layout; the serial of a click on it is left in
// click_serial. Returns the window's surface.
static struct wl_surface* ShowOwnWindow(struct wl_display* display, double w, double h) {
    struct wl_pointer* seat_pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(seat_pointer, &pointer_listener, NULL);
    struct wl_surface* surface = wl_compositor_create_surface(compositor);
    wl_proxy_add_listener(wm_base, (void (**)(void))&wm_listener, NULL);
    struct wl_proxy* xs = wl_proxy_marshal_flags(wm_base, 2, &xs_interface, 1, 0, NULL, surface);
    wl_proxy_add_listener(xs, (void (**)(void))&surface_listener, NULL);
    struct wl_proxy* xt = wl_proxy_marshal_flags(xs, 1, &xt_interface, 1, 0, NULL);
    wl_proxy_add_listener(xt, (void (**)(void))&toplevel_listener, NULL);
    own_xdg_surface = xs;
    own_toplevel = xt;
    wl_surface_commit(surface);
    configured = 0;
    for (int i = 0; i < 50 && !configured && wl_display_roundtrip(display) >= 0; i++) {
    }
    int width = (int)w, height = (int)h, stride = width * 4, size = stride * height;
    int fd = memfd_create("e2e-pointer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return surface;
    void* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels != MAP_FAILED) {
        memset(pixels, 0x60, size);
        munmap(pixels, size);
    }
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    return surface;
}

// Shows the helper's window and clicks it at x,y.
static struct wl_surface* ClickOwnWindow(struct wl_display* display, double x, double y, double w, double h) {
    struct wl_surface* surface = ShowOwnWindow(display, w, h);
    for (int step = 0; step < 2; step++) {
        if (pointer) {
            wl_proxy_marshal_flags(pointer, 1, NULL, 2, 0, now_ms(), (uint32_t)x, (uint32_t)y, (uint32_t)w,
                                   (uint32_t)h);
            wl_proxy_marshal_flags(pointer, 4, NULL, 2, 0);
            wl_proxy_marshal_flags(pointer, 2, NULL, 2, 0, now_ms(), BTN_LEFT, step == 0 ? 1u : 0u);
            wl_proxy_marshal_flags(pointer, 4, NULL, 2, 0);
        } else {
            wl_proxy_marshal_flags(fake, 9, NULL, wl_proxy_get_version(fake), 0, wl_fixed_from_double(x),
                                   wl_fixed_from_double(y));
            wl_proxy_marshal_flags(fake, 2, NULL, wl_proxy_get_version(fake), 0, BTN_LEFT, step == 0 ? 1u : 0u);
        }
        wl_display_roundtrip(display);
        wl_display_roundtrip(display);
    }
    return surface;
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "e2e_pointer: cannot connect to the compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (vpm) {
        pointer = wl_proxy_marshal_flags(vpm, 0, &vp_interface, 1, 0, seat, NULL);
        printf("ready wlr\n");
    } else if (fake) {
        wl_proxy_marshal_flags(fake, 0, NULL, wl_proxy_get_version(fake), 0, "pendrall e2e", "test input");
        printf("ready kwin\n");
    } else {
        printf("ready none\n");  // tokens only: the compositor takes input another way
    }
    fflush(stdout);
    wl_display_roundtrip(display);

    char line[256];
    struct wl_surface* shown = NULL;  // the window "show" put up
    while (fgets(line, sizeof line, stdin)) {
        double x, y, w, h;  // also the helper window's click
        int ok = 1;
        if (!pointer && !fake && strncmp(line, "token", 5) != 0 && strncmp(line, "show", 4) != 0) {
            ok = 0;
        } else if (sscanf(line, "abs %lf %lf %lf %lf", &x, &y, &w, &h) == 4) {
            if (pointer) {
                wl_proxy_marshal_flags(pointer, 1, NULL, 2, 0, now_ms(), (uint32_t)x, (uint32_t)y, (uint32_t)w,
                                       (uint32_t)h);
                wl_proxy_marshal_flags(pointer, 4, NULL, 2, 0);
            } else {
                wl_proxy_marshal_flags(fake, 9, NULL, wl_proxy_get_version(fake), 0, wl_fixed_from_double(x),
                                       wl_fixed_from_double(y));
            }
        } else if (sscanf(line, "rel %lf %lf", &x, &y) == 2) {
            if (pointer) {
                wl_proxy_marshal_flags(pointer, 0, NULL, 2, 0, now_ms(), wl_fixed_from_double(x),
                                       wl_fixed_from_double(y));
                wl_proxy_marshal_flags(pointer, 4, NULL, 2, 0);
            } else {
                wl_proxy_marshal_flags(fake, 1, NULL, wl_proxy_get_version(fake), 0, wl_fixed_from_double(x),
                                       wl_fixed_from_double(y));
            }
        } else if (strncmp(line, "press", 5) == 0 || strncmp(line, "release", 7) == 0 ||
                   strncmp(line, "click", 5) == 0) {
            int steps = line[0] == 'c' ? 2 : 1;
            for (int i = 0; i < steps; i++) {
                uint32_t state = (line[0] == 'r' || i == 1) ? 0 : 1;
                if (pointer) {
                    wl_proxy_marshal_flags(pointer, 2, NULL, 2, 0, now_ms(), BTN_LEFT, state);
                    wl_proxy_marshal_flags(pointer, 4, NULL, 2, 0);
                } else {
                    wl_proxy_marshal_flags(fake, 2, NULL, wl_proxy_get_version(fake), 0, BTN_LEFT, state);
                }
                wl_display_roundtrip(display);
            }
        } else if (sscanf(line, "key %lf", &x) == 1 && fake && wl_proxy_get_version(fake) >= 4) {
            wl_proxy_marshal_flags(fake, 10, NULL, wl_proxy_get_version(fake), 0, (uint32_t)x, 1u);
            wl_display_roundtrip(display);
            wl_proxy_marshal_flags(fake, 10, NULL, wl_proxy_get_version(fake), 0, (uint32_t)x, 0u);
        } else if (sscanf(line, "show %lf %lf", &w, &h) == 2) {
            if (!shown && compositor && shm && wm_base && seat) shown = ShowOwnWindow(display, w, h);
            click_serial = 0;
        } else if (strncmp(line, "token", 5) == 0) {
            token[0] = 0;
            struct wl_surface* window = shown;
            shown = NULL;
            if (!window) click_serial = 0;
            // A click on the shown window from elsewhere has not been read yet: its serial comes with it.
            for (int i = 0; window && !click_serial && i < 100 && wl_display_roundtrip(display) >= 0; i++)
                if (!click_serial) usleep(20000);
            if (!window && sscanf(line, "token %lf %lf %lf %lf", &x, &y, &w, &h) == 4 && compositor && shm &&
                wm_base && seat && (pointer || fake))
                window = ClickOwnWindow(display, x, y, w, h);
            if (activation) {
                struct wl_proxy* t = wl_proxy_marshal_flags(activation, 1, &tok_interface, 1, 0, NULL);
                if (click_serial) wl_proxy_marshal_flags(t, 0, NULL, 1, 0, click_serial, seat);
                if (window) wl_proxy_marshal_flags(t, 2, NULL, 1, 0, window);
                wl_proxy_add_listener(t, (void (**)(void))&token_listener, NULL);
                wl_proxy_marshal_flags(t, 1, NULL, 1, 0, "io.github.pendrall.Pendrall");
                wl_proxy_marshal_flags(t, 3, NULL, 1, 0);
                // The compositor answers at once or never (it may refuse a token to a client with no surface).
                for (int i = 0; i < 20 && !token[0] && wl_display_roundtrip(display) >= 0; i++) {
                }
                wl_proxy_marshal_flags(t, 4, NULL, 1, WL_MARSHAL_FLAG_DESTROY);
            }
            if (window) {  // the launcher's window goes, as it does once it has started a program
                wl_proxy_marshal_flags(own_toplevel, 0, NULL, 1, WL_MARSHAL_FLAG_DESTROY);
                wl_proxy_marshal_flags(own_xdg_surface, 0, NULL, 1, WL_MARSHAL_FLAG_DESTROY);
                wl_surface_destroy(window);
            }
            printf("token %s\n", token[0] ? token : "none");
        } else {
            ok = 0;
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "e2e_pointer: the compositor closed the connection\n");
            return 1;
        }
        printf(ok ? "ok\n" : "unknown command\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
