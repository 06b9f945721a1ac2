# SPDX-License-Identifier: MIT
"""The clicks through the desktop's sound server: a private pipewire with pipewire-pulse and a null sink."""

import shutil
import subprocess
import threading

from e2e_checks import *  # noqa: F401,F403
from e2e_player import start_tap

import sound_server

SILENCE_GAP = 4800   # 100 ms at 48 kHz: silence this long parts one sound from the next
LOUD = 64            # a sample above this is sound, not the sink's noise floor (a null sink has none)
WHOLE_CLICK = 1440   # 30 ms: each click's loud part is longer (36 and 45 ms); a click cut off is shorter


def sounds_in(samples):
    """The lengths of the separate sounds in mono 16-bit samples (first to last loud sample), and the silence
    since the last, in samples."""
    lengths, quiet, first = [], SILENCE_GAP, 0
    for i, v in enumerate(samples):
        if abs(v) > LOUD:
            if quiet >= SILENCE_GAP:
                lengths.append(1)
                first = i
            lengths[-1] = i - first + 1
            quiet = 0
        else:
            quiet += 1
    return lengths, quiet


class MonitorRecorder:
    """Records the null sink's monitor, what the server played, as mono 16-bit samples at 48 kHz."""

    def __init__(self, env):
        self.process = subprocess.Popen(["parec", "--raw", "--format=s16le", "--channels=1", "--rate=48000",
                                         "--latency-msec=20", "-d", "bench-null-sink.monitor"],
                                        env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def heard(self):
        with self.lock:
            raw = bytes(self.data)
        return sounds_in(struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2]))

    def sounds(self):
        return len(self.heard()[0])

    def wait_quiet(self):
        """Until the last sound has been followed by enough silence that the next counts apart."""
        wait_for(lambda: self.heard()[1] >= SILENCE_GAP, 10, "the sink to fall silent")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def threads_of(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^Threads:\s+(\d+)", f.read(), re.M).group(1))


def scenario_sound_server(session):
    """With a sound server answering and no SDL audio driver named, each click reaches the server's sink, the
    game keeps one thread all along (no audio thread of its own, none of libpulse's), and its stream stays
    while it is silent."""
    missing = sound_server.missing() + [t for t in ("parec", "pactl") if not shutil.which(t)]
    if missing:
        raise Skipped("the sound server's programs are missing: " + ", ".join(missing))
    server = sound_server.SoundServer(session.work)
    env = dict(os.environ)
    env.update(server.env)
    recorder = None
    try:
        recorder = MonitorRecorder(env)
        socket = "unix:" + os.path.join(server.runtime, "pulse", "native")
        p = session.start_and_wait_board(extra_env={"SDL_AUDIODRIVER": None, "PULSE_SERVER": socket},
                                         capture_audio=False)
        pid = p.process.pid
        start_tap(p)
        wait_for(lambda: recorder.sounds() >= 1, 10, "the start tap's click at the server's sink")
        for side in ("A", "B", "A"):
            recorder.wait_quiet()
            heard = recorder.sounds()
            half = p.half(side)
            p.tap(p.width // 2, (half[1] + half[3]) // 2)
            wait_for(lambda: recorder.sounds() > heard, 10, "side %s's click at the server's sink" % side)
            check(threads_of(pid) == 1, "the game runs more than one thread while it clicks")
        recorder.wait_quiet()
        lengths = recorder.heard()[0]
        check(all(n >= WHOLE_CLICK for n in lengths), "clicks were cut off (samples): %r" % lengths)
        streams = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True,
                                 text=True, timeout=10).stdout.strip().splitlines()
        check(len(streams) == 1, "the game should keep one stream, the server has %d" % len(streams))
        p.check_alive()
    finally:
        if recorder:
            recorder.stop()
        server.stop()


def scenario_sound_server_restart(session):
    """A sound server that goes away and comes back (restarted after an update, say) gets the clicks again: the
    game goes on without it, looks for it again a minute later from its loop, with no thread, and makes its
    stream there again; the next click reaches the new server with the game at one thread."""
    missing = sound_server.missing() + [t for t in ("parec", "pactl") if not shutil.which(t)]
    if missing:
        raise Skipped("the sound server's programs are missing: " + ", ".join(missing))
    server = sound_server.SoundServer(session.work)
    env = dict(os.environ)
    env.update(server.env)

    def streams():
        out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True, text=True,
                             timeout=10)
        return len(out.stdout.strip().splitlines()) if out.returncode == 0 else -1

    recorder = None
    try:
        recorder = MonitorRecorder(env)
        socket = "unix:" + os.path.join(server.runtime, "pulse", "native")
        p = session.start_and_wait_board(extra_env={"SDL_AUDIODRIVER": None, "PULSE_SERVER": socket},
                                         capture_audio=False)
        pid = p.process.pid
        start_tap(p)
        wait_for(lambda: recorder.sounds() >= 1, 10, "the start tap's click at the server's sink")
        recorder.stop()
        recorder = None
        server.stop()
        half = p.half("A")
        p.tap(p.width // 2, (half[1] + half[3]) // 2)  # with no server the game goes on
        server = sound_server.SoundServer(session.work)
        recorder = MonitorRecorder(env)
        p.check_alive()
        # SDL's own client would reach the new server too, but only for the length of a click: a stream that
        # stays there while nothing sounds is the game's, made again by its look a minute after the loss.
        wait_for(lambda: streams() == 1, 100, "the game's stream at the restarted sound server")
        half = p.half("B")
        p.tap(p.width // 2, (half[1] + half[3]) // 2)
        wait_for(lambda: recorder.sounds() >= 1, 10, "the click at the restarted server's sink")
        check(threads_of(pid) == 1, "the game runs more than one thread while it clicks")
        recorder.wait_quiet()
        check(streams() == 1, "the game should keep one stream, the server has %d" % streams())
        p.check_alive()
    finally:
        if recorder:
            recorder.stop()
        server.stop()
