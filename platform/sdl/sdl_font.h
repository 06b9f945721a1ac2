// SPDX-License-Identifier: MIT
// What the SDL backend's video asks of its fonts before the window opens.
#pragma once

namespace plat {

// Starts fontconfig's set-up on a thread of its own, so that it runs while the video starts; the first font
// opened waits for it. Once per process; later calls do nothing. Nothing may change the environment until
// SdlFontsWait has returned: fontconfig reads it on that thread.
void SdlFontsPrepare();
// Waits for the set-up SdlFontsPrepare started (at once when it has ended or was never started).
void SdlFontsWait();

}  // namespace plat
