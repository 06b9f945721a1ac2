#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for the desktop portal's settings on a private session bus (the real portal's backends need a whole
desktop session): org.freedesktop.portal.Desktop at /org/freedesktop/portal/desktop with
org.freedesktop.portal.Settings's Read, ReadOne and ReadAll and its SettingChanged signal. A test changes a setting
with the stand-in's own org.pendrall.PortalStub.Set(namespace, key, variant), which the stand-in then signals.
Every call is recorded, one JSON line each, in the log.

usage: portal_stub.py --log FILE [--setting NAMESPACE KEY TYPE VALUE]... [--without-read-one]
       TYPE is u (a number) or b (true or false)
"""
import argparse
import json

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "org.pendrall.PortalStub"


def typed(kind, text):
    return dbus.UInt32(int(text)) if kind == "u" else dbus.Boolean(text == "true")


class Portal(dbus.service.Object):
    def __init__(self, bus, settings, log, read_one):
        super().__init__(bus, PATH)
        self.settings, self.log, self.read_one = settings, log, read_one

    def record(self, **entry):
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def value(self, namespace, key):
        if (namespace, key) not in self.settings:
            raise dbus.exceptions.DBusException("no such setting", name="org.freedesktop.portal.Error.NotFound")
        return self.settings[(namespace, key)]

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        self.record(event="call", method="Read", namespace=str(namespace), key=str(key))
        # The old form: the value inside one more variant.
        value = self.value(namespace, key)
        return type(value)(value, variant_level=1)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v", connection_keyword="connection",
                         sender_keyword="sender")
    def ReadOne(self, namespace, key, connection=None, sender=None):
        self.record(event="call", method="ReadOne", namespace=str(namespace), key=str(key))
        if not self.read_one:
            raise dbus.exceptions.DBusException("no ReadOne in this portal",
                                                name="org.freedesktop.DBus.Error.UnknownMethod")
        return self.value(namespace, key)

    @dbus.service.method(SETTINGS, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        self.record(event="call", method="ReadAll")
        out = {}
        for (namespace, key), value in self.settings.items():
            out.setdefault(namespace, {})[key] = value
        return out

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="ssv", out_signature="")
    def Set(self, namespace, key, value):
        self.record(event="set", namespace=str(namespace), key=str(key), value=str(value))
        self.settings[(str(namespace), str(key))] = value
        self.SettingChanged(namespace, key, value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--setting", nargs=4, action="append", default=[])
    parser.add_argument("--without-read-one", action="store_true")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    settings = {(ns, key): typed(kind, value) for ns, key, kind, value in args.setting}
    log = open(args.log, "a")
    portal = Portal(bus, settings, log, not args.without_read_one)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841 (held for the life of the stand-in)
    portal.record(event="ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
