# SPDX-License-Identifier: MIT
"""The program's sounds: two short clicks for the turn switch, a falling alarm for the end of a game, and a
clear beep for a side's low time."""

import math


def _noise(seed):
    """A small deterministic noise source, so the files come out the same on every run."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield (state / 0x3FFFFFFF) - 1.0


def _click(rate, count, start_hz, end_hz, decay_ms, noise_level, seed):
    noise = _noise(seed)
    out, phase = [], 0.0
    for i in range(count):
        t = i / rate
        progress = i / count
        freq = start_hz + (end_hz - start_hz) * progress
        phase += 2 * math.pi * freq / rate
        envelope = math.exp(-t * 1000.0 / decay_ms) * min(1.0, i / 8.0)
        burst = next(noise) * noise_level * math.exp(-t * 1000.0 / 1.5)
        tail = min(1.0, (count - i) / 40.0)  # reach silence at the last sample
        out.append((math.sin(phase) * envelope + burst) * tail)
    peak = max(abs(s) for s in out)
    return [0.9 * s / peak for s in out]


def push_click():
    """952 samples at 22,050 Hz: a bright, hard click."""
    return 22050, _click(22050, 952, 2600.0, 1900.0, 7.0, 0.6, 7)


def pop_click():
    """1,026 samples at 22,050 Hz: a rounder, lower pop."""
    return 22050, _click(22050, 1026, 1100.0, 620.0, 10.0, 0.25, 11)


def game_over_alarm():
    """27,434 samples at 11,025 Hz: four falling alarm sweeps, each one lower than the last."""
    rate, count = 11025, 27434
    sweeps = [(1500.0, 1050.0), (1250.0, 860.0), (1040.0, 700.0), (860.0, 520.0)]
    sweep_len = count // len(sweeps)
    gap = int(rate * 0.07)
    out, phase = [], 0.0
    for i in range(count):
        k, j = divmod(i, sweep_len)
        sounding = sweep_len - gap
        if k >= len(sweeps) or j >= sounding:
            out.append(0.0)
            continue
        start, end = sweeps[k]
        progress = j / sounding
        freq = start + (end - start) * progress
        phase += 2 * math.pi * freq / rate
        # A square-ish tone (odd harmonics) carries well from a small speaker; harmonics above the
        # Nyquist frequency fade out so they do not fold back as rising whistles.
        tone = sum(math.sin(h * phase) / h * max(0.0, min(1.0, (rate * 0.45 - h * freq) / 400.0))
                   for h in (1, 3, 5))
        envelope = min(1.0, j / 40.0) * min(1.0, (sounding - j) / 120.0)
        out.append(0.72 * tone * envelope)
    return rate, out


def low_time_beep():
    """1,764 samples at 22,050 Hz: 80 ms of a steady 1,760 Hz tone with its octave, soft at both ends, unlike the
    clicks' noise bursts and the alarm's falling sweeps."""
    rate, count = 22050, 1764
    out = []
    for i in range(count):
        phase = 2 * math.pi * 1760.0 * i / rate
        envelope = min(1.0, i / 110.0) * min(1.0, (count - 1 - i) / 330.0)
        out.append(0.6 * (math.sin(phase) + 0.25 * math.sin(2 * phase)) * envelope)
    return rate, out
