// SPDX-License-Identifier: MIT
// The sound core behind PlaySoundW: the decoded-sound cache, the one voice, and the device's lifetime.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The device closes once this long has passed since the last sound ended with nothing new played: room for
// the buffer that holds the sound's end to be taken (SDL then waits two buffers more for the device to play
// out before it closes), and short, because an open device's thread wakes at every buffer. Opening again for
// the next sound takes well under a millisecond.
inline constexpr uint32_t kSoundIdleCloseMs = 20;
// Frames per device buffer at the output rate: 16 ms, the bound on the delay of a sound's start while the
// device is open, and few wake-ups of its thread for the click of a tap.
inline constexpr int kSoundBufferFrames = 768;

// Closes the device and forgets every decoded sound (platform shutdown and test resets). The record stays.
void SoundShutdown();
// Called after every PlaySoundW with its arguments and result (tests keep a record of them); null for none.
using SoundObserver = void (*)(const char16_t* sound, uint32_t flags, int result);
void SoundSetObserver(SoundObserver observer);
// Called with true just before the sound core asks the audio backend to open or close the device and with
// false just after (tests keep the backend's own work out of their allocation counts); null for none.
using SoundDeviceObserver = void (*)(bool entering);
void SoundSetDeviceObserver(SoundDeviceObserver observer);
// The flag bit that names a resource in PlaySoundW's flags (SND_RESOURCE without SND_MEMORY's bit).
inline constexpr uint32_t kSoundResourceBit = 0x00040000;
// True while the audio device (and SDL's audio thread) is open.
bool SoundDeviceOpen();
// True while a sound still has samples for the device to take.
bool SoundPlaying();
// Output frames of the sound PlaySoundW started last, whether or not it still plays; 0 after a stop or close.
size_t SoundLastStartedFrames();
// Waits up to `timeoutMs` for the device to take the first samples of the sound started last; on success
// gives the time from that PlaySoundW call's entry to the device's first callback with its samples.
bool SoundWaitFirstSamples(int timeoutMs, int64_t* nanoseconds);

}  // namespace plat
