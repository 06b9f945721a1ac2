# SPDX-License-Identifier: MIT
"""The Wayland compositors of Debian 12, each started headless for one scenario: sway and phoc on wlroots'
headless backend, mutter with a virtual monitor, kwin_wayland with a virtual output, and weston (on the
scenario's Xvfb, the one backend of weston 10 that has a seat to click with). Each gives the program its
socket, real pointer input (wlroots' virtual pointer, KWin's fake input, mutter's remote desktop, the X
pointer under weston), keys where it takes them, and screenshots where it can make them (grim on wlroots, the
Xvfb under weston). A compositor that cannot run here raises Skipped with the reason.

What the program says to the compositor is read from its own protocol trace (e2e_trace)."""

import glob
import pwd

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_trace import *  # noqa: F401,F403
from scenarios_session import dbus_python


def libdecor_plugins():
    return glob.glob("/usr/lib/*/libdecor/plugins-1/*.so")


class LineTool:
    """A helper process that takes one command a line and answers each with a line "ok" (after any other
    lines of its answer): e2e_pointer or mutter_input.py."""

    def __init__(self, argv, env, log_path):
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(log_path, "wb"), text=True, bufsize=1)
        self.pending = b""  # read from the helper, not yet taken line by line
        self.process.own_group = False
        self.last = "(start)"
        first = self._line(20)
        if not first.startswith("ready"):
            raise CheckFailed("%s did not start: %r (see %s)" % (argv[0], first, log_path))
        self.kind = first.split()[1] if len(first.split()) > 1 else ""

    def _line(self, timeout):
        # Read from the descriptor itself: a buffered reader may hold the next line where select cannot see it.
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while b"\n" not in self.pending:
            ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                raise CheckFailed("the input helper gave no answer in %.0f s to %r" % (timeout, self.last))
            chunk = os.read(fd, 4096)
            if not chunk:
                raise CheckFailed("the input helper ended (exit code %r)" % self.process.poll())
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace").strip()

    def send(self, command, timeout=10):
        """Sends one command; returns the lines before its "ok"."""
        self.last = command
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        lines = []
        while True:
            line = self._line(timeout)
            if line == "ok":
                return lines
            if line == "unknown command":
                raise CheckFailed("the input helper cannot do %r here" % command)
            lines.append(line)

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Compositor:
    """One headless compositor: its socket (an absolute path, so the program keeps a runtime folder of its
    own), its output's logical size and scale, input and screenshots."""

    name = "?"
    scale = 1
    bus = None          # the compositor's own session bus, where it needs one
    screenshots = False
    idle_protocol = True  # whether it offers the idle-inhibit protocol; where not, the bus's screen saver is asked

    def __init__(self, session, layout):
        self.session = session
        self.work = session.work
        self.layout = layout
        self.processes = []
        self.tools = []
        self.socket = None

    def client_env(self):
        return {"WAYLAND_DISPLAY": self.socket, "SDL_VIDEODRIVER": "wayland", "DISPLAY": None,
                "DBUS_SESSION_BUS_ADDRESS": self.bus}

    def spawn(self, argv, log_name, env, own_group=False):
        process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, start_new_session=own_group,
                                   stderr=open(os.path.join(self.work, log_name), "wb"))
        process.own_group = own_group
        self.processes.append(process)
        # Should the compositor not come up whole, the session still ends what was started of it.
        self.session.extra_processes.append(GroupEnder(process))
        return process

    def wait_socket(self, process, path, log_name, timeout=30):
        try:
            wait_for(lambda: os.path.exists(path) or process.poll() is not None, timeout, "%s's socket" % self.name)
        except CheckFailed:
            raise Skipped("%s cannot run here: no socket in %d s (see %s)" % (self.name, timeout, log_name))
        if process.poll() is not None:
            raise Skipped("%s cannot run here: it ended at once (exit code %d): %s"
                          % (self.name, process.returncode, last_line(os.path.join(self.work, log_name))))
        self.socket = path

    def pointer_tool(self):
        tool = LineTool([self.session.args.pointer], dict(os.environ, WAYLAND_DISPLAY=self.socket),
                        os.path.join(self.work, "pointer.log"))
        self.tools.append(tool)
        return tool

    def start_input(self):
        if not self.session.args.pointer or not os.path.exists(self.session.args.pointer):
            raise Skipped("the input helper e2e_pointer was not built (libwayland-client's headers missing)")
        self.input = self.pointer_tool()
        log("%s: input through %s" % (self.name, self.input.kind))

    def move(self, x, y):
        self.input.send("abs %d %d %d %d" % (x, y, self.layout[0], self.layout[1]))

    def click(self, x, y):
        self.move(x, y)
        self.input.send("click")

    def key(self, evdev_code, keysym_name):
        self.input.send("key %d" % evdev_code)

    def token(self):
        """An activation token, as a launcher gets one for the program it starts, or None where the compositor
        gives none (to a client without a window, as the helper is)."""
        if not self.session.args.pointer or not os.path.exists(self.session.args.pointer):
            return None
        tool = self.pointer_tool()
        try:
            # Bound to a click on a window of the helper's own, at the output's middle, where a new window goes.
            w, h = self.layout
            lines = tool.send("token %d %d %d %d" % (w // 2, h // 2, w, h), timeout=10)
        except CheckFailed as e:
            log("no activation token: %s" % e)
            return None
        finally:
            tool.process.kill()
        value = lines[0].split(" ", 1)[1] if lines else "none"
        return None if value == "none" else value

    def screenshot(self):
        return None

    def start_other(self, name):
        """Another window on the compositor, to tile beside the program or to take the focus from it: another
        run of the program, a separate instance as it has a runtime folder of its own."""
        runtime = tempfile.mkdtemp(prefix="pendrall-e2e-other-")
        self.session.memory_folders.append(runtime)
        return self.session.start(name, dict(self.client_env(), XDG_RUNTIME_DIR=runtime), capture_audio=False)

    def take_focus(self):
        """Gives the focus to another window, so that a second start has something to bring back."""
        self.start_other("focus-window")

    def has_focus(self, p, trace):
        """Whether the program `p` (its trace given) has the focus: its window the keyboard's."""
        return trace.keyboard_focus()[-1:] == ["enter"]

    def close(self):
        for tool in self.tools:
            tool.close()
        for process in reversed(self.processes):
            stop_process(process)


class GroupEnder:
    """What Session.close asks of an extra process (poll, kill, wait), for a process that may lead a group
    of its own (dbus-run-session with its bus daemon)."""

    def __init__(self, process):
        self.process = process

    def poll(self):
        return self.process.poll()

    def kill(self):
        try:
            if self.process.own_group:
                os.killpg(self.process.pid, signal.SIGKILL)
            else:
                self.process.kill()
        except ProcessLookupError:
            pass

    def wait(self):
        return self.process.wait()


def stop_process(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM) if getattr(process, "own_group", False) else process.terminate()
            process.wait(timeout=5)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            try:
                os.killpg(process.pid, signal.SIGKILL) if getattr(process, "own_group", False) else process.kill()
            except ProcessLookupError:
                pass
            process.wait()
    if getattr(process, "own_group", False):
        # The bus's activated services (the desktop portals) are in the group too, and may still write into the
        # runtime folder: the group is waited for until it is empty.
        deadline = time.monotonic() + 3
        while True:
            try:
                os.killpg(process.pid, signal.SIGKILL if time.monotonic() > deadline else 0)
            except ProcessLookupError:
                break
            if time.monotonic() > deadline + 2:
                break  # what is left cannot be ended
            time.sleep(0.05)


def last_line(path):
    try:
        with open(path, errors="replace") as f:
            lines = [l.strip() for l in f if l.strip()]
        return lines[-1] if lines else "(no log)"
    except OSError:
        return "(no log)"


def base_env(runtime):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8"}


def need(*programs):
    for program in programs:
        if not shutil.which(program):
            raise Skipped("%s is not installed" % program)


def grim_shot(socket):
    result = subprocess.run(["grim", "-t", "ppm", "-"], env=dict(os.environ, WAYLAND_DISPLAY=socket),
                            capture_output=True, timeout=20)
    if result.returncode != 0:
        raise CheckFailed("grim failed: %s" % result.stderr.decode(errors="replace").strip())
    return Image.from_ppm(result.stdout)


class Wlroots(Compositor):
    """What sway and phoc share: wlroots' headless backend with pixman rendering, its virtual pointer, keys
    through wtype (the virtual keyboard), screenshots through grim."""

    screenshots = True

    def wlr_env(self, runtime, home):
        return dict(base_env(runtime), HOME=home, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                    WLR_RENDERER="pixman")

    def key(self, evdev_code, keysym_name):
        result = subprocess.run(["wtype", "-k", keysym_name], env=dict(os.environ, WAYLAND_DISPLAY=self.socket),
                                capture_output=True, timeout=10)
        check(result.returncode == 0, "wtype failed: %s" % result.stderr.decode(errors="replace").strip())

    def screenshot(self):
        return grim_shot(self.socket)


class Sway(Wlroots):
    """sway 1.7 headless. It refuses to run as root: run by root, it runs as the account pendrall-sway, made
    for the scenario and removed at its end, in a runtime folder of that account's."""

    name = "sway"
    USER = "pendrall-sway"

    def __init__(self, session, layout=(720, 480)):
        need("sway", "swaymsg", "grim", "wtype")
        super().__init__(session, layout)
        runtime = tempfile.mkdtemp(prefix="pendrall-e2e-sway-")
        self.runtime = runtime
        # In the runtime folder, which the account can read whoever made it.
        config = os.path.join(runtime, "sway.conf")
        with open(config, "w") as f:
            # sway's default for a window asking to be activated is to mark it urgent; a user whose launcher should
            # raise the program sets this, and then the window must come to the front.
            f.write("output HEADLESS-1 resolution %dx%d position 0 0\ndefault_border none\n"
                    "focus_on_window_activation focus\n" % layout)
        os.chmod(config, 0o644)
        launcher = []
        self.account_lock = None
        if os.geteuid() == 0:
            account = self.take_account()
            os.chown(runtime, account.pw_uid, account.pw_gid)
            launcher = ["setpriv", "--reuid=%d" % account.pw_uid, "--regid=%d" % account.pw_gid, "--clear-groups"]
        try:
            env = self.wlr_env(runtime, runtime)
            process = self.spawn(launcher + ["sway", "-c", config], "sway.log", env)
            self.wait_socket(process, os.path.join(runtime, "wayland-1"), "sway.log")
            wait_for(lambda: glob.glob(os.path.join(runtime, "sway-ipc.*.sock")), 10, "sway's IPC socket")
            self.ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))[0]
            self.start_input()
        except BaseException:
            self.close()  # the account goes with it
            raise

    def take_account(self):
        """The account sway runs as, made when missing. Scenarios running at once share it: each holds a shared
        lock on it while its sway runs, and the last to end removes it."""
        if not shutil.which("useradd") or not shutil.which("setpriv"):
            raise Skipped("sway refuses root, and useradd or setpriv is missing to run it as another account")
        self.account_lock = open("/tmp/%s.lock" % self.USER, "w")
        fcntl.flock(self.account_lock, fcntl.LOCK_EX)
        try:
            try:
                return pwd.getpwnam(self.USER)
            except KeyError:
                result = subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                         self.USER], capture_output=True)
                if result.returncode != 0:
                    raise Skipped("sway refuses root, and the account %s cannot be made here: %s"
                                  % (self.USER, result.stderr.decode(errors="replace").strip()))
                return pwd.getpwnam(self.USER)
        finally:
            fcntl.flock(self.account_lock, fcntl.LOCK_SH)

    def give_back_account(self):
        if not self.account_lock:
            return
        try:
            fcntl.flock(self.account_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            pass  # another scenario's sway still runs as it
        else:
            subprocess.run(["userdel", self.USER], capture_output=True)
        self.account_lock.close()
        self.account_lock = None

    def msg(self, *args, kind=None):
        argv = ["swaymsg", "-s", self.ipc] + (["-t", kind] if kind else []) + list(args)
        result = subprocess.run(argv, capture_output=True, timeout=10)
        check(result.returncode == 0, "swaymsg %s failed: %s" % (" ".join(args), result.stderr.decode().strip()))
        return result.stdout.decode()

    def windows(self):
        """The tree's windows: app_id, inhibit_idle, urgent, focused, rect, and whether their workspace shows."""
        found = []

        def walk(node, visible):
            if node.get("type") == "workspace":
                visible = node.get("name") in self.visible_workspaces()
            if node.get("shell"):  # a view: xdg_shell or xwayland
                found.append(dict(node, visible=visible))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, visible)
        self._visible = None
        walk(json.loads(self.msg(kind="get_tree")), False)
        return found

    def visible_workspaces(self):
        if self._visible is None:
            self._visible = {w["name"] for w in json.loads(self.msg(kind="get_workspaces")) if w.get("visible")}
        return self._visible

    def window(self, pid):
        """The window of the process `pid`, or None."""
        mine = [w for w in self.windows() if w.get("pid") == pid]
        return mine[0] if len(mine) == 1 else None

    def take_focus(self):
        self.msg("workspace", "2")

    def has_focus(self, p, trace):
        # Headless, the seat has no keyboard (the program gets no keyboard focus to see): the tree says.
        w = self.window(p.process.pid)
        return bool(w and w["focused"] and w["visible"])

    def close(self):
        super().close()
        shutil.rmtree(self.runtime, ignore_errors=True)
        self.give_back_account()


class Phoc(Wlroots):
    """phoc 0.24, the phone's compositor, headless with a portrait 720x1440 output at scale 2."""

    name = "phoc"
    scale = 2
    idle_protocol = False

    def __init__(self, session):
        need("phoc", "grim", "wtype")
        super().__init__(session, (360, 720))
        runtime = tempfile.mkdtemp(prefix="pendrall-e2e-phoc-")
        self.runtime = runtime
        config = os.path.join(self.work, "phoc.ini")
        with open(config, "w") as f:
            f.write("[core]\nxwayland=false\n[output:HEADLESS-1]\nmode=720x1440\nscale=2\n")
        home = os.path.join(self.work, "phoc-home")
        os.makedirs(home, exist_ok=True)
        process = self.spawn(["phoc", "-C", config], "phoc.log", self.wlr_env(runtime, home))
        self.wait_socket(process, os.path.join(runtime, "wayland-0"), "phoc.log")
        self.start_input()

    def close(self):
        super().close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class Mutter(Compositor):
    """mutter 43 headless with a 720x480 virtual monitor, on a session bus of its own, input through its remote
    desktop session. It makes no screenshots without PipeWire: the program's place is found by the pointer."""

    name = "mutter"
    idle_protocol = False  # GNOME inhibits over the session bus (its shell owns the screen saver's name)

    def token(self):
        """A token bound to a click, as on the others, the click coming from the remote desktop."""
        if not self.session.args.pointer or not os.path.exists(self.session.args.pointer):
            return None
        tool = self.pointer_tool()
        try:
            w, h = self.layout
            tool.send("show %d %d" % (w, h), timeout=10)
            self.click(w // 2, h // 2)
            lines = tool.send("token", timeout=10)
        except CheckFailed as e:
            log("no activation token: %s" % e)
            return None
        finally:
            tool.process.kill()
        value = lines[0].split(" ", 1)[1] if lines else "none"
        return None if value == "none" else value

    def __init__(self, session):
        need("mutter", "dbus-run-session")
        python = dbus_python()
        if not python:
            raise Skipped("no Python with the dbus module (python3-dbus) for mutter's remote desktop")
        super().__init__(session, (720, 480))
        runtime = tempfile.mkdtemp(prefix="pendrall-e2e-mutter-")
        self.runtime = runtime
        bus_file = os.path.join(self.work, "mutter.bus")
        home = os.path.join(self.work, "mutter-home")
        os.makedirs(home, exist_ok=True)
        env = dict(base_env(runtime), HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        process = self.spawn(["dbus-run-session", "--", "sh", "-c",
                              'echo "$DBUS_SESSION_BUS_ADDRESS" > "$0"; exec mutter --headless --virtual-monitor '
                              '720x480 --wayland --no-x11 --wayland-display=mutter-e2e', bus_file],
                             "mutter.log", env, own_group=True)
        self.wait_socket(process, os.path.join(runtime, "mutter-e2e"), "mutter.log")
        with open(bus_file) as f:
            self.bus = f.read().strip()
        self.input = LineTool([python, os.path.join(os.path.dirname(os.path.abspath(__file__)), "mutter_input.py")],
                              dict(env, DBUS_SESSION_BUS_ADDRESS=self.bus), os.path.join(self.work, "input.log"))
        self.tools.append(self.input)

    def close(self):
        super().close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class KWin(Compositor):
    """kwin_wayland 5.27 with a 720x480 virtual output, on a session bus of its own, input through its fake
    input. Its binary carries a file capability (cap_sys_resource) that a sandbox may refuse to execute: the
    scenario runs a copy of it without. Its screenshot interface needs a desktop file's permission, so the
    program's place is found by the pointer, as on mutter."""

    name = "kwin"

    def __init__(self, session, scale=1):
        need("kwin_wayland", "dbus-run-session")
        super().__init__(session, (720, 480))
        self.scale = scale
        runtime = tempfile.mkdtemp(prefix="pendrall-e2e-kwin-")
        self.runtime = runtime
        binary = os.path.join(self.work, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), binary)
        os.chmod(binary, 0o755)
        bus_file = os.path.join(self.work, "kwin.bus")
        home = os.path.join(self.work, "kwin-home")
        os.makedirs(home, exist_ok=True)
        # Fake input is for clients KWin knows by a desktop file; the test's own helper has none.
        env = dict(base_env(runtime), HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
        process = self.spawn(["dbus-run-session", "--", "sh", "-c",
                              'echo "$DBUS_SESSION_BUS_ADDRESS" > "$0"; exec "$1" --virtual --width 720 --height 480 '
                              '--scale "$2" --no-lockscreen --no-global-shortcuts --no-kactivities --socket kwin-e2e',
                              bus_file, binary, str(scale)], "kwin.log", env, own_group=True)
        self.wait_socket(process, os.path.join(runtime, "kwin-e2e"), "kwin.log")
        with open(bus_file) as f:
            self.bus = f.read().strip()
        self.start_input()

    def take_focus(self):
        """Another program's window takes the focus. Not another run of this one: KWin lets a launcher's token
        go when a window of the app it was made for is activated, as the other run's would be the moment the
        launcher's window goes, and the second start's token would then be spent before it is used."""
        tool = self.pointer_tool()
        tool.send("show %d %d" % self.layout, timeout=10)

    def close(self):
        super().close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class WestonOnX(Compositor):
    """weston 10 on the scenario's Xvfb (its headless backend has no seat to click with), the pointer and keys
    through xdotool, screenshots of its output window."""

    name = "weston"
    screenshots = True
    idle_protocol = False  # weston 10 offers none

    def __init__(self, session):
        super().__init__(session, (session.desktop.width, session.desktop.height - Weston.BELOW))
        self.weston = Weston(session.desktop)
        self.socket = os.path.join(session.desktop.runtime, Weston.SOCKET)

    def move(self, x, y):
        self.weston.enter_pointer()
        self.session.desktop.run("xdotool", "mousemove", "--sync", str(self.weston.left + x), str(self.weston.top + y))

    def click(self, x, y):
        self.move(x, y)
        self.session.desktop.run("xdotool", "sleep", "0.05", "click", "1")

    def key(self, evdev_code, keysym_name):
        self.session.desktop.run("xdotool", "key", keysym_name)

    def token(self):
        return None  # weston 10 has no activation protocol

    def screenshot(self):
        img = self.session.desktop.screenshot()
        w, h = self.layout
        return img.crop(self.weston.left, self.weston.top, self.weston.left + w, self.weston.top + h)

    def close(self):
        super().close()
        self.weston.close()


COMPOSITORS = {"sway": Sway, "phoc": Phoc, "mutter": Mutter, "kwin": KWin, "weston": WestonOnX}
