// SPDX-License-Identifier: MIT
// The SDL backend's service tables, which sdl_backend.cpp puts together into one backend.
#pragma once

#include "backend.h"

namespace plat {

extern const VideoBackend kSdlVideo;  // SDL2 window and events (each window system a driver: window_driver.h)
extern const AudioBackend kSdlAudio;  // SDL2 audio; SDL's dummy and disk drivers work without a sound card
extern const FontBackend kSdlFonts;   // SDL2_ttf faces found through fontconfig
extern const PowerBackend kSdlPower;  // the X server's screen saver and SDL's screen-saver inhibit
extern const HostBackend kPosixHost;  // the process environment and the account database

// The whole SDL backend.
extern const Backend kSdlBackend;

}  // namespace plat
