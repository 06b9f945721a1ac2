// SPDX-License-Identifier: MIT
// The seam between the portable core and the host it runs on: one table per host service. The core calls the
// host only through these tables, and never names the backend that fills them; the build links the backends
// that exist (backends.cpp lists them) and the first that can work here is chosen once, at first use.
#pragma once

#include "formats/surface.h"
#include "kernel/wait_sources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// ---- Video and input: where the screen is shown and where input and wake-ups come from.
struct ScreenMemory {
    PixelRows rows;
    uint64_t generation = 0;
    // The rows may be other memory than last time with the same generation: memory that already holds every
    // pixel the last rows held (a window's buffers taking turns), so nothing is composed again.
    bool carried = false;
};

struct VideoBackend {
    // Opens the desktop window for a screen of w x h pixels; false with a reason when there is no display.
    bool (*open)(int w, int h, std::string* error);
    void (*close)();
    void (*setTitle)(const std::u16string& title);
    // Gives the desktop window the program's icon: every size it has, as 0xAARRGGBB images, largest first.
    void (*setIcon)(const std::vector<Surface>& images);
    // Shows the given screen rectangles of `screen` (already composed) in the desktop window.
    void (*present)(const PixelRows& screen, const RECT* rects, int count);
    // Where a screen of w x h pixels can be composed straight into what the window shows, and a number that
    // changes whenever that memory moved or was made anew (its pixels are then unknown; but see `carried`).
    // Empty rows where the window holds no such copy (magnified, another pixel layout, a texture): the screen
    // keeps its own.
    ScreenMemory (*screenMemory)(int w, int h);
    // Moves pending desktop events into the input queue without waiting.
    void (*pump)();
    // Waits until a desktop event, a wake-up or one of `list`'s descriptors arrives, or the list's time limit
    // passes (-1: no limit); marks the readable descriptors and pumps what the desktop sent.
    void (*wait)(WaitList& list);
    // Raises the desktop window above others and gives it the focus.
    void (*raise)();
    // Makes a pending or future wait return soon; callable from any thread.
    void (*wake)();
    // Turns the desktop's text input (its layout's characters, dead keys, input methods) on or off.
    void (*textInput)(bool on);
    // Shows the screen full screen (centred at the largest whole scale, a dark fill around) or in its window.
    void (*setFullScreen)(bool on);
    // Whether the screen is shown full screen, by setFullScreen or by the desktop's maximise or full screen.
    bool (*fullScreen)();
    // How many times the desktop scales what it draws, as a whole number (2 at 192 dpi); 1 when it does not
    // say. Asked before open.
    int (*desktopScale)();
};

// ---- Audio: an output device that pulls mono 16-bit samples from the sound core.
struct AudioFormat {
    int rate;          // frames per second
    int bufferFrames;  // frames per device buffer: smaller starts sounds sooner, at more wake-ups
};

// Fills `out` with `count` mono samples; true when any of them belongs to a sound (false: `out` is silence, and
// stays so until a new sound starts). Called on the backend's audio thread, or on the main thread from the
// main loop's wait (see rendersInWait); must not block or allocate.
using AudioRender = bool (*)(int16_t* out, int count);

struct AudioBackend {
    // Starts the audio system and opens a running output in exactly `format`; false, holding nothing and with a
    // reason, when no device can be opened.
    bool (*open)(const AudioFormat& format, AudioRender render, std::string* error);
    // Stops the audio thread and releases the device and the audio system, so that no audio work remains. With
    // `later`, a backend whose close waits may finish it on a thread of its own while the caller goes on (the
    // next open or a close without `later` waits for that).
    void (*close)(bool later);
    // A new sound started, or the sound stopped, while the output is open: the output takes the change now
    // rather than after what it already holds. Null where the output takes few samples ahead anyway.
    void (*started)() = nullptr;
    // True while render is called from the main loop's wait rather than from a thread: whoever waits for a
    // sound's end must then serve the wait. Null: never.
    bool (*rendersInWait)() = nullptr;
};

// ---- Fonts: the rasteriser and the system's font catalogue.
class FontFace;
struct FontRequest;

struct FontBackend {
    // The face that best matches the request, opened once per face and size; null when no font can be opened.
    std::shared_ptr<FontFace> (*open)(const FontRequest& request);
};

// ---- Idle and power: the desktop's idle countdown, which stands in for the handheld's power manager.
struct PowerBackend {
    // The seconds of idleness after which the desktop blanks or locks (0: never); false when it cannot be known.
    bool (*idleTimeout)(uint32_t* seconds);
    // Restarts the desktop's idle countdown, as user input would.
    void (*resetIdle)();
    // Holds (true) or lets go (false) the desktop's idle inhibit where it has one; quietly nothing elsewhere.
    void (*holdAwake)(bool hold);
};

// ---- The host's folders and environment.
struct HostBackend {
    // The process environment's value of `name`, or null when it is not set.
    const char* (*variable)(const char* name);
    // The user's home folder from the account database (for when HOME is not set); empty when unknown.
    std::string (*accountHome)();
};

// One backend: a name for diagnostics and its tables.
struct Backend {
    const char* name;
    // True when this backend can work in this process (checked once, before it is chosen).
    bool (*available)();
    const VideoBackend* video;
    const AudioBackend* audio;
    const FontBackend* fonts;
    const PowerBackend* power;
    const HostBackend* host;
};

// The backends linked into this program, in order of preference, ending with a null entry.
extern const Backend* const kBackends[];

// The chosen backend: the first of kBackends that is available, chosen at the first call.
const Backend& ActiveBackend();

}  // namespace plat
