// SPDX-License-Identifier: MIT
// A pointer for the end-to-end scenarios on Wayland compositors that take input from a client: wlroots'
// virtual pointer (sway, phoc) or KWin's fake input. It reads one command a line on stdin and answers "ok"
// once the compositor has had it (a round trip), so a scenario waits on the answer, not on time:
//   abs X Y W H   the pointer to X,Y of a W x H layout (logical pixels)
//   rel DX DY     the pointer moved by DX,DY
//   press | release | click   the left button
//   key CODE      an evdev key code pressed and released (KWin's fake input only)
//   token         an activation token from the compositor, as a launcher gets one: "token TEXT" or "token none"
// It starts by printing "ready wlr", "ready kwin", or "ready none" where neither is offered (then only tokens).
// The protocols' interfaces are declared here: those two come with no Debian package's headers, and
// xdg-activation's generated code would be the only other thing the helper needs from wayland-protocols.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

static struct wl_seat* seat;
static struct wl_proxy* activation;
static char token[512];
static struct wl_proxy* vpm;
static struct wl_proxy* fake;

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
}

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

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "e2e_pointer: cannot connect to the compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    struct wl_proxy* pointer = NULL;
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
    while (fgets(line, sizeof line, stdin)) {
        double x, y, w, h;
        int ok = 1;
        if (!pointer && !fake && strncmp(line, "token", 5) != 0) {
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
        } else if (strncmp(line, "token", 5) == 0) {
            token[0] = 0;
            if (activation) {
                struct wl_proxy* t = wl_proxy_marshal_flags(activation, 1, &tok_interface, 1, 0, NULL);
                wl_proxy_add_listener(t, (void (**)(void))&token_listener, NULL);
                wl_proxy_marshal_flags(t, 1, NULL, 1, 0, "io.github.pendrall.Pendrall");
                wl_proxy_marshal_flags(t, 3, NULL, 1, 0);
                // The compositor answers at once or never (it may refuse a token to a client with no surface).
                for (int i = 0; i < 20 && !token[0] && wl_display_roundtrip(display) >= 0; i++) {
                }
                wl_proxy_marshal_flags(t, 4, NULL, 1, WL_MARSHAL_FLAG_DESTROY);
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
