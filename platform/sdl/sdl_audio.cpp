// SPDX-License-Identifier: MIT
// The SDL2 audio backend. SDL keeps its audio thread running while a device is merely paused, so the device
// and the audio subsystem are opened only while sounds play and are shut down completely by close.
#include "backend.h"
#include "sdl_audio_quiet.h"
#include "sdl_backend.h"

#include <SDL.h>

namespace plat {

namespace {

SDL_AudioDeviceID g_device = 0;
AudioRender g_render = nullptr;

void SDLCALL Callback(void*, Uint8* stream, int len) {
    g_render(reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t)));
}

bool Open(const AudioFormat& format, AudioRender render, std::string* error) {
    if (g_device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        NoteNoSoundDevice(SDL_GetError());
        if (error) *error = SDL_GetError();
        return false;
    }
    QuietAlsaErrors();
    g_render = render;
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(format.bufferFrames);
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

void Close() {
    if (!g_device) return;
    SDL_CloseAudioDevice(g_device);  // joins the audio thread
    g_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

const AudioBackend kSdlAudio{Open, Close};

}  // namespace plat
