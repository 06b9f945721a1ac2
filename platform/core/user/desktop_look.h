// SPDX-License-Identifier: MIT
// The desktop's wishes for a program's look, behind SystemParametersInfoW's SPI_GETHIGHCONTRAST and
// SPI_GETCLIENTAREAANIMATION.
#pragma once

#include <optional>

namespace plat {

// What the desktop's settings portal says of the look; unset for what it does not say (or has not said yet).
struct PortalLook {
    std::optional<bool> highContrast;  // org.freedesktop.appearance contrast
    std::optional<bool> animations;    // its reduced-motion, or GNOME's enable-animations
};

// Whether the desktop's theme is a high-contrast one; read at the first call.
bool DesktopHighContrast();
// False when the desktop turned animations off (reduced motion); read at the first call.
bool DesktopAnimations();
// Reads both again at the next call (tests, which change the environment); what the portal said is kept.
void DesktopLookForget();

// Takes what the portal says, at start or as its settings change: the desktop asks for high contrast where its
// GTK theme or its portal does, and for reduced motion where either does. Where that changes what the two
// answers above give, every top-level window is told with WM_SETTINGCHANGE (SPI_SETHIGHCONTRAST,
// SPI_SETCLIENTAREAANIMATION), posted.
void DesktopLookFromPortal(const PortalLook& look);
// Registers the host's catch-up with answers that have arrived but wait unread: asked, never waiting, each time
// the look is read. Null for none.
void DesktopLookSetCatchUp(void (*catchUp)());

}  // namespace plat
