# SPDX-License-Identifier: MIT
"""Scenarios of the program on its desktop: a second start, exits, identity, how the screen reaches the
server, keyboard layouts, window sizes, a lost X connection and the window's shared memory."""

from e2e_checks import *  # noqa: F401,F403
from e2e_sound import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403
from e2e_states import *  # noqa: F401,F403


def cover_window(session, p):
    """Puts another client's window over the program's, as another program brought forward would."""
    x, y = p.left - 10, p.top - 10
    w, h = p.width * p.scale + 20, p.height * p.scale + 20
    cover = subprocess.Popen(["xmessage", "-geometry", "%dx%d+%d+%d" % (w, h, x, y), "-bg", "white",
                              "another program"], env=session.desktop.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    session.extra_processes.append(cover)
    p.wait_shot(lambda img: not near(p.fill_of(img, "A"), SIDE_A) and not near(p.fill_of(img, "B"), SIDE_B), 10,
                "the other window to cover the program")
    return cover


def scenario_second_instance(session):
    """A second start brings the running instance to the front and ends with exit code 0 at once, showing
    nothing of its own; the first goes on running."""
    if not shutil.which("xmessage"):
        raise Skipped("xmessage (x11-utils) is missing")
    p = session.start_and_wait_board()
    b = p.half("B")
    p.tap(120, (b[1] + b[3]) // 2)  # a game runs
    cover_window(session, p)

    second = session.start("second")
    rc = second.wait_exit(10)
    check(rc == 0, "the second start ended with exit code %d" % rc)
    ids = session.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Pendrall$", check_rc=False).split()
    check(ids == [p.window], "windows named Pendrall after the second start: %r" % ids)

    # The first instance's board is in front again, over the other window.
    img = p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 5,
                      "the running instance to come to the front")
    session.keep(img, "raised")
    stacking = session.desktop.run("xwininfo", "-root", "-children")
    check(stacking.find(p.window_hex()) < stacking.find('"xmessage"'),
          "the running instance is not above the other window:\n" + stacking)
    changes, _, _, _ = ClockWatch(p).watch(2.0)
    check(changes["A"] >= 1, "the running instance's clock stopped")
    p.check_alive()


def scenario_exit_alt_f4(session):
    """Alt+/ opens the About box over the middle of the board and Escape closes it; Alt+F4 during a running
    game ends the program with exit code 0, and the next start is a first instance again."""
    p = session.start_and_wait_board()
    b = p.half("B")
    p.tap(120, (b[1] + b[3]) // 2)
    p.keys("alt+slash")
    caption, img = wait_dialog(p)
    session.keep(img, "about")
    left, top, right, bottom = caption
    check(abs(left - (p.width - right)) <= 1, "the About box is not centred across the board: %r" % (caption,))
    # The clock runs on behind the box.
    changes, _, _, _ = ClockWatch(p).watch(2.0)
    check(changes["A"] >= 1, "side A's clock stopped behind the About box")
    p.keys("Escape")
    wait_no_dialog(p)

    p.keys("alt+F4")
    rc = p.wait_exit(10)
    check(rc == 0, "Alt+F4 ended the program with exit code %d" % rc)
    check_no_instance_left(session)
    again = session.start_and_wait_board("again")
    again.keys("alt+F4")
    check(again.wait_exit(10) == 0, "the program started again did not end with exit code 0")


def scenario_exit_menu(session):
    """"E&xit" in the NewGame menu during a running game ends the program with exit code 0. This one runs on
    the 480 x 640, 192 dpi screen, magnified by the largest whole factor that fits the desktop."""
    p = session.start_and_wait_board(extra_env={"PENDRALL_SCREEN": "480x640@192", "PENDRALL_SCALE": None})
    check(p.scale == 2, "the 480 x 640 screen was magnified %d times on a 1100 x 1400 desktop" % p.scale)
    start_tap(p)
    changes, _, img, _ = ClockWatch(p).watch(2.0)
    session.keep(img, "running-480x640")
    check(changes["A"] >= 1 and changes["B"] == 0, "side A's clock does not run: %r" % changes)
    choose(p, "NewGame", "x")
    rc = p.wait_exit(10)
    check(rc == 0, "Exit ended the program with exit code %d" % rc)
    check_no_instance_left(session)


APP_ID = "io.github.pendrall.Pendrall"  # the desktop entry's id


def icon_sizes(prop):
    """The (width, height) of each image in an xprop dump of _NET_WM_ICON in decimal (-notype 32c)."""
    numbers = [int(n) for n in re.findall(r"\d+", prop.split("=", 1)[1])] if "=" in prop else []
    sizes, i = [], 0
    while i + 2 <= len(numbers):
        w, h = numbers[i], numbers[i + 1]
        sizes.append((w, h))
        i += 2 + w * h
    check(i == len(numbers), "_NET_WM_ICON's data does not add up to its images: %r" % sizes)
    return sizes


def scenario_identity(session):
    """The window carries the desktop entry's id as its X11 class or Wayland app id, so docks group it with
    the entry, and on X11 every size of the program's icon."""
    if session.compositor:
        # libwayland's own record of the requests the program sends.
        p = session.start_and_wait_board(extra_env={"WAYLAND_DEBUG": "client"})
        ids = re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', p.stderr())
        check(ids == [APP_ID], "the window's Wayland app ids were %r" % ids)
        p.keys("alt+F4")
        check(p.wait_exit(10) == 0, "Alt+F4 did not end the program with exit code 0")
        return
    p = session.start_and_wait_board()
    wm_class = session.desktop.run("xprop", "-id", p.window, "WM_CLASS")
    check(re.findall(r'"([^"]*)"', wm_class) == [APP_ID, APP_ID], "the window's class is %s" % wm_class.strip())
    sizes = icon_sizes(session.desktop.run("xprop", "-id", p.window, "-notype", "32c", "_NET_WM_ICON"))
    log("icon sizes", sizes)
    check(sorted(sizes) == [(16, 16), (32, 32)], "the window's icon has the sizes %r, not 16 and 32" % sizes)
    desktop_entry = os.path.join(session.args.source, "packaging", "pendrall.desktop")
    with open(desktop_entry) as f:
        check("StartupWMClass=%s\n" % APP_ID in f.read(), "the desktop entry names another window class")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "Alt+F4 did not end the program with exit code 0")


def scenario_shared_buffers(session):
    """On Wayland the screen reaches the compositor in shared-memory buffers, each commit damaging what
    changed: a running clock damages its digits, not the whole window. The buffers go on the program's own
    window surface, or, where SDL's window serves, on a sub-surface of it, and then SDL's surface, where SDL
    damages everything at each frame, is not committed at every tick. Full screen, the screen stands in the
    middle of the window, where taps find it. No renderer runs beside it, so the program keeps to its one
    thread."""
    if not session.compositor:
        raise Skipped("a Wayland scenario: run it with --wayland")
    p = session.start_and_wait_board(extra_env={"WAYLAND_DEBUG": "client"})
    # The libraries of a GL driver the process has mapped (libwayland-egl, which SDL links, is a stub of no driver).
    driver = re.compile(r"/lib(GL|GLdispatch|EGL|GLX|LLVM|gallium|glapi)[-._]|_dri\.so")
    with open("/proc/%d/maps" % p.process.pid) as f:
        gl = sorted({line.split()[-1] for line in f if driver.search(line)})
    # Full screen (F11) the window fills weston's output: the screen stands in its middle, the backdrop's grey
    # around it, and a tap lands where the screen shows.
    weston = session.compositor
    out_w, out_h = session.desktop.width, session.desktop.height - Weston.BELOW
    scale = max(1, min(out_w // p.width, out_h // p.height))
    middle = (weston.left + (out_w - p.width * scale) // 2, weston.top + (out_h - p.height * scale) // 2)
    p.keys("F11")
    wait_for(lambda: find_program_screen(session.desktop.screenshot(), p.width * scale) == middle, 10,
             "the screen in the middle of the full-screen window")
    p.left, p.top, p.scale = middle[0], middle[1], scale
    backdrop = session.desktop.screenshot().pixel(weston.left + 2, weston.top + out_h // 2)
    check(backdrop == (0x20, 0x20, 0x20), "the full-screen window around the screen is %r, not the grey" % (backdrop,))
    start_tap(p)
    changes, _, _, _ = ClockWatch(p).watch(2.5)
    check(changes["A"] >= 1, "side A's clock does not run")
    threads = len(os.listdir("/proc/%d/task" % p.process.pid))
    check(threads == 1, "%d threads while the clock runs" % threads)
    p.keys("F11")
    p.wait_window()
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "Alt+F4 did not end the program with exit code 0")
    trace = p.stderr()
    window = re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", trace)
    check(window, "the program made no window surface")
    # wl_shm's format 1 is XRGB8888, the screen's own pixels.
    shared = {m.group(1): (int(m.group(2)), int(m.group(3))) for m in re.finditer(
        r"wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@(\d+), 0, (\d+), (\d+), \d+, 1\)", trace)}
    # The program's own window draws into its surface; SDL's gets a sub-surface for the screen.
    own = re.findall(r"wl_surface@%s\.attach\(wl_buffer@(\d+), 0, 0\)" % window.group(1), trace)
    if len(own) >= 8:
        surface = window.group(1)
    else:
        screen = re.search(r"get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+), wl_surface@%s\)"
                           % window.group(1), trace)
        check(screen, "the screen is neither on the window's surface nor on a sub-surface of it")
        surface = screen.group(1)
    attached = re.findall(r"wl_surface@%s\.attach\(wl_buffer@(\d+), 0, 0\)" % surface, trace)
    log("%d commits of buffers %s" % (len(attached), sorted(set(attached))))
    check(len(attached) >= 8 and all(b in shared for b in attached),
          "the screen's buffers are not shared-memory ones of its format: %r of %r" % (attached, shared))
    width, height = shared[attached[0]]
    damaged = [tuple(map(int, d)) for d in re.findall(
        r"wl_surface@%s\.damage(?:_buffer)?\((\d+), (\d+), (\d+), (\d+)\)" % surface, trace)]
    small = [d for d in damaged if d[2] * d[3] * 8 <= width * height]
    check(small, "no commit damaged less than an eighth of the %dx%d screen: %r" % (width, height, damaged[:8]))
    if surface == window.group(1):
        # The program's own window loads no GL driver, as SDL's does.
        check(not gl, "the program's own window has GL libraries mapped: %r" % gl)
        # The window's own surface: while the clock runs, commit after commit damages only what changed.
        longest = run = 0
        for commit in re.split(r"wl_surface@%s\.commit\(\)" % surface, trace)[1:-1]:
            areas = [int(w) * int(h) for w, h in re.findall(
                r"wl_surface@%s\.damage(?:_buffer)?\(\d+, \d+, (\d+), (\d+)\)" % surface, commit)]
            run = run + 1 if areas and all(a * 8 <= width * height for a in areas) else 0
            longest = max(longest, run)
        check(longest >= 6, "at most %d commits in a row damaged only a small part of the window" % longest)
        return
    # While the clock runs, nothing is asked of the window's own surface between the screen's commits.
    longest = run = 0
    for target, request in re.findall(r"wl_surface@(%s|%s)\.(commit|frame|damage_buffer|damage)\("
                                      % (surface, window.group(1)), trace):
        if target != surface:
            run = 0
        elif request == "commit":
            run += 1
            longest = max(longest, run)
    check(longest >= 6, "at most %d commits of the screen came without a request to the window's surface" % longest)


def scenario_layouts(session):
    """On a French (AZERTY) and a German keyboard: the digits typed into the play-time dialog are stored, and
    the layout's own "/" (Shift+: on AZERTY, Shift+7 on German) with Alt opens the About box, as Alt with the
    keypad's "/" does; the keypad's digits type digits."""
    if not shutil.which("setxkbmap"):
        raise Skipped("setxkbmap (x11-xkb-utils) is missing")
    p = session.start_and_wait_board()
    for layout, hours, minutes in (("fr", 0, 47), ("de", 2, 3)):
        log("layout", layout)
        session.desktop.run("setxkbmap", layout)
        p.focus()
        time.sleep(0.3)  # the program hears of the new keymap
        set_play_time(session, p, hours, minutes, via_caption_ok=False)
        stored = session.stored("PlayTime")
        check(stored == hours * 60 + minutes, "on the %s layout the typed %d:%02d was stored as %r minutes"
              % (layout, hours, minutes, stored))
        for about_key in ("alt+slash", "alt+KP_Divide"):
            p.keys(about_key)
            caption, img = wait_dialog(p)
            session.keep(img, "about-%s" % layout)
            p.keys("Escape")
            wait_no_dialog(p)
    # The keypad's digits, whatever Num Lock says.
    choose(p, "Tools", "s")
    wait_dialog(p)
    p.keys("End", "BackSpace", "BackSpace", "BackSpace", "KP_2", "KP_5")
    p.keys("Tab", "End", "BackSpace", "BackSpace", "BackSpace", "KP_1", "KP_Enter")
    wait_no_dialog(p)
    check(session.stored("PlayTime") == 85, "the keypad's 1:25 stored %r minutes" % session.stored("PlayTime"))
    session.desktop.run("setxkbmap", "us")


def scenario_russian_layout(session):
    """On a Russian keyboard, whose letters are Cyrillic: the menus' underlined Latin letters go by their keys'
    places (the key where a US keyboard has "O", which types "щ", chooses Tools' "&Options"), and Alt with the
    key where a US keyboard has "/" (it types "." there) opens the About box, as Alt+/ does on a US keyboard."""
    if not shutil.which("setxkbmap"):
        raise Skipped("setxkbmap (x11-xkb-utils) is missing")
    p = session.start_and_wait_board()
    session.desktop.run("setxkbmap", "-layout", "ru")
    wait_for(lambda: "ru" in session.desktop.run("setxkbmap", "-query"), 5, "the Russian layout")
    try:
        open_menu(p, "Tools")
        p.keys("Cyrillic_shcha")
        caption, img = wait_dialog(p)
        session.keep(img, "options-ru")
        p.keys("Escape")
        wait_no_dialog(p)
        p.keys("alt+period")
        caption, img = wait_dialog(p)
        session.keep(img, "about-ru")
        p.keys("Escape")
        wait_no_dialog(p)
    finally:
        session.desktop.run("setxkbmap", "-layout", "us")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "Alt+F4 did not end the program with exit code 0")


def scenario_crisp_default(session):
    """A desktop that says it draws at 192 dpi (the X resource Xft.dpi) gets the default screen at 192 dpi, 480 x
    640 pixels with text twice as large, rather than the 240 x 320 screen magnified; the board and the menu bar
    are laid out at that dpi and the clock runs."""
    session.desktop.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                        "Xft.dpi:\t192\n")
    p = session.start(extra_env={"PENDRALL_SCALE": None})
    p.width, p.height, p.screen_dpi = 480, 640, 192
    p.wait_window()
    p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 10,
                "the 480 x 640 board in both sides' colours")
    img = p.wait_shot(lambda img: menu_bar_buttons(p.menu_bar(img)), 10, "the menu bar at 192 dpi")
    session.keep(img, "crisp")
    check(near(img.pixel(p.width // 2, 50), (0, 40, 120)) and not near(img.pixel(p.width // 2, 53), (0, 40, 120)),
          "the taskbar is not 52 pixels high, as at 192 dpi")
    check(len(p.time_glyphs(img, "B")) == 7, "side B's time is not drawn at 192 dpi where it belongs")
    # The desktop's scale was read on a connection of the program's own and fonts were set up beside the
    # video's start: neither leaves a thread behind once the board shows.
    threads = len(os.listdir("/proc/%d/task" % p.process.pid))
    check(threads == 1, "%d threads once the board shows" % threads)
    start_tap(p)
    changes, _, _, _ = ClockWatch(p).watch(2.0)
    check(changes["A"] >= 1, "side A's clock does not run on the 192-dpi screen")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")


def context_switches(pid):
    """The context switches of every thread of a process so far."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
            total += sum(int(v) for v in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)", f.read(), re.M))
    return total


def scenario_quiet_pointer(session):
    """Clicks elsewhere on the desktop do not wake the waiting program (it takes no raw pointer events from the
    root window); a tap on the board still starts the game."""
    p = session.start_and_wait_board()
    pid = p.process.pid
    session.desktop.run("xdotool", "mousemove", "--sync", "2", "2")  # off the window: leaving wakes it once
    time.sleep(0.5)
    before = context_switches(pid)
    for _ in range(5):
        session.desktop.run("xdotool", "click", "1")
        time.sleep(0.05)
    time.sleep(0.3)
    clicked = context_switches(pid) - before
    check(clicked <= 1, "5 clicks elsewhere on the desktop woke the program %d times" % clicked)
    start_tap(p)
    changes, _, _, _ = ClockWatch(p).watch(2.0)
    check(changes["A"] >= 1, "side A's clock does not run after the tap")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")


def scenario_window_sizes(session):
    """The desktop gives the window other sizes, as a window manager's maximise does: larger, the screen stands
    in its middle with the dark fill around it; twice as large, magnified; back at its own size, in place. At
    each size the whole board shows and the running clock keeps being drawn."""
    p = session.start_and_wait_board()
    start_tap(p)

    def resize(width, height, scale):
        session.desktop.run("xdotool", "windowsize", "--sync", p.window, str(width), str(height))
        p.wait_window()
        check(p.scale == scale, "a %d x %d window shows the screen at scale %d, not %d" % (width, height, scale,
                                                                                          p.scale))
        p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 5,
                    "the whole board in a %d x %d window" % (width, height))
        full = session.desktop.screenshot()
        window_left, window_top = p.left - (width - p.width * scale) // 2, p.top - (height - p.height * scale) // 2
        for x, y in ((0, 0), (width - 1, height - 1), (width - 1, 0), (0, height - 1)):
            inside_x = p.left <= window_left + x < p.left + p.width * scale
            inside_y = p.top <= window_top + y < p.top + p.height * scale
            if inside_x and inside_y:
                continue  # the screen reaches the window's edge there
            check(near(full.pixel(window_left + x, window_top + y), (0x20, 0x20, 0x20)),
                  "the window's corner %d,%d of %d x %d is not the dark fill" % (x, y, width, height))
        session.keep(p.shot(), "size-%dx%d" % (width, height))
        changes, _, _, _ = ClockWatch(p).watch(2.2)
        check(changes["A"] >= 1, "side A's clock is not drawn in a %d x %d window" % (width, height))

    resize(400, 500, 1)
    resize(480, 640, 2)
    resize(240, 320, 1)
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "the program did not end with exit code 0")


# Destroys a window from a connection of its own, as another program of the desktop may.
DESTROY_WINDOW = r"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
x.XDestroyWindow(display, int(sys.argv[1], 0))
x.XSync(display, 0)
x.XCloseDisplay(display)
"""


def end_by_x_loss(desktop, p, how, lose, paused=False):
    """A game under way (paused: nothing more is drawn), then `lose()`: the program ends as Exit ends it, with
    the game's record written, the runtime folder removed, exit code 0 and one line on stderr saying what was
    lost."""
    before = games_recorded(desktop)
    start_tap(p)
    hand_over(p, "B")
    if paused:
        tap_pause(p)
        watch = ClockWatch(p)
        wait_for(lambda: watch.watch(1.2)[0] == {"A": 0, "B": 0}, 5, "the clock to stand still in the pause")
    lose()
    rc = p.wait_exit(10)
    # SDL's disk audio driver, which the scenarios record sound with, announces itself on stderr.
    lines = [line for line in p.stderr().split("\n") if line.strip() and not line.startswith("CRITICAL: ")]
    log("%s: exit code %d, stderr %r" % (how, rc, lines))
    check(rc == 0, "%s ended the program with exit code %d; stderr: %r" % (how, rc, lines))
    check(len(lines) == 1 and lines[0].startswith("pendrall: "),
          "%s: stderr is not one line of the program's own: %r" % (how, lines))
    added = [n for n in games_recorded(desktop) if n not in before]
    check(len(added) == 1, "%s: the game's record was not written (new records: %r)" % (how, added))
    folder = os.path.join(desktop.runtime, "pendrall")
    check(not os.path.exists(folder), "%s left the runtime folder behind: %r" % (how, os.listdir(folder)
                                                                               if os.path.isdir(folder) else folder))
    return lines[0]


def scenario_x_connection_lost(session):
    """The X connection or the window lost during a game: the program killed off the server by a window
    manager's force close (xdotool windowkill), the window destroyed by another program while the game is
    paused, the X server ended; and windowkill with a dialog, a message box or a menu open. Each time the program
    ends as Exit does: the record written, lock, socket and their folder removed, exit code 0, one line on
    stderr."""
    p = session.start_and_wait_board("windowkill", capture_audio=False)
    line = end_by_x_loss(session.desktop, p, "xdotool windowkill",
                         lambda: session.desktop.run("xdotool", "windowkill", p.window))
    check("X server" in line, "the line after windowkill does not name the X server: %r" % line)

    p = session.start_and_wait_board("destroyed", capture_audio=False)
    # Paused, so that no drawing meets the window's absence: its disappearance alone tells.
    line = end_by_x_loss(session.desktop, p, "the window destroyed by another program",
                         lambda: session.desktop.run(sys.executable, "-c", DESTROY_WINDOW, p.window), paused=True)
    check("window" in line, "the line after the window's destruction does not name the window: %r" % line)

    # Killed off the server in the other states a signal may find it in, its modal loops included.
    for state, reach in SIGNAL_STATES:
        if state in ("running", "paused"):
            continue
        p = session.start_and_wait_board("windowkill-" + state.replace(" ", "-"), capture_audio=False)
        reach(session, p)
        session.desktop.run("xdotool", "windowkill", p.window)
        rc = p.wait_exit(10)
        lines = [line for line in p.stderr().split("\n") if line.strip() and not line.startswith("CRITICAL: ")]
        check(rc == 0 and len(lines) == 1, "windowkill in state %s: exit code %d, stderr %r" % (state, rc, lines))
        check(not os.path.exists(os.path.join(session.desktop.runtime, "pendrall")),
              "windowkill in state %s left the runtime folder behind" % state)

    # The server ends: a desktop of its own, since nothing of it stays.
    work = os.path.join(session.work, "ending-server")
    os.makedirs(work)
    desktop = Desktop(work, 640, 480)
    try:
        p = Pendrall(desktop, session.args.binary, "server-ended", {"PENDRALL_SCALE": "1"})
        session.programs.append(p)
        p.wait_window()
        p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 10,
                    "the board in both sides' colours")
        def end_server():
            desktop.server.kill()
            desktop.server.wait()
        line = end_by_x_loss(desktop, p, "the X server's end", end_server)
        check("X server" in line, "the line after the server's end does not name the X server: %r" % line)
    finally:
        desktop.close()

    # The server ends while the program closes, where SDL, hiding the window, waits for the server's answer: the
    # server stopped holds the program there once its own part of the close is done (its runtime folder gone),
    # and then ends. The program ends at once, not spinning on the dead connection.
    work = os.path.join(session.work, "server-ends-in-close")
    os.makedirs(work)
    desktop = Desktop(work, 640, 480)
    try:
        p = Pendrall(desktop, session.args.binary, "server-ends-in-close", {"PENDRALL_SCALE": "1"})
        session.programs.append(p)
        p.wait_window()
        p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 10,
                    "the board in both sides' colours")
        os.kill(desktop.server.pid, signal.SIGSTOP)
        try:
            p.process.send_signal(signal.SIGTERM)
            wait_for(lambda: not os.path.exists(os.path.join(desktop.runtime, "pendrall")), 10,
                     "the program to end its own part of the close")
            wait_for(lambda: waits_in_poll(p.process.pid), 10, "the program to wait for the stopped server")
        finally:
            desktop.server.kill()
            os.kill(desktop.server.pid, signal.SIGCONT)
        desktop.server.wait()
        rc = p.wait_exit(10)
        lines = [line for line in p.stderr().split("\n") if line.strip() and not line.startswith("CRITICAL: ")]
        check(rc == 0, "the server's end in the close: exit code %d, not 0" % rc)
        check(len(lines) == 1 and "X server" in lines[0],
              "the server's end in the close: stderr %r, not one line naming the X server" % lines)
    finally:
        desktop.close()


def waits_in_poll(pid):
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return f.read().strip() == "do_sys_poll"
    except OSError:
        return False


SHM_ATTACH_PROBE = r"""
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.shmat.restype = ctypes.c_void_p
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
libc.shmdt.argtypes = [ctypes.c_void_p]
for shmid in sys.argv[1:]:
    address = libc.shmat(int(shmid), None, 0o10000)  # SHM_RDONLY: reading is already too much
    attached = address not in (None, ctypes.c_void_p(-1).value)
    if attached:
        libc.shmdt(address)
    print(shmid, "attached" if attached else "refused")
"""


OTHER_USER = "pendrall-e2e-other"


def shared_segments(pid):
    """The System V shared-memory segments process `pid` made: (id, mode) each."""
    with open("/proc/sysvipc/shm") as f:
        header = f.readline().split()
        rows = [dict(zip(header, line.split())) for line in f]
    return [(int(r["shmid"]), int(r["perms"], 8) & 0o777) for r in rows if int(r["cpid"]) == pid]


class OtherUser:
    """A second account for the test, made with useradd where the test runs as root and removed again; None
    `reason` when it can run programs, else why not."""

    def __init__(self):
        import pwd
        self.made, self.account, self.reason = False, None, None
        if os.geteuid() != 0:
            self.reason = "only root can make a second account to attach as"
            return
        try:
            self.account = pwd.getpwnam(OTHER_USER)
        except KeyError:
            if not shutil.which("useradd"):
                self.reason = "no useradd to make a second account with"
                return
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", OTHER_USER],
                           check=True, capture_output=True)
            self.made = True
            self.account = pwd.getpwnam(OTHER_USER)

    def attach_results(self, shmids):
        """Tries to attach each segment as the other user: {id: "attached" or "refused"}."""
        account = self.account

        def become():
            os.setgroups([])
            os.setgid(account.pw_gid)
            os.setuid(account.pw_uid)
        # The system's Python: one in a home folder may be closed to the other user.
        python = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable
        out = subprocess.run([python, "-c", SHM_ATTACH_PROBE] + [str(i) for i in shmids], preexec_fn=become,
                             capture_output=True, timeout=20, check=True, cwd="/").stdout.decode()
        return {int(k): v for k, v in (line.split() for line in out.split("\n") if line.strip())}

    def remove(self):
        if self.made:
            subprocess.run(["userdel", OTHER_USER], capture_output=True)


def scenario_private_window_memory(session):
    """At each scale (1, 2, 3) the window's pixels reach the X server through memory shared with it: every
    segment the program made is the user's alone (mode 0600), and another local user cannot attach one to read
    the clock or paint into it. A segment open to others, made here, shows that user's attach works where it
    is allowed."""
    import ctypes
    libc = ctypes.CDLL(None, use_errno=True)
    other = OtherUser()
    try:
        for scale in (1, 2, 3):
            p = session.start_and_wait_board("scale-%d" % scale, extra_env={"PENDRALL_SCALE": str(scale)},
                                             capture_audio=False)
            check(p.scale == scale, "the window is magnified %d times, not %d" % (p.scale, scale))
            start_tap(p)
            ClockWatch(p).watch(1.2)  # a few frames drawn
            segments = shared_segments(p.process.pid)
            log("scale %d: segments of the program %r" % (scale, [(i, "%o" % m) for i, m in segments]))
            check(segments, "the program shares no memory with the X server at scale %d" % scale)
            check(all(mode == 0o600 for _, mode in segments), "scale %d: segments open to other users: %r"
                  % (scale, [(i, "%o" % m) for i, m in segments if m != 0o600]))
            if other.account:
                control = libc.shmget(0, 4096, 0o1000 | 0o644)  # IPC_PRIVATE, IPC_CREAT
                check(control >= 0, "cannot make the control segment")
                try:
                    results = other.attach_results([control] + [i for i, _ in segments])
                finally:
                    libc.shmctl(control, 0, None)  # IPC_RMID
                log("scale %d: attached as %s: %r" % (scale, OTHER_USER, results))
                check(results.get(control) == "attached",
                      "the other user could not attach even a segment open to it: %r" % results)
                attached = [i for i, _ in segments if results.get(i) != "refused"]
                check(not attached, "scale %d: another user attached the program's segments %r" % (scale, attached))
            p.keys("alt+F4")
            check(p.wait_exit(10) == 0, "the program did not end with exit code 0")
    finally:
        other.remove()
    if other.reason:
        raise Skipped("the segments' modes are right; the attach as another user was not tried: " + other.reason)
