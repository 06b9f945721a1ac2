// SPDX-License-Identifier: MIT
// Sound through the desktop's sound server (PulseAudio, or PipeWire's pipewire-pulse), driven from the main
// loop's wait: one connection for the whole run, one stream made at the first sound and corked while silent.
#pragma once

#include "backend.h"

namespace plat {

// Whether the sound server is the way to try first: SDL_AUDIODRIVER names no other driver, and the server has
// not failed this run.
bool PulseWanted();
// Uncorks the stream (connecting to the server and making the stream first when needed); `render` is then
// called on the main thread for the samples. False when no server can be tried. When the server turns out
// not to answer, `lost` is called once on the main thread, with nothing playing through it.
bool PulseOpen(const AudioFormat& format, AudioRender render, void (*lost)());
// A sound started or stopped: drops what the server still holds of the last one and writes the new one's first
// samples ahead.
void PulseStarted();
// Corks the stream; the connection and the stream stay for the next sound.
void PulseClose();
// Ends the stream and the connection (the program ends).
void PulseShutdown();

}  // namespace plat
