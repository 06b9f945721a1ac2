#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A private Xvfb for the end-to-end suite, the benchmark and the power tests.

The server picks a free display itself (-displayfd); servers started at the same moment can still race for one
number, so a start counts only when the server that reported the display is the one listening on it and it
takes connections, and a loser is started again.

As a module: start(width, height, log_path) returns (process, ":N"); stop(process) ends it. `extra` adds
arguments to the server's command line (such as "-extension MIT-SHM", which turns an extension off);
`launcher` goes before it (such as "unshare --ipc", which execs the server in a namespace of its own).
As a command: `xvfb.py WIDTHxHEIGHT LOG` starts one in a session of its own, prints ":N PID" and exits; the
caller ends the server by its process id."""
import os
import select
import subprocess
import sys
import time


class XvfbError(Exception):
    pass


def _launch(width, height, log_path, detach, extra, launcher):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        list(launcher) + ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
         "-nolisten", "tcp", "-br", "-noreset"] + list(extra),
        pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=open(log_path, "ab"), start_new_session=detach)
    os.close(write_end)
    ready, _, _ = select.select([read_end], [], [], 20)
    number = os.read(read_end, 64).decode().strip() if ready else ""
    os.close(read_end)
    return server, (":" + number if number.isdigit() else None)


def _owns_display(server, display):
    """Whether `server` is the one listening on the display it reported."""
    paths = {"/tmp/.X11-unix/X" + display[1:], "@/tmp/.X11-unix/X" + display[1:]}
    try:
        with open("/proc/net/unix") as f:
            inodes = {p[6] for p in (line.split() for line in f.readlines()[1:]) if len(p) >= 8 and p[7] in paths}
        links = {os.readlink("/proc/%d/fd/%s" % (server.pid, fd)) for fd in os.listdir("/proc/%d/fd" % server.pid)}
    except OSError:
        return False
    return any("socket:[%s]" % inode in links for inode in inodes)


def _answers(server, display):
    """Whether the display is our server's and takes connections (xdpyinfo or xdotool, whichever is there)."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display}
    for _ in range(20):
        if server.poll() is not None:
            return False
        if _owns_display(server, display):
            for probe in (["xdpyinfo"], ["xdotool", "getdisplaygeometry"]):
                try:
                    if subprocess.run(probe, env=env, capture_output=True, timeout=10).returncode == 0:
                        return server.poll() is None
                except FileNotFoundError:
                    continue
        time.sleep(0.1)
    return False


def stop(server):
    if server.poll() is None:
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def start(width, height, log_path, detach=False, extra=(), launcher=()):
    for _ in range(5):
        server, display = _launch(width, height, log_path, detach, extra, launcher)
        if display and _answers(server, display):
            return server, display
        stop(server)
    raise XvfbError("no Xvfb could be started (see %s)" % log_path)


def main(argv):
    if len(argv) != 3 or "x" not in argv[1]:
        print("usage: xvfb.py WIDTHxHEIGHT LOG", file=sys.stderr)
        return 2
    width, height = (int(v) for v in argv[1].split("x"))
    try:
        server, display = start(width, height, argv[2], detach=True)
    except FileNotFoundError:
        print("xvfb.py: Xvfb is not installed", file=sys.stderr)
        return 127
    except XvfbError as e:
        print("xvfb.py: %s" % e, file=sys.stderr)
        return 1
    print(display, server.pid, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
