# SPDX-License-Identifier: MIT
"""The program's sounds as SDL's disk audio driver writes them, captured in order and told apart."""

from e2e_checks import *  # noqa: F401,F403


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
        self.reading = False  # whether the program has the device open
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping:
            fd = os.open(self.path, os.O_RDONLY)  # blocks until the program opens its audio device
            chunks = []
            with self.lock:
                self.sessions.append(chunks)
                self.reading = True
            while True:
                data = os.read(fd, 65536)
                if not data:
                    break
                with self.lock:
                    chunks.append(data)
            with self.lock:
                self.reading = False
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

    def settled(self, seconds=0.16):
        """Whether a sound played now would be heard apart from the last: the device closed, or silent for
        longer than the gap that splits two sounds."""
        with self.lock:
            if not self.reading or not self.sessions:
                return True
            blob = b"".join(self.sessions[-1])
        tail = blob[len(blob) // 2 * 2 - int(MIX_RATE * seconds) * 2:len(blob) // 2 * 2]
        return len(tail) == int(MIX_RATE * seconds) * 2 and not any(tail)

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
