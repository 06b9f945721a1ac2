// SPDX-License-Identifier: MIT
// The platform's own sounds for the two device sound files a fresh device folder lacks.
#pragma once

#include "formats/wav.h"

namespace plat {

// A short tick (pausing) and a rising two-note chirp (resuming): 16-bit mono PCM, made at the first call and
// kept for the life of the process.
const WavSound& BuiltinTick();
const WavSound& BuiltinChirp();

}  // namespace plat
