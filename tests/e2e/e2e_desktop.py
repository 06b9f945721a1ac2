# SPDX-License-Identifier: MIT
"""The desktops a scenario runs the program on (an Xvfb of its own, weston on it) and the program there:
its window, its input, its screenshots and its files."""

from e2e_checks import *  # noqa: F401,F403
from e2e_sound import *  # noqa: F401,F403


class Desktop:
    """An Xvfb of our own, found through -displayfd, and the clients' environment."""

    def __init__(self, work, width, height, server_args=(), server_launcher=()):
        self.work = work
        self.width, self.height = width, height
        try:
            self.server, self.display = xvfb.start(width, height, os.path.join(work, "xvfb.log"), extra=server_args,
                                                   launcher=server_launcher)
        except xvfb.XvfbError as e:
            raise CheckFailed(str(e))
        log("Xvfb on", self.display, "%dx%d" % (width, height))

        home = os.path.join(work, "home")
        self.config = os.path.join(work, "config")
        # The runtime folder holds the instance socket, whose address has room for 107 bytes only: it lives
        # under /tmp, not under a build folder that may be deep.
        self.runtime = tempfile.mkdtemp(prefix="pendrall-e2e-")
        for d in (home, self.config, os.path.join(work, "data"), os.path.join(work, "cache")):
            os.makedirs(d, exist_ok=True)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "HOME": home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_DATA_HOME": os.path.join(work, "data"),
            "XDG_CACHE_HOME": os.path.join(work, "cache"),
            "LANG": "C.UTF-8",
        }

    def run(self, *args, timeout=20, check_rc=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        if check_rc and result.returncode != 0:
            raise CheckFailed("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                      result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode(errors="replace")

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, capture_output=True,
                              timeout=20).stdout
        return Image.from_ppm(blob)

    def close(self):
        xvfb.stop(self.server)
        if getattr(self, "runtime", None):
            shutil.rmtree(self.runtime, ignore_errors=True)


class Pendrall:
    """One run of the program on a desktop: its window's place and magnification, input in the program's own
    (logical) pixels, and screenshots of its screen alone."""

    def __init__(self, desktop, binary, name="pendrall", extra_env=None, audio=None, ignore_signals=()):
        self.desktop, self.name = desktop, name
        env = dict(desktop.env)
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = audio.path if audio else os.path.join(desktop.work, name + ".audio")
        env.update(extra_env or {})
        env = {k: v for k, v in env.items() if v is not None}  # None removes a variable
        self.env = env
        self.stderr_path = os.path.join(desktop.work, name + ".stderr")
        def ignore():
            for number in ignore_signals:
                signal.signal(number, signal.SIG_IGN)
        self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "wb"), preexec_fn=ignore)
        self.window = None
        self.width = 240
        self.height = 320
        screen = env.get("PENDRALL_SCREEN")
        if screen:
            m = re.match(r"(\d+)x(\d+)", screen)
            self.width, self.height = int(m.group(1)), int(m.group(2))

    # The window

    def wait_window(self, timeout=30):
        """Waits until the program's desktop window is mapped, then reads its place and magnification."""
        def find():
            self.check_alive()
            out = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                   check_rc=False)
            ids = out.split()
            return ids[0] if ids else None
        self.window = wait_for(find, timeout, "the window of %s to be mapped" % self.name)
        info = self.desktop.run("xwininfo", "-id", self.window)
        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))
        self.left, self.top = field("Absolute upper-left X"), field("Absolute upper-left Y")
        width, height = field("Width"), field("Height")
        # In its own window the screen fills it at a whole scale; full screen it stands in the middle, at the
        # largest whole scale that fits, with a dark fill around.
        self.scale = max(1, min(width // self.width, height // self.height))
        self.left += (width - self.width * self.scale) // 2
        self.top += (height - self.height * self.scale) // 2
        self.full_screen = (width, height) != (self.width * self.scale, self.height * self.scale)
        log("%s window %s at %d,%d scale %d" % (self.name, self.window, self.left, self.top, self.scale))
        return self.window

    def check_alive(self):
        if self.process.poll() is not None:
            raise CheckFailed("%s ended early with exit code %d; stderr: %s"
                              % (self.name, self.process.returncode, self.stderr()))

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode(errors="replace").strip()
        except OSError:
            return ""

    def shot(self):
        """The program's screen in its own pixels."""
        full = self.desktop.screenshot()
        s = self.scale
        return full.crop(self.left, self.top, self.left + self.width * s, self.top + self.height * s).downscale(s)

    def wait_shot(self, predicate, timeout, what):
        """Screenshots until `predicate(shot)` holds; returns that shot."""
        def attempt():
            self.check_alive()
            img = self.shot()
            return img if predicate(img) else None
        return wait_for(attempt, timeout, what, interval=0.02)

    def window_hex(self):
        return "0x%x" % int(self.window)

    # Input, in the program's pixels

    def screen_point(self, x, y):
        s = self.scale
        return self.left + x * s + s // 2, self.top + y * s + s // 2

    def tap(self, x, y):
        sx, sy = self.screen_point(x, y)
        self.desktop.run("xdotool", "mousemove", str(sx), str(sy), "click", "1")

    def park_pointer(self):
        """Keeps the pointer out of screenshots: on an X server they never show it."""

    def focus(self):
        """Gives the window the keyboard, as clicking into it would under a window manager (none runs here,
        so the focus is set directly)."""
        self.desktop.run("xdotool", "windowfocus", "--sync", self.window)

    def keys(self, *keys):
        log("keys", " ".join(keys))
        self.focus()
        self.desktop.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.focus()
        self.desktop.run("xdotool", "type", "--delay", "40", text)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailed("%s did not end within %.0f s" % (self.name, timeout))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # The board

    def px(self, pixels96):
        """A frame part's or the board's 96-dpi size in pixels at the screen's dpi."""
        return pixels96 * self.dpi() // 96

    def halves(self):
        """Side A's and side B's half in screen coordinates (left, top, right, bottom)."""
        taskbar = self.px(TASKBAR_HEIGHT)
        client_height = self.height - taskbar
        b = client_height - self.px(STRIP)
        mid = b // 2
        return ((0, taskbar, self.width, taskbar + mid),
                (0, taskbar + mid, self.width, taskbar + b))

    def half(self, side):
        return self.halves()[0 if side == "A" else 1]

    def time_region(self, img, side):
        """The band along the top of a half where its time stands, right of the knight, inside the edges, and
        above the status line."""
        left, top, right, bottom = self.half(side)
        font = 30 * 96 // 72 * self.dpi() // 96
        return img.crop(left + 68 * self.width // 240, top + self.px(2), right - self.px(2),
                        min(top + self.px(2) + font + font // 4, top + self.px(60)))

    def status_region(self, img, side):
        left, top, right, bottom = self.half(side)
        return img.crop(left + self.px(70), top + self.px(60), right - self.px(6), bottom - self.px(30))

    def dpi(self):
        if getattr(self, "screen_dpi", None):
            return self.screen_dpi
        m = re.search(r"@(\d+)", self.env.get("PENDRALL_SCREEN", ""))
        return int(m.group(1)) if m else 96

    def time_glyphs(self, img, side):
        return glyphs(self.time_region(img, side).ink_mask())

    def fill_of(self, img, side):
        left, top, right, bottom = self.half(side)
        return img.pixel(right - 10, (top + bottom) // 2)

    def menu_bar(self, img):
        return img.crop(0, self.height - self.px(MENU_BAR_HEIGHT), self.width, self.height)


TASKBAR = (0, 40, 120)  # the program's own title strip at the top of its screen


class Weston:
    """A Wayland compositor on the scenario's Xvfb: weston with its X11 backend and pixman rendering, its
    output one X window over the whole Xvfb screen, its socket in the scenario's runtime folder."""

    SOCKET = "pendrall-e2e-wayland"
    BELOW = 16  # rows of the Xvfb screen below weston's output, where the pointer can leave it

    def __init__(self, desktop):
        if not shutil.which("weston"):
            raise Skipped("weston is not installed (Debian package weston): the Wayland run cannot be made here")
        self.desktop = desktop
        self.program_env = {}  # what every program on it gets besides (the fall-back window: PENDRALL_SDL_WINDOW)
        self.log_path = os.path.join(desktop.work, "weston.log")
        env = dict(desktop.env)
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config", "--socket=" + self.SOCKET,
             "--width=%d" % desktop.width, "--height=%d" % (desktop.height - self.BELOW), "--idle-time=0"],
            env=env, stdout=subprocess.DEVNULL, stderr=open(self.log_path, "wb"))
        socket = os.path.join(desktop.runtime, self.SOCKET)
        try:
            wait_for(lambda: os.path.exists(socket) or self.process.poll() is not None, 20, "weston's socket")
        except CheckFailed:
            self.close()
            raise Skipped("weston cannot run here: it opened no socket in 20 s (see weston.log)")
        if self.process.poll() is not None:
            raise Skipped("weston cannot run here: it ended at once: %s" % self.last_log_line())
        def output_window():
            tree = desktop.run("xwininfo", "-root", "-children", check_rc=False)
            m = re.search(r"^\s*(0x[0-9a-f]+) \"Weston Compositor", tree, re.M)
            return m.group(1) if m else None
        try:
            self.window = wait_for(output_window, 10, "weston's output window")
        except CheckFailed:
            self.close()
            raise Skipped("weston cannot run here: it showed no output window on the Xvfb in 10 s")
        info = desktop.run("xwininfo", "-id", self.window)
        self.left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        self.top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        log("weston on %s, output window %s at %d,%d" % (desktop.display, self.window, self.left, self.top))
        self.pointer_entered = False

    def enter_pointer(self):
        """weston follows the X pointer from the moment it enters the output window; until then its own
        pointer stays at 0,0, where the panel's launcher is, and a press lands there."""
        if self.pointer_entered:
            return
        self.desktop.run("xdotool", "mousemove", "--sync", "2", str(self.desktop.height - 2), "sleep", "0.1",
                         "mousemove", "--sync", str(self.desktop.width // 2), str(self.desktop.height // 2),
                         "sleep", "0.1")
        self.pointer_entered = True

    def last_log_line(self):
        try:
            with open(self.log_path, errors="replace") as f:
                lines = [l.strip() for l in f if l.strip()]
            return lines[-1] if lines else "(no log)"
        except OSError:
            return "(no log)"

    def client_env(self):
        return dict({"WAYLAND_DISPLAY": self.SOCKET, "SDL_VIDEODRIVER": "wayland", "DISPLAY": None},
                    **self.program_env)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()


def find_program_screen(img, width):
    """The top-left corner of the program's screen in a screenshot: the first row holding a run of the title
    strip's colour as wide as the screen."""
    for y in range(img.height):
        run = 0
        for x in range(img.width):
            run = run + 1 if img.pixel(x, y) == TASKBAR else 0
            if run == width:
                return x - width + 1, y
    return None


class WaylandPendrall(Pendrall):
    """The program as a Wayland client of weston: its window is found on the screen by its pictures (weston
    places windows itself and tells no X client where), and input goes to weston's output window."""

    def __init__(self, desktop, binary, name, extra_env, audio, compositor, ignore_signals=()):
        self.compositor = compositor
        super().__init__(desktop, binary, name, extra_env, audio, ignore_signals)

    def wait_window(self, timeout=30):
        self.scale = int(self.env.get("PENDRALL_SCALE") or 1)

        def find():
            self.check_alive()
            corner = find_program_screen(self.desktop.screenshot(), self.width * self.scale)
            return corner
        self.left, self.top = wait_for(find, timeout, "the window of %s to show under weston" % self.name, 0.1)
        self.window = self.compositor.window
        log("%s shown under weston at %d,%d scale %d" % (self.name, self.left, self.top, self.scale))
        return self.window

    def focus(self):
        self.desktop.run("xdotool", "windowfocus", "--sync", self.compositor.window)

    def park_pointer(self):
        """weston draws its pointer into the screen where it last was inside its output: moved to the output's
        bottom-left corner, away from the window weston places in the middle, it shows off the board."""
        self.compositor.enter_pointer()
        c = self.compositor
        self.desktop.run("xdotool", "mousemove", "--sync", str(c.left + 2),
                         str(c.top + self.desktop.height - c.BELOW - 3), "sleep", "0.1")

    def tap(self, x, y):
        self.compositor.enter_pointer()
        sx, sy = self.screen_point(x, y)
        self.desktop.run("xdotool", "mousemove", "--sync", str(sx), str(sy), "sleep", "0.05", "click", "1")


def menu_bar_buttons(bar):
    """The menu bar's buttons from left to right, as (left, right) column spans: runs of columns that differ
    from the bar's own colour, joined across gaps narrower than a few pixels (the letters of one label)."""
    background = bar.pixel(bar.width - 1, bar.height // 2)
    middle = range(3, bar.height - 3)
    marked = [any(not near(bar.pixel(x, y), background, 24) for y in middle) for x in range(bar.width)]
    spans, x = [], 0
    while x < bar.width:
        if not marked[x]:
            x += 1
            continue
        start = x
        end = x
        while x < bar.width and (marked[x] or any(marked[x:x + 6])):
            if marked[x]:
                end = x
            x += 1
        spans.append((start, end + 1))
    return spans


def pause_button_span(bar):
    """The span of the pause button: the last button of the bar, the one whose picture has the pause
    symbol's near-black bars."""
    spans = menu_bar_buttons(bar)
    check(spans, "no buttons on the menu bar")
    left, right = spans[-1]
    check(any(bar.pixel(x, y) == (4, 4, 4) for x in range(left, right) for y in range(bar.height)),
          "the last button of the menu bar is not the pause button")
    return left, right


def find_captions(img, top_limit):
    """The title bars of open dialogs and message boxes, top first: (left, top, right, bottom) in the
    program's pixels, from the runs of rows below `top_limit` that hold the caption colour."""
    bars, current = [], None
    for y in range(top_limit, img.height - MENU_BAR_HEIGHT):
        xs = [x for x in range(0, img.width, 2) if img.pixel(x, y) == CAPTION]
        if len(xs) >= 20:
            left, right = min(xs), max(xs) + 2
            if current and current[3] == y and abs(current[0] - left) <= 2 and abs(current[2] - right) <= 2:
                current[3] = y + 1
            else:
                current = [left, y, right, y + 1]
                bars.append(current)
        else:
            current = None
    return [tuple(b) for b in bars if b[3] - b[1] >= 8]


def find_caption(img, top_limit):
    bars = find_captions(img, top_limit)
    return bars[0] if bars else None


class Session:
    """The scenario's desktop, its sound capture, and helpers for what a player does."""

    def __init__(self, args, width=640, height=480):
        self.args = args
        self.work = args.work
        # Without MIT-SHM the server is like one across the network: it shares no memory with its clients. In an
        # IPC namespace of its own it has the extension but sees none of the program's memory (as between a
        # sandboxed program and its desktop): it refuses the attach.
        self.desktop = Desktop(self.work, width, height,
                               ["-extension", "MIT-SHM"] if args.without_shared_memory else [],
                               ["unshare", "--ipc"] if args.separate_ipc else [])
        self.compositor = None
        self.audio = AudioCapture(os.path.join(self.work, "audio.fifo"))
        self.sounds = SoundBook(args.source)
        self.programs = []
        self.extra_processes = []
        self.memory_folders = []
        self.shots = 0

    def start(self, name="pendrall", extra_env=None, capture_audio=True, ignore_signals=()):
        env = {"PENDRALL_SCALE": "1"}
        audio = self.audio if capture_audio else None
        if self.compositor:
            env.update(self.compositor.client_env())
            env.update(extra_env or {})
            p = WaylandPendrall(self.desktop, self.args.binary, name, env, audio, self.compositor, ignore_signals)
        else:
            env.update(extra_env or {})
            p = Pendrall(self.desktop, self.args.binary, name, env, audio, ignore_signals)
        self.programs.append(p)
        return p

    def start_and_wait_board(self, name="pendrall", extra_env=None, capture_audio=True, ignore_signals=()):
        p = self.start(name, extra_env, capture_audio, ignore_signals)
        p.wait_window()
        p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and near(p.fill_of(img, "B"), SIDE_B), 10,
                    "the board in both sides' colours")
        p.wait_shot(lambda img: menu_bar_buttons(p.menu_bar(img)), 10, "the menu bar")
        return p

    def keep(self, img, label):
        self.shots += 1
        path = os.path.join(self.work, "%02d-%s.ppm" % (self.shots, label))
        img.save_ppm(path)
        return path

    def settings_path(self):
        return os.path.join(self.desktop.config, "pendrall", "hkcu.reg")

    def stored(self, name):
        """A DWORD the program stored, or None."""
        try:
            with open(self.settings_path(), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return None
        m = re.search(r'"%s"=dword:([0-9a-fA-F]{8})' % re.escape(name), text)
        return int(m.group(1), 16) if m else None

    def close(self):
        for p in self.programs:
            p.kill()
        for process in self.extra_processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.audio.stop()
        if self.compositor:
            self.compositor.close()
        self.desktop.close()
        for folder in self.memory_folders:
            shutil.rmtree(folder, ignore_errors=True)
