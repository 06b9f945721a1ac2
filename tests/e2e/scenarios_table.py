# SPDX-License-Identifier: MIT
"""Scenarios of the board on the table between two players, under a window manager: the screen laid out at the
window's own pixels at each size the window manager gives (a resize, full screen), upright and face to face, the
running time's height and the turned half checked in screenshots."""

import re
import shutil
import subprocess

from e2e_checks import SIDE_A, SIDE_B, Skipped, check, log, near, wait_for

__all__ = ["scenario_table_sizes", "scenario_wm_full_screen"]


def start_window_manager(session):
    """openbox on the scenario's Xvfb, waited for until it answers as the window manager."""
    if not shutil.which("openbox") or not shutil.which("wmctrl"):
        raise Skipped("openbox or wmctrl is missing")
    wm = subprocess.Popen(["openbox"], env=session.desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session.extra_processes.append(wm)
    wait_for(lambda: session.desktop.run("wmctrl", "-m", check_rc=False).strip() != "", 10,
             "openbox to manage the desktop")


def client_geometry(session, window):
    info = session.desktop.run("xwininfo", "-id", window)
    def field(label):
        return int(re.search(label + r":\s+(-?\d+)", info).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def halves(w, h, dpi):
    """Side A's and side B's half in the window's pixels, as the board lays them out at this size and dpi."""
    k = lambda pixels: pixels * dpi // 96
    top, bottom = k(26), h - k(26)
    if w > h:
        return (0, top, w // 2, bottom), (w // 2, top, w, bottom)
    mid = top + (bottom - top) // 2
    return (0, top, w, mid), (0, mid, w, bottom)


def mode_colour(img, box):
    """The commonest colour on a grid over the box: the half's fill, whatever is drawn on it."""
    left, top, right, bottom = box
    counts = {}
    for y in range(top + 4, bottom - 4, 7):
        for x in range(left + 4, right - 4, 7):
            c = img.pixel(x, y)
            counts[c] = counts.get(c, 0) + 1
    return max(counts, key=counts.get)


def ink_rows(img, box, colour, tolerance=40, across=False):
    """The first run of rows within the box that hold the colour (columns, from the left, `across`): the height
    of what is drawn nearest its top (its left)."""
    left, top, right, bottom = box
    if across:
        rows = [x for x in range(left, right) if any(near(img.pixel(x, y), colour, tolerance)
                                                     for y in range(top, bottom, 2))]
    else:
        rows = [y for y in range(top, bottom) if any(near(img.pixel(x, y), colour, tolerance)
                                                     for x in range(left, right, 2))]
    if not rows:
        return 0
    run = 1
    while run < len(rows) and rows[run] == rows[run - 1] + 1:
        run += 1
    return run


def idle_time_place(img, a):
    """Where side A's grey time (it waits before the start tap) stands in its half: along the top upright,
    along the bottom turned across, along the right turned a quarter towards a player on the left."""
    left, top, right, bottom = a
    xs = ys = n = 0
    for y in range(top + 3, bottom - 3, 3):
        for x in range(left + 3, right - 3, 3):
            if near(img.pixel(x, y), (147, 147, 147), 12):
                xs, ys, n = xs + x, ys + y, n + 1
    if n <= 50:
        return "nowhere"
    fx, fy = (xs / n - left) / (right - left), (ys / n - top) / (bottom - top)
    return "top" if fy < 0.35 else "bottom" if fy > 0.65 else "right" if fx > 0.65 else "middle"


def scenario_table_sizes(session):
    """The program on a 1920 x 1080 desktop under openbox, with no scale asked for: its screen is laid out at the
    window's own pixels. Made 480 x 640, 1280 x 800 and then full screen, the board is laid out again at each
    size (upright above each other, side by side wider than tall), the running time at least an eighth of the
    screen's height; then face to face from the Tools menu, side A's half is turned towards the player across
    (its knight in the other corner), at each size again."""
    start_window_manager(session)
    p = session.start("pendrall", extra_env={"PENDRALL_SCALE": None})  # no magnification asked for
    p.wait_window()
    window = p.window

    def shot_of(label, w, h, place, full_screen=False, turned=False):
        def laid_out():
            x, y, cw, ch = client_geometry(session, window)
            return (x, y) if (cw, ch) == (w, h) else None
        x, y = wait_for(laid_out, 10, "a %d x %d window" % (w, h))
        dpi = 96 * (max(1, h // 320) if w > h else max(1, min(w // 240, h // 320)))
        a, b = halves(w, h, dpi)
        def board_shown():
            img = session.desktop.screenshot().crop(x, y, x + w, y + h)
            shown = near(mode_colour(img, a), SIDE_A) and near(mode_colour(img, b), SIDE_B)
            return img if shown and idle_time_place(img, a) == place else None
        img = wait_for(board_shown, 10, "the board laid out in a %d x %d window, side A's time at its half's %s (%s)"
                       % (w, h, place, label))
        session.keep(img, label)
        # Before the start tap side B's clock is the running one, drawn in black at the top of its half, right of
        # the knight (turned a quarter towards its player beside the screen: along the half's left edge).
        if turned:
            time_height = ink_rows(img, (b[0] + 3, b[1] + 3, b[0] + (b[2] - b[0]) * 2 // 5, b[3] - 3), (0, 0, 0),
                                   across=True)
        else:
            time_height = ink_rows(img, ((b[0] + b[2]) // 2, b[1] + 3, b[2] - 3, b[1] + (b[3] - b[1]) * 2 // 5),
                                   (0, 0, 0))
        log("%s: running time %d rows high in a %d x %d screen" % (label, time_height, w, h))
        if full_screen:
            check(time_height * 8 >= h, "%s: the running time is %d rows high, less than an eighth of %d"
                  % (label, time_height, h))
        else:
            check(time_height * 12 >= h, "%s: the running time is only %d rows high" % (label, time_height))
        return img, a, b

    def resize(w, h):
        session.desktop.run("xdotool", "windowsize", "--sync", window, str(w), str(h))

    # Upright.
    resize(480, 640)
    img, a, _ = shot_of("480x640", 480, 640, "top")
    resize(1280, 800)
    img, a, b = shot_of("1280x800-landscape", 1280, 800, "top")
    check(a[2] <= b[0], "side by side: side A left of side B")
    # Full screen is the size the window manager gives: the whole desktop.
    p.keys("F11")
    def full_size():
        _, _, w, h = client_geometry(session, window)
        return (w, h) if (w, h) != (1280, 800) else None
    fw, fh = wait_for(full_size, 10, "the window full screen")
    log("full screen is %d x %d" % (fw, fh))
    img, a, _ = shot_of("full-screen", fw, fh, "top", full_screen=True)

    # Face to face, from the Tools menu by the keyboard: F10 opens NewGame, Right the Tools menu, F its item.
    p.keys("F10", "Right", "f")
    img, a, _ = shot_of("full-screen-face-to-face", fw, fh, "right", full_screen=True, turned=True)
    p.keys("F11")
    img, a, _ = shot_of("1280x800-landscape-face-to-face", 1280, 800, "right", turned=True)
    resize(480, 640)
    img, a, _ = shot_of("480x640-face-to-face", 480, 640, "bottom")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")


def scenario_wm_full_screen(session):
    """Full screen as openbox gives it by its own means (a request to the window manager, as its key bindings
    and menus make, unknown to SDL): Escape leaves it, and so does the first F11; F11 then enters it again."""
    start_window_manager(session)
    p = session.start("pendrall", extra_env={"PENDRALL_SCALE": None})
    p.wait_window()
    window = p.window
    _, _, w0, h0 = client_geometry(session, window)
    root = session.desktop.run("xwininfo", "-root")
    screen = (int(re.search(r"Width:\s+(\d+)", root).group(1)), int(re.search(r"Height:\s+(\d+)", root).group(1)))

    def size_is(wanted, what):
        def now():
            _, _, w, h = client_geometry(session, window)
            return (w, h) if (w, h) == wanted else None
        return wait_for(now, 10, what)

    def wm_full_screen():
        session.desktop.run("wmctrl", "-i", "-r", window, "-b", "add,fullscreen")
        size_is(screen, "openbox to make the window full screen")

    for leave in ("Escape", "F11"):
        wm_full_screen()
        p.keys(leave)
        size_is((w0, h0), "%s to leave the window manager's full screen" % leave)
    p.keys("F11")
    size_is(screen, "F11 to make the window full screen again")
    p.keys("Escape")
    size_is((w0, h0), "Escape to leave full screen")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")
