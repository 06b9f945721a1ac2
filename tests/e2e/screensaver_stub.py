#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in org.freedesktop.ScreenSaver service for the end-to-end scenarios: it answers Inhibit and
UnInhibit as a desktop's screen saver does and records every call, and every inhibit whose caller left the
bus without letting it go, as JSON lines.

usage: dbus-run-session -- python3 screensaver_stub.py --log FILE --ready FILE
The bus address is written to the ready file once the name is owned; SIGTERM ends the service.
"""

import argparse
import json
import os
import signal
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, PATH)
        self.bus, self.log = bus, log
        self.next_cookie = 1
        self.held = {}      # cookie -> sender
        self.watches = {}   # sender -> name watch

    def record(self, **entry):
        entry["t"] = time.monotonic()
        with open(self.log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def _owner_changed(self, sender, owner):
        if owner:
            return
        for cookie in [c for c, s in self.held.items() if s == sender]:
            del self.held[cookie]
            self.record(call="dropped", sender=sender, cookie=cookie)
        watch = self.watches.pop(sender, None)
        if watch:
            watch.cancel()

    @dbus.service.method(NAME, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, application, reason, sender=None):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.held[cookie] = sender
        if sender not in self.watches:
            self.watches[sender] = self.bus.watch_name_owner(sender, lambda o, s=sender: self._owner_changed(s, o))
        self.record(call="Inhibit", sender=sender, application=str(application), reason=str(reason), cookie=cookie)
        return dbus.UInt32(cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="", sender_keyword="sender")
    def UnInhibit(self, cookie, sender=None):
        self.held.pop(int(cookie), None)
        self.record(call="UnInhibit", sender=sender, cookie=int(cookie))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", required=True)
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = ScreenSaver(bus, args.log)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    with open(args.ready + ".part", "w") as f:
        f.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.rename(args.ready + ".part", args.ready)
    loop.run()
    del name, service
    return 0


if __name__ == "__main__":
    sys.exit(main())
