# SPDX-License-Identifier: MIT
"""A private desktop sound server for the benchmark and the end-to-end scenarios: Debian's pipewire, wireplumber and pipewire-pulse with one
null sink, wireplumber's device monitors off, under a runtime folder and session bus of its own, so that the
game talks to the server players have while nothing of this machine's own sound setup is touched."""

import os
import shutil
import subprocess
import time

TOOLS = ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse")

NULL_SINK = """context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = "bench-null-sink"
          node.description = "Benchmark null sink"
          media.class = Audio/Sink
          audio.position = [ FL FR ]
      }
    }
]
"""
NO_MONITORS = "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n"
NO_BLUETOOTH = "bluez_monitor.enabled = false\n"


def missing():
    """The tools that are not installed (./dev.sh bench installs them)."""
    return [t for t in TOOLS if not shutil.which(t)]


class SoundServer:
    """Starts the server under `work`; `env` is what a client needs to reach it; stop() ends it."""

    def __init__(self, work):
        self.root = os.path.join(work, "sound-server")
        self.runtime = os.path.join(self.root, "runtime")
        config = os.path.join(self.root, "config")
        for folder, name, text in (("pipewire/pipewire.conf.d", "bench-null-sink.conf", NULL_SINK),
                                   ("wireplumber/main.lua.d", "51-bench-no-monitors.lua", NO_MONITORS),
                                   ("wireplumber/bluetooth.lua.d", "51-bench-no-bluetooth.lua", NO_BLUETOOTH)):
            os.makedirs(os.path.join(config, folder), exist_ok=True)
            with open(os.path.join(config, folder, name), "w") as f:
                f.write(text)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": config,
                    "XDG_STATE_HOME": os.path.join(self.root, "state"),
                    "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.runtime, "bus")}
        full = dict(os.environ)
        full.update(self.env)
        for gone in ("PIPEWIRE_REMOTE", "PULSE_SERVER", "PIPEWIRE_RUNTIME_DIR"):
            full.pop(gone, None)
        self.log = open(os.path.join(self.root, "server.log"), "w")
        self.procs = {}
        self.procs["dbus"] = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]],
            env=full, stdout=self.log, stderr=self.log)
        self._wait_path(os.path.join(self.runtime, "bus"))
        self.procs["pipewire"] = subprocess.Popen(["pipewire"], env=full, stdout=self.log, stderr=self.log)
        self._wait_path(os.path.join(self.runtime, "pipewire-0"))
        self.procs["wireplumber"] = subprocess.Popen(["wireplumber"], env=full, stdout=self.log, stderr=self.log)
        self.procs["pipewire-pulse"] = subprocess.Popen(["pipewire-pulse"], env=full, stdout=self.log,
                                                        stderr=self.log)
        self._wait_path(os.path.join(self.runtime, "pulse", "native"))

    def _wait_path(self, path, seconds=20.0):
        end = time.monotonic() + seconds
        while not os.path.exists(path):
            for name, p in self.procs.items():
                if p.poll() is not None:
                    raise RuntimeError("the sound server's %s ended (see %s)" % (name, self.log.name))
            if time.monotonic() > end:
                raise RuntimeError("the sound server did not make %s (see %s)" % (path, self.log.name))
            time.sleep(0.02)

    def pids(self):
        """The server's own processes, whose CPU a click costs: pipewire, wireplumber and pipewire-pulse."""
        return [p.pid for name, p in self.procs.items() if name != "dbus"]

    def stop(self):
        for name in ("pipewire-pulse", "wireplumber", "pipewire", "dbus"):
            p = self.procs.get(name)
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.log.close()
