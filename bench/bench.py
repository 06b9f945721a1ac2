#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Side-by-side benchmark: Pendrall beside xclock, each measured from /proc over the same 60 s.

Runs at once, each in its own place on one 2000 x 1200 desktop:
  xclock            xclock -update 1, the desktop clock a user might pick instead
  Xft floor         xft_floor: a plain Xlib + Xft program that wakes every 250 ms and draws the seven-character
                    time in a 40-pixel bold face, the least any program ticking like a game can cost here
  waiting           Pendrall after start-up, waiting for its first tap
  game              Pendrall with a running game
  game 720x960@288  Pendrall with a running game on the 720 x 960, 288 dpi screen
and, each on an Xvfb of its own so that no pointer crosses another's window, games tapped every 2 s on
alternating halves:
  tapped game       its clicks through SDL's dummy audio driver
  tapped, server    its clicks through the desktop's sound server: Debian's pipewire, wireplumber and
                    pipewire-pulse with a null sink and no device monitors, started by the benchmark under a
                    runtime folder and session bus of its own (tests/support/sound_server.py); the server's CPU is
                    measured beside the game's. Left out, with the reason, where the server is missing.
  game on Wayland   Pendrall with a running game as a Wayland client of weston (X11 backend, pixman
                    rendering) on the same Xvfb, presenting through shared-memory buffers; weston's own
                    figures are shown beside it. Left out, with the reason, where weston is missing or cannot
                    run.
Every Pendrall has its own HOME and XDG folders (one instance each) and, apart from the server's tapped game,
SDL's dummy audio driver. Each program is started through first_frame, which times exec to first frame on the screen.
After the start taps the benchmark waits until every game has closed its audio device again (SDL's audio
thread ends with it), so that the 60 s show the steady state. Before all of them, one Pendrall is started
and stopped 10 times on the idle desktop for the median time to its first frame.
The Wayland game has no first-frame time (weston places its window where it likes) and one target, its peak
RSS beside the X11 game's; its row shows what the Wayland present path costs beside the X11 game's.

Per program: CPU milliseconds per minute and context switches per second (voluntary and involuntary, summed
over all threads, /proc/PID/task/*; the tapped game's audio threads, which come and go, are followed every
5 ms), peak RSS (VmHWM), steady RSS (VmRSS at the end), threads (for the tapped game the most seen just before
a tap, when no sound plays), first frame. --markdown FILE also writes the table of figures and targets as
Markdown, as the README shows it.

usage: bench.py --binary build/pendrall --first-frame build/bench/pendrall_first_frame
                --xft-floor build/bench/pendrall_xft_floor [--seconds 60] [--markdown FILE]
Exit status 0 when every target is met, 1 when one is missed, 2 when the benchmark could not run.
"""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import statistics
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import xvfb  # noqa: E402  the shared Xvfb starter
import sound_server  # noqa: E402  the shared private sound server

SIDE_A = 0xDAC87E     # side A's colour (218, 200, 126) as a 24-bit root-window pixel
DESKTOP = (2000, 1200)
TASKBAR = 26
STRIP = 26

MIB = 1024.0 * 1024.0
FIRST_FRAME_RUNS = 10
TAP_PERIOD_S = 2.0
TITLE_STRIP = (0, 40, 120)  # the colour of the program's own title strip along the top of its screen
WESTON_AT = (1260, 0)        # weston's output window, right of the 720 x 960 game
WESTON_SIZE = (500, 420)

# Figures against fixed limits: (case, figure, limit, text).
TARGETS = [
    ("game", "cs", 8.5, "at most 8.5 context switches per second"),
    ("game", "hwm_mib", 14.0, "peak RSS at most 14 MiB"),
    ("game", "threads", 1, "one thread"),
    ("waiting", "cpu", 0.1, "no CPU while waiting for the first tap (under 0.1 ms per minute)"),
    ("waiting", "cs", 0.2, "at most one context switch every 5 seconds"),
    ("waiting", "threads", 1, "one thread"),
    ("tapped game", "threads", 1, "one thread while no sound plays"),
    ("tapped, server", "cs", 12.0, "at most 12 context switches per second"),
    ("tapped, server", "threads", 1, "one thread while no sound plays"),
    ("tapped, server", "click_ms", 8.0, "game + server at most 8 ms of CPU per click"),
    ("first frame", "first_ms", 40.0, "first frame, median of %d starts, within 40 ms" % FIRST_FRAME_RUNS),
]
# Figures against another program's: (case, figure, other case, ratio, text).
RATIOS = [
    ("game", "cpu", "Xft floor", 1.25, "CPU per minute within 1.25 times the Xft floor's"),
    ("game", "hwm_mib", "xclock", 1.6, "peak RSS within 1.6 times xclock's"),
    ("tapped game", "cpu", "game", 1.6, "CPU per minute within 1.6 times the untapped game's"),
    ("game 720x960@288", "cpu", "game", 1.5, "CPU per minute within 1.5 times the 240x320 game's"),
    # Under weston libdecor's plugin, where installed, draws the title bar (cairo, pango, GLib and a font).
    ("game on Wayland", "hwm_mib", "game", 1.3, "peak RSS within 1.3 times the X11 game's"),
]


def fail(message):
    print("bench: " + message, file=sys.stderr)
    sys.exit(2)


def start_xvfb(work, name="xvfb"):
    try:
        return xvfb.start(DESKTOP[0], DESKTOP[1], os.path.join(work, name + ".log"))
    except xvfb.XvfbError as e:
        fail(str(e))


class Program:
    def __init__(self, name, argv, env, probe, colour, work):
        self.name = name
        self.env = env
        log = open(os.path.join(work, name.replace(" ", "_") + ".stderr"), "wb")
        if probe is None:
            # No pixel to watch: started directly, without a first-frame time.
            self.helper = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=log)
            self.pid, self.first_ms = self.helper.pid, None
            return
        self.helper = subprocess.Popen([ARGS.first_frame, str(probe[0]), str(probe[1]), colour, "5000", "--"] + argv,
                                       env=env, stdout=subprocess.PIPE, stderr=log)
        self.first_ms = None
        self.pid = None
        for _ in range(2):
            line = self.helper.stdout.readline().decode()
            if not line:
                fail("%s: first_frame gave no answer (see %s)" % (name, log.name))
            key, value = line.split()
            if key == "first_frame_ms":
                self.first_ms = float(value)
            elif key == "pid":
                self.pid = int(value)
        if self.first_ms is None or self.first_ms < 0:
            fail("%s showed no first frame within 5 s" % name)

    def window(self, display_env):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)], env=display_env,
                             capture_output=True).stdout.split()
        return out[0].decode() if out else None

    def stop(self):
        try:
            os.kill(self.pid, 15)
        except ProcessLookupError:
            pass
        try:
            self.helper.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.kill(self.pid, 9)
            except ProcessLookupError:
                pass
            self.helper.wait()


def read_status(pid):
    with open("/proc/%d/status" % pid) as f:
        text = f.read()
    def kb(field):
        m = re.search(r"^%s:\s+(\d+)" % field, text, re.M)
        return int(m.group(1)) if m else 0
    return {"hwm_kb": kb("VmHWM"), "rss_kb": kb("VmRSS"), "threads": kb("Threads")}


def sample(pid):
    """CPU nanoseconds and context switches summed over the process's threads, and the thread ids."""
    cpu_ns, switches, tids = 0, 0, []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                cpu_ns += int(f.read().split()[0])
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                text = f.read()
            switches += sum(int(v) for v in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)", text, re.M))
            tids.append(tid)
        except OSError:
            pass  # a thread that ended meanwhile
    return cpu_ns, switches, sorted(tids)


def process_ticks(pid):
    """utime + stime of the whole process (threads that ended included), in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


class TaskSampler(threading.Thread):
    """Follows a process's threads every 5 ms, so that threads that end within the run still count."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.seen = {}
        self.running = True
        self.lock = threading.Lock()

    def snap(self):
        for tid in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    cpu_ns = int(f.read().split()[0])
                with open("/proc/%d/task/%s/status" % (self.pid, tid)) as f:
                    text = f.read()
                switches = sum(int(v) for v in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)", text,
                                                          re.M))
            except OSError:
                continue  # ended meanwhile: its last sample stands
            with self.lock:
                self.seen[tid] = (cpu_ns, switches)

    def totals(self):
        with self.lock:
            return dict(self.seen)

    def run(self):
        while self.running:
            self.snap()
            time.sleep(0.005)


def server_cpu_ns(sound):
    """CPU nanoseconds of the sound server's processes, all their threads."""
    return sum(sample(pid)[0] for pid in sound.pids())


def pendrall_env(base, work, name, screen=None):
    root = os.path.join(work, name.replace(" ", "_"))
    env = dict(base)
    for sub in ("home", "config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    os.chmod(os.path.join(root, "runtime"), 0o700)
    env.update({"HOME": os.path.join(root, "home"), "XDG_CONFIG_HOME": os.path.join(root, "config"),
                "XDG_DATA_HOME": os.path.join(root, "data"), "XDG_CACHE_HOME": os.path.join(root, "cache"),
                "XDG_RUNTIME_DIR": os.path.join(root, "runtime"), "SDL_AUDIODRIVER": "dummy",
                "PENDRALL_SCALE": "1"})
    if screen:
        env["PENDRALL_SCREEN"] = screen
    return env


def centred(width, height):
    return (DESKTOP[0] - width) // 2, (DESKTOP[1] - height) // 2


def first_frame_median(base_env, work):
    """The median time from exec to first frame of FIRST_FRAME_RUNS starts of a Pendrall alone on the desktop."""
    times = []
    for run in range(FIRST_FRAME_RUNS):
        env = pendrall_env(base_env, work, "first frame")
        p = Program("first frame", [ARGS.binary], env, side_a_probe(240, 320), "%06x" % SIDE_A, work)
        times.append(p.first_ms)
        p.stop()
    return statistics.median(times), times


def side_a_probe(width, height):
    """A root pixel in side A's half, away from its time, knight and status text, of a centred window."""
    left, top = centred(width, height)
    mid = (height - TASKBAR - STRIP) // 2
    return left + width - 8, top + TASKBAR + mid - 12


def start_pendrall(name, base_env, work, screen, size, slot, audio=None):
    env = pendrall_env(base_env, work, name, screen)
    env.update(audio or {})
    p = Program(name, [ARGS.binary], env, side_a_probe(*size), "%06x" % SIDE_A, work)
    wid = wait_window(p, base_env)
    p.size = size
    if slot:
        subprocess.run(["xdotool", "windowmove", "--sync", wid, str(slot[0]), str(slot[1])], env=base_env,
                       check=True, timeout=10)
        p.origin = slot
    else:
        p.origin = centred(*size)
    return p


def wait_window(p, env):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        wid = p.window(env)
        if wid:
            return wid
        time.sleep(0.05)
    fail("%s mapped no window" % p.name)


def tap(p, env, side):
    """A click in the middle of side A's or side B's half."""
    width, height = p.size
    mid = (height - TASKBAR - STRIP) // 2
    y = mid // 2 if side == "A" else mid + mid // 2
    x, y = p.origin[0] + width // 2, p.origin[1] + TASKBAR + y
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True, timeout=10)


def tap_side_b(p, env):
    tap(p, env, "B")


class Tapper(threading.Thread):
    """Taps the running side's half every TAP_PERIOD_S, starting with side A (the start tap started its clock),
    and notes the threads just before each tap, when the last click has long played out."""

    def __init__(self, p, env):
        super().__init__(daemon=True)
        self.p, self.env = p, env
        self.running = True
        self.taps = 0
        self.threads_before = []

    def run(self):
        side = "A"
        next_at = time.monotonic() + TAP_PERIOD_S / 2
        while self.running:
            time.sleep(max(0.0, next_at - time.monotonic()))
            if not self.running:
                break
            self.threads_before.append(read_status(self.p.pid)["threads"])
            tap(self.p, self.env, side)
            self.taps += 1
            side = "B" if side == "A" else "A"
            next_at += TAP_PERIOD_S


def root_shot(env, window):
    """A window's pixels as (width, height, rgb bytes), through ImageMagick's import."""
    blob = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env, capture_output=True,
                          timeout=20).stdout
    parts = blob.split(maxsplit=4)
    if len(parts) < 5 or parts[0] != b"P6":
        return None
    return int(parts[1]), int(parts[2]), parts[4]


def find_title_strip(shot, width):
    """The top-left corner of a program screen of `width` pixels in a shot, found by its title strip."""
    w, h, data = shot
    strip = bytes(TITLE_STRIP)
    for y in range(h):
        row = data[y * w * 3:(y + 1) * w * 3]
        at = row.find(strip * width)
        while at >= 0 and at % 3:
            at = row.find(strip * width, at + 1)
        if at >= 0:
            return at // 3, y
    return None


def start_wayland_game(base_env, work):
    """weston on the benchmark's Xvfb and a Pendrall game inside it; (weston, game) or (None, reason)."""
    if not shutil.which("weston"):
        return None, "weston is not installed"
    if not shutil.which("import"):
        return None, "ImageMagick's import is missing"
    env = pendrall_env(base_env, work, "weston")
    socket = "pendrall-bench-wayland"
    weston = Program("weston", ["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
                                "--socket=" + socket, "--width=%d" % WESTON_SIZE[0],
                                "--height=%d" % WESTON_SIZE[1], "--idle-time=0"], env, None, None, work)
    deadline = time.monotonic() + 20
    window = None
    while time.monotonic() < deadline and not window:
        if weston.helper.poll() is not None:
            return None, "weston cannot run here (see weston.stderr)"
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=base_env, capture_output=True).stdout.decode()
        m = re.search(r"^\s*(0x[0-9a-f]+) \"Weston Compositor", tree, re.M)
        window = m.group(1) if m and os.path.exists(os.path.join(env["XDG_RUNTIME_DIR"], socket)) else None
        time.sleep(0.1)
    if not window:
        weston.stop()
        return None, "weston opened no output window in 20 s"
    subprocess.run(["xdotool", "windowmove", "--sync", window, str(WESTON_AT[0]), str(WESTON_AT[1])],
                   env=base_env, check=True, timeout=10)
    game_env = pendrall_env(base_env, work, "game on Wayland")
    game_env.update({"WAYLAND_DISPLAY": socket, "SDL_VIDEODRIVER": "wayland",
                     "XDG_RUNTIME_DIR": env["XDG_RUNTIME_DIR"]})
    del game_env["DISPLAY"]
    game = Program("game on Wayland", [ARGS.binary], game_env, None, None, work)
    corner = None
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not corner:
        if game.helper.poll() is not None:
            weston.stop()
            return None, "Pendrall ended under weston (see game_on_Wayland.stderr)"
        shot = root_shot(base_env, window)
        corner = shot and find_title_strip(shot, 240)
        time.sleep(0.1)
    if not corner:
        game.stop()
        weston.stop()
        return None, "Pendrall showed no window under weston in 20 s"
    game.size = (240, 320)
    game.origin = (WESTON_AT[0] + corner[0], WESTON_AT[1] + corner[1])
    game.threads_before_tap = read_status(game.pid)["threads"]
    # weston follows the pointer once it has entered its output window: in from outside, then the tap.
    x, y = WESTON_AT[0] + WESTON_SIZE[0] // 2, WESTON_AT[1] + WESTON_SIZE[1] // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(WESTON_AT[0] - 20), str(WESTON_AT[1] + 10), "sleep",
                    "0.1", "mousemove", "--sync", str(x), str(y), "sleep", "0.1"], env=base_env, check=True,
                   timeout=10)
    return (weston, game), None


def markdown_table(rows, checks, spent):
    out = ["| program | CPU ms/min | cs/s | peak MiB | steady MiB | threads | 1st frame ms | CPU per click: game + server |",
           "|---|---:|---:|---:|---:|---:|---:|---|"]
    for name, r in rows.items():
        if name == "first frame":
            continue
        click = "%.2f + %.2f ms" % r["click_parts"] if "click_parts" in r else ""
        out.append("| %s | %.1f | %.2f | %.1f | %.1f | %d | %s | %s |" % (
            name, r["cpu"], r["cs"], r["hwm_mib"], r["rss_mib"], r["threads"],
            "%.1f" % r["first_ms"] if r["first_ms"] is not None else "-", click))
    out.append("")
    out.append("| target | figure | |")
    out.append("|---|---:|---|")
    for case, text, value, ok in checks:
        out.append("| %s: %s | %.2f | %s |" % (case, text, value, "met" if ok else "missed"))
    out.append("")
    out.append("One run of `./dev.sh bench`, %.0f s." % spent)
    return "\n".join(out) + "\n"


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--first-frame", required=True)
    parser.add_argument("--xft-floor", required=True)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--markdown", help="also write the figures and targets as a Markdown table here")
    ARGS = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xclock"):
        if not shutil.which(tool):
            fail("%s is missing (./dev.sh bench installs it)" % tool)
    for path in (ARGS.binary, ARGS.first_frame, ARGS.xft_floor):
        if not os.access(path, os.X_OK):
            fail("%s is not built" % path)

    work = tempfile.mkdtemp(prefix="pendrall-bench-")
    server, display = start_xvfb(work)
    base_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display, "LANG": "C.UTF-8",
                "HOME": os.path.join(work, "home")}
    os.makedirs(base_env["HOME"])
    programs = []
    tapped_games = []  # (program, its display's env, tapper, sampler)
    servers = [server]
    sound = None
    sound_missing = ", ".join(sound_server.missing())
    try:
        first_median, first_times = first_frame_median(base_env, work)
        # Each starts alone at the centre (or xclock in its corner) so that first_frame sees its own pixels,
        # then moves to a place of its own.
        programs.append(Program("xclock", ["xclock", "-update", "1", "-geometry", "164x164+0+0"], base_env,
                                (3, 3), "nonblack", work))
        programs.append(Program("Xft floor", [ARGS.xft_floor, "170", "0"], base_env, (175, 5), "nonblack", work))
        waiting = start_pendrall("waiting", base_env, work, None, (240, 320), (0, 330))
        game = start_pendrall("game", base_env, work, None, (240, 320), (250, 330))
        # The big game starts at the centre, clear of the others' probes, and moves right of them.
        big = start_pendrall("game 720x960@288", base_env, work, "720x960@288", (720, 960), (520, 0))
        programs += [waiting, game, big]
        # Each tapped game on a desktop of its own, where the pointer that taps it crosses no other window.
        tapped_cases = [("tapped game", {})]
        if not sound_missing:
            try:
                sound = sound_server.SoundServer(work)
            except RuntimeError as e:
                sound_missing = str(e)
        if sound:
            tapped_cases.append(("tapped, server", {
                "SDL_AUDIODRIVER": "", "PULSE_SERVER": "unix:" + os.path.join(sound.runtime, "pulse", "native")}))
        for name, audio in tapped_cases:
            own, own_display = start_xvfb(work, name.replace(" ", "_").replace(",", "") + "-xvfb")
            servers.append(own)
            own_env = dict(base_env, DISPLAY=own_display)
            p = start_pendrall(name, own_env, work, None, (240, 320), None, audio)
            programs.append(p)
            tapped_games.append([p, own_env, None, None])
        wayland, wayland_missing = start_wayland_game(base_env, work)
        if wayland:
            programs += list(wayland)
        tap_side_b(game, base_env)
        tap_side_b(big, base_env)
        for p, env, _, _ in tapped_games:
            tap_side_b(p, env)
        if wayland:
            tap_side_b(wayland[1], base_env)
        # The start taps' sound opened each game's audio device (and SDL's audio thread), which closes once
        # idle for 5 s: the measurement starts when each game is down to the threads of the waiting one.
        idle_threads = read_status(waiting.pid)["threads"]
        deadline = time.monotonic() + 20
        time.sleep(0.5)
        settled = [(game, idle_threads), (big, idle_threads)] + [(t[0], idle_threads) for t in tapped_games]
        if wayland:
            settled.append((wayland[1], wayland[1].threads_before_tap))
        while any(read_status(p.pid)["threads"] > threads for p, threads in settled):
            if time.monotonic() > deadline:
                fail("the games' audio devices did not close")
            time.sleep(0.1)

        for t in tapped_games:
            t[3] = TaskSampler(t[0].pid)
            t[3].snap()
            t.append(t[3].totals())
            t[3].start()
            t[2] = Tapper(t[0], t[1])
        server_before = server_cpu_ns(sound) if sound else 0
        before = {p.name: (sample(p.pid), process_ticks(p.pid)) for p in programs}
        began = time.monotonic()
        for t in tapped_games:
            t[2].start()
        time.sleep(ARGS.seconds)
        for t in tapped_games:
            t[2].running = False
        for t in tapped_games:
            t[2].join()
        after = {p.name: (sample(p.pid), process_ticks(p.pid)) for p in programs}
        server_ms = (server_cpu_ns(sound) - server_before) / 1e6 if sound else 0.0
        spent = time.monotonic() - began
        for t in tapped_games:
            t[3].running = False
            t[3].join()
            t[3].snap()
            t.append(t[3].totals())
        tapped_by_name = {t[0].name: t for t in tapped_games}

        rows = {}
        for p in programs:
            (cpu0, cs0, tids0), ticks0 = before[p.name]
            (cpu1, cs1, tids1), ticks1 = after[p.name]
            status = read_status(p.pid)
            cpu_ms = (cpu1 - cpu0) / 1e6
            note = ""
            if tids0 != tids1:
                # A thread came or went: its time is only in the process's own tick count.
                cpu_ms = (ticks1 - ticks0) * 1000.0 / os.sysconf("SC_CLK_TCK")
                note = "threads changed during the run"
            threads = status["threads"]
            cs = cs1 - cs0
            if p.name in tapped_by_name:
                _, _, tapper, _, tapped_before, tapped_after = tapped_by_name[p.name]
                # Every thread seen, those that ended included, from its last sample.
                cpu_ms = sum(v[0] - tapped_before.get(t, (0, 0))[0] for t, v in tapped_after.items()) / 1e6
                cs = sum(v[1] - tapped_before.get(t, (0, 0))[1] for t, v in tapped_after.items())
                threads = max(tapper.threads_before) if tapper.threads_before else threads
                note = "%d taps, %d threads seen" % (tapper.taps, len(tapped_after))
                if p.name == "tapped game" and tapper.taps and len(tapped_after) < 2:
                    fail("the tapped game never opened its audio device: its taps did not reach it")
                p.taps, p.cpu_ms = tapper.taps, cpu_ms
            rows[p.name] = {
                "cpu": cpu_ms * 60.0 / spent,
                "cs": cs / spent,
                "hwm_mib": status["hwm_kb"] * 1024.0 / MIB,
                "rss_mib": status["rss_kb"] * 1024.0 / MIB,
                "threads": threads,
                "first_ms": p.first_ms,
                "note": note,
            }
        untapped_ms = rows["game"]["cpu"] * spent / 60.0
        for p, _, tapper, _, _, _ in tapped_games:
            # A click's cost: what the tapped game spent beyond the untapped one's ticks, and the server's.
            if not tapper.taps:
                continue
            game_part = (p.cpu_ms - untapped_ms) / tapper.taps
            server_part = server_ms / tapper.taps if p.name == "tapped, server" else 0.0
            rows[p.name]["click_ms"] = game_part + server_part
            rows[p.name]["click_parts"] = (game_part, server_part)
            rows[p.name]["note"] += "; per click: game %.2f ms, server %.2f ms" % (game_part, server_part)
        rows["first frame"] = {"cpu": 0.0, "cs": 0.0, "hwm_mib": 0.0, "rss_mib": 0.0, "threads": 0,
                               "first_ms": first_median,
                               "note": "median of " + ", ".join("%.1f" % t for t in first_times)}
    finally:
        for t in tapped_games:
            for helper in t[2:4]:
                if helper:
                    helper.running = False
        for p in programs:
            p.stop()
        if sound:
            sound.stop()
        for s in servers:
            s.terminate()
            s.wait()
        shutil.rmtree(work, ignore_errors=True)

    print("Pendrall beside xclock -update 1, %.0f s, on Xvfb desktops of %dx%d" % (spent, DESKTOP[0], DESKTOP[1]))
    print()
    header = "%-18s %12s %10s %10s %12s %8s %12s" % ("program", "CPU ms/min", "cs/s", "peak MiB",
                                                      "steady MiB", "threads", "1st frame ms")
    print(header)
    print("-" * len(header))
    for name, r in rows.items():
        if name == "first frame":
            print("%-18s %12s %10s %10s %12s %8s %12.1f  (%s)" % (name, "", "", "", "", "", r["first_ms"],
                                                                 r["note"]))
            continue
        print("%-18s %12.1f %10.2f %10.1f %12.1f %8d %12s%s" % (
            name, r["cpu"], r["cs"], r["hwm_mib"], r["rss_mib"], r["threads"],
            "%.1f" % r["first_ms"] if r["first_ms"] is not None else "-",
            "  (" + r["note"] + ")" if r["note"] else ""))
    if wayland_missing:
        print("%-18s %s: no Wayland row" % ("game on Wayland", wayland_missing))
    if sound_missing:
        print("%-18s %s: no sound server row" % ("tapped, server", sound_missing))
    print()
    clock = rows["xclock"]
    print("Ratios to xclock")
    print("%-18s %12s %10s %10s %12s %8s %12s" % ("program", "CPU", "cs", "peak", "steady", "threads",
                                                 "1st frame"))
    for name, r in rows.items():
        if name in ("xclock", "Xft floor", "first frame", "weston"):
            continue
        def ratio(key):
            return "%.2f" % (r[key] / clock[key]) if clock[key] and r[key] is not None else "-"
        print("%-18s %12s %10s %10s %12s %8s %12s" % (name, ratio("cpu"), ratio("cs"), ratio("hwm_mib"),
                                                     ratio("rss_mib"), ratio("threads"), ratio("first_ms")))
    print()
    missed = 0
    checks = []
    for case, key, limit, text in TARGETS:
        if case not in rows:
            continue  # a row left out, with its reason above
        value = rows[case].get(key, float("inf"))
        checks.append((case, text, value, value <= limit))
    for case, key, other, limit, text in RATIOS:
        if case not in rows or other not in rows:
            continue  # a row left out, with its reason above
        ratio = rows[case][key] / rows[other][key] if rows[other][key] else float("inf")
        checks.append((case, "%s (%.2f)" % (text, ratio), ratio, ratio <= limit))
    print("Targets")
    for case, text, value, ok in checks:
        print("  %-4s %-18s %-72s %.2f" % ("ok" if ok else "MISS", case, text, value))
        missed += 0 if ok else 1
    if ARGS.markdown:
        with open(ARGS.markdown, "w") as f:
            f.write(markdown_table(rows, checks, spent))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
