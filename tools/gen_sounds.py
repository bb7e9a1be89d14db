#!/usr/bin/env python3
"""Writes the game's sound clips to content/sounds/ as 16-bit PCM mono WAV at 22050 Hz.

Every clip is made here from oscillators and seeded noise, so running this again gives
the same bytes. An effect is layered the way a recorded one is heard: a transient (the
first milliseconds: a crack, a click, a strike), a body (the pitched part: a thump, a ring,
a voice) and a tail (what the room gives back: filtered noise and echoes). Loops are
rendered circularly (their end folded into their start) and then turned to start at an
upward zero crossing, so they repeat without a click.

Usage: tools/gen_sounds.py [OUT_DIR]
       tools/gen_sounds.py --check [DIR]   exits 1 unless DIR holds exactly what it makes
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix_into(out, samples, at=0.0, gain=1.0, wrap=False):
    """Adds `samples` into `out` from `at` seconds; a loop's buffer wraps them around."""
    start = int(round(at * RATE))
    n = len(out)
    for i, s in enumerate(samples):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            out.extend([0.0] * (j - n + 1))
            n = len(out)
        out[j] += gain * s
    return out


def decay(n, tau, attack=0.001):
    """An envelope rising over `attack` seconds and falling with time constant `tau`."""
    a = max(1, int(attack * RATE))
    return [min(1.0, i / a) * math.exp(-i / (tau * RATE)) for i in range(n)]


def fade_out(samples, seconds=0.01):
    """Ends a sound on silence: the last `seconds` fall linearly to zero."""
    n = len(samples)
    f = max(1, int(seconds * RATE))
    for i in range(max(0, n - f), n):
        samples[i] *= (n - 1 - i) / f
    if samples:
        samples[0] = 0.0
    return samples


def noise(n, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1, 1) for _ in range(n)]


def lowpass(samples, cutoff):
    """One-pole low-pass at `cutoff` Hz."""
    k = 1 - math.exp(-TAU * cutoff / RATE)
    out, y = [], 0.0
    for s in samples:
        y += k * (s - y)
        out.append(y)
    return out


def highpass(samples, cutoff):
    low = lowpass(samples, cutoff)
    return [s - l for s, l in zip(samples, low)]


def bandpass(samples, centre, q=2.0):
    """A state-variable band-pass: noise through it rings at `centre` Hz."""
    f = 2 * math.sin(math.pi * min(centre, RATE / 6) / RATE)
    damp = 1 / q
    low = band = 0.0
    out = []
    for s in samples:
        low += f * band
        high = s - low - damp * band
        band += f * high
        out.append(band)
    return out


def sweep(n, f0, f1, tau_f, phase=0.0):
    """A sine whose pitch glides from f0 towards f1 with time constant tau_f seconds."""
    out, p = [], phase
    for i in range(n):
        t = i / RATE
        f = f1 + (f0 - f1) * math.exp(-t / tau_f)
        p += TAU * f / RATE
        out.append(math.sin(p))
    return out


def shaped(samples, env):
    return [s * e for s, e in zip(samples, env)]


def echoes(samples, taps):
    """Copies of the sound later and quieter: (delay seconds, gain) each, darker each time."""
    out = list(samples) + [0.0] * int(RATE * max(d for d, _ in taps) + 1)
    for d, g in taps:
        mix_into(out, lowpass(samples, 2500), d, g)
    return out


# --- Guns -------------------------------------------------------------------------------
# Each class has its own transient, body and tail, so the six are told apart by ear and by
# their spectra: the pistol cracks in the upper mids, the suppressed one is a dull cough,
# the shotgun a long low roar, the submachine gun a short bright snap, the rifle a crack
# over a thump, the sniper a hard crack with a boom and a valley's echo.

def gun(seed, length, crack_tau, crack_hp, body_f0, body_f1, body_tau, body_gain, tail_cut, tail_tau,
        tail_gain, taps=None, crack_gain=1.0):
    n = int(RATE * length)
    crack = shaped(highpass(noise(n, seed), crack_hp), decay(n, crack_tau, 0.0002))
    body = shaped(sweep(n, body_f0, body_f1, 0.03), decay(n, body_tau, 0.001))
    tail = shaped(lowpass(noise(n, seed + 1), tail_cut), decay(n, tail_tau, 0.004))
    out = [crack_gain * c + body_gain * b + tail_gain * 4 * t for c, b, t in zip(crack, body, tail)]
    if taps:
        out = echoes(out, taps)
    return fade_out(out, 0.02)


def shot_pistol():
    return gun(101, 0.45, 0.006, 1800, 420, 160, 0.05, 0.55, 1600, 0.09, 0.6)


def shot_suppressed():
    # No crack: a muffled cough and the action's click.
    n = int(RATE * 0.3)
    cough = shaped(lowpass(noise(n, 111), 700), decay(n, 0.025, 0.001))
    thump = shaped(sweep(n, 180, 90, 0.02), decay(n, 0.04))
    click = shaped(bandpass(noise(n, 112), 3200, 6), decay(n, 0.003))
    out = [3.0 * c + 0.6 * t for c, t in zip(cough, thump)]
    mix_into(out, [0.5 * c for c in click], 0.045)
    return fade_out(out[:n], 0.02)


def shot_shotgun():
    return gun(121, 0.9, 0.03, 300, 160, 70, 0.1, 0.6, 2200, 0.2, 1.0, taps=[(0.12, 0.25)], crack_gain=1.0)


def shot_smg():
    return gun(131, 0.28, 0.003, 3500, 700, 300, 0.025, 0.35, 3000, 0.04, 0.35, crack_gain=1.1)


def shot_rifle():
    return gun(141, 0.6, 0.005, 2500, 260, 90, 0.08, 0.8, 1200, 0.13, 0.7, taps=[(0.18, 0.2)])


def shot_sniper():
    return gun(151, 1.4, 0.003, 4500, 110, 40, 0.2, 1.2, 450, 0.3, 0.9,
               taps=[(0.35, 0.35), (0.7, 0.18), (1.0, 0.08)], crack_gain=1.3)


def gunshot():
    # The guards' rifles: a drier, nearer crack than the player's rifle.
    return gun(11, 0.45, 0.004, 1000, 520, 200, 0.04, 0.9, 2600, 0.07, 0.5, crack_gain=0.7)


# --- Handling ---------------------------------------------------------------------------

def metal_click(seed, centre, tau, gain=1.0):
    n = int(RATE * max(0.03, tau * 8))
    return [gain * s for s in shaped(bandpass(noise(n, seed), centre, 8), decay(n, tau, 0.0002))]


def empty_click():
    out = silence(0.12)
    mix_into(out, metal_click(201, 2600, 0.004))
    mix_into(out, metal_click(202, 1800, 0.006, 0.6), 0.03)
    return fade_out(out[:int(RATE * 0.12)])


def reload():
    # Magazine out, magazine in, the bolt back and home.
    out = silence(1.1)
    mix_into(out, metal_click(211, 1400, 0.01), 0.05)
    mix_into(out, metal_click(212, 900, 0.02, 0.8), 0.12)
    mix_into(out, metal_click(213, 1100, 0.015, 1.0), 0.55)
    mix_into(out, metal_click(214, 2200, 0.008, 0.9), 0.85)
    mix_into(out, metal_click(215, 1600, 0.012, 1.0), 0.95)
    return fade_out(out[:int(RATE * 1.1)])


def weapon_switch():
    n = int(RATE * 0.35)
    cloth = shaped(lowpass(noise(n, 221), 1800), [math.sin(math.pi * i / n) ** 2 for i in range(n)])
    out = [0.4 * c for c in cloth]
    mix_into(out, metal_click(222, 1900, 0.01, 0.8), 0.22)
    return fade_out(out[:n])


def shell_drop():
    # A brass case bouncing: rings at its own pitch, each bounce sooner and softer. It lands
    # a quarter of a second after the shot that threw it, so the clip starts with that wait.
    out = silence(0.85)
    t, gap, g = 0.25, 0.14, 1.0
    for k in range(5):
        n = int(RATE * 0.08)
        ring = shaped([math.sin(TAU * 4200 * i / RATE) + 0.5 * math.sin(TAU * 6900 * i / RATE) for i in range(n)],
                      decay(n, 0.015, 0.0002))
        mix_into(out, [0.5 * g * r for r in ring], t)
        t += gap
        gap *= 0.6
        g *= 0.6
    return fade_out(out[:int(RATE * 0.85)])


# --- Impacts and footsteps by surface ---------------------------------------------------

def impact(seed, hit_cut, ring_f, ring_q, ring_tau, body_gain, length):
    n = int(RATE * length)
    hit = shaped(lowpass(noise(n, seed), hit_cut), decay(n, 0.008, 0.0002))
    ring = shaped(bandpass(noise(n, seed + 1), ring_f, ring_q), decay(n, ring_tau, 0.0005))
    return fade_out([2 * h + body_gain * r for h, r in zip(hit, ring)])


def impact_concrete():
    return impact(301, 5000, 900, 1.5, 0.03, 1.0, 0.25)


def impact_metal():
    return impact(311, 6000, 2400, 20, 0.12, 3.0, 0.4)


def impact_wood():
    return impact(321, 2000, 450, 4, 0.05, 2.0, 0.25)


def impact_body():
    n = int(RATE * 0.2)
    thud = shaped(lowpass(noise(n, 331), 350), decay(n, 0.03, 0.001))
    return fade_out([4 * t for t in thud])


def step(seed, heel_cut, ring_f, ring_q, ring_gain, scuff_cut):
    n = int(RATE * 0.22)
    heel = shaped(lowpass(noise(n, seed), heel_cut), decay(n, 0.012, 0.002))
    ring = shaped(bandpass(noise(n, seed + 1), ring_f, ring_q), decay(n, 0.03, 0.002))
    scuff = shaped(lowpass(noise(n, seed + 2), scuff_cut), [math.sin(math.pi * i / n) ** 4 for i in range(n)])
    return fade_out([2 * h + ring_gain * r + 0.3 * s for h, r, s in zip(heel, ring, scuff)])


def step_concrete():
    return step(401, 1500, 700, 1.2, 0.6, 3000)


def step_metal():
    return step(411, 2500, 1900, 15, 2.0, 4000)


def step_wood():
    return step(421, 800, 260, 3, 1.5, 1500)


# --- Guards -----------------------------------------------------------------------------

def voice(seed, pitches, length, vowel, rough=0.3):
    """A shout: a buzzing glottal tone through two vowel resonances, pitch gliding."""
    n = int(RATE * length)
    rng = random.Random(seed)
    out, p = [], 0.0
    for i in range(n):
        t = i / RATE
        u = t / length
        f = pitches[0] + (pitches[1] - pitches[0]) * u
        f *= 1 + 0.02 * math.sin(TAU * 6 * t)
        p += f / RATE
        saw = 2 * (p % 1.0) - 1
        out.append(saw + rough * rng.uniform(-1, 1))
    formant = [a + 0.7 * b for a, b in zip(bandpass(out, vowel[0], 5), bandpass(out, vowel[1], 8))]
    env = [min(1.0, i / (0.03 * RATE)) * min(1.0, (n - i) / (0.08 * RATE)) for i in range(n)]
    return fade_out(shaped(formant, env))


def guard_alert():
    # "Hey!": short rising bark, then a lower call.
    out = silence(0.8)
    mix_into(out, voice(501, (180, 240), 0.28, (700, 1200)))
    mix_into(out, voice(502, (230, 170), 0.35, (500, 900)), 0.38)
    return fade_out(out[:int(RATE * 0.8)])


def guard_death():
    out = voice(511, (210, 90), 0.7, (600, 1000), rough=0.5)
    fall = shaped(lowpass(noise(int(RATE * 0.3), 512), 300), decay(int(RATE * 0.3), 0.05))
    mix_into(out, [3 * f for f in fall], 0.65)
    return fade_out(out)


# --- Hazards ----------------------------------------------------------------------------

def blip(freq, seconds, amp=0.6):
    n = int(RATE * seconds)
    return fade_out([amp * math.sin(TAU * freq * i / RATE) * min(1.0, i / 40) for i in range(n)], 0.004)


def mine_beep():
    # Four beeps closing up over the 0.2 s before the blast; the explosion cuts the last.
    out = silence(0.24)
    for at in (0.0, 0.08, 0.14, 0.18):
        mix_into(out, blip(1760, 0.03, 0.45), at)
    return fade_out(out[:int(RATE * 0.24)], 0.004)


def mine_explosion():
    rng = random.Random(23)
    n = int(RATE * 1.6)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        s = rng.uniform(-1, 1)
        low += 0.03 * (s - low)
        rumble = math.sin(TAU * (45 - 15 * t) * t)
        a = min(1.0, i / 20) * min(1.0, (n - i) / 800)
        out.append((0.3 * s * math.exp(-t / 0.08) + 4.0 * low * math.exp(-t / 0.6) + 0.35 * rumble * math.exp(-t / 0.5)) * a)
    return fade_out(out)


def bomb_defused():
    # Two rising chimes: the device goes quiet, the job is done.
    out = silence(0.7)
    mix_into(out, blip(880, 0.25, 0.5))
    mix_into(out, blip(1318.5, 0.4, 0.5), 0.18)
    return fade_out(out[:int(RATE * 0.7)])


# --- Loops ------------------------------------------------------------------------------

def seal_loop(samples, fold=0.05):
    """Turns a rendering longer than the loop into a loop: the last `fold` seconds are
    cross-faded into the start, then the loop is turned to begin at the upward zero
    crossing with the smallest step nearest its start."""
    f = int(fold * RATE)
    n = len(samples) - f
    loop = list(samples[:n])
    for i in range(f):
        w = i / f
        loop[i] = w * samples[i] + (1 - w) * samples[n + i]
    peak = max(1e-9, max(abs(s) for s in loop))
    best = 0
    for k in range(1, min(n, RATE // 2)):
        if loop[k - 1] < 0 <= loop[k] and (best == 0 or loop[k] < loop[best]):
            best = k
            if loop[k] < 1e-4 * peak:
                break
    return loop[best:] + loop[:best]


def siren():
    # A wail rising from 400 Hz to 1000 Hz and back in 2 s. The phase is the integral of the
    # pitch, a whole 1400 cycles over the loop: it starts at zero and comes back to it.
    n = int(RATE * 2.0)
    out = []
    for i in range(n):
        t = i / RATE
        phase = TAU * (700 * t - (300 / math.pi) * math.sin(math.pi * t))
        out.append(0.4 * (math.sin(phase) + 0.3 * math.sin(3 * phase)))
    return out


def bomb_tick():
    # Tick and tock once a second: both inside the loop, so it starts and ends on silence.
    out = silence(1.05)
    mix_into(out, metal_click(601, 3000, 0.004, 1.0), 0.05)
    mix_into(out, metal_click(602, 2300, 0.005, 0.8), 0.55)
    return seal_loop(out[:int(RATE * 1.05)])


def lift():
    # The lift's motor: a hum with its harmonics, a slow beat and the cables' hiss.
    n = int(RATE * 3.05)
    hiss = lowpass(noise(n, 701), 900)
    out = []
    for i in range(n):
        t = i / RATE
        hum = math.sin(TAU * 55 * t) + 0.5 * math.sin(TAU * 110 * t) + 0.25 * math.sin(TAU * 165 * t)
        beat = 0.8 + 0.2 * math.sin(TAU * 1.0 * t)
        out.append(0.35 * hum * beat + 1.5 * hiss[i])
    return seal_loop(out)


NOTES = {"A1": 55.0, "C2": 65.41, "D2": 73.42, "E2": 82.41, "F2": 87.31, "G1": 49.0, "G2": 98.0,
         "A2": 110.0, "C3": 130.81, "D3": 146.83, "E3": 164.81, "F3": 174.61, "G3": 196.0,
         "A3": 220.0, "B3": 246.94, "C4": 261.63, "D4": 293.66, "E4": 329.63, "F4": 349.23, "G4": 392.0,
         "A4": 440.0}


def note(freq, seconds, amp, harmonics=(1.0,), tau=0.4, attack=0.005):
    n = int(RATE * seconds)
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / a) * math.exp(-t / tau) * min(1.0, (n - i) / (0.02 * RATE))
        out.append(amp * env * sum(h * math.sin(TAU * freq * (k + 1) * t) for k, h in enumerate(harmonics)))
    return out


def pad(freq, seconds, amp):
    """A soft sustained chord tone: slow swell in and out inside its own span."""
    n = int(RATE * seconds)
    return [amp * math.sin(math.pi * i / n) ** 2 * (math.sin(TAU * freq * i / RATE) + 0.3 * math.sin(TAU * 2.002 * freq * i / RATE))
            for i in range(n)]


def hat(seed, amp):
    n = int(RATE * 0.05)
    return [amp * s for s in shaped(highpass(noise(n, seed), 6000), decay(n, 0.01, 0.0005))]


def kick(amp):
    n = int(RATE * 0.25)
    return [amp * s for s in shaped(sweep(n, 140, 45, 0.03), decay(n, 0.08, 0.001))]


def song(bpm, bars, chords, lead, pulse, kicks, hats, seed):
    """Renders `bars` bars of 4 beats into a circular buffer: notes near the end of the loop
    ring on into its start, so the loop is seamless before it is sealed."""
    beat = 60.0 / bpm
    n = int(round(RATE * beat * 4 * bars))
    out = [0.0] * n
    for b in range(bars):
        root, third, fifth = chords[b % len(chords)]
        bar_at = b * 4 * beat
        mix_into(out, pad(NOTES[root] * 2, 4 * beat, 0.12), bar_at, wrap=True)
        mix_into(out, pad(NOTES[third] * 2, 4 * beat, 0.08), bar_at, wrap=True)
        mix_into(out, pad(NOTES[fifth] * 2, 4 * beat, 0.08), bar_at, wrap=True)
        for q in range(pulse):
            at = bar_at + q * 4 * beat / pulse
            mix_into(out, note(NOTES[root], 4 * beat / pulse, 0.3, (1.0, 0.4, 0.15), tau=0.18), at, wrap=True)
        for k in kicks:
            mix_into(out, kick(0.5), bar_at + k * beat, wrap=True)
        for h in range(hats):
            mix_into(out, hat(seed + b * 16 + h, 0.12 if h % 2 else 0.2), bar_at + h * 4 * beat / hats, wrap=True)
    step = 4 * beat * bars / len(lead)
    for i, name in enumerate(lead):
        if name:
            mix_into(out, note(NOTES[name], step * 1.8, 0.16, (1.0, 0.25), tau=0.5, attack=0.02), i * step, wrap=True)
    return seal_loop(out + out[:int(0.05 * RATE)])


def music():
    # The menus: slow, spacious, a minor chord walk under a sparse melody.
    chords = [("A1", "C3", "E3"), ("F2", "A2", "C3"), ("C2", "E3", "G3"), ("G1", "B3", "D3")]
    lead = ["E4", None, "D4", "C4", None, "A3", None, None, "C4", None, "D4", "E4", "G4", None, "E4", None]
    return song(75, 5, chords, lead, 2, [0], 0, 801)


def music_calm():
    # A mission while nobody knows you are there: low pulse, a held breath.
    chords = [("A1", "C3", "E3"), ("A1", "C3", "E3"), ("F2", "A2", "C3"), ("G1", "B3", "D3")]
    lead = ["A3", None, None, None, "C4", None, "B3", None, None, None, "E3", None, None, None, None, None]
    return song(90, 6, chords, lead, 4, [0], 4, 811)


def music_alert():
    # The guards are after you: the same key twice as busy, drums on every beat.
    chords = [("A1", "C3", "E3"), ("F2", "A2", "C3"), ("D2", "F3", "A3"), ("E2", "G3", "B3")]
    lead = ["A4", "G4", "E4", None, "A4", "G4", "F4", "E4", "D4", None, "E4", None, "C4", "D4", "E4", None]
    return song(140, 8, chords, lead, 8, [0, 1, 2, 3, 3.5], 8, 821)


# --- Menus and results ------------------------------------------------------------------

def click():
    # The tap of a menu button: a short woody knock.
    n = int(RATE * 0.06)
    knock = shaped([math.sin(TAU * 1200 * i / RATE) for i in range(n)], decay(n, 0.008, 0.0003))
    tick = shaped(highpass(noise(n, 7), 4000), decay(n, 0.002, 0.0001))
    return fade_out([0.6 * k + 0.3 * t for k, t in zip(knock, tick)], 0.005)


def sting(notes, spacing, length, harmonics):
    out = silence(length)
    for i, name in enumerate(notes):
        mix_into(out, note(NOTES[name], length - i * spacing, 0.3, harmonics, tau=0.6), i * spacing)
    return fade_out(out[:int(RATE * length)], 0.05)


def sting_success():
    return sting(["C4", "E4", "G4", "A4"], 0.12, 1.6, (1.0, 0.5, 0.2))


def sting_failure():
    return sting(["E4", "D4", "B3", "A3"], 0.22, 1.8, (1.0, 0.2, 0.4))


# Name -> (maker, peak level). Footsteps and handling sit under the shots; the music is
# mixed below the effects so a shot is never masked by it.
CLIPS = {
    "shot_pistol": (shot_pistol, 0.9),
    "shot_suppressed": (shot_suppressed, 0.6),
    "shot_shotgun": (shot_shotgun, 0.95),
    "shot_smg": (shot_smg, 0.85),
    "shot_rifle": (shot_rifle, 0.9),
    "shot_sniper": (shot_sniper, 0.95),
    "gunshot": (gunshot, 0.85),
    "reload": (reload, 0.5),
    "empty_click": (empty_click, 0.5),
    "weapon_switch": (weapon_switch, 0.45),
    "shell_drop": (shell_drop, 0.3),
    "impact_concrete": (impact_concrete, 0.5),
    "impact_metal": (impact_metal, 0.55),
    "impact_wood": (impact_wood, 0.5),
    "impact_body": (impact_body, 0.55),
    "step_concrete": (step_concrete, 0.35),
    "step_metal": (step_metal, 0.4),
    "step_wood": (step_wood, 0.35),
    "guard_alert": (guard_alert, 0.7),
    "guard_death": (guard_death, 0.7),
    "mine_beep": (mine_beep, 0.45),
    "mine_explosion": (mine_explosion, 0.95),
    "bomb_tick": (bomb_tick, 0.4),
    "bomb_defused": (bomb_defused, 0.5),
    "lift": (lift, 0.4),
    "siren": (siren, 0.6),
    "music": (music, 0.5),
    "music_calm": (music_calm, 0.5),
    "music_alert": (music_alert, 0.55),
    "click": (click, 0.5),
    "sting_success": (sting_success, 0.6),
    "sting_failure": (sting_failure, 0.6),
}

# Clips played looped: they must begin and end at a zero crossing.
LOOPS = ["siren", "bomb_tick", "lift", "music", "music_calm", "music_alert"]


def frames_of(samples, level):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = level / peak
    return [max(-32767, min(32767, int(round(s * scale * 32767)))) for s in samples]


def write(path, samples, level):
    frames = b"".join(struct.pack("<h", v) for v in frames_of(samples, level))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def check(out_dir):
    """The committed clips are what this script makes: the same set, lengths and samples
    (within 2 steps of 32767: another processor's maths library may round a last bit apart)."""
    wanted = set(CLIPS)
    found = {f[:-4] for f in os.listdir(out_dir) if f.endswith(".wav")}
    ok = True
    for name in sorted(found ^ wanted):
        print("%s.wav: %s" % (name, "not made by the generator" if name in found else "missing"), file=sys.stderr)
        ok = False
    for name in sorted(found & wanted):
        make, level = CLIPS[name]
        made = frames_of(make(), level)
        with wave.open(os.path.join(out_dir, name + ".wav"), "rb") as w:
            n = w.getnframes()
            stored = struct.unpack("<%dh" % n, w.readframes(n)) if w.getsampwidth() == 2 and w.getnchannels() == 1 else ()
        if len(stored) != len(made) or any(abs(a - b) > 2 for a, b in zip(stored, made)):
            print("%s.wav differs from what tools/gen_sounds.py makes: run it again" % name, file=sys.stderr)
            ok = False
    return ok


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in sys.argv[1:] if a != "--check"]
    out_dir = args[0] if args else os.path.join(here, "..", "content", "sounds")
    if "--check" in sys.argv[1:]:
        sys.exit(0 if check(out_dir) else 1)
    os.makedirs(out_dir, exist_ok=True)
    for name, (make, level) in CLIPS.items():
        write(os.path.join(out_dir, name + ".wav"), make(), level)


if __name__ == "__main__":
    main()
