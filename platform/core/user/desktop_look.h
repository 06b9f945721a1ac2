// SPDX-License-Identifier: MIT
// The desktop's wishes for a program's look, behind SystemParametersInfoW's SPI_GETHIGHCONTRAST and
// SPI_GETCLIENTAREAANIMATION.
#pragma once

namespace plat {

// Whether the desktop's theme is a high-contrast one; read at the first call.
bool DesktopHighContrast();
// False when the desktop turned animations off (reduced motion); read at the first call.
bool DesktopAnimations();
// Reads both again at the next call (tests, which change the environment).
void DesktopLookForget();

}  // namespace plat
