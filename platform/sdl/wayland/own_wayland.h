// SPDX-License-Identifier: MIT
// The Wayland window of the program's own, with no SDL window or video behind it: the connection and its
// globals (own_display.cpp), the toplevel with libdecor's frame and its shared-memory buffers
// (own_window.cpp), the seat's input turned into SDL's events (own_input.cpp, own_keynames.cpp) and the idle
// inhibit (own_idle.cpp). Everything runs on the main thread, on libwayland's default queue, which libdecor shares.
#pragma once

#include "backend.h"
#include "formats/surface.h"
#include "kernel/wait_sources.h"

#include <SDL.h>

#include <cstdint>
#include <list>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct xdg_activation_v1;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;

namespace plat {

// One output of the compositor: its whole scale and current mode, in output pixels.
struct OwnOutput {
    wl_output* output = nullptr;
    uint32_t name = 0;
    int scale = 1;
    int modeW = 0, modeH = 0;
};

// The connection and the globals the window uses. Those the compositor lacks stay null.
struct OwnDisplay {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    std::list<OwnOutput> outputs;
    zwp_idle_inhibit_manager_v1* idleInhibit = nullptr;
    xdg_activation_v1* activation = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_viewporter* viewporter = nullptr;
    bool hasShell = false;  // xdg_wm_base, which libdecor binds itself
};

// The connection, or null before it is made and after it is let go.
OwnDisplay* OwnDisplayGet();
// Connects, where SDL would take Wayland for its video (SDL_VIDEODRIVER names it first, or nothing names a
// driver and no X display is set), and binds the globals; true when the compositor has what the window needs
// (shared memory, a shell and a compositor). Asked again, it answers from the connection made.
bool OwnDisplayConnect();
// Lets go of the globals and the connection.
void OwnDisplayDisconnect();
// The largest whole scale among the outputs (1 without any), and the first output's size in its pixels.
int OwnDisplayScale();
void OwnDisplayModeSize(int* w, int* h);
// The whole scale of the output `output`, 1 where it is unknown.
int OwnOutputScale(wl_output* output);
// True once the connection failed (the compositor went away).
bool OwnDisplayLost();

// The toplevel: made hidden for a w x h window (window pixels, which are buffer pixels); false where the
// compositor refuses it.
bool OwnWindowOpen(int w, int h);
void OwnWindowClose();
void OwnWindowShow();
void OwnWindowSetTitle(const char* utf8);
void OwnWindowSetFullScreen(bool on, int w, int h);
bool OwnWindowFullScreen();
// Asks for the focus with `token` (from a launcher), or with one of our own from the last input.
void OwnWindowActivate(const char* token);
// The window's size in window pixels, as last configured.
void OwnWindowSize(int* w, int* h);
// The window's surface, null before it opens.
wl_surface* OwnWindowSurface();
// Window pixels per surface unit, in 120ths (120: one to one).
int OwnWindowScale120();
// Where the w x h screen at `x, y` magnified `scale` times can be composed straight into the buffer to show next
// (brought up to date from the one shown), or empty rows where it cannot (not configured, magnified, larger than
// the window): the screen then keeps its own pixels, which the present copies in.
ScreenMemory OwnWindowScreenMemory(int w, int h, int x, int y, int scale);
// Shows the screen's rectangles at `x, y` magnified `scale` times; with `whole`, the fill around and all of it
// go again. False when the window has nothing to show them in yet (not configured), so that the next goes whole.
bool OwnWindowPresent(const PixelRows& screen, const RECT* rects, int count, int x, int y, int scale, bool whole);

// The seat's devices, made as the seat announces them; events go to SdlHandleEvent as SDL's would.
void OwnInputSeat(wl_seat* seat);
void OwnInputClose();
// The time limit the key repeat puts on the next wait (ms, -1 for none), and the repeats that became due.
int OwnInputRepeatTimeout();
void OwnInputRepeat();
// The serial of the last press or key, for activation requests; 0 when none came.
uint32_t OwnInputLastSerial();
// The character the last key typed on the layout with its modifiers (for the key's virtual-key mapping).
char32_t OwnInputLayoutCharacter(int32_t sym, uint16_t modifiers);
// Whether the current layout types Latin letters (false on a Russian or Greek layout).
bool OwnInputLayoutLatin();

// SDL's names of a key (own_keynames.cpp): its place from evdev's code, for the letters, the digit row and the
// punctuation keys (SDL_SCANCODE_UNKNOWN for the others); its name from the code and the keysym the layout
// gives it at its first level; and the side bit (KMOD_LSHIFT...) of a modifier key's name, 0 for other keys.
SDL_Scancode OwnKeyPlace(uint32_t code);
SDL_Keycode OwnKeyName(uint32_t code, uint32_t firstLevelSym);
Uint16 OwnModifierSide(SDL_Keycode key);

// Test hooks: a keymap compiled from the layout's names in place of the compositor's (false where xkbcommon has
// no such layout), and a key as the compositor sends it (evdev's code), with the modifiers following it.
bool OwnInputKeymapForTest(const char* layout, const char* variant);
void OwnInputKeyForTest(uint32_t code, bool down);

// The compositor's idle inhibitor on the window, and the session bus's inhibit where a bus is there.
void OwnIdleHold(bool hold);
void OwnIdleClose();
const char* OwnIdleDescription(bool sessionBus);

}  // namespace plat
