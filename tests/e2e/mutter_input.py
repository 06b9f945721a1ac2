#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Pointer and keys on a headless mutter through its remote desktop session (org.gnome.Mutter.RemoteDesktop on
the compositor's session bus), with the same line commands as e2e_pointer: "abs X Y W H", "rel DX DY",
"press", "release", "click", "key CODE"; each answered "ok" once mutter has taken it. Mutter moves a remote
desktop's pointer only relative to where it is without a screen cast stream, so "abs" first pushes the pointer
into the top-left corner, where it stops at 0,0, and moves on from there."""

import sys

import dbus

BTN_LEFT = 0x110
SERVICE = "org.gnome.Mutter.RemoteDesktop"


def main():
    bus = dbus.SessionBus()
    desktop = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop"), SERVICE)
    path = desktop.CreateSession()
    session = dbus.Interface(bus.get_object(SERVICE, path), SERVICE + ".Session")
    session.Start()
    print("ready mutter", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        ok = True
        if words[0] == "abs" and len(words) == 5:
            session.NotifyPointerMotionRelative(-100000.0, -100000.0)
            session.NotifyPointerMotionRelative(float(words[1]), float(words[2]))
        elif words[0] == "rel" and len(words) == 3:
            session.NotifyPointerMotionRelative(float(words[1]), float(words[2]))
        elif words[0] in ("press", "release", "click"):
            if words[0] != "release":
                session.NotifyPointerButton(BTN_LEFT, True)
            if words[0] != "press":
                session.NotifyPointerButton(BTN_LEFT, False)
        elif words[0] == "key" and len(words) == 2:
            session.NotifyKeyboardKeycode(int(words[1]), True)
            session.NotifyKeyboardKeycode(int(words[1]), False)
        else:
            ok = False
        # Each notification is a call that mutter answers once it has handled it.
        print("ok" if ok else "unknown command", flush=True)
    session.Stop()


if __name__ == "__main__":
    main()
