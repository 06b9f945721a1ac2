// SPDX-License-Identifier: MIT
// ALSA's library is SDL's to load and unload (it opens it at run time), so its error printer is replaced
// through the library SDL already holds, after every start of SDL's audio: an unloaded library forgets it.
#include "sdl_audio_quiet.h"

#include <cstdio>

#include <dlfcn.h>

namespace plat {

namespace {

bool g_noDeviceSaid = false;

// The printer's type in ALSA's API: file, line, function, error number, then a printf format and its values.
using AlsaErrorPrinter = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorPrinter = int (*)(AlsaErrorPrinter);

void SaysNothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaErrors() {
    // RTLD_NOLOAD: only where SDL has loaded it; the program never loads ALSA of its own.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetAlsaErrorPrinter>(dlsym(alsa, "snd_lib_error_set_handler"))) set(SaysNothing);
    dlclose(alsa);
}

void NoteNoSoundDevice(const char* why) {
    if (g_noDeviceSaid) return;
    g_noDeviceSaid = true;
    std::fprintf(stderr, "pendrall: no sound device can be opened (%s); the clock plays without sound\n",
                 why && *why ? why : "no reason given");
}

}  // namespace plat
