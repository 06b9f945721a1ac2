# SPDX-License-Identifier: MIT
"""Scenarios of the session around the program: the end signals in every state, and keep-awake on a
session bus or through the compositor's idle inhibitor."""

from e2e_checks import *  # noqa: F401,F403
from e2e_sound import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403
from e2e_states import *  # noqa: F401,F403


def scenario_signals(session):
    """SIGTERM, SIGINT and SIGHUP end the program in every state (waiting, running, paused, a dialog, a
    message box or a popup open) within half a second, as Exit does: exit code 0, lock and socket removed, and
    the settings file as it was. A signal ignored by whoever started the program stays ignored."""
    results = []
    memory = data_home_in_memory(session)
    for state, reach in SIGNAL_STATES:
        for name, number in END_SIGNALS:
            blob = seed_settings(session, SEEDED_SETTINGS)
            stamp = os.stat(session.settings_path()).st_mtime_ns
            p = session.start_and_wait_board("%s-%s" % (name, state.replace(" ", "-")), memory,
                                             capture_audio=False)
            reach(session, p)
            took = end_by_signal(session, p, name, number)
            with open(session.settings_path(), "rb") as f:
                check(f.read() == blob, "%s in state %s changed the settings file" % (name, state))
            check(os.stat(session.settings_path()).st_mtime_ns == stamp,
                  "%s in state %s rewrote the settings file" % (name, state))
            results.append((state, name, took))
            log("%-12s %-8s ended in %.3f s" % (state, name, took))
    check(len(results) == len(SIGNAL_STATES) * len(END_SIGNALS), "not every case ran")

    # Started as nohup starts a program, with SIGHUP ignored: it stays ignored, and SIGTERM still ends it.
    p = session.start_and_wait_board("nohup", memory, capture_audio=False, ignore_signals=(signal.SIGHUP,))
    start_tap(p)
    os.kill(p.process.pid, signal.SIGHUP)
    check(signal_delivered(p.process.pid, signal.SIGHUP, 5) is not None, "the ignored SIGHUP stayed pending")
    shown = p.time_region(p.shot(), "A").data
    p.wait_shot(lambda img: p.time_region(img, "A").data != shown, 5, "the clock to run on after an ignored SIGHUP")
    p.check_alive()
    end_by_signal(session, p, "SIGTERM", signal.SIGTERM)


def dbus_python():
    """A Python that has the dbus and gi modules for the stand-in service (Debian's python3-dbus and
    python3-gi belong to the system's Python), or None."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and os.path.exists(candidate) and subprocess.run(
                [candidate, "-c", "import dbus.service, dbus.mainloop.glib; from gi.repository import GLib"],
                capture_output=True).returncode == 0:
            return candidate
    return None


class ScreenSaverStub:
    """A private session bus (dbus-run-session) with the stand-in org.freedesktop.ScreenSaver on it."""

    def __init__(self, session):
        python = dbus_python()
        if not shutil.which("dbus-run-session"):
            raise Skipped("dbus-run-session (Debian package dbus) is missing")
        if not python:
            raise Skipped("no Python with the dbus and gi modules (python3-dbus, python3-gi)")
        self.log = os.path.join(session.work, "screensaver.jsonl")
        ready = os.path.join(session.work, "bus.address")
        stub = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screensaver_stub.py")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": session.desktop.env["HOME"],
               "XDG_RUNTIME_DIR": session.desktop.runtime}
        # A process group of its own: dbus-run-session leaves its bus daemon running when it is killed itself,
        # so the whole group is ended together.
        self.process = subprocess.Popen(["dbus-run-session", "--", python, stub, "--log", self.log, "--ready", ready],
                                        env=env, stdout=subprocess.DEVNULL, start_new_session=True,
                                        stderr=open(os.path.join(session.work, "screensaver.stderr"), "wb"))
        session.extra_processes.append(self)
        wait_for(lambda: os.path.exists(ready) or self.process.poll() is not None, 20, "the private session bus")
        check(self.process.poll() is None, "the stand-in screen saver did not start (see screensaver.stderr)")
        with open(ready) as f:
            self.address = f.read().strip()
        log("private session bus at", self.address)

    # What Session.close asks of its extra processes.
    def poll(self):
        return self.process.poll()

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def wait(self):
        return self.process.wait()

    def calls(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except OSError:
            return []

    def wait_call(self, what, timeout, since=0):
        return wait_for(lambda: next((c for c in self.calls()[since:] if c["call"] == what), None), timeout,
                        "a call of %s on the stand-in screen saver" % what)


KEEP_AWAKE_SETTINGS = ('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n'
                       '"PlayTime"=dword:00000001\n"DisablePowerSave"=dword:%08x\n\n'
                       '[HKEY_CURRENT_USER\\Software\\Pendrall\\Platform\\Power]\n'
                       '"BatteryIdleTimeout"=dword:00000003\n')


def scenario_idle_inhibit(session):
    """On a private session bus with a stand-in screen saver: with keep-awake on and a 3 s idle time-out
    (resets every 2 s) the desktop's inhibit is taken at the first reset, one period after the start tap, held
    while the game runs and let go at Exit; with keep-awake off nothing is asked; a killed program's inhibit
    goes with its bus connection."""
    stub = ScreenSaverStub(session)
    bus = dict(data_home_in_memory(session), DBUS_SESSION_BUS_ADDRESS=stub.address)

    # Keep-awake on.
    seed_settings(session, KEEP_AWAKE_SETTINGS % 1)
    p = session.start_and_wait_board("keep-awake-on", bus, capture_audio=False)
    time.sleep(1.0)
    check(not stub.calls(), "the screen saver was called before the game started: %r" % stub.calls())
    _, _, tapped = start_tap(p)
    inhibit = stub.wait_call("Inhibit", 5)
    after = inhibit["t"] - tapped
    log("inhibit %.2f s after the start tap: %r" % (after, inhibit))
    check(1.5 <= after <= 3.5, "the inhibit came %.2f s after the start tap, not at the first reset (2 s)" % after)
    check(inhibit["application"] == "Pendrall", "the inhibit names the application %r" % inhibit["application"])
    # Held while the resets keep coming.
    time.sleep(5.0)
    calls = stub.calls()
    check([c["call"] for c in calls] == ["Inhibit"], "the inhibit was not held through the game: %r" % calls)
    choose(p, "NewGame", "x")
    check(p.wait_exit(10) == 0, "Exit did not end the program with exit code 0")
    released = stub.wait_call("UnInhibit", 3)
    check(released["cookie"] == inhibit["cookie"] and released["sender"] == inhibit["sender"],
          "Exit let go of another inhibit: %r" % released)
    check(len(stub.calls()) == 2, "more calls than one inhibit and its release: %r" % stub.calls())

    # Keep-awake off: nothing is asked.
    before = len(stub.calls())
    seed_settings(session, KEEP_AWAKE_SETTINGS % 0)
    p = session.start_and_wait_board("keep-awake-off", bus, capture_audio=False)
    start_tap(p)
    time.sleep(4.5)
    choose(p, "NewGame", "x")
    check(p.wait_exit(10) == 0, "Exit did not end the program with exit code 0")
    time.sleep(0.5)
    check(stub.calls()[before:] == [], "keep-awake off still called the screen saver: %r" % stub.calls()[before:])

    # Killed while it holds the inhibit: the bus drops it with the connection.
    before = len(stub.calls())
    seed_settings(session, KEEP_AWAKE_SETTINGS % 1)
    p = session.start_and_wait_board("killed", bus, capture_audio=False)
    start_tap(p)
    inhibit = stub.wait_call("Inhibit", 5, before)
    p.kill()
    dropped = stub.wait_call("dropped", 5, before)
    check(dropped["cookie"] == inhibit["cookie"], "the killed program's inhibit was not dropped: %r" % dropped)


def scenario_idle_protocol(session):
    """Without a session bus: on Wayland keep-awake holds the compositor's idle inhibitor on the window from
    the first reset on and destroys it at Exit, where the compositor has the protocol; one trace line says
    what keeps the desktop awake, or that nothing does."""
    seed_settings(session, KEEP_AWAKE_SETTINGS % 1)
    env = {"PENDRALL_TRACE": "1", "DBUS_SESSION_BUS_ADDRESS": None}
    if session.compositor:
        env["WAYLAND_DEBUG"] = "client"
    p = session.start_and_wait_board(extra_env=env, capture_audio=False)
    _, _, tapped = start_tap(p)
    wait_for(lambda: "keep-awake:" in p.stderr(), 5, "the keep-awake trace line")
    check(time.monotonic() - tapped >= 1.5, "keep-awake held the desktop before the first reset")
    lines = [l for l in p.stderr().splitlines() if l.startswith("pendrall: keep-awake:")]
    log("trace:", lines)
    check(len(lines) == 1 and "no session bus" in lines[0], "the keep-awake trace lines were %r" % lines)
    protocol = session.compositor and '"zwp_idle_inhibit_manager_v1"' in p.stderr()
    if session.compositor:
        if protocol:
            wait_for(lambda: re.search(r"create_inhibitor\(new id zwp_idle_inhibitor_v1@", p.stderr()), 5,
                     "the idle inhibitor to be made")
        else:
            log("this compositor has no idle-inhibit protocol: only the trace line can be checked")
            check("no idle-inhibit protocol" in lines[0], "the trace line does not say the protocol is missing")
    choose(p, "NewGame", "x")
    check(p.wait_exit(10) == 0, "Exit did not end the program with exit code 0")
    if protocol:
        made = re.findall(r"new id zwp_idle_inhibitor_v1@(\d+)", p.stderr())
        check(len(made) == 1, "idle inhibitors made: %r" % made)
        check(re.search(r"zwp_idle_inhibitor_v1@%s\.destroy\(\)" % made[0], p.stderr()),
              "the idle inhibitor was not destroyed at Exit")
