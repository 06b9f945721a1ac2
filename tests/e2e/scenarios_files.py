# SPDX-License-Identifier: MIT
"""Scenarios of the files the program keeps and reads: damaged settings, hostile device sounds, a held
settings lock."""

from e2e_checks import *  # noqa: F401,F403
from e2e_sound import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403
from e2e_states import *  # noqa: F401,F403


def scenario_corrupt_settings(session):
    """A damaged settings file: the program starts with the defaults, and the first change it stores moves
    the damaged file aside as hkcu.reg.bad-<time> and writes a good one. A refused play time stores nothing."""
    folder = os.path.join(session.desktop.config, "pendrall")
    os.makedirs(folder)
    damaged = b"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall\n\"PlayTime\"=dword:zz\x00\xff\xfe garbage\n"
    with open(session.settings_path(), "wb") as f:
        f.write(damaged)
    p = session.start_and_wait_board()
    g = read_clock_glyphs(p, p.shot(), "B")
    check(len(g) == 7, "no clock on the board")

    # A refused entry: the error box comes and goes, the dialog stays, nothing is stored.
    choose(p, "Tools", "s")
    caption, _ = wait_dialog(p)
    p.keys("End", "BackSpace", "BackSpace", "BackSpace", "0", "Return")
    boxes = p.wait_shot(lambda img: len(find_captions(img, p.px(TASKBAR_HEIGHT))) >= 2
                        or find_caption(img, p.px(TASKBAR_HEIGHT)) != caption, 5, "the error box")
    session.keep(boxes, "refused")
    p.keys("Return")
    p.wait_shot(lambda img: find_captions(img, p.px(TASKBAR_HEIGHT)) == [caption], 5, "the error box to close")
    p.keys("Escape")
    wait_no_dialog(p)
    with open(session.settings_path(), "rb") as f:
        check(f.read() == damaged, "a refused entry or Cancel touched the settings file")
    check(not [n for n in os.listdir(folder) if ".bad-" in n], "a file was moved aside without a change")

    # The dialog shows the defaults, 0 hours and 5 minutes: OK unchanged stores 5.
    choose(p, "Tools", "s")
    wait_dialog(p)
    p.keys("Return")
    wait_no_dialog(p)
    aside = [n for n in os.listdir(folder) if n.startswith("hkcu.reg.bad-")]
    check(len(aside) == 1, "the damaged file was not moved aside: %r" % os.listdir(folder))
    with open(os.path.join(folder, aside[0]), "rb") as f:
        check(f.read() == damaged, "the file moved aside is not the damaged file")
    with open(session.settings_path(), "rb") as f:
        text = f.read().decode("utf-8")
    check(text.startswith("REGEDIT4"), "the new settings file is no REGEDIT4 file")
    check(session.stored("PlayTime") == 5, "the default play time 5 was not what the dialog showed")
    p.check_alive()

    # The program is still whole: a game starts and runs.
    new_setup_game(p)
    time.sleep(0.3)
    b = p.half("B")
    p.tap(120, (b[1] + b[3]) // 2)
    changes, _, _, _ = ClockWatch(p).watch(2.0)
    check(changes["A"] >= 1, "side A's clock does not run")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")


def scenario_hostile_files(session):
    """Pipes in place of the two device sounds do not freeze the program: the pause goes on and off at once, the
    built-in sounds standing in, each said in one trace line. Without XDG_RUNTIME_DIR, a folder open to all that
    another user made in the temporary folder plays no part: the single-instance rule holds in the user's own
    state folder, and the runtime folder the program made for itself is gone after it ends."""
    windows = os.path.join(session.work, "data", "pendrall", "device", "windows")
    os.makedirs(windows)
    for name in ("type.wav", "online.wav"):
        os.mkfifo(os.path.join(windows, name))
    tmp = os.path.join(session.desktop.runtime, "tmp")
    usual = os.path.join(tmp, "pendrall-%d" % os.geteuid())
    os.makedirs(usual)
    os.chmod(usual, 0o777)
    if os.geteuid() == 0:
        os.chown(usual, 65534, 65534)  # another user's, as root can make it
    env = {"XDG_RUNTIME_DIR": None, "TMPDIR": tmp, "PENDRALL_TRACE": "1"}
    p = session.start_and_wait_board(extra_env=env)
    state = os.path.join(session.desktop.env["HOME"], ".local", "state", "pendrall")
    check(os.path.exists(os.path.join(state, "Pendrall.sock")), "no socket in the state folder %s" % state)
    check(tmp not in p.stderr(), "the temporary folder played a part: " + p.stderr())

    start_tap(p)
    watch = ClockWatch(p)
    tap_pause(p)
    time.sleep(0.5)
    changes, _, img, _ = watch.watch(2.0)
    session.keep(img, "paused")
    check(changes["A"] == 0, "the clock ran on after the pause: %r" % changes)
    tap_pause(p)
    changes, _, _, _ = watch.watch(2.5)
    check(changes["A"] >= 1, "the clock did not run again after the pause: the program froze")
    for name in ("type.wav", "online.wav"):
        line = "pendrall: device sound \\windows\\%s: not a regular file; the built-in sound plays" % name
        check(line in p.stderr().splitlines(), "no trace line %r in: %s" % (line, p.stderr()))

    second = session.start("second", extra_env=env)
    rc = second.wait_exit(10)
    check(rc == 0, "the second start ended with exit code %d: %s" % (rc, second.stderr()))
    check("listening for other instances" not in second.stderr(), "a second clock runs: " + second.stderr())

    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")
    check(not os.path.exists(state), "the runtime folder %s was left behind" % state)
    check(os.listdir(tmp) == [os.path.basename(usual)] and not os.listdir(usual), "the other user's folder was touched")


def scenario_held_settings_lock(session):
    """While another program holds the settings lock, a save freezes nothing: the dialog closes, the clock
    runs on and takes presses, and the value is saved as soon as the lock comes free. Held past the bound, the
    save is said once on stderr and its value kept for the end of the program, which a signal brings at once."""
    seed_settings(session, SEEDED_SETTINGS)
    holder = open(session.settings_path() + ".lock", "a+")
    try:
        fcntl.flock(holder, fcntl.LOCK_EX)
        p = session.start_and_wait_board("held-lock", data_home_in_memory(session), capture_audio=False)
        start_tap(p)
        set_play_time(session, p, 0, 7)
        hand_over(p, "B")
        hand_over(p, "A")
        check(session.stored("PlayTime") == 3, "a save went through a lock held by another program")
        fcntl.flock(holder, fcntl.LOCK_UN)
        wait_for(lambda: session.stored("PlayTime") == 7, 5, "the play time saved once the lock came free")

        fcntl.flock(holder, fcntl.LOCK_EX)
        set_play_time(session, p, 0, 9)
        said = "cannot save the settings to %s: the lock file %s.lock is held by another process" % (
            session.settings_path(), session.settings_path())
        wait_for(lambda: said in p.stderr(), 10, "the failed save said on stderr")
        hand_over(p, "B")
        check(session.stored("PlayTime") == 7, "a save went through a lock held by another program")
        fcntl.flock(holder, fcntl.LOCK_UN)
        took = end_by_signal(session, p, "SIGTERM", signal.SIGTERM)
        log("ended %.3f s after SIGTERM, with a save pending" % took)
        check(p.stderr().count(said) == 1, "the failed save was not said once:\n%s" % p.stderr())
        check(session.stored("PlayTime") == 9, "the value kept in memory was not saved at the end: %r"
              % session.stored("PlayTime"))
    finally:
        holder.close()
