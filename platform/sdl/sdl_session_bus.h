// SPDX-License-Identifier: MIT
// The session bus's screen-saver inhibit for the windows that hold it themselves, over a private libdbus
// connection that lives as long as the inhibit may: a crashed process lets it go with the connection.
#pragma once

namespace plat {

// Whether a session bus can be reached: its address is set, or the usual socket in the runtime folder exists.
// Nothing here starts a bus.
bool SessionBusKnown();
// Whether the bus has an owner of org.freedesktop.ScreenSaver to ask (a round trip; connects at the first ask).
bool SessionBusScreenSaverOwned();
// Holds or lets go of org.freedesktop.ScreenSaver.Inhibit; nothing where no bus or no owner is there.
void SessionBusInhibit(bool hold);
// Lets go of the inhibit and the connection.
void SessionBusClose();

}  // namespace plat
