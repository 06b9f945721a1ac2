#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end scenarios of the real Pendrall executable, played the way a person plays it.

Each scenario starts an Xvfb of its own (a free display from -displayfd), private HOME and XDG folders, and
the program with SDL's disk audio driver writing into a FIFO that a reader thread drains, so every sound the
program plays is captured in order. Input goes through xdotool; what the program shows is read back from
screenshots of the root window taken with ImageMagick's import; what it keeps is read from its settings file.

Waits are on conditions with time-outs (a window mapped, a pixel changed, a file written). Fixed real-time
spans appear only where real seconds are what the clock shows.

usage: pendrall_e2e.py [--wayland] --binary PATH --source DIR --work DIR SCENARIO

With --wayland the program runs as a Wayland client of weston (X11 backend, pixman rendering) on the
scenario's Xvfb; its window is found on the screen by its pictures and input goes through weston.
Exit status 0 on success, 1 on a failed check, 77 when a tool the scenarios need is missing.
"""

import argparse
import fcntl
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402  the shared Xvfb starter

SKIP = 77

# The board's colours and geometry, as the program draws them at the default 240 x 320 screen.
SIDE_A = (218, 200, 126)
SIDE_B = (172, 133, 54)
CAPTION = (0, 0, 128)         # title bars of dialogs and message boxes
TASKBAR_HEIGHT = 26
MENU_BAR_HEIGHT = 26
STRIP = 26                    # rows below side B's half that belong to neither half
MIX_RATE = 48000              # the rate the program plays every sound at

TOOLS = ["Xvfb", "xdotool", "xwininfo", "import"]


class CheckFailed(Exception):
    pass


class Skipped(Exception):
    pass


def log(*parts):
    print("[%8.2f]" % (time.monotonic() - START), *parts, flush=True)


START = time.monotonic()


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls `predicate` until it returns a true value, which is returned; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------------------
# Pictures


class Image:
    """An RGB picture; `pixel` and `crop` take coordinates of this picture."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        # P6 header: magic, width, height, maxval, each separated by whitespace (comments are not produced).
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise CheckFailed("unexpected screenshot format %r" % fields[:4])
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, blob[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, left, top, right, bottom):
        rows = [self.data[(y * self.width + left) * 3:(y * self.width + right) * 3] for y in range(top, bottom)]
        return Image(right - left, bottom - top, b"".join(rows))

    def downscale(self, factor):
        """Every factor-th pixel: the program magnifies by whole factors, so this gives its own pixels back."""
        if factor == 1:
            return self
        rows = []
        for y in range(0, self.height, factor):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            rows.append(b"".join(row[x * 3:x * 3 + 3] for x in range(0, self.width, factor)))
        return Image(self.width // factor, self.height // factor, b"".join(rows))

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)

    def ink_mask(self, threshold=80):
        """Rows of booleans: dark pixels (black text drawn over a side's colour)."""
        mask = []
        for y in range(self.height):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            mask.append([sum(row[x * 3:x * 3 + 3]) < threshold * 3 for x in range(self.width)])
        return mask


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def glyphs(mask):
    """The characters of a line of black text: runs of columns holding ink, each cropped to its ink."""
    width = len(mask[0]) if mask else 0
    columns = [any(row[x] for row in mask) for x in range(width)]
    out, x = [], 0
    while x < width:
        if not columns[x]:
            x += 1
            continue
        start = x
        while x < width and columns[x]:
            x += 1
        rows = [tuple(row[start:x]) for row in mask]
        while rows and not any(rows[0]):
            rows.pop(0)
        while rows and not any(rows[-1]):
            rows.pop()
        out.append(tuple(rows))
    return out


def same_glyph(a, b):
    if len(a) != len(b) or (a and len(a[0]) != len(b[0])):
        return False
    total = sum(len(r) for r in a) or 1
    differ = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb)
    return differ <= total * 0.03


# ---------------------------------------------------------------------------------------------------------
# Sound


def load_wav_extent(path):
    """The span from the first to the last non-silent sample of a resource sound, in output frames."""
    with wave.open(path) as w:
        frames, width, rate, channels = w.getnframes(), w.getsampwidth(), w.getframerate(), w.getnchannels()
        raw = w.readframes(frames)
    if width == 1:
        samples = [b - 128 for b in raw[::channels]]
    else:
        samples = [s for s in struct.unpack("<%dh" % (len(raw) // 2), raw)][::channels]
    loud = [i for i, s in enumerate(samples) if s != 0]
    first, last = (loud[0], loud[-1]) if loud else (0, 0)
    return (last - first + 1) * MIX_RATE / rate


class AudioCapture:
    """Drains the program's disk-audio FIFO on a thread. The program opens the device for a sound and closes
    it once idle, so the capture is a list of device sessions, each the samples written while it was open."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path, 0o600)
        self.sessions = []   # lists of bytes chunks
        self.lock = threading.Lock()
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping:
            fd = os.open(self.path, os.O_RDONLY)  # blocks until the program opens its audio device
            chunks = []
            with self.lock:
                self.sessions.append(chunks)
            while True:
                data = os.read(fd, 65536)
                if not data:
                    break
                with self.lock:
                    chunks.append(data)
            os.close(fd)

    def stop(self):
        self.stopping = True
        try:
            fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)  # wakes the reader if it waits for a writer
            os.close(fd)
        except OSError:
            pass
        self.thread.join(timeout=2)

    def save(self, folder):
        """Keeps each device session as raw 48 kHz mono 16-bit samples, for listening after a failure."""
        with self.lock:
            blobs = [b"".join(c) for c in self.sessions]
        for i, blob in enumerate(blobs):
            with open(os.path.join(folder, "audio-%02d.s16" % i), "wb") as f:
                f.write(blob)

    def sessions_samples(self):
        with self.lock:
            blobs = [b"".join(c) for c in self.sessions]
        out = []
        for blob in blobs:
            blob = blob[:len(blob) // 2 * 2]
            out.append(struct.unpack("<%dh" % (len(blob) // 2), blob))
        return out

    def sounds(self):
        """Every sound heard so far, as its length in output frames: runs of non-zero samples, split at a
        silence of more than 150 ms (the game-over sound has silences of 70 ms inside it; the scenarios play
        sounds at least a second apart)."""
        found = []
        for samples in self.sessions_samples():
            start, last_loud, gap = None, None, int(MIX_RATE * 0.150)
            for i, s in enumerate(samples):
                if s != 0:
                    if start is None:
                        start = i
                    elif i - last_loud > gap:
                        found.append(last_loud - start + 1)
                        start = i
                    last_loud = i
            if start is not None:
                found.append(last_loud - start + 1)
        return found


class SoundBook:
    """The program's three resource sounds, told apart by their lengths."""

    def __init__(self, source):
        folder = os.path.join(source, "resources")
        self.lengths = {name: load_wav_extent(os.path.join(folder, name + ".wav"))
                        for name in ("push", "pop", "gameover")}

    def name(self, frames):
        for name, length in self.lengths.items():
            if abs(frames - length) <= MIX_RATE * 0.004:
                return name
        return "other(%.0f ms)" % (frames * 1000.0 / MIX_RATE)

    def names(self, capture):
        return [self.name(f) for f in capture.sounds()]


# ---------------------------------------------------------------------------------------------------------
# The desktop and the program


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
        return {"WAYLAND_DISPLAY": self.SOCKET, "SDL_VIDEODRIVER": "wayland", "DISPLAY": None}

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

    def tap(self, x, y):
        self.compositor.enter_pointer()
        sx, sy = self.screen_point(x, y)
        self.desktop.run("xdotool", "mousemove", "--sync", str(sx), str(sy), "sleep", "0.05", "click", "1")


# ---------------------------------------------------------------------------------------------------------
# The menu bar and the dialogs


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


def open_menu(p, which):
    """Taps a menu-bar button ("NewGame" is the first, "Tools" the second) and waits for its popup."""
    before = p.shot()
    spans = menu_bar_buttons(p.menu_bar(before))
    check(len(spans) >= 3, "expected the two menu buttons and the pause button, found spans %r" % spans)
    left, right = spans[0 if which == "NewGame" else 1]
    bar_top = p.height - p.px(MENU_BAR_HEIGHT)
    p.tap((left + right) // 2, bar_top + p.px(MENU_BAR_HEIGHT) // 2)
    # The popup opens above the bar: the rows just above the bar change over the button.
    p.wait_shot(lambda img: img.crop(left, bar_top - 12, right, bar_top).data
                != before.crop(left, bar_top - 12, right, bar_top).data, 5, "the %s popup" % which)


def choose(p, which, mnemonic):
    """Chooses a menu item by its underlined letter, as the popup's keyboard handling allows."""
    log("menu %s, item %r" % (which, mnemonic))
    open_menu(p, which)
    p.keys(mnemonic)


def tap_pause(p):
    bar = p.menu_bar(p.shot())
    left, right = pause_button_span(bar)
    p.tap((left + right) // 2, p.height - p.px(MENU_BAR_HEIGHT) // 2)


def wait_dialog(p, timeout=5):
    img = p.wait_shot(lambda img: find_caption(img, p.px(TASKBAR_HEIGHT)), timeout, "a dialog's title bar")
    return find_caption(img, p.px(TASKBAR_HEIGHT)), img


def wait_no_dialog(p, timeout=5):
    p.wait_shot(lambda img: not find_caption(img, p.px(TASKBAR_HEIGHT)), timeout, "the dialog to close")


def tap_caption_ok(p, caption):
    """The caption's OK button stands left of the close box at the right end of the title bar."""
    left, top, right, bottom = caption
    p.tap(right - p.px(22) - p.px(14), (top + bottom) // 2)


def set_play_time(session, p, hours, minutes, via_caption_ok=True):
    """Opens "&Set play time", enters the time and confirms; the minutes field has the focus first."""
    choose(p, "Tools", "s")
    caption, _ = wait_dialog(p)
    p.keys("End", "BackSpace", "BackSpace", "BackSpace")
    p.type(str(minutes))
    p.keys("Tab", "End", "BackSpace", "BackSpace", "BackSpace")
    p.type(str(hours))
    if via_caption_ok:
        tap_caption_ok(p, caption)
    else:
        p.keys("Return")
    wait_no_dialog(p)


def new_setup_game(p):
    choose(p, "NewGame", "p")


# ---------------------------------------------------------------------------------------------------------
# Watching the clock


class ClockWatch:
    """Screenshots the board continually and counts the changes of each side's time: the clock shows whole
    seconds, so each change is one second charged."""

    def __init__(self, p):
        self.p = p
        self.unseen = 0   # of the last watch: seconds that may have passed unseen between two shots
        self.longest = 0.0

    def sample(self):
        img = self.p.shot()
        state = {s: self.p.time_region(img, s).data for s in ("A", "B")}
        status = {s: self.p.status_region(img, s).data for s in ("A", "B")}
        return img, state, status

    def watch(self, seconds, stop=None):
        """Samples for `seconds` (or until `stop(img)` holds); returns the changes per side, the number of
        samples in which each side's status line differed from the one before, the last shot and the time."""
        changes = {"A": 0, "B": 0}
        status_changes = {"A": 0, "B": 0}
        begin = time.monotonic()
        img, state, status = self.sample()
        taken = time.monotonic()
        self.unseen, self.longest = 0, 0.0
        while time.monotonic() - begin < seconds:
            time.sleep(0.05)
            img2, state2, status2 = self.sample()
            # On a loaded machine shots may come more than a second apart, and a change can hide in between.
            now = time.monotonic()
            self.longest = max(self.longest, now - taken)
            self.unseen += int((now - taken) // 0.9)
            taken = now
            for s in ("A", "B"):
                if state2[s] != state[s]:
                    changes[s] += 1
                if status2[s] != status[s]:
                    status_changes[s] += 1
            img, state, status = img2, state2, status2
            if stop and stop(img):
                break
        return changes, status_changes, img, time.monotonic() - begin


def start_tap(p):
    """The start tap on side B's half. Side A's clock shows its full time in black until its first second
    is charged (1 to 1.25 s later): its '0' and ':' are learnt from that picture, in side A's colours, for
    recognising "0:00:00" at the end. Returns them and the moment of the tap."""
    b = p.half("B")
    tapped = time.monotonic()
    p.tap(p.width // 2, (b[1] + b[3]) // 2)
    img = p.wait_shot(lambda img: len(p.time_glyphs(img, "A")) == 7, 1.0, "side A's time to turn black")
    g = p.time_glyphs(img, "A")
    zero, colon = g[0], g[1]
    check(all(same_glyph(g[i], zero) for i in (2, 5, 6)) and same_glyph(g[4], colon)
          and not same_glyph(g[3], zero), "side A's time at the start is not 0:0N:00")
    return zero, colon, tapped


def hand_over(p, to_side):
    """The running side taps its own half; returns once the board shows `to_side` running (its time black,
    the other's grey)."""
    other = "A" if to_side == "B" else "B"
    top = p.half(other)
    p.tap(p.width // 2, (top[1] + top[3]) // 2)
    p.wait_shot(lambda img: len(p.time_glyphs(img, to_side)) == 7 and not p.time_glyphs(img, other), 3,
                "side %s's clock to run" % to_side)


def wait_board_still(p, timeout=5):
    """A screenshot of the board at rest: the same as the one before it, so that no frame still on its way
    (a repaint, the compositor's) is taken for the board's picture."""
    last = [None]

    def still(img):
        same, last[0] = img.data == (last[0].data if last[0] else None), img
        return same
    return p.wait_shot(still, timeout, "the board to stand still")


def shows_glyphs(p, img, side, expected):
    g = p.time_glyphs(img, side)
    return len(g) == len(expected) and all(same_glyph(a, b) for a, b in zip(g, expected))


def read_clock_glyphs(p, img, side):
    g = p.time_glyphs(img, side)
    check(len(g) == 7, "side %s's time is not seven characters h:mm:ss (found %d)" % (side, len(g)))
    return g


# ---------------------------------------------------------------------------------------------------------
# Scenarios


def scenario_whole_game(session):
    """A 1-minute game played to its end: the play time set through the dialog, the game started with
    "&Play Setup Game", both sides moving, a pause and a resume, the game-over state and its sound."""
    p = session.start_and_wait_board()
    first = wait_board_still(p)
    session.keep(first, "start")
    five = read_clock_glyphs(p, first, "B")  # the running side before the first tap is B, drawn in black

    set_play_time(session, p, 0, 1)
    check(session.stored("PlayTime") == 1, "the play time was not stored as 1 minute: %r" % session.stored("PlayTime"))
    # The dialog does not touch the game in progress: still 0:05:00, once the frames after the dialog have
    # reached the screen (on a loaded machine they may come some time after its title bar has gone).
    try:
        p.wait_shot(lambda img: shows_glyphs(p, img, "B", five), 5, "side B's time as before the dialog")
    except CheckFailed:
        session.keep(p.shot(), "dialog-closed")
        raise CheckFailed("the dialog changed the game in progress")

    new_setup_game(p)
    def shows_new_time(img):
        g = p.time_glyphs(img, "B")
        return len(g) == 7 and not same_glyph(g[3], five[3])
    one = p.wait_shot(shows_new_time, 5, "the board to show the new play time")
    session.keep(one, "one-minute")
    g = read_clock_glyphs(p, one, "B")
    check(all(same_glyph(g[i], g[0]) for i in (2, 5, 6)) and same_glyph(g[4], g[1]),
          "side B does not show 0:01:00")
    for i in (0, 1, 2, 4, 5, 6):
        check(same_glyph(g[i], five[i]), "only the minutes' digit should differ between 0:05:00 and 0:01:00")

    # A tap on side A's half before the start does nothing.
    a_top = p.half("A")
    p.tap(120, (a_top[1] + a_top[3]) // 2)
    changes, _, _, _ = ClockWatch(p).watch(1.5)
    check(changes == {"A": 0, "B": 0}, "a tap on side A's half started the game: %r" % changes)

    # The start tap on side B's half starts side A's clock with the push sound.
    b = p.half("B")
    played_before = len(session.audio.sounds())
    zero, colon, t_a1 = start_tap(p)
    watch = ClockWatch(p)
    changes, status_changes, img, spent = watch.watch(5.0 - (time.monotonic() - t_a1))
    session.keep(img, "a-running")
    log("side A ran %.2f s: changes %r, status changes %r" % (spent, changes, status_changes))
    check(changes["B"] == 0, "side B's time changed while side A ran")
    check(spent - 1.5 - watch.unseen <= changes["A"] <= spent + 1.5,
          "side A's clock changed %d times in %.1f s" % (changes["A"], spent))
    check(status_changes["A"] >= 3, "the move number is not typed out in side A's half")
    wait_for(lambda: session.sounds.names(session.audio)[played_before:played_before + 1] == ["push"], 3,
             "the push sound of the start tap")
    a_run = time.monotonic() - t_a1

    # Side A taps its half: side B's clock runs, with the pop sound.
    t_b = time.monotonic()
    hand_over(p, "B")
    changes, status_changes, img, spent = watch.watch(4.0)
    session.keep(img, "b-running")
    log("side B ran %.2f s: changes %r" % (spent, changes))
    check(changes["A"] == 0, "side A's time changed while side B ran")
    check(spent - 1.5 - watch.unseen <= changes["B"] <= spent + 1.5,
          "side B's clock changed %d times in %.1f s" % (changes["B"], spent))
    check(status_changes["B"] >= 3, "the move number is not typed out in side B's half")
    wait_for(lambda: "pop" in session.sounds.names(session.audio)[played_before:], 3, "the pop sound")

    # A pause freezes side B's clock and the status line; taps do nothing meanwhile.
    before_pause = p.shot()
    heard = len(session.audio.sounds())
    tap_pause(p)
    wait_for(lambda: len(session.audio.sounds()) > heard, 3, "the sound of the pause")
    # The status line is drawn right after the sound starts: wait until it shows, standing still.
    last = [None]

    def status_stands(img):
        region = p.status_region(img, "B").data
        same, last[0] = region == last[0], region
        return same
    p.wait_shot(status_stands, 3, "the status line to stand still")
    p.tap(120, (b[1] + b[3]) // 2)
    changes, status_changes, paused_img, spent = watch.watch(3.0)
    session.keep(paused_img, "paused")
    log("paused %.2f s: changes %r, status %r" % (spent, changes, status_changes))
    check(changes == {"A": 0, "B": 0}, "a clock moved during the pause: %r" % changes)
    check(p.time_region(paused_img, "A").data == p.time_region(before_pause, "A").data,
          "side A's time changed when the pause began")
    check(any(any(row) for row in p.status_region(paused_img, "B").ink_mask()), "no status text while paused")
    check(status_changes == {"A": 0, "B": 0}, "the status line changed during the pause")

    # Resumed: side B's clock moves again.
    heard = len(session.audio.sounds())
    tap_pause(p)
    wait_for(lambda: len(session.audio.sounds()) > heard, 3, "the sound of the resume")
    changes, _, img, spent = watch.watch(2.5)
    check(changes["B"] >= 1 and changes["A"] == 0, "side B's clock did not resume: %r" % changes)
    b_run = time.monotonic() - t_b

    # Side B hands over to side A, whose clock now runs out.
    t_a2 = time.monotonic()
    sounds_before_end = len(session.audio.sounds())
    hand_over(p, "A")

    changes, status_changes, img, spent = watch.watch(75.0, stop=lambda img: False if time.monotonic() - t_a2 < 50
                                                      else _all_zero(p, img, zero, colon))
    over_at = time.monotonic()
    a_total = a_run + (over_at - t_a2)
    session.keep(img, "game-over")
    log("side A's second turn %.2f s, side A in all %.2f s, B %.2f s" % (over_at - t_a2, a_total, b_run))
    check(_all_zero(p, img, zero, colon), "side A's clock did not reach 0:00:00")
    # A's 60 s are charged in whole seconds; each turn's unfinished second is charged to nobody.
    check(59.0 <= a_total <= 63.5 + watch.longest, "side A's minute lasted %.1f s of real time" % a_total)

    # The game-over sound plays once.
    wait_for(lambda: session.sounds.names(session.audio)[sounds_before_end:].count("gameover") == 1, 20,
             "the game-over sound")

    # Over: the clocks stand, the status line stands, taps change nothing and play nothing.
    sounds_now = len(session.audio.sounds())
    p.tap(120, (a_top[1] + a_top[3]) // 2)
    p.tap(120, (b[1] + b[3]) // 2)
    changes, status_changes, final, spent = watch.watch(2.5)
    session.keep(final, "after-game-over")
    check(changes == {"A": 0, "B": 0}, "a clock changed after the game was over: %r" % changes)
    check(status_changes["A"] == 0, "the status line does not stand still after the game is over")
    check(any(any(row) for row in p.status_region(final, "A").ink_mask()), "no status text in the losing side's half")
    time.sleep(0.5)
    check(len(session.audio.sounds()) == sounds_now, "a tap after the game's end played a sound")
    names = session.sounds.names(session.audio)
    log("sounds heard:", names)
    # Start tap, A to B, the pause's and the resume's own sounds, B to A, the end.
    check(len(names) == 6 and names[:2] == ["push", "pop"] and names[4:] == ["push", "gameover"]
          and all(n.startswith("other") for n in names[2:4]) and names[2] != names[3],
          "the sounds of the game were %r" % names)
    p.check_alive()


def scenario_increment_game(session):
    """A 1-minute game with a 10-s Fischer increment, set up through the "Time &control..." dialog and played to
    its end: side A presses once, so its clock runs out 70 s after the start tap, counted to the millisecond."""
    p = session.start_and_wait_board()
    choose(p, "Tools", "c")
    caption, img = wait_dialog(p)
    session.keep(img, "time-control")
    left, top, right, bottom = caption
    # The template's units are 1.5 pixels at 96 dpi; its client area starts below the caption, inside a
    # 3-pixel frame. Fischer is the second mode button (72, 12, 60 x 10), the increment field at (74, 68).
    client_left = left + 3

    def unit(x, y):
        return client_left + int(x * 1.5), bottom + int(y * 1.5)
    # The minutes of side A have the focus: 1 minute.
    p.keys("End", "BackSpace", "BackSpace", "BackSpace")
    p.type("1")
    p.tap(*unit(100, 17))
    p.tap(*unit(81, 74))
    p.keys("End", "BackSpace", "BackSpace", "BackSpace")
    p.type("10")
    session.keep(p.shot(), "time-control-filled")
    tap_caption_ok(p, caption)
    wait_no_dialog(p)
    for name, value in (("TimeControl", 1), ("PlayTime", 1), ("IncrementSeconds", 10), ("PlayTimeB", 0)):
        check(session.stored(name) == value, "%s was stored as %r, not %r" % (name, session.stored(name), value))

    new_setup_game(p)
    def shows_one_minute(img):
        g = p.time_glyphs(img, "B")
        return len(g) == 7 and not same_glyph(g[3], g[0])
    img = p.wait_shot(shows_one_minute, 5, "the board to show the new control")
    session.keep(img, "increment-ready")

    zero, colon, t_a1 = start_tap(p)
    watch = ClockWatch(p)
    watch.watch(3.0 - (time.monotonic() - t_a1))
    # Side A's press: its clock gains 10 s, side B's runs.
    a_run = time.monotonic() - t_a1
    hand_over(p, "B")
    watch.watch(2.0)
    t_a2 = time.monotonic()
    hand_over(p, "A")
    _, _, img, _ = watch.watch(90.0, stop=lambda img: time.monotonic() - t_a2 > 55 and _all_zero(p, img, zero, colon))
    over_at = time.monotonic()
    session.keep(img, "increment-over")
    check(_all_zero(p, img, zero, colon), "side A's clock did not reach 0:00:00")
    a_total = a_run + (over_at - t_a2)
    log("side A ran %.2f s in all" % a_total)
    # 60 s and one increment of 10 s; the start tap gains nothing and time is charged to the millisecond.
    check(69.0 <= a_total <= 71.0 + watch.longest, "side A's 60 + 10 s lasted %.1f s of real time" % a_total)
    check(any(any(row) for row in p.status_region(img, "A").ink_mask()), "no status text at the game's end")
    p.check_alive()


def _record_game(session, p):
    """Three presses, Ctrl+Z, a press: returns the moments of the presses that stand."""
    b = p.half("B")
    p.tap(p.width // 2, (b[1] + b[3]) // 2)
    t_start = time.monotonic()
    p.wait_shot(lambda img: len(p.time_glyphs(img, "A")) == 7 and not p.time_glyphs(img, "B"), 3,
                "side A's clock to run")
    time.sleep(1.0)
    t_a = time.monotonic()
    hand_over(p, "B")
    time.sleep(1.0)
    hand_over(p, "A")
    time.sleep(0.5)
    # Ctrl+Z takes back side B's press: side B is on move again.
    p.keys("ctrl+z")
    p.wait_shot(lambda img: len(p.time_glyphs(img, "B")) == 7 and not p.time_glyphs(img, "A"), 3,
                "side B's clock to run again after the undo")
    time.sleep(0.5)
    t_b = time.monotonic()
    hand_over(p, "A")
    time.sleep(0.5)
    return t_start, t_a, t_b


def scenario_game_record(session):
    """A game's record: three presses, Ctrl+Z, a press, the program ended with SIGTERM (which takes the Exit
    path), the record read back."""
    games = os.path.join(session.desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    p = session.start_and_wait_board()
    t_start, t_a, t_b = _record_game(session, p)
    signalled = time.monotonic()
    p.process.send_signal(signal.SIGTERM)
    try:
        code = p.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise CheckFailed("SIGTERM did not end the program within 5 s")
    log("after SIGTERM: %r in %.2f s" % (code, time.monotonic() - signalled))
    check(code == 0, "the program ended with exit code %r" % code)
    records = sorted(n for n in os.listdir(games) if n.endswith(".csv"))
    check(len(records) == 1, "expected one record, found %r" % records)
    check(re.match(r"\d{4}-\d{2}-\d{2}_\d{6}\.csv$", records[0]), "the record's name %r is no start time" % records[0])
    with open(os.path.join(games, records[0]), encoding="utf-8") as f:
        lines = f.read().split("\n")
    log("record:", lines)
    check(lines[0] == "Pendrall game record", "the record's first line is %r" % lines[0])
    check("Result,unfinished" in lines, "the record does not say the game was unfinished")
    body = lines[lines.index("Move,Side,Used,Left,Note") + 1:]
    check(body[-1] == "", "the record does not end with a line break")
    every = [row.split(",") for row in body[:-1]]
    # The undone press stays where it was made, marked; the presses that stand are the others.
    check([r[:2] + [r[4]] for r in every if r[4] == "undone"] == [["1", "B", "undone"]] and every[2][4] == "undone",
          "the undone press is not marked in its place: %r" % every)
    rows = [r for r in every if r[4] != "undone"]
    check([r[:2] for r in rows] == [["0", "B"], ["1", "A"], ["1", "B"]],
          "the presses that stand in the record are %r" % rows)
    check(rows[0][4] == "start" and rows[1][4] == "" and rows[2][4] == "", "notes %r" % [r[4] for r in rows])

    def seconds(text):
        h, m, s = text.split(":")
        return int(h) * 3600 + int(m) * 60 + float(s)
    used_a, used_b = seconds(rows[1][2]), seconds(rows[2][2])
    # Side B's move ran from its start, through the undone press, to its last press.
    check(abs(used_a - (t_a - t_start)) < 0.6, "side A's move took %.3f s, the record says %.3f" % (t_a - t_start, used_a))
    check(1.8 < used_b < 3.5, "side B's move (1 s, 0.5 s undone, 0.5 s) is recorded as %.3f s" % used_b)
    check(abs(seconds(rows[1][3]) - (300 - used_a)) < 1.01, "side A's time left %r" % rows[1][3])
    check(all(re.match(r"\d+:\d{2}:\d{2}\.\d{3}$", r[2]) and re.match(r"\d+:\d{2}:\d{2}\.\d{3}$", r[3])
              for r in rows), "the times are not h:mm:ss.mmm: %r" % rows)


def _all_zero(p, img, zero, colon):
    g = p.time_glyphs(img, "A")
    return (len(g) == 7 and all(same_glyph(g[i], zero) for i in (0, 2, 3, 5, 6))
            and same_glyph(g[1], colon) and same_glyph(g[4], colon))


def run_down_side_a(session, p, watch):
    """Starts a game with the start tap and lets side A's minute run out; returns the shot of its end."""
    zero, colon, start = start_tap(p)
    _, _, img, _ = watch.watch(80.0, stop=lambda img: time.monotonic() - start > 50 and _all_zero(p, img, zero, colon))
    check(_all_zero(p, img, zero, colon), "side A's clock did not run out")
    log("side A ran out after %.2f s" % (time.monotonic() - start))
    return img


def scenario_options_sound(session):
    """The Options dialog's "Disable Game Over sound": checked during a game, that game still sounds its end
    and the next game is silent; Cancel stores nothing; the stored state is what the dialog shows."""
    p = session.start_and_wait_board()
    check(session.stored("DisableGameOverSound") is None, "a fresh run already has stored options")
    set_play_time(session, p, 0, 1, via_caption_ok=False)
    new_setup_game(p)
    p.wait_shot(lambda img: session.stored("PlayTime") == 1, 5, "the play time to be stored")
    watch = ClockWatch(p)

    # Game 1 starts; the option is switched on while it runs.
    zero, colon, start = start_tap(p)
    choose(p, "Tools", "o")
    wait_dialog(p)
    # The first check box has the focus; Tab goes to the second, Space checks it, Enter confirms.
    p.keys("Tab", "space", "Return")
    wait_no_dialog(p)
    check(session.stored("DisableGameOverSound") == 1, "the option was not stored")
    check(session.stored("DisablePowerSave") == 0, "OK did not store the other option as 0")

    # The clock kept running behind the dialog.
    changes, _, _, spent = watch.watch(2.0)
    check(changes["A"] >= 1, "side A's clock stopped behind the dialog")

    # Cancel after changing both boxes stores nothing.
    choose(p, "Tools", "o")
    wait_dialog(p)
    p.keys("space", "Tab", "space", "Escape")
    wait_no_dialog(p)
    check(session.stored("DisableGameOverSound") == 1 and session.stored("DisablePowerSave") == 0,
          "Cancel changed the stored options")
    # Reopened, the dialog shows the stored state: OK without a change keeps it.
    choose(p, "Tools", "o")
    wait_dialog(p)
    p.keys("Return")
    wait_no_dialog(p)
    check(session.stored("DisableGameOverSound") == 1 and session.stored("DisablePowerSave") == 0,
          "the dialog did not show the stored options")

    # Game 1 ends with its sound: the option counts from the next game on.
    before = session.sounds.names(session.audio).count("gameover")
    _, _, img, _ = watch.watch(80.0, stop=lambda img: time.monotonic() - start > 50 and _all_zero(p, img, zero, colon))
    check(_all_zero(p, img, zero, colon), "game 1 did not end")
    session.keep(img, "game1-over")
    wait_for(lambda: session.sounds.names(session.audio).count("gameover") == before + 1, 20,
             "game 1's game-over sound")

    # Game 2 is silent at its end.
    new_setup_game(p)
    p.wait_shot(lambda img: not _all_zero(p, img, zero, colon), 5, "the new game's board")
    img = run_down_side_a(session, p, watch)
    session.keep(img, "game2-over")
    time.sleep(3.0)  # the game-over sound would have started within a tick and last 2.5 s
    names = session.sounds.names(session.audio)
    check(names.count("gameover") == before + 1, "game 2 played the game-over sound: %r" % names)
    p.check_alive()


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
    """On Wayland the screen reaches the compositor in shared-memory buffers on a sub-surface of the program's
    window, each commit damaging what changed: a running clock damages its digits, not the whole window, and
    the window's own surface, where SDL damages everything at each frame, is not committed at every tick. Full
    screen, the screen stands in the middle of the window, where taps find it. No renderer runs beside it, so
    the program keeps to its one thread."""
    if not session.compositor:
        raise Skipped("a Wayland scenario: run it with --wayland")
    p = session.start_and_wait_board(extra_env={"WAYLAND_DEBUG": "client"})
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
    screen = re.search(r"get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+), wl_surface@%s\)"
                       % window.group(1), trace)
    check(screen, "the screen has no sub-surface of the window")
    surface = screen.group(1)
    # wl_shm's format 1 is XRGB8888, the screen's own pixels.
    shared = {m.group(1): (int(m.group(2)), int(m.group(3))) for m in re.finditer(
        r"wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@(\d+), 0, (\d+), (\d+), \d+, 1\)", trace)}
    attached = re.findall(r"wl_surface@%s\.attach\(wl_buffer@(\d+), 0, 0\)" % surface, trace)
    log("%d commits of buffers %s" % (len(attached), sorted(set(attached))))
    check(len(attached) >= 8 and all(b in shared for b in attached),
          "the screen's buffers are not shared-memory ones of its format: %r of %r" % (attached, shared))
    width, height = shared[attached[0]]
    damaged = [tuple(map(int, d)) for d in re.findall(
        r"wl_surface@%s\.damage(?:_buffer)?\((\d+), (\d+), (\d+), (\d+)\)" % surface, trace)]
    small = [d for d in damaged if d[2] * d[3] * 8 <= width * height]
    check(small, "no commit damaged less than an eighth of the %dx%d screen: %r" % (width, height, damaged[:8]))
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


def check_no_instance_left(session):
    folder = os.path.join(session.desktop.runtime, "pendrall")
    left = [n for n in (os.listdir(folder) if os.path.isdir(folder) else []) if n.endswith(".sock")]
    check(not left, "the single-instance socket was left behind: %r" % left)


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


def scenario_record_interrupted(session):
    """A game's record when the program is killed with SIGKILL mid-game: every press made is in the hidden
    journal; the next start finishes it under the game's start time, marked interrupted, and says so."""
    games = os.path.join(session.desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    p = session.start_and_wait_board()
    _record_game(session, p)
    p.process.send_signal(signal.SIGKILL)
    p.wait_exit(5)
    left = sorted(os.listdir(games))
    log("after SIGKILL:", left)
    check(not [n for n in left if n.endswith(".csv")], "a killed run finished a record: %r" % left)
    check(any(n.startswith(".") and n.endswith(".writing") for n in left), "no journal of the game: %r" % left)

    again = session.start_and_wait_board("pendrall-2")
    records = wait_for(lambda: sorted(n for n in os.listdir(games) if n.endswith(".csv")) or None, 10,
                       "the next start to finish the record")
    check(len(records) == 1 and re.match(r"\d{4}-\d{2}-\d{2}_\d{6}\.csv$", records[0]),
          "expected one record named by its start time, found %r" % records)
    check(not [n for n in os.listdir(games) if n.startswith(".")], "hidden files left: %r" % os.listdir(games))
    with open(os.path.join(games, records[0]), encoding="utf-8") as f:
        lines = f.read().split("\n")
    log("record:", lines)
    check(lines[0] == "Pendrall game record" and "Result,interrupted" in lines,
          "the record is not marked interrupted: %r" % lines[:9])
    check(lines[1].replace("-", "").replace(":", "").replace(" ", "_")[8:] == records[0][:-4].replace("-", ""),
          "the record's name %r is not its start time %r" % (records[0], lines[1]))
    body = lines[lines.index("Move,Side,Used,Left,Note") + 1:]
    check(body[-1] == "", "the record does not end with a line break")
    rows = [row.split(",") for row in body[:-1]]
    check([r[:2] + [r[4]] for r in rows] == [["0", "B", "start"], ["1", "A", ""], ["1", "B", "undone"],
                                              ["1", "B", ""]], "the presses in the record are %r" % rows)
    check("kept the game record" in again.stderr(), "the next start did not say it kept the record: %r"
          % again.stderr())
    again.process.send_signal(signal.SIGTERM)
    check(again.wait_exit(5) == 0, "the next start did not end with exit code 0")
    check(sorted(n for n in os.listdir(games) if n.endswith(".csv")) == records,
          "a run without a game added a record: %r" % os.listdir(games))


# ---------------------------------------------------------------------------------------------------------
# Losing the X connection or the window, and the window's memory shared with the X server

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


def games_recorded(desktop):
    folder = os.path.join(desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    return sorted(n for n in os.listdir(folder) if n.endswith(".csv")) if os.path.isdir(folder) else []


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


def scenario_time_control_digits(session):
    """The Time control dialog's fields take the digits their ranges need, typed through the desktop's keyboard:
    120 minutes for side A, a 600-s increment, a second stage after 456 moves of 150 minutes."""
    p = session.start_and_wait_board()
    choose(p, "Tools", "c")
    caption, _ = wait_dialog(p)
    left, top, right, bottom = caption
    # Dialog units are 1.5 pixels at 96 dpi; the client area starts below the caption inside a 3-pixel frame.

    def tap_unit(x, y):
        p.tap(left + 3 + int(x * 1.5), bottom + int(y * 1.5))

    def retype(text):
        p.keys("End", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
        p.type(text)
    # The minutes of side A have the focus first; its hours go to 0.
    retype("120")
    tap_unit(42, 46)
    retype("0")
    for (x, y), text in (((82, 74), "600"), ((58, 88), "456"), ((107, 88), "150")):
        tap_unit(x, y)
        retype(text)
    session.keep(p.shot(), "time-control-digits")
    tap_caption_ok(p, caption)
    wait_no_dialog(p)
    for name, value in (("PlayTime", 120), ("IncrementSeconds", 600), ("Stage2Moves", 456),
                        ("Stage2Minutes", 150)):
        check(session.stored(name) == value, "%s was stored as %r, not %r" % (name, session.stored(name), value))
    p.check_alive()


SCENARIOS = {
    "window_sizes": scenario_window_sizes,
    "quiet_pointer": scenario_quiet_pointer,
    "whole_game": scenario_whole_game,
    "options_sound": scenario_options_sound,
    "second_instance": scenario_second_instance,
    "exit_alt_f4": scenario_exit_alt_f4,
    "exit_menu": scenario_exit_menu,
    "corrupt_settings": scenario_corrupt_settings,
    "hostile_files": scenario_hostile_files,
    "layouts": scenario_layouts,
    "crisp_default": scenario_crisp_default,
    "increment_game": scenario_increment_game,
    "game_record": scenario_game_record,
    "record_interrupted": scenario_record_interrupted,
    "signals": scenario_signals,
    "idle_inhibit": scenario_idle_inhibit,
    "identity": scenario_identity,
    "idle_protocol": scenario_idle_protocol,
    "shared_buffers": scenario_shared_buffers,
    "x_connection_lost": scenario_x_connection_lost,
    "private_window_memory": scenario_private_window_memory,
    "held_settings_lock": scenario_held_settings_lock,
    "time_control_digits": scenario_time_control_digits,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wayland", action="store_true",
                        help="run the program as a Wayland client of weston on the scenario's Xvfb")
    parser.add_argument("--without-shared-memory", action="store_true",
                        help="the scenario's Xvfb without its shared-memory extension")
    parser.add_argument("--separate-ipc", action="store_true",
                        help="the scenario's Xvfb in an IPC namespace of its own, where the program's memory is not")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    if args.separate_ipc and subprocess.run(["unshare", "--ipc", "true"], capture_output=True).returncode != 0:
        print("skipped: unshare --ipc cannot run here (it needs root or user namespaces)")
        return SKIP
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The magnified 480 x 640 screen needs a taller desktop.
    tall = ("exit_menu", "crisp_default", "window_sizes", "private_window_memory")
    session = Session(args, 1100, 1400) if args.scenario in tall else Session(args)
    try:
        if args.wayland:
            session.compositor = Weston(session.desktop)
        SCENARIOS[args.scenario](session)
    except Skipped as reason:
        print("skipped: %s" % reason)
        return SKIP
    except CheckFailed as failure:
        for prog in session.programs:
            if prog.window:
                try:
                    session.keep(prog.shot(), "failure")
                except Exception:
                    pass
        print("FAILED: %s\n(screenshots and logs in %s)" % (failure, args.work), flush=True)
        print("sounds heard: %r" % session.sounds.names(session.audio))
        session.audio.save(args.work)
        for prog in session.programs:
            err = prog.stderr()
            if err:
                print("%s stderr:\n%s" % (prog.name, err))
        return 1
    finally:
        session.close()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
