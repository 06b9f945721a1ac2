# SPDX-License-Identifier: MIT
"""Scenarios of the clock for every player: the high-contrast board measured from screenshots, and the speaking
clock against a stand-in speech service."""

import json
import os
import re
import shutil
import subprocess
import sys
import time

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403
from e2e_states import *  # noqa: F401,F403

HIGH_CONTRAST_SETTINGS = ('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n'
                          '"PlayTime"=dword:00000005\n"HighContrast"=dword:%08x\n')


def luminance(rgb):
    def channel(v):
        c = v / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def ink_contrast(img, minimum=8):
    """The commonest colour of a region as its background, and the contrast of the ink that stands out most
    from it among the colours of at least `minimum` pixels (a text's full strokes, not its smoothed edges)."""
    count = {}
    for i in range(0, len(img.data), 3):
        c = tuple(img.data[i:i + 3])
        count[c] = count.get(c, 0) + 1
    background = max(count, key=count.get)
    inks = [c for c, n in count.items() if n >= minimum and c != background]
    if not inks:
        return background, None, 1.0
    ink = max(inks, key=lambda c: contrast(c, background))
    return background, ink, contrast(ink, background)


def measure_board(p, img, running):
    """Each time, the running half's status line and its turn marker: (what, background, ink, ratio)."""
    left, top, right, bottom = p.half(running)
    # The marker's letter on its square, and its square on the half.
    marker = img.crop(left + p.px(4), bottom - p.px(18), left + p.px(18), bottom - p.px(4))
    regions = [("time A", p.time_region(img, "A"), 8), ("time B", p.time_region(img, "B"), 8),
               ("status", p.status_region(img, running), 8), ("marker", marker, 4)]
    found = [(what,) + ink_contrast(region, minimum) for what, region, minimum in regions]
    square, half = found[-1][1], p.fill_of(img, running)
    return found + [("marker on half", half, square, contrast(square, half))]


def scenario_contrast_screens(session):
    """Both palettes measured from screenshots, before the start tap and with side A running: in high
    contrast every time, the status line and the turn marker reach 7:1 and the running half is the bright
    one, whichever side runs; the seed's palette is as it was (the waiting time under 2:1 on both halves)."""
    for high in (0, 1):
        seed_settings(session, HIGH_CONTRAST_SETTINGS % high)
        p = session.start("contrast-%d" % high, capture_audio=False)
        p.wait_window()
        if high:
            p.wait_shot(lambda img: luminance(p.fill_of(img, "B")) > 0.5 > luminance(p.fill_of(img, "A")), 10,
                        "the high-contrast board with side B armed")
        else:
            p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 10,
                        "the board in both sides' colours")
        p.wait_shot(lambda img: menu_bar_buttons(p.menu_bar(img)), 10, "the menu bar")
        before = wait_board_still(p)
        session.keep(before, "palette-%d-before" % high)
        b = p.half("B")
        p.tap(p.width // 2, (b[1] + b[3]) // 2)
        if high:
            p.wait_shot(lambda img: luminance(p.fill_of(img, "A")) > 0.5 > luminance(p.fill_of(img, "B")), 5,
                        "side A's half to turn bright")
        # The move text types out a character a tick; measured once it stands whole.
        after = wait_typed(p)
        session.keep(after, "palette-%d-after" % high)
        for label, img, running in (("before", before, "B"), ("after", after, "A")):
            for what, background, ink, ratio in measure_board(p, img, running):
                log("palette %d %s %-7s ink %s on %s: %.2f:1" % (high, label, what, ink, background, ratio))
                if high:
                    check(ratio >= 7.0, "high contrast %s: %s reaches only %.2f:1" % (label, what, ratio))
            fill_running = luminance(p.fill_of(img, running))
            fill_waiting = luminance(p.fill_of(img, "A" if running == "B" else "B"))
            if high:
                check(fill_running > 10 * fill_waiting + 0.4, "high contrast %s: the running half is not the "
                      "bright one (%.3f against %.3f)" % (label, fill_running, fill_waiting))
        if not high:
            waiting = dict((m[0], m[3]) for m in measure_board(p, before, "B"))
            check(waiting["time A"] < 2.0, "the seed's waiting time on side A is not its faint grey")
        p.keys("alt+F4")
        p.wait_exit(10)


def wait_typed(p):
    """A shot once the status line stopped changing for half a second: the move text typed out."""
    # The typing repeats every 14 ticks, so the text stands whole for a moment only: waited for by its width.
    def whole():
        img = p.shot()
        mask = p.status_region(img, "A").ink_mask(threshold=100)
        columns = [x for row in mask for x, dark in enumerate(row) if dark]
        return img if columns and max(columns) - min(columns) > p.px(60) else None
    return wait_for(whole, 10, "side A's move text typed out", interval=0.05)


class SpeechStub:
    """The stand-in speech service on a socket in the scenario's folder, recording what it is asked to say."""

    def __init__(self, session, silent=False, name="speech"):
        self.log = os.path.join(session.work, name + ".jsonl")
        self.socket = os.path.join(session.work, name + ".sock")
        stub = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ssip_stub.py")
        args = [sys.executable, stub, "--socket", self.socket, "--log", self.log]
        self.process = subprocess.Popen(args + (["--silent"] if silent else []), stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(session.work, name + ".stderr"), "wb"))
        session.extra_processes.append(self.process)
        wait_for(lambda: os.path.exists(self.socket) or self.process.poll() is not None, 10, "the speech stub")
        check(self.process.poll() is None, "the stand-in speech service did not start")

    def env(self):
        return {"SPEECHD_ADDRESS": "unix_socket:" + self.socket}

    def entries(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except OSError:
            return []

    def said(self):
        return [e["text"] for e in self.entries() if e["event"] == "speak"]


SPEECH_SETTINGS = ('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n'
                   '"PlayTime"=dword:00000001\n"Speech"=dword:00000001\n"SayLastTen"=dword:00000001\n'
                   '"SayFlag"=dword:00000001\n"DisableGameOverSound"=dword:00000001\n')

DURATION = re.compile(r"^Side ([AB]), (?:(\d+) minutes? ?)?(?:(\d+) seconds?)?$")


def scenario_speaking_clock(session):
    """Against a stand-in speech service: T says the time of the side on move, then the other side's, as
    durations; the last ten seconds are said once each, counting down, and then the flag; the language is
    set. With a service that takes the connection and never answers, presses and ticks go on as ever."""
    stub = SpeechStub(session)
    seed_settings(session, SPEECH_SETTINGS)
    p = session.start_and_wait_board("speaking", stub.env(), capture_audio=False)
    # The first game after start-up is always 5 minutes: F2 sets up the stored minute.
    p.keys("F2")
    p.wait_shot(lambda img: len(p.time_glyphs(img, "B")) == 7, 5, "the stored game's board")
    start_tap(p)
    p.keys("t")
    said = wait_for(lambda: stub.said() or None, 10, "the clock to say the times on T")
    log("on T:", said[0])
    first, second = said[0].split(". ")
    a, b = DURATION.match(first), DURATION.match(second)
    check(a and b and a.group(1) == "A" and b.group(1) == "B",
          "T did not say side A's time, then side B's, as durations: %r" % said[0])
    check(b.group(2) == "1" and not b.group(3), "side B's full minute was said as %r" % second)
    seconds_a = int(a.group(2) or 0) * 60 + int(a.group(3) or 0)
    check(50 <= seconds_a <= 60, "side A's time on T was %d s" % seconds_a)
    commands = [e["line"] for e in stub.entries() if e["event"] == "command"]
    check("SET SELF LANGUAGE en" in commands, "the language was not set: %r" % commands)
    check(not any(":" in t for t in said), "a time was said as a clock time: %r" % said)

    # The last ten seconds of side A's minute, then its flag.
    wait_for(lambda: "Side A, flag" in stub.said() or None, 90, "the flag to be said")
    texts = stub.said()
    count = [t for t in texts if t.isdigit()]
    log("the last seconds:", count, "then", texts[-1])
    check(count == [str(n) for n in range(10, 0, -1)], "the last ten seconds were said as %r" % count)
    check(texts.index("1") < texts.index("Side A, flag"), "the flag came before the last second")
    p.keys("alt+F4")
    p.wait_exit(10)

    # A service that never answers: the clock and its presses go on at once.
    silent = SpeechStub(session, silent=True, name="silent")
    seed_settings(session, SPEECH_SETTINGS)
    p = session.start_and_wait_board("silent", silent.env(), capture_audio=False)
    p.keys("F2")
    start_tap(p)
    for _ in range(3):
        p.keys("t")
    hand_over(p, "B")
    hand_over(p, "A")
    check(any(e["event"] == "connect" for e in silent.entries()), "the program did not reach the silent service")
    p.keys("alt+F4")
    p.wait_exit(10)


PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# pyatspi comes with the system's Python (python3-pyatspi), which may not be the one running the scenarios.
PROBE_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


class PrivateBus:
    """A session bus of the scenario's own."""

    def __init__(self, session):
        if not shutil.which("dbus-daemon"):
            raise Skipped("dbus-daemon is missing")
        self.session = session
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        session.extra_processes.append(self.daemon)
        self.address = self.daemon.stdout.readline().strip()
        check(self.address, "the private session bus gave no address")
        # The scenario's own display and runtime folder, so that buses of scenarios running side by side never
        # meet: at-spi2's launcher puts its socket in the runtime folder and its address on the display's root.
        desktop = session.desktop
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, DISPLAY=desktop.display,
                        XDG_RUNTIME_DIR=desktop.runtime)
        self.env.pop("AT_SPI_BUS_ADDRESS", None)

    def names(self):
        """The names on the session bus, the caller's own among them."""
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], env=self.env,
                             capture_output=True, text=True)
        return re.findall(r'string "([^"]+)"', out.stdout)

    def connections_of(self, pid):
        """The session bus's connections that belong to process `pid`."""
        found = []
        for name in self.names():
            if not name.startswith(":"):
                continue
            out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                  "string:" + name], env=self.env, capture_output=True, text=True)
            if re.search(r"uint32 %d\b" % pid, out.stdout):
                found.append(name)
        return found


class AccessibilityBus(PrivateBus):
    """A private session bus with the accessibility bus on it (at-spi2-core's launcher), and a screen reader's
    look at it through pyatspi."""

    def __init__(self, session, launch=True):
        if not os.path.exists(BUS_LAUNCHER):
            raise Skipped("at-spi2-core is missing")
        if subprocess.run([PROBE_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
            raise Skipped("python3-pyatspi is missing")
        PrivateBus.__init__(self, session)
        self.events_path = os.path.join(session.work, "atspi-events.jsonl")
        self.listener = None
        if launch:
            self.launch()

    def launch(self):
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.extra_processes.append(self.launcher)
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True).returncode == 0, 20,
            "the accessibility bus")

    def tree(self, name="Pendrall"):
        out = subprocess.run([PROBE_PYTHON, PROBE, "tree", name], env=self.env, capture_output=True, text=True,
                             timeout=30)
        if out.returncode != 0:
            log("the tree probe failed:", out.stderr.strip().splitlines()[-1:] or out.returncode)
        return json.loads(out.stdout) if out.returncode == 0 and out.stdout.strip() else None

    def act(self, *steps, name="Pendrall"):
        """Does the first action of the object the steps ("role/name", one per level) reach."""
        out = subprocess.run([PROBE_PYTHON, PROBE, "act", name] + list(steps), env=self.env, capture_output=True,
                             text=True, timeout=30)
        return out.returncode == 0 and out.stdout.strip() == "true"

    def listen(self):
        self.listener = subprocess.Popen([PROBE_PYTHON, PROBE, "listen"], env=self.env,
                                         stdout=open(self.events_path, "w"), stderr=subprocess.DEVNULL)
        self.session.extra_processes.append(self.listener)
        # Registering with the bus's registry can take long on a loaded machine.
        wait_for(lambda: any(e["type"] == "listening" for e in self.events()), 60, "the event listener")

    def events(self):
        try:
            with open(self.events_path) as f:
                return [json.loads(line) for line in f if line.strip()]
        except (OSError, ValueError):
            return []


def find_nodes(node, role):
    found = [node] if node["role"] == role else []
    for child in node["children"]:
        found += find_nodes(child, role)
    return found


HALF_NAME = re.compile(r"^Side ([AB]), (white|black), (.+) left, move (\d+), (.+)$")


def halves_of(tree):
    frames = [f for f in (tree or {"children": []})["children"] if f["role"] == "frame"]
    timers = find_nodes(frames[0], "timer") if frames else []
    return {HALF_NAME.match(t["name"]).group(1): t for t in timers if HALF_NAME.match(t["name"])}


def scenario_screen_reader(session):
    """Without an accessibility bus the program keeps to its one thread. With one, a screen reader finds the
    application, its frame and the two halves as timers whose names and texts say side, colour, time left, move
    and state; a running half's name changes as its clock runs, at most about once a second, and a press tells
    both halves at once; a dialog shows its controls by role and name, with the focus on one and moved by Tab."""
    p = session.start_and_wait_board("no-bus", {"DBUS_SESSION_BUS_ADDRESS": None, "AT_SPI_BUS_ADDRESS": None})
    start_tap(p)
    threads = len(os.listdir("/proc/%d/task" % p.process.pid))
    check(threads == 1, "%d threads without an accessibility bus" % threads)
    p.keys("alt+F4")
    p.wait_exit(10)

    # A session bus without the accessibility bus: the program asks once and keeps no connection.
    bus = AccessibilityBus(session, launch=False)
    p = session.start_and_wait_board("session-bus", {"DBUS_SESSION_BUS_ADDRESS": bus.address,
                                                     "AT_SPI_BUS_ADDRESS": None})
    start_tap(p)
    # SDL's video keeps one connection of its own (input methods, the screensaver); the question's is closed.
    kept = bus.connections_of(p.process.pid)
    check(len(kept) <= 1, "the program keeps %d connections on the session bus: %r" % (len(kept), kept))
    threads = len(os.listdir("/proc/%d/task" % p.process.pid))
    check(threads == 1, "%d threads with a session bus but no accessibility bus" % threads)
    p.keys("alt+F4")
    p.wait_exit(10)
    bus.launch()
    p = session.start_and_wait_board("screen-reader", {"DBUS_SESSION_BUS_ADDRESS": bus.address,
                                                       "AT_SPI_BUS_ADDRESS": None})
    tree = wait_for(lambda: (lambda t: t if len(halves_of(t)) == 2 else None)(bus.tree()), 30,
                    "the application and both halves on the accessibility bus")
    log("the tree:", json.dumps(tree))
    check(tree["role"] == "application", "the application's role is %r" % tree["role"])
    check([c["role"] for c in tree["children"]] == ["frame"], "the application's windows: %r" % tree["children"])
    halves = halves_of(tree)
    for side, colour in (("A", "white"), ("B", "black")):
        m = HALF_NAME.match(halves[side]["name"])
        check(m.group(2) == colour and m.group(3) == "5 minutes", "side %s reads %r" % (side, halves[side]["name"]))
        check(halves[side].get("text") == halves[side]["name"], "side %s's text is %r" % (side, halves[side]))

    bus.listen()
    start_tap(p)
    running = wait_for(lambda: (lambda h: h if "A" in h and h["A"]["name"].endswith("running")
                                and "seconds" in h["A"]["name"] else None)(halves_of(bus.tree())), 15,
                       "side A's half read as running with its seconds")
    log("running:", running["A"]["name"])
    started = time.monotonic()
    wait_for(lambda: len([e for e in bus.events() if e["type"] == "object:property-change:accessible-name"
                          and e["source"].startswith("Side A")]) >= 3, 15, "side A's name told as it runs")
    told = [e for e in bus.events() if e["type"] == "object:property-change:accessible-name"
            and e["source"].startswith("Side A")]
    spent = time.monotonic() - started
    check(len(told) <= spent + 3, "side A's name was told %d times in %.1f s" % (len(told), spent))
    check(any(e["type"].startswith("object:text-changed") for e in bus.events()), "no text-changed event came")

    hand_over(p, "B")
    after = wait_for(lambda: (lambda h: h if "B" in h and h["B"]["name"].endswith("running")
                              and not h["A"]["name"].endswith("running") else None)(halves_of(bus.tree())), 10,
                     "the halves read after the press")
    log("after the press:", after["A"]["name"], "|", after["B"]["name"])
    check(HALF_NAME.match(after["A"]["name"]).group(4) == "1", "side A's move after its press: %r" % after["A"]["name"])

    # A dialog: Set play time, its entries, labels and buttons, the focus on the minutes and moved by Tab.
    choose(p, "Tools", "s")
    wait_dialog(p)
    dialog = wait_for(lambda: (lambda t: next((c for c in t["children"] if c["role"] == "dialog"), None)
                               if t else None)(bus.tree()), 15, "the dialog on the accessibility bus")
    log("the dialog:", json.dumps(dialog))
    roles = [c["role"] for c in dialog["children"]]
    check(dialog["name"], "the dialog has no name")
    check(roles.count("entry") >= 2 and "label" in roles, "the dialog's controls: %r" % roles)
    check(all(c["name"] for c in dialog["children"] if c["role"] in ("label", "push button", "entry")),
          "a control without a name: %r" % dialog["children"])
    focused = [c for c in dialog["children"] if "focused" in c["states"]]
    check(len(focused) == 1 and focused[0]["role"] == "entry" and focused[0].get("text", "").isdigit(),
          "the focus in the dialog: %r" % focused)
    first = dialog["children"].index(focused[0])
    p.keys("Tab")
    moved = wait_for(lambda: (lambda d: d if d and any("focused" in c["states"] for c in d["children"]) and
                              not "focused" in d["children"][first]["states"] else None)(
        next((c for c in (bus.tree() or {"children": []})["children"] if c["role"] == "dialog"), None)), 10,
        "the focus moved by Tab")
    log("focus now on:", [c["role"] + " " + c["name"] for c in moved["children"] if "focused" in c["states"]])
    wait_for(lambda: any(e["type"] == "object:state-changed:focused" and e["detail1"] == 1
                         for e in bus.events()), 10, "a focus event")
    p.keys("Escape")
    wait_no_dialog(p)
    p.keys("alt+F4")
    p.wait_exit(10)


def child_named(node, role, name):
    return next((c for c in node["children"] if c["role"] == role and c["name"] == name), None)


def menu_bar_of(tree):
    frames = [f for f in (tree or {"children": []})["children"] if f["role"] == "frame"]
    return next((c for c in frames[0]["children"] if c["role"] == "menu bar"), None) if frames else None


def inside(inner, outer, slack=1):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox - slack and y >= oy - slack and x + w <= ox + ow + slack and \
        y + h <= oy + oh + slack


def scenario_screen_reader_menus(session):
    """The menu bar on the accessibility bus: its menus and the pause button by role and name, the items without
    their & marks and with their state; F10 opens the first menu, whose items then show, the first selected and
    focused, the arrows move the selection and Escape closes it, each told as events; an item's action opens its
    dialog, the pause button's pauses the clock and the dialog's Cancel button closes it; every object lies where
    it is drawn, inside the window."""
    bus = AccessibilityBus(session)
    p = session.start_and_wait_board("menus", {"DBUS_SESSION_BUS_ADDRESS": bus.address, "AT_SPI_BUS_ADDRESS": None})
    tree = wait_for(lambda: (lambda t: t if menu_bar_of(t) and len(halves_of(t)) == 2 else None)(bus.tree()), 30,
                    "the menu bar on the accessibility bus")
    bar = menu_bar_of(tree)
    log("the menu bar:", json.dumps(bar))
    check([(c["role"], c["name"]) for c in bar["children"]] ==
          [("menu", "NewGame"), ("menu", "Tools"), ("toggle button", "Pause")],
          "the menu bar's buttons: %r" % [(c["role"], c["name"]) for c in bar["children"]])
    new_game = bar["children"][0]
    items = [(c["role"], c["name"]) for c in new_game["children"]]
    check(("menu item", "Play Setup Game") in items and ("menu item", "Exit") in items and
          ("separator", "") in items and not any("&" in n for _, n in items), "NewGame's items: %r" % items)
    for c in new_game["children"]:
        if c["role"] == "menu item":
            check("enabled" in c["states"] and "showing" not in c["states"] and c.get("actions") == ["click"],
                  "a closed menu's item: %r" % c)
    check("pressed" not in bar["children"][2]["states"], "the pause button is pressed at the start")
    check("actions" not in bar, "the bar itself has an action: %r" % bar.get("actions"))

    # Every object where it is drawn: the window holds the halves and the bar; half A above B above the bar.
    frame = [f for f in tree["children"] if f["role"] == "frame"][0]
    halves = halves_of(tree)
    window = frame["extents"]
    s = p.scale
    for side in "AB":
        left, top, right, bottom = p.half(side)
        want = [p.left + left * s, p.top + top * s, (right - left) * s, (bottom - top) * s]
        got = halves[side]["extents"]
        log("side %s's extents %r, drawn at %r" % (side, got, want))
        check(all(abs(a - b) <= 2 for a, b in zip(got, want)), "side %s lies at %r, drawn at %r" % (side, got, want))
        check(inside(got, window), "side %s's extents %r are outside the window's %r" % (side, got, window))
        check(all(v >= 0 for v in halves[side]["window_extents"]), "side %s's window extents" % side)
    check(halves["A"]["extents"][1] < halves["B"]["extents"][1] < bar["extents"][1], "the halves and the bar's order")
    check(inside(bar["extents"], window), "the bar's extents %r outside the window's %r" % (bar["extents"], window))
    for c in bar["children"]:
        check(inside(c["extents"], bar["extents"]), "%s's extents %r outside the bar's" % (c["name"], c["extents"]))

    # F10: the first menu opens with its first item selected and focused, each told; Down moves on; Escape closes.
    bus.listen()
    p.keys("F10")
    def told(kind, source, on=1, role=None):
        return any(e["type"] == "object:state-changed:" + kind and e.get("source") == source and
                   e.get("detail1") == on and (role is None or e.get("role") == role) for e in bus.events())
    wait_for(lambda: told("selected", "Play Setup Game") and told("focused", "Play Setup Game") and
             told("showing", "Exit") and told("selected", "NewGame", role="menu"), 15,
             "the open menu and its first item told")
    opened = menu_bar_of(bus.tree())
    menu = opened["children"][0]
    check("selected" in menu["states"] and "expanded" in menu["states"], "the open menu's states: %r" % menu["states"])
    first = child_named(menu, "menu item", "Play Setup Game")
    check({"showing", "selected", "focused"} <= set(first["states"]), "the lit item's states: %r" % first["states"])
    # The NewGame menu is taller than the room below the taskbar, so its top rows lie over the taskbar: on the
    # screen, though not inside the main window.
    screen = [p.left, p.top, 240 * s, 320 * s]
    check(inside(first["extents"], screen), "the open item's extents %r outside the screen" % first["extents"])
    check(first["extents"][1] < opened["extents"][1], "the open menu stands above the bar")
    p.keys("Down")
    wait_for(lambda: told("selected", "5 Minutes Game") and told("selected", "Play Setup Game", 0), 30,
             "the selection moved by Down")
    check(any(e["type"] == "object:selection-changed" for e in bus.events()), "no selection-changed event came")
    p.keys("Escape")
    wait_for(lambda: told("showing", "Exit", 0) and told("selected", "NewGame", 0, role="menu"), 30,
             "the menu closed")

    # An item that opens a popup is a menu of that popup's items: F10, Up to More presets, Right opens it with its
    # first item selected and focused, each told; its items lie where they are drawn; Left closes it.
    nested = child_named(new_game, "menu", "More presets")
    check(nested and "expandable" in nested["states"] and [c["name"] for c in nested["children"]][:3] ==
          ["1+0", "5+0", "10+5"] and all("showing" not in c["states"] for c in nested["children"]),
          "More presets as a menu: %r" % nested)
    mark = len(bus.events())
    def now(kind, source, on=1, role=None):
        return any(e["type"] == "object:state-changed:" + kind and e.get("source") == source and
                   e.get("detail1") == on and (role is None or e.get("role") == role) for e in bus.events()[mark:])
    p.keys("F10")
    wait_for(lambda: now("focused", "Play Setup Game"), 30, "the NewGame menu opened again")
    for _ in range(4):
        if now("selected", "More presets", role="menu"):
            break
        seen = len(bus.events())
        p.keys("Up")
        wait_for(lambda: len(bus.events()) > seen and any(e["type"] == "object:state-changed:focused" and
                                                          e.get("detail1") == 1 for e in bus.events()[seen:]),
                 30, "the selection moved by Up")
    check(now("selected", "More presets", role="menu"), "Up never reached More presets")
    p.keys("Right")
    wait_for(lambda: now("selected", "1+0") and now("focused", "1+0") and now("showing", "10+5"), 30,
             "More presets' popup and its first item told")
    def expanded():
        bar_now = menu_bar_of(bus.tree())
        item = bar_now and child_named(bar_now["children"][0], "menu", "More presets")
        return (bar_now, item) if item and "expanded" in item["states"] else None
    opened, more = wait_for(expanded, 30, "More presets told as expanded")
    check({"selected", "expanded"} <= set(more["states"]), "the open item's states: %r" % more["states"])
    first = child_named(more, "menu item", "1+0")
    check({"showing", "selected", "focused"} <= set(first["states"]), "its lit item's states: %r" % first["states"])
    check("focused" not in more["states"], "the focus stays on the item it opened from: %r" % more["states"])
    check(inside(first["extents"], screen) and first["extents"][0] > opened["children"][0]["children"][0]["extents"][0],
          "the child popup's item %r lies beside the menu" % first["extents"])
    p.keys("Down")
    wait_for(lambda: now("selected", "5+0") and now("selected", "1+0", 0), 30, "Down within the child popup")
    p.keys("Left")
    wait_for(lambda: now("showing", "10+5", 0) and now("focused", "More presets"), 30,
             "the child popup closed by Left, the focus back on its item")
    p.keys("Escape")
    wait_for(lambda: now("selected", "NewGame", 0, role="menu"), 30, "the menu closed")

    # An item of the child popup's action, with every menu closed, starts that preset (one of a single minute, as
    # the start tap below learns its digits from a time of 0:0N:00).
    before = wait_for(lambda: halves_of(bus.tree()).get("A"), 30, "side A on the bus")["name"]
    check(bus.act("frame/Pendrall", "menu bar/", "menu/NewGame", "menu/More presets", "menu item/1+0"),
          "the nested item's action was refused")
    after = wait_for(lambda: (lambda h: h["A"]["name"] if "A" in h and h["A"]["name"] != before else None)(
        halves_of(bus.tree())), 30, "side A's time set by the 1+0 preset")
    log("side A before and after the preset:", before, "|", after)
    check("1 minute left" in after, "the 1+0 preset set side A to %r" % after)
    closed = wait_for(lambda: menu_bar_of(bus.tree()), 30, "the menu bar after the action")
    check("expanded" not in closed["children"][0]["states"], "a menu is open after the action")

    # The pause button's action, after the start tap: the clock pauses, as a tap on it does.
    start_tap(p)
    wait_for(lambda: (lambda h: h if "A" in h and h["A"]["name"].endswith("running") else None)(
        halves_of(bus.tree())), 10, "side A running")
    check(bus.act("frame/Pendrall", "menu bar/", "toggle button/Pause"), "the pause button's action was refused")
    wait_for(lambda: (lambda h: h if "A" in h and h["A"]["name"].endswith("paused") else None)(
        halves_of(bus.tree())), 10, "the clock paused by the pause button's action")
    wait_for(lambda: told("checked", "Pause"), 30, "the pause button told as pressed")

    # An item's action with its menu closed: Options opens its dialog, held over the bar; a check box's action
    # ticks it.
    check(bus.act("frame/Pendrall", "menu bar/", "menu/Tools", "menu item/Options"),
          "the item's action was refused")
    wait_dialog(p)
    def options():
        t = bus.tree()
        return next((c for c in t["children"] if c["role"] == "dialog"), None) if t else None
    dialog = wait_for(options, 30, "the dialog opened by the item's action")
    check(dialog["name"] == "Options", "the item's action opened %r" % dialog["name"])
    held = menu_bar_of(bus.tree())
    check("enabled" not in held["children"][0]["states"], "the bar is usable under the dialog")
    for c in dialog["children"]:
        check(inside(c["extents"], dialog["extents"]), "%s %r lies outside its dialog" % (c["role"], c["name"]))
    boxes = [c for c in dialog["children"] if c["role"] == "check box"]
    check([c["name"] for c in boxes] == ["Disable Auto Power Off", "Disable Game Over sound"] and
          all(c.get("actions") == ["click"] and "checked" not in c["states"] for c in boxes),
          "the dialog's check boxes: %r" % boxes)
    check(bus.act("dialog/Options", "check box/Disable Game Over sound"), "the check box's action was refused")
    wait_for(lambda: (lambda d: d if d and "checked" in child_named(d, "check box", "Disable Game Over sound")
                      ["states"] else None)(options()), 10, "the check box ticked by its action")
    p.keys("Escape")
    wait_no_dialog(p)

    # A number field tells its number as its value.
    check(bus.act("frame/Pendrall", "menu bar/", "menu/Tools", "menu item/Set play time"),
          "the Set play time item's action was refused")
    wait_dialog(p)
    play_time = wait_for(lambda: (lambda d: d if d and d["name"] == "Set play time" else None)(options()), 30,
                         "the Set play time dialog")
    entries = [c for c in play_time["children"] if c["role"] == "entry"]
    log("the number fields:", [(c["name"], c.get("text"), c.get("value")) for c in entries])
    check(entries and all(c.get("value") == float(c["text"] or 0) for c in entries),
          "the number fields' values: %r" % entries)
    p.keys("Escape")
    wait_no_dialog(p)
    p.keys("alt+F4")
    p.wait_exit(10)


PORTAL_STUB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "portal_stub.py")
APPEARANCE = "org.freedesktop.appearance"
NO_SETTINGS = 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n"PlayTime"=dword:00000005\n'


class PortalStub:
    """The stand-in settings portal (portal_stub.py) on a private session bus, with what it was asked."""

    def __init__(self, session, bus, settings, name="portal", read_one=True):
        if subprocess.run([PROBE_PYTHON, "-c", "import dbus, gi"], capture_output=True).returncode != 0:
            raise Skipped("python3-dbus or python3-gi is missing")
        self.bus, self.log = bus, os.path.join(session.work, name + ".jsonl")
        args = [PROBE_PYTHON, PORTAL_STUB, "--log", self.log]
        for namespace, key, kind, value in settings:
            args += ["--setting", namespace, key, kind, value]
        self.process = subprocess.Popen(args + ([] if read_one else ["--without-read-one"]), env=bus.env,
                                        stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(session.work, name + ".stderr"), "wb"))
        session.extra_processes.append(self.process)
        wait_for(lambda: any(e["event"] == "ready" for e in self.entries()) or self.process.poll() is not None,
                 20, "the stand-in portal")
        check(self.process.poll() is None, "the stand-in portal did not start")

    def entries(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except (OSError, ValueError):
            return []

    def asked(self):
        return [(e["method"], e["namespace"], e["key"]) for e in self.entries() if e["event"] == "call"
                and "key" in e]

    def set(self, namespace, key, value):
        """Changes a setting; the stand-in signals SettingChanged."""
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop",
                        "/org/freedesktop/portal/desktop", "org.pendrall.PortalStub.Set", "string:" + namespace,
                        "string:" + key, "variant:" + value], env=self.bus.env, check=True, capture_output=True)


def own_lines(p):
    """The program's lines on stderr, without SDL's notes on the disk audio driver the scenarios give it."""
    return [line for line in p.stderr().split("\n") if line.strip() and not line.startswith("CRITICAL: ")]


def board_is_high_contrast(p, img):
    """Before the start tap side B's half is the running one: bright in high contrast, the waiting A black."""
    return luminance(p.fill_of(img, "B")) > 0.5 > luminance(p.fill_of(img, "A"))


def board_is_seed(p, img):
    return near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B)


def scenario_portal_look(session):
    """The desktop portal's appearance, from a stand-in portal on a private session bus: its contrast 1 gives the
    high-contrast board from the start, and its SettingChanged switches the board while the program runs, both
    ways; the player's own HighContrast 1 holds against the portal's 0; a portal without ReadOne is asked with
    Read; reduced motion shows the move text whole at once; a bus without any portal costs no connection, no
    delay and no line on stderr."""
    bus = PrivateBus(session)
    portal = PortalStub(session, bus, [(APPEARANCE, "contrast", "u", "1"), (APPEARANCE, "reduced-motion", "u", "0")])
    seed_settings(session, NO_SETTINGS)
    env = {"DBUS_SESSION_BUS_ADDRESS": bus.address, "AT_SPI_BUS_ADDRESS": None, "GTK_THEME": None}
    p = session.start("portal", env, capture_audio=False)
    p.wait_window()
    p.wait_shot(lambda img: board_is_high_contrast(p, img), 10, "the high-contrast board the portal asks for")
    threads = len(os.listdir("/proc/%d/task" % p.process.pid))
    check(threads == 1, "%d threads while the portal is followed" % threads)
    asked = portal.asked()
    log("the program asked:", asked)
    check(("ReadOne", APPEARANCE, "contrast") in asked and ("ReadOne", APPEARANCE, "reduced-motion") in asked,
          "the portal was not asked for the appearance: %r" % asked)
    check(not any(m == "ReadAll" for m, _, _ in asked), "ReadAll was asked")
    portal.set(APPEARANCE, "contrast", "uint32:0")
    p.wait_shot(lambda img: board_is_seed(p, img), 10, "the seed's colours once the portal's contrast is off")
    portal.set(APPEARANCE, "contrast", "uint32:1")
    p.wait_shot(lambda img: board_is_high_contrast(p, img), 10, "high contrast again on the portal's signal")

    # Reduced motion, asked while running: after the start tap the move text stands whole at every look.
    portal.set(APPEARANCE, "reduced-motion", "uint32:1")
    start_tap(p)
    def whole(img):
        mask = p.status_region(img, "A").ink_mask(threshold=100)
        columns = [x for row in mask for x, dark in enumerate(row) if dark]
        return columns and max(columns) - min(columns) > p.px(60)
    wait_for(lambda: (lambda img: img if luminance(p.fill_of(img, "A")) > 0.5 and whole(img) else None)(p.shot()),
             10, "side A's move text whole")
    # The typing starts again every 14 ticks (3.5 s): looks over 4 s would see it begin at least once.
    looks, started = [], time.monotonic()
    while time.monotonic() - started < 4.0:
        looks.append(bool(whole(p.shot())))
        time.sleep(0.05)
    check(all(looks), "the move text was typed out under reduced motion: %r" % looks)
    check(not own_lines(p), "stderr: %r" % own_lines(p))
    p.keys("alt+F4")
    p.wait_exit(10)

    # The player's own high contrast holds against the portal's 0.
    portal.set(APPEARANCE, "contrast", "uint32:0")
    seed_settings(session, HIGH_CONTRAST_SETTINGS % 1)
    p = session.start("portal-own", env, capture_audio=False)
    p.wait_window()
    p.wait_shot(lambda img: board_is_high_contrast(p, img), 10, "the player's own high contrast")
    p.keys("alt+F4")
    p.wait_exit(10)

    # An older portal, without ReadOne: asked with Read.
    old_bus = PrivateBus(session)
    old = PortalStub(session, old_bus, [(APPEARANCE, "contrast", "u", "1")], name="old-portal", read_one=False)
    seed_settings(session, NO_SETTINGS)
    p = session.start("old-portal", dict(env, DBUS_SESSION_BUS_ADDRESS=old_bus.address), capture_audio=False)
    p.wait_window()
    p.wait_shot(lambda img: board_is_high_contrast(p, img), 10, "high contrast from an older portal")
    check(("Read", APPEARANCE, "contrast") in old.asked(), "the older portal was not asked with Read: %r"
          % old.asked())
    p.keys("alt+F4")
    p.wait_exit(10)

    # A bus without a portal: the seed's board, no connection kept for it, nothing said.
    empty = PrivateBus(session)
    p = session.start("no-portal", dict(env, DBUS_SESSION_BUS_ADDRESS=empty.address), capture_audio=False)
    p.wait_window()
    p.wait_shot(lambda img: board_is_seed(p, img), 10, "the seed's board without a portal")
    start_tap(p)
    kept = wait_for(lambda: (lambda c: c if len(c) <= 1 else None)(empty.connections_of(p.process.pid)), 10,
                    "the question's connection closed")
    log("connections kept without a portal:", kept)
    check(not own_lines(p), "stderr without a portal: %r" % own_lines(p))
    p.keys("alt+F4")
    p.wait_exit(10)
