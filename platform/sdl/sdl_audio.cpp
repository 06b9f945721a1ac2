// SPDX-License-Identifier: MIT
// The audio backend: the desktop's sound server where one answers (sound_server/), SDL2's audio elsewhere.
// SDL keeps its audio thread running while a device is merely paused, so an SDL device and the audio subsystem
// are opened only while sounds play and are shut down completely by close. SDL's close sleeps two buffers
// before its thread ends; in a running main loop that wait happens on a closing thread, so that the main thread
// never stalls after a sound; the next open waits for it only if it comes that soon.
#include "backend.h"
#include "sdl_audio_quiet.h"
#include "sdl_backend.h"
#include "sound_server/pulse_audio.h"

#include <SDL.h>

#include <csignal>
#include <thread>

#include <pthread.h>

namespace plat {

namespace {

SDL_AudioDeviceID g_device = 0;
AudioRender g_render = nullptr;
AudioFormat g_format{};
bool g_viaServer = false;
// Joined at exit too, should the program end while a close finishes.
struct ClosingThread {
    std::thread thread;
    ~ClosingThread() {
        if (thread.joinable()) thread.join();
    }
};
ClosingThread g_closing;

void SDLCALL Callback(void*, Uint8* stream, int len) {
    g_render(reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t)));
}

void FinishClosing() {
    if (g_closing.thread.joinable()) g_closing.thread.join();
}

bool SdlOpen(std::string* error) {
    FinishClosing();
    if (g_device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        NoteNoSoundDevice(SDL_GetError());
        if (error) *error = SDL_GetError();
        return false;
    }
    QuietAlsaErrors();
    SDL_AudioSpec want{};
    want.freq = g_format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(g_format.bufferFrames);
    want.callback = Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the callback's format is fixed.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_device) {
        NoteNoSoundDevice(SDL_GetError());
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void SdlCloseNow(SDL_AudioDeviceID device) {
    SDL_CloseAudioDevice(device);  // joins the audio thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The server turned out not to answer while a sound was wanted: SDL plays from here on.
void ServerLost() {
    g_viaServer = false;
    SdlOpen(nullptr);
}

bool Open(const AudioFormat& format, AudioRender render, std::string* error) {
    if (g_viaServer || g_device) return true;
    g_format = format;
    g_render = render;
    if (PulseOpen(format, render, ServerLost)) {
        g_viaServer = true;
        return true;
    }
    return SdlOpen(error);
}

void Close(bool later) {
    if (g_viaServer) {
        PulseClose();
        g_viaServer = false;
        return;
    }
    FinishClosing();
    if (!g_device) return;
    SDL_AudioDeviceID device = g_device;
    g_device = 0;
    if (!later) {
        SdlCloseNow(device);
        return;
    }
    // Signals stay with the program's own thread.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    g_closing.thread = std::thread(SdlCloseNow, device);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void Started() {
    if (g_viaServer) PulseStarted();
}

bool RendersInWait() { return g_viaServer; }

}  // namespace

const AudioBackend kSdlAudio{Open, Close, Started, RendersInWait};

}  // namespace plat
