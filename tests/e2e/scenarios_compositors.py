# SPDX-License-Identifier: MIT
"""Scenarios on the compositors people use, each started headless (e2e_compositors): the same short game on
each, with libdecor's plugin installed, played with clicks of the compositor's own pointer."""

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_compositors import *  # noqa: F401,F403
from e2e_states import games_recorded, seed_settings
from scenarios_session import KEEP_AWAKE_SETTINGS, ScreenSaverStub

KEY_F2 = 60  # evdev codes
KEY_LEFT_CTRL = 29
APP_ID = "io.github.pendrall.Pendrall"


class Board:
    """The program's board on a compositor: where each side's half is, in the output's logical pixels. Found
    on a screenshot by the halves' colours where the compositor makes screenshots, and otherwise by the
    pointer: the program's trace says where over its window the pointer is."""

    def __init__(self, comp, p, audio):
        self.comp, self.p, self.audio = comp, p, audio
        self.region = None  # the part of the output the program's window has, where others show beside it

    def trace(self):
        return Trace(self.p.stderr())

    def wait_shown(self, timeout=30):
        def shown():
            self.p.check_alive()
            return self.trace().window_size()
        wait_for(shown, timeout, "the program's window to be committed with a buffer", 0.1)
        if self.comp.screenshots:
            wait_for(lambda: self.side_box("A") and self.side_box("B"), 10, "the board in both sides' colours", 0.1)

    def side_box(self, side, img=None):
        """The bounding box (left, top, right, bottom) of a side's colour on the output, in its pixels."""
        img = img or self.comp.screenshot()
        dx = dy = 0
        if self.region:
            s = self.comp.scale
            dx, dy = self.region[0] * s, self.region[1] * s
            img = img.crop(dx, dy, self.region[2] * s, self.region[3] * s)
        colour = SIDE_A if side == "A" else SIDE_B
        xs, ys = [], []
        for y in range(0, img.height, 2):
            row = img.data[y * img.width * 3:(y + 1) * img.width * 3]
            for x in range(0, img.width, 2):
                if near(tuple(row[x * 3:x * 3 + 3]), colour, 6):
                    xs.append(x)
                    ys.append(y)
        if len(xs) < 50:
            return None
        return min(xs) + dx, min(ys) + dy, max(xs) + 1 + dx, max(ys) + 1 + dy

    def point(self, side):
        if self.comp.screenshots:
            left, top, right, bottom = self.side_box(side)
            s = self.comp.scale
            return (left + right) // 2 // s, (top + bottom) // 2 // s
        return self.point_by_pointer(side)

    def point_by_pointer(self, side):
        """The window's place, from where the trace says the pointer is over it, and the side's half in the
        window laid out as the program lays out its screen (title strip, the two halves, the strip below
        side B and the menu bar, 26 pixels each at 96 dpi)."""
        t = self.trace()
        width, height = t.window_size()
        w, h = self.comp.layout
        for x, y in ((w // 2, h // 2), (w // 3, h // 3), (2 * w // 3, 2 * h // 3)):
            since = len(self.trace().calls)
            self.comp.move(x, y)
            try:
                local = wait_for(lambda: self.trace().pointer_at(since), 3, "the pointer over the window")
            except CheckFailed:
                continue
            board = height - 3 * 26
            target_y = 26 + board // 4 if side == "A" else 26 + board * 3 // 4
            return int(x - local[0] + width // 2), int(y - local[1] + target_y)
        raise CheckFailed("the pointer found the program's window nowhere on the output")

    def new_game_by_menu(self):
        """NewGame ▸ Play Setup Game, clicked: the menu bar's first button, right below side B's colour, then
        the popup's first item: the popup opens upwards from the bar, over the button."""
        s = self.comp.scale
        b = self.side_box("B")
        k = s  # output pixels per pixel at 96 dpi: the screen is laid out at the output's scale
        x, bar = int(b[0] + 30 * k), int(b[3] + 13 * k)
        before = self.comp.screenshot()
        log("NewGame button at %d,%d" % (x // s, bar // s))
        self.comp.click(x // s, bar // s)

        def changed(img, row):
            left, right = int(x - 10 * k), int(x + 10 * k)
            at = row * img.width * 3
            return img.data[at + left * 3:at + right * 3] != before.data[at + left * 3:at + right * 3]

        def popup():
            img = self.comp.screenshot()
            row = int(b[3]) - 2
            if not changed(img, row):
                return None
            while row > 0 and changed(img, row - 1):
                row -= 1
            return row
        top = wait_for(popup, 5, "the NewGame popup")
        self.comp.screenshot().save_ppm(os.path.join(self.comp.work, "newgame-popup.ppm"))  # for a failure
        item = int(top + 12 * k)
        log("the popup's top at %d; its first item at %d,%d" % (top // s, x // s, item // s))
        self.comp.click(x // s, item // s)

    def loud(self):
        """How many samples of sound the program has played: a tap's click adds some (two clicks in quick
        succession may count as one sound, so the samples are counted, not the sounds)."""
        return sum(1 for samples in self.audio.sessions_samples() for v in samples if v)

    def tap(self, side):
        before = self.loud()
        x, y = self.point(side)
        log("tap side %s at %d,%d" % (side, x, y))
        self.comp.click(x, y)
        wait_for(lambda: self.loud() > before, 5, "the sound of the tap on side %s" % side)


def check_configures(trace, name):
    answered = trace.configures_answered()
    log("%s: configures and the sizes committed: %r" % (name, answered))
    if not answered:
        # A floating window on weston: every configure leaves the size to the program (0 x 0).
        check(re.search(r"xdg_toplevel@\d+\.configure\(0, 0,", trace.text), "%s: no configure came" % name)
        log("%s: every configure left the size to the program" % name)
    wrong = [a for a in answered if a[2] != (a[0], a[1])]
    check(not wrong, "%s: the window's committed size does not match the configure: %r (configured w, h, "
                     "committed)" % (name, wrong))


def check_quiet(p):
    # SDL's disk audio driver, which captures the sounds here, announces itself; a desktop has a real one.
    said = [l for l in Trace(p.stderr()).others()
            if not l.startswith(("CRITICAL: You are using the SDL disk", "CRITICAL:  Writing to file"))]
    check(not said, "%s said on stderr: %r" % (p.name, said[:10]))


def check_sharp(comp, board):
    """At scale 2 the program draws at the output's pixels: where a glyph edge runs, the 2x2 blocks of the
    output's grid are not all uniform, as they are when a 96-dpi picture is blown up."""
    img = comp.screenshot()
    left, top, right, bottom = board.side_box("B", img)
    a = board.side_box("A", img)
    width = max(right, a[2]) - min(left, a[0])
    log("the board is %d of the output's %d pixels wide" % (width, img.width))
    check(width >= img.width * 9 // 10, "the board fills %d of the output's %d pixels: not the full width"
          % (width, img.width))
    # The menu bar's texts, right below side B's colour: side B's half shows mostly the piece's picture, a
    # 96-dpi bitmap that is drawn blown up at any scale, which says nothing of how the glyphs are drawn.
    check_glyph_edges(img, (min(left, a[0]), bottom, max(right, a[2]), min(img.height, bottom + 26 * comp.scale)))


def check_glyph_edges(img, box):
    """Along the glyph edges inside `box`, at least a quarter of the output's 2x2 blocks are not uniform (a
    picture blown up 2x2 has none; a sharp one has many, though a straight edge on the grid leaves some)."""
    left, top, right, bottom = box
    edge = split = 0
    for y in range(top - top % 2, bottom - 2, 2):
        for x in range(left - left % 2, right - 2, 2):
            block = {img.pixel(x + i, y + j) for i in (0, 1) for j in (0, 1)}
            around = {img.pixel(x + i, y + j) for i in (-1, 0, 1, 2) for j in (-1, 0, 1, 2)
                      if 0 <= x + i < img.width and 0 <= y + j < img.height}
            dark = any(sum(c) < 240 for c in around) and any(sum(c) >= 240 for c in around)
            if dark:
                edge += 1
                split += len(block) > 1
    log("blocks along the glyph edges: %d, %d of them not uniform" % (edge, split))
    check(edge > 50, "no glyph edges found where the texts are")
    check(split * 4 >= edge, "only %d of the %d 2x2 blocks along the glyph edges are not uniform: the screen "
                             "is blown up from a lower resolution" % (split, edge))


def play_on(session, which):
    if not libdecor_plugins():
        raise Skipped("libdecor's plugin (Debian package libdecor-0-plugin-1-cairo) is not installed")
    comp = COMPOSITORS[which](session)
    try:
        run_game(session, comp)
    finally:
        comp.close()


def run_game(session, comp):
    seed_settings(session, KEEP_AWAKE_SETTINGS % 1)
    env = dict(comp.client_env(), WAYLAND_DEBUG="client", PENDRALL_SCALE=None)
    stub = None
    if not comp.idle_protocol:
        # Without the idle-inhibit protocol (phoc, mutter, weston: their shells inhibit over the session bus)
        # the inhibit goes to the session bus's screen saver: a stand-in one on a private bus.
        stub = ScreenSaverStub(session)
        env["DBUS_SESSION_BUS_ADDRESS"] = stub.address
    p = session.start("first", env)
    board = Board(comp, p, session.audio)
    board.wait_shown()
    if isinstance(comp, Sway):
        # Three tiles side by side: the program's is a third of the output.
        for i in range(2):
            comp.start_other("tile-%d" % i)
        third = comp.layout[0] // 3
        try:
            wait_for(lambda: len(comp.windows()) == 3 and all(w["rect"]["width"] == third for w in comp.windows()),
                     10, "three tiles side by side")
        finally:
            log("sway tiles:", [(w.get("pid"), w["rect"]) for w in comp.windows()])
        r = comp.window(p.process.pid)["rect"]
        board.region = (r["x"], r["y"], r["x"] + r["width"], r["y"] + r["height"])
        wait_for(lambda: board.side_box("A") and board.side_box("B"), 10, "the board in its tile", 0.1)

    # A short game, with clicks: the start tap on side B, then side A's and side B's moves.
    # Each tap waits for the last one's sound, heard and over: taps that follow closer than the gap the
    # detector splits sounds at are heard as one.
    def tap_heard(side, heard):
        board.tap(side)
        wait_for(lambda: len(session.sounds.names(session.audio)) >= heard and session.audio.settled(), 10,
                 "the sound of the tap on side %s" % side, 0.02)
    tap_heard("B", 1)
    tapped = time.monotonic()
    tap_heard("A", 2)
    tap_heard("B", 3)
    log("sounds heard:", session.sounds.names(session.audio))

    # Keep-awake holds the compositor's idle inhibitor from its first reset (2 s after the start tap) on.
    if stub:
        stub.wait_call("Inhibit", max(1, 6 - (time.monotonic() - tapped)))
    else:
        wait_for(lambda: [i for i in board.trace().inhibitors() if not i[1]], max(1, 6 - (time.monotonic() - tapped)),
                 "the idle inhibitor to be held during the game")
    if isinstance(comp, Sway):
        wait_for(lambda: comp.window(p.process.pid)["inhibit_idle"], 5, "sway to show the window inhibiting idle")
    if comp.scale == 2:
        check_sharp(comp, board)

    # The new game lets it go: from the menu, clicked, where the screen can be seen, else by its key (F2). (On
    # wlroots a key comes from wtype's virtual keyboard, whose keymap arrives with the press, which sway 1.7 then
    # reports as held at the focus, not as pressed.)
    if isinstance(comp, Wlroots):
        board.new_game_by_menu()
    else:
        # A virtual keyboard may come into being with its first key, which then only brings the keyboard's
        # focus: a Ctrl (which does nothing alone) first, until the window has the keyboard.
        comp.key(KEY_LEFT_CTRL, "Control_L")
        wait_for(lambda: board.trace().keyboard_focus()[-1:] == ["enter"], 5, "the window to have the keyboard")
        comp.key(KEY_F2, "F2")
    records = wait_for(lambda: games_recorded(p.desktop), 5, "the game's record")
    if stub:
        stub.wait_call("UnInhibit", 5)
    else:
        wait_for(lambda: board.trace().inhibitors() and all(i[1] for i in board.trace().inhibitors()), 5,
                 "the idle inhibitor to be let go at the new game")
    if isinstance(comp, Sway):
        wait_for(lambda: not comp.window(p.process.pid)["inhibit_idle"], 5,
                 "sway to show the window no longer inhibiting idle")
    with open(os.path.join(p.desktop.env["XDG_DATA_HOME"], "pendrall", "games", records[-1])) as f:
        lines = f.read().split("\n")
    head = [i for i, l in enumerate(lines) if l.lower().startswith("move,side,")]
    check(head, "the record has no columns line: %r" % lines[:3])
    presses = lines[head[0] + 1:]
    check(len([l for l in presses if l.strip()]) == 3, "the record holds %r, not the game's three presses" % presses)

    # A second start brings the first to the front: its window gets the focus back.
    comp.take_focus()
    wait_for(lambda: not comp.has_focus(p, board.trace()), 10, "the window to lose the focus")
    token = comp.token()
    log("activation token:", token)
    second = session.start("second", dict(env, XDG_ACTIVATION_TOKEN=token), capture_audio=False)
    code = second.wait_exit(15)
    check(code == 0, "the second start ended with exit code %d, not 0" % code)
    # Headless phoc's seat has no keyboard: no focus to see there, only what the program asks.
    sees_focus = isinstance(comp, Sway) or bool(board.trace().keyboard_focus())
    if '"xdg_activation_v1"' in p.stderr() and (isinstance(comp, Mutter) or not sees_focus):
        # Mutter does not move the focus for the helper's token here: it stamps it with no user time ("_TIME0":
        # the virtual click's serial is not one it ties to the helper) and keeps the focus where the last click
        # put it by its focus-stealing rules, on the helper's window, gone by then. What the program owes the
        # launcher is to activate its own window with that very token.
        if token:
            wait_for(lambda: token in board.trace().activations(), 10,
                     "the first window to activate itself with the second start's token")
        else:
            log("%s gave the helper no activation token" % comp.name)
    elif '"xdg_activation_v1"' in p.stderr():
        wait_for(lambda: comp.has_focus(p, board.trace()), 10,
                 "the first window to have the focus after the second start")
    else:
        log("%s offers no activation protocol: no client can bring a window to the front there" % comp.name)
    if isinstance(comp, Sway):
        check(not comp.window(p.process.pid)["urgent"], "sway marked the window urgent instead of activating it")

    p.process.send_signal(signal.SIGTERM)
    check(p.wait_exit(10) == 0, "SIGTERM did not end the program with exit code 0")
    trace = board.trace()
    check_configures(trace, comp.name)
    check_quiet(p)
    check_quiet(second)


def scenario_compositor_sway(session):
    """sway 1.7 headless: the game in a third of the output, tiled beside two other windows."""
    play_on(session, "sway")


def scenario_compositor_phoc(session):
    """phoc 0.24 with a portrait 720x1440 output at scale 2: the game, sharp and at the full width."""
    play_on(session, "phoc")


def scenario_compositor_mutter(session):
    """mutter 43 headless, GNOME's compositor, which draws no title bars: libdecor's plugin draws them."""
    play_on(session, "mutter")


def scenario_compositor_kwin(session):
    """kwin_wayland 5.27 with a virtual output, KDE's compositor."""
    play_on(session, "kwin")


def scenario_compositor_weston(session):
    """weston 10 (on the scenario's Xvfb) with libdecor's plugin installed."""
    play_on(session, "weston")


def first_frame(session, comp, name, env):
    """Seconds from the program's start to its first committed buffer, read from its protocol trace as it
    grows; the program is ended again."""
    started = time.monotonic()
    p = session.start(name, dict(env, WAYLAND_DEBUG="client"), capture_audio=False)
    wait_for(lambda: Trace(p.stderr()).window_size(), 20, "the first frame of %s" % name, 0.005)
    took = time.monotonic() - started
    p.process.send_signal(signal.SIGTERM)
    check(p.wait_exit(10) == 0, "SIGTERM did not end %s with exit code 0" % name)
    return took


def scenario_compositor_first_frame(session):
    """How long the first frame waits on sway with a session bus (a private one, with the services a desktop's
    bus can start, the desktop portal among them where it is installed) and without one. A measurement, logged:
    a time limit belongs to the benchmark, not to a test on a loaded machine; each start must show a frame."""
    comp = Sway(session)
    try:
        stub = ScreenSaverStub(session)
        base = dict(comp.client_env(), PENDRALL_SCALE=None)
        times = {"without a session bus": [], "on a session bus": []}
        for i in range(3):
            times["without a session bus"].append(first_frame(session, comp, "nobus-%d" % i,
                                                              dict(base, DBUS_SESSION_BUS_ADDRESS=None)))
            times["on a session bus"].append(first_frame(session, comp, "bus-%d" % i,
                                                         dict(base, DBUS_SESSION_BUS_ADDRESS=stub.address)))
        for what, spans in times.items():
            log("first frame %s: median %.0f ms of %s" % (what, sorted(spans)[1] * 1000,
                                                          ", ".join("%.0f" % (t * 1000) for t in spans)))
    finally:
        comp.close()


def scenario_compositor_kwin_fractional(session):
    """kwin_wayland 5.27 with its virtual output at scale 1.5, whose wl_output says 2 and whose fractional
    scale comes only once the window's surface exists: the first frame the program shows is laid out at 1.5
    (144 dpi, the window's 240 x 320 on the desktop in 360 x 480 pixels), never at the whole scale above it."""
    comp = KWin(session, scale=1.5)
    try:
        env = dict(comp.client_env(), WAYLAND_DEBUG="client", PENDRALL_SCALE=None, PENDRALL_TRACE="1")
        p = session.start("first", env, capture_audio=False)
        wait_for(lambda: Trace(p.stderr()).first_frame(), 30, "the program's first frame")
        trace = Trace(p.stderr())
        if "preferred_scale(180)" not in trace.text:
            raise Skipped("kwin gave the window no fractional scale of 1.5 here")
        buffer, destination = trace.first_frame()
        log("first frame: a %dx%d buffer shown at %r" % (buffer + (destination,)))
        check((buffer, destination) == ((360, 480), (240, 320)),
              "the first frame is a %dx%d buffer shown at %r, not 360x480 at 240x320" % (buffer + (destination,)))
        said = wait_for(lambda: [l for l in Trace(p.stderr()).others() if l.startswith("pendrall: first frame:")], 5,
                        "the program to say how it laid out its first frame")
        log(said[0])
        check("the screen at 360x480, 144 dpi," in said[0], "the first frame was laid out otherwise: %s" % said[0])
        p.process.send_signal(signal.SIGTERM)
        check(p.wait_exit(10) == 0, "SIGTERM did not end the program with exit code 0")
    finally:
        comp.close()
