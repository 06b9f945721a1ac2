// SPDX-License-Identifier: MIT
// The audio backend: an output device that pulls mono 16-bit samples from the sound core.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct AudioFormat {
    int rate;          // frames per second
    int bufferFrames;  // frames per device buffer: smaller starts sounds sooner, at more wake-ups
};

// Fills `out` with `count` mono samples. Called on the backend's audio thread; must not block or allocate.
using AudioRender = void (*)(int16_t* out, int count);

struct AudioBackend {
    // Starts the audio system and opens a running output in exactly `format`; false, holding nothing and with a
    // reason, when no device can be opened.
    bool (*open)(const AudioFormat& format, AudioRender render, std::string* error);
    // Stops the audio thread and releases the device and the audio system, so that no audio work remains.
    void (*close)();
};

// SDL2 audio; SDL's "dummy" and "disk" drivers make it work without a sound card.
const AudioBackend& SdlAudioBackend();

}  // namespace plat
