// SPDX-License-Identifier: MIT
// What SDL's video start would do for text input the clock does not take: around SDL_InitSubSystem(VIDEO) and
// the creation of the window, whose input context loads the Compose table.
#pragma once

namespace plat {

// Before SDL's video starts: no session bus is started where none runs, and Xlib opens no input method (the
// X11 driver opens it for the edit fields).
void QuietStartBegin();
// After them: the environment is as the user set it again, apart from the missing bus's address.
void QuietStartEnd();
// The session bus address QuietStartBegin sets where no bus runs: one no transport takes.
inline constexpr char kNoSessionBusAddress[] = "disabled:";
// The XMODIFIERS QuietStartBegin sets: an input method server no one runs.
inline constexpr char kNoInputMethod[] = "@im=pendrall-none";

}  // namespace plat
