# SPDX-License-Identifier: MIT
"""The program brought into each of its states, ended by a signal, and what it leaves behind: settings
seeded, runtime files, game records."""

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403


def check_no_instance_left(session):
    folder = os.path.join(session.desktop.runtime, "pendrall")
    left = [n for n in (os.listdir(folder) if os.path.isdir(folder) else []) if n.endswith(".sock")]
    check(not left, "the single-instance socket was left behind: %r" % left)


def seed_settings(session, text):
    """Writes the settings file as a person would; returns its bytes, for comparing after the run."""
    folder = os.path.join(session.desktop.config, "pendrall")
    os.makedirs(folder, exist_ok=True)
    blob = text.encode("utf-8")
    with open(session.settings_path(), "wb") as f:
        f.write(blob)
    return blob


def runtime_files(session):
    folder = os.path.join(session.desktop.runtime, "pendrall")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def reach_waiting(session, p):
    pass


def reach_running(session, p):
    start_tap(p)


def reach_paused(session, p):
    start_tap(p)
    tap_pause(p)
    watch = ClockWatch(p)
    wait_for(lambda: watch.watch(1.2)[0] == {"A": 0, "B": 0}, 5, "the clock to stand still in the pause")


def reach_dialog(session, p):
    choose(p, "Tools", "o")
    wait_dialog(p)


def reach_message_box(session, p):
    choose(p, "Tools", "s")
    caption, _ = wait_dialog(p)
    p.keys("End", "BackSpace", "BackSpace", "BackSpace", "0", "Return")
    p.wait_shot(lambda img: len(find_captions(img, TASKBAR_HEIGHT)) >= 2
                or find_caption(img, TASKBAR_HEIGHT) != caption, 5, "the error box")


def reach_popup(session, p):
    open_menu(p, "Tools")


# The states a signal may find the program in, and how a player gets there.
SIGNAL_STATES = [
    ("waiting", reach_waiting),
    ("running", reach_running),
    ("paused", reach_paused),
    ("dialog", reach_dialog),
    ("message box", reach_message_box),
    ("popup", reach_popup),
]


END_SIGNALS = [("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT), ("SIGHUP", signal.SIGHUP)]


SIGNAL_DEADLINE = 0.5  # seconds from the signal's delivery to the end of the process


SEEDED_SETTINGS = ('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall]\n'
                   '"PlayTime"=dword:00000003\n"DisablePowerSave"=dword:00000000\n'
                   '"DisableGameOverSound"=dword:00000000\n')


def data_home_in_memory(session):
    """An XDG_DATA_HOME in memory (/dev/shm) for scenarios that time the program's end, as extra environment:
    the game record written at exit waits for the disk (a file's and its folder's fsync), which beside another
    program's large write takes longer than the program's own half second (0.9 s seen here with a 2 GB write
    going on). Empty where /dev/shm cannot hold it."""
    try:
        folder = tempfile.mkdtemp(prefix="pendrall-e2e-data-", dir="/dev/shm")
    except OSError:
        return {}
    session.memory_folders.append(folder)
    return {"XDG_DATA_HOME": folder}


def signal_delivered(pid, number, timeout):
    """The moment the process took signal `number` (it left the process's pending set: its handler ran), as seen
    by polling /proc/<pid>/status; or when the process ended first. None when it is still pending after
    `timeout` s. On a loaded machine a signal may wait long for its process to be scheduled: the program's
    promise runs from its delivery."""
    bit = 1 << (number - 1)
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open("/proc/%d/status" % pid) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            return time.monotonic()
        pending = 0
        for field in ("SigPnd", "ShdPnd"):
            pending |= int(fields.get(field, "0").strip() or "0", 16)
        if not pending & bit or fields.get("State", "").strip().startswith(("Z", "X")):
            return time.monotonic()
        if time.monotonic() > deadline:
            return None
        time.sleep(0.001)


def wait_end(process, timeout):
    """The moment `process` ended, seen through a pidfd at once (Popen.wait polls at up to 50 ms); None when it
    still runs after `timeout` s. The process is reaped either way when it has ended."""
    try:
        fd = os.pidfd_open(process.pid)
    except (AttributeError, OSError):
        try:
            process.wait(timeout=timeout)
            return time.monotonic()
        except subprocess.TimeoutExpired:
            return None
    try:
        poller = select.poll()
        poller.register(fd, select.POLLIN)
        ended = time.monotonic() if poller.poll(timeout * 1000) else None
    finally:
        os.close(fd)
    if ended is not None:
        process.wait()
    return ended


def end_by_signal(session, p, name, number):
    """Sends the signal and checks the program ended in time, as Exit ends it: exit code 0, lock and socket
    removed. Returns the seconds it took from the signal's delivery to the end."""
    check(runtime_files(session), "no lock or socket while %s runs" % p.name)
    sent = time.monotonic()
    os.kill(p.process.pid, number)
    delivered = signal_delivered(p.process.pid, number, 5)
    ended = wait_end(p.process, 5)
    if delivered is None or ended is None:
        raise CheckFailed("%s did not end within 5 s of %s" % (p.name, name))
    took = ended - delivered
    log("%s reached %s %.3f s after it was sent" % (name, p.name, delivered - sent))
    check(took <= SIGNAL_DEADLINE, "%s took %.2f s to end after %s reached it" % (p.name, took, name))
    rc = p.process.returncode
    check(rc == 0, "%s ended with exit code %d after %s" % (p.name, rc, name))
    check(not runtime_files(session), "%s left %r behind" % (p.name, runtime_files(session)))
    return took


def games_recorded(desktop):
    folder = os.path.join(desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    return sorted(n for n in os.listdir(folder) if n.endswith(".csv")) if os.path.isdir(folder) else []
