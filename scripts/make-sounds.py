#!/usr/bin/env python3
"""Synthesises the game's sounds into content/sounds/ as small 16-bit mono WAV files.

Tap, Coin, Hit, Fail and Finish are short effects (Coin1 to Coin7 are the coin a step higher
each, for a quick run of coins); Run is a quiet loop of footsteps that
starts and ends on silence, so it repeats without a click.
Run from the repository root: python3 scripts/make-sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 16000
OUT = os.path.join(os.path.dirname(__file__), "..", "content", "sounds")


def write(name, samples):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))
    print("wrote", os.path.normpath(os.path.join(OUT, name)))


def tone(freq, seconds, volume=0.5, attack=0.005, decay=None, shape=math.sin):
    n = int(seconds * RATE)
    decay = decay if decay is not None else seconds
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t / decay * 3)
        out.append(volume * env * shape(2 * math.pi * freq * t))
    return out


def mix(*parts):
    """Adds (offset in seconds, samples) parts into one."""
    out = [0.0] * max(int(offset * RATE) + len(p) for offset, p in parts)
    for offset, p in parts:
        start = int(offset * RATE)
        for i, s in enumerate(p):
            out[start + i] += s
    return out


def noise(seconds, volume, decay, seed, low=0.0):
    rnd = random.Random(seed)
    out, prev = [], 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        white = rnd.uniform(-1, 1)
        prev = prev + (white - prev) * (1 - low)  # one-pole low-pass
        out.append(volume * prev * math.exp(-t / decay))
    return out


random.seed(7)
os.makedirs(OUT, exist_ok=True)
# A soft click for the finger touching the screen.
write("Tap.wav", tone(1400, 0.06, 0.35, decay=0.02))
# Two bright notes, the second a fourth up.
def coin(step):
    """The coin's two notes, raised along a major scale: a quick run of coins climbs."""
    up = 2 ** ([0, 2, 4, 5, 7, 9, 11, 12][step] / 12)
    return mix((0, tone(1318.5 * up, 0.09, 0.3, decay=0.05)), (0.07, tone(1760 * up, 0.2, 0.3, decay=0.08)))


write("Coin.wav", coin(0))
for step in range(1, 8):
    write(f"Coin{step}.wav", coin(step))
# A low thump with a burst of noise.
write("Hit.wav", mix((0, tone(90, 0.25, 0.7, decay=0.08)), (0, noise(0.15, 0.35, 0.04, 1, 0.7))))
# Three falling notes.
write("Fail.wav", mix((0, tone(392, 0.2, 0.3, decay=0.15)), (0.16, tone(330, 0.2, 0.3, decay=0.15)),
                      (0.32, tone(262, 0.4, 0.3, decay=0.3))))
# A rising major arpeggio that rings out.
write("Finish.wav", mix((0, tone(523.3, 0.15, 0.28, decay=0.12)), (0.1, tone(659.3, 0.15, 0.28, decay=0.12)),
                        (0.2, tone(784, 0.15, 0.28, decay=0.12)), (0.3, tone(1046.5, 0.45, 0.3, decay=0.35))))
# Footsteps, four a second, quiet; 1 s long, silent at both ends.
steps = [0.0] * RATE
for k in range(4):
    step = noise(0.05, 0.18, 0.015, 10 + k, 0.85)
    start = int((0.06 + 0.25 * k) * RATE)
    for i, s in enumerate(step):
        steps[start + i] += s
write("Run.wav", steps)
