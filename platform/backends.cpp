// SPDX-License-Identifier: MIT
// The host backends built into this program, in order of preference.
#include "sdl/sdl_backend.h"

namespace plat {

const Backend* const kBackends[] = {&kSdlBackend, nullptr};

}  // namespace plat
