"""The level kit's surfaces: small tiling textures made from noise in plain Python (no
Blender needed), so concrete, brick, corrugated metal, wood, asphalt, rock, snow and water
read as materials on a software renderer without any detail in the geometry.

  python3 art/surfaces.py OUT_DIR      writes every surface as OUT_DIR/NAME.png

Every picture tiles (its noise repeats across the edges) and keeps to a narrow range of
values, so the game's light and the baked occlusion still decide how bright a face is.
METRES says how many metres one repeat covers; the kit's UVs are laid out in metres."""

import math
import os
import random
import struct
import sys
import zlib

SIZE = 128

# Metres one repeat of each surface covers on a face.
METRES = {"concrete": 3.0, "brick": 2.0, "metal": 1.2, "wood": 2.0, "asphalt": 4.0,
          "rock": 3.0, "snow": 4.0, "water": 8.0, "plaster": 3.0, "roof": 2.0}


def _lattice(period, seed):
    rnd = random.Random(seed)
    return [[rnd.random() for _ in range(period)] for _ in range(period)]


def _smooth(t):
    return t * t * (3 - 2 * t)


def noise(x, y, period, grid):
    """Value noise at (x, y) in [0, 1) of the tile, repeating every tile."""
    fx, fy = x * period, y * period
    ix, iy = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = _smooth(fx - ix), _smooth(fy - iy)
    x0, y0, x1, y1 = ix % period, iy % period, (ix + 1) % period, (iy + 1) % period
    a = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * tx
    b = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * tx
    return a + (b - a) * ty


class Fbm:
    """Octaves of value noise, each twice as fine and half as strong; tiles like its parts."""

    def __init__(self, seed, base=4, octaves=4):
        self.octaves = [(base << i, _lattice(base << i, seed * 31 + i)) for i in range(octaves)]

    def __call__(self, x, y):
        total, weight, amp = 0.0, 0.0, 1.0
        for period, grid in self.octaves:
            total += noise(x, y, period, grid) * amp
            weight += amp
            amp *= 0.5
        return total / weight


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def scale(c, k):
    return tuple(v * k for v in c)


def concrete(u, v, n, fine):
    base = mix((0.60, 0.59, 0.56), (0.50, 0.50, 0.48), n(u, v))
    base = scale(base, 0.92 + 0.16 * fine(u, v))
    # Formwork seams every third of a tile.
    if min(v * 3 % 1.0, 1 - v * 3 % 1.0) < 0.012:
        base = scale(base, 0.82)
    return base


def plaster(u, v, n, fine):
    base = mix((0.78, 0.72, 0.60), (0.66, 0.60, 0.50), n(u, v) ** 1.5)
    return scale(base, 0.94 + 0.1 * fine(u, v))


def brick(u, v, n, fine):
    rows = 8
    r = int(v * rows)
    shift = 0.5 if r % 2 else 0.0
    cols = 4
    c = int((u * cols + shift) % cols)
    fu, fv = (u * cols + shift) % 1.0, v * rows % 1.0
    if fv < 0.12 or fu < 0.05:
        return scale((0.62, 0.60, 0.55), 0.9 + 0.15 * fine(u, v))
    tint = random.Random(r * 17 + c).random()
    base = mix((0.56, 0.27, 0.18), (0.42, 0.20, 0.14), tint)
    return scale(base, 0.88 + 0.2 * fine(u, v) + 0.08 * (n(u, v) - 0.5))


def metal(u, v, n, fine):
    # Ribs across u: a lit side, a shaded side, light where the rib faces out.
    rib = math.sin(u * 2 * math.pi * 6)
    k = 0.82 + 0.16 * rib
    base = scale((0.86, 0.86, 0.86), k)
    # Streaks run down the ribs.
    streak = noise(u, v * 0.25, 32, _STREAK)
    base = scale(base, 0.9 + 0.12 * streak)
    # A few rust patches, faint: under a container's tint strong ones read as dirt.
    rust = n(u, v)
    if rust > 0.72:
        base = mix(base, (0.62, 0.42, 0.3), min(0.6, (rust - 0.72) * 4))
    return base


def roof(u, v, n, fine):
    rib = math.sin(u * 2 * math.pi * 8)
    base = scale((0.46, 0.47, 0.48), 0.84 + 0.14 * rib)
    return scale(base, 0.92 + 0.14 * n(u, v))


def wood(u, v, n, fine):
    planks = 6
    p = int(v * planks)
    fv = v * planks % 1.0
    if fv < 0.06:
        return (0.18, 0.11, 0.07)
    tint = random.Random(p * 7 + 3).random()
    grain = math.sin((u * 22 + n(u, v + p * 0.13) * 5) * 2 * math.pi) * 0.5 + 0.5
    base = mix((0.56, 0.38, 0.22), (0.44, 0.28, 0.16), tint)
    return scale(base, 0.86 + 0.16 * grain)


def asphalt(u, v, n, fine):
    k = 0.85 + 0.3 * fine(u, v) + 0.1 * (n(u, v) - 0.5)
    base = scale((0.25, 0.25, 0.26), k)
    if random.Random(int(u * SIZE) * 977 + int(v * SIZE)).random() > 0.97:
        base = scale(base, 1.5)
    return base


def rock(u, v, n, fine):
    m = n(u, v)
    base = mix((0.50, 0.48, 0.45), (0.36, 0.34, 0.32), m)
    base = scale(base, 0.85 + 0.3 * fine(u, v))
    # Cracks where the coarse noise crosses its middle.
    if abs(m - 0.5) < 0.012:
        base = scale(base, 0.6)
    return base


def snow(u, v, n, fine):
    base = mix((0.93, 0.95, 0.98), (0.80, 0.85, 0.92), n(u, v) ** 2)
    return scale(base, 0.97 + 0.05 * fine(u, v))


def water(u, v, n, fine):
    w = math.sin((v * 6 + n(u, v) * 2.5) * 2 * math.pi) * 0.5 + 0.5
    base = mix((0.17, 0.34, 0.38), (0.27, 0.47, 0.50), w ** 3)
    return scale(base, 0.95 + 0.1 * fine(u, v))


_STREAK = _lattice(32, 99)
MAKERS = {"concrete": concrete, "plaster": plaster, "brick": brick, "metal": metal, "roof": roof,
          "wood": wood, "asphalt": asphalt, "rock": rock, "snow": snow, "water": water}


def pixels(name):
    seed = sorted(MAKERS).index(name) + 1
    coarse, fine = Fbm(seed, base=4, octaves=4), Fbm(seed + 50, base=16, octaves=3)
    make = MAKERS[name]
    out = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            c = make((x + 0.5) / SIZE, (y + 0.5) / SIZE, coarse, fine)
            row.append(tuple(int(round(max(0.0, min(1.0, v)) * 255)) for v in c))
        out.append(row)
    return out


def png_bytes(rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write(name, path):
    with open(path, "wb") as f:
        f.write(png_bytes(pixels(name)))


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    paths = {}
    for name in MAKERS:
        paths[name] = os.path.join(folder, name + ".png")
        write(name, paths[name])
    return paths


if __name__ == "__main__":
    for name, path in write_all(sys.argv[1] if len(sys.argv) > 1 else "surfaces").items():
        print("wrote", path)
