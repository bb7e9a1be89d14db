#!/usr/bin/env python3
"""Writes the game's sound clips to content/sounds/ as 16-bit PCM mono WAV at 22050 Hz.

Every clip is made here from oscillators and seeded noise, so running this again gives
the same bytes. Usage: tools/gen_sounds.py [OUT_DIR]
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def envelope(i, n, attack, release):
    """Linear fade in over `attack` samples and out over `release`, so no clip clicks."""
    a = min(1.0, i / attack) if attack else 1.0
    r = min(1.0, (n - i) / release) if release else 1.0
    return a * r


def tone(freq, seconds, amp=0.5):
    n = int(RATE * seconds)
    return [amp * math.sin(2 * math.pi * freq * i / RATE) * envelope(i, n, 60, 200) for i in range(n)]


def mine_beep():
    return tone(1760, 0.12, 0.45) + [0.0] * int(RATE * 0.03)


def click():
    n = int(RATE * 0.03)
    rng = random.Random(7)
    return [0.5 * rng.uniform(-1, 1) * math.exp(-i / (RATE * 0.004)) for i in range(n)]


def gunshot():
    # A crack of noise with a low thump under it, decaying fast.
    rng = random.Random(11)
    n = int(RATE * 0.45)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        low += 0.08 * (noise - low)  # one-pole low-pass: the body of the shot
        crack = noise * math.exp(-t / 0.02)
        body = low * 3.0 * math.exp(-t / 0.12)
        thump = math.sin(2 * math.pi * 70 * t) * math.exp(-t / 0.08)
        out.append(0.45 * crack + 0.35 * body + 0.4 * thump)
    return out


def mine_explosion():
    rng = random.Random(23)
    n = int(RATE * 1.6)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        low += 0.03 * (noise - low)
        rumble = math.sin(2 * math.pi * (45 - 15 * t) * t)
        out.append((0.3 * noise * math.exp(-t / 0.08) + 4.0 * low * math.exp(-t / 0.6) + 0.35 * rumble * math.exp(-t / 0.5))
                   * envelope(i, n, 20, 800))
    return out


def siren():
    # A wailing tone: its pitch rises and falls twice a second; the clip loops on a full wail.
    n = int(RATE * 2.0)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        freq = 700 + 300 * math.sin(2 * math.pi * 0.5 * t - math.pi / 2)
        phase += 2 * math.pi * freq / RATE
        out.append(0.4 * (math.sin(phase) + 0.3 * math.sin(3 * phase)))
    return out


def music():
    # Two bars of a minor pulse over a bass line; the music source loops it.
    bpm, beats = 120, 8
    beat = 60 / bpm
    n = int(RATE * beat * beats)
    bass = [55.0, 55.0, 65.41, 49.0]           # A1 A1 C2 G1, one per bar
    lead = [220.0, 261.63, 329.63, 293.66]       # A3 C4 E4 D4
    out = []
    for i in range(n):
        t = i / RATE
        b = int(t / beat)
        in_beat = t - b * beat
        bar = b // 2
        f_bass = bass[bar % 4]
        f_lead = lead[b % 4]
        pluck = math.exp(-in_beat / 0.25)
        s = 0.35 * math.sin(2 * math.pi * f_bass * t) + 0.18 * math.sin(2 * math.pi * f_lead * t) * pluck
        out.append(s)
    return out


# The mine's beep and blast and the alarm siren are named by the game's content; music is
# for the game manager's source; the gunshot and click wait for the weapons and menus.
CLIPS = {
    "mine_beep": mine_beep,
    "mine_explosion": mine_explosion,
    "siren": siren,
    "click": click,
    "gunshot": gunshot,
    "music": music,
}


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * scale * 32767))))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in CLIPS.items():
        write(os.path.join(out_dir, name + ".wav"), make())


if __name__ == "__main__":
    main()
