"""The one palette every model samples: named swatches in a 16x16 grid, written as a
PNG with plain Python (no Blender), so the game and the scripts agree on every colour.

Each swatch is CELL pixels square and models put all UVs of a part at a swatch's
centre, so filtering and mipmaps down to CELL-wide never mix neighbours."""

import struct
import zlib

GRID = 16
CELL = 4
SIZE = GRID * CELL

# Muted military ground first, then skin, then signal colours kept for meaning.
SWATCHES = [
    ("olive", (0.34, 0.37, 0.20)), ("olive_dark", (0.22, 0.25, 0.13)), ("khaki", (0.62, 0.56, 0.38)),
    ("sand", (0.78, 0.70, 0.52)), ("slate", (0.33, 0.38, 0.44)), ("slate_dark", (0.18, 0.21, 0.25)),
    ("gunmetal", (0.16, 0.17, 0.19)), ("steel", (0.42, 0.44, 0.47)), ("rust", (0.55, 0.28, 0.16)),
    ("teal", (0.24, 0.44, 0.46)), ("wood", (0.45, 0.28, 0.15)), ("wood_dark", (0.30, 0.18, 0.10)),
    ("polymer", (0.10, 0.10, 0.11)), ("black", (0.05, 0.05, 0.05)), ("white", (0.92, 0.92, 0.90)),
    ("grey", (0.55, 0.55, 0.55)),
    ("skin_light", (0.86, 0.68, 0.54)), ("skin_mid", (0.70, 0.50, 0.36)), ("skin_dark", (0.42, 0.28, 0.20)),
    ("hair_dark", (0.12, 0.09, 0.07)), ("hair_blond", (0.70, 0.56, 0.30)),
    ("uniform_red", (0.48, 0.14, 0.12)), ("uniform_grey", (0.40, 0.40, 0.38)), ("uniform_blue", (0.17, 0.23, 0.36)),
    ("urban_dark", (0.20, 0.20, 0.22)), ("vest_tan", (0.52, 0.45, 0.31)), ("vest_black", (0.12, 0.12, 0.13)),
    ("boot", (0.14, 0.11, 0.09)), ("glove", (0.20, 0.18, 0.15)), ("hostage_shirt", (0.80, 0.78, 0.70)),
    ("jeans", (0.22, 0.30, 0.45)), ("beret_red", (0.55, 0.10, 0.10)),
    ("orange", (0.98, 0.55, 0.10)), ("red", (0.90, 0.12, 0.10)), ("yellow", (0.98, 0.85, 0.20)),
    ("cyan", (0.30, 0.90, 0.95)), ("green_light", (0.30, 0.95, 0.35)), ("flash", (1.00, 0.85, 0.45)),
    ("brass", (0.78, 0.60, 0.25)), ("lens", (0.10, 0.25, 0.35)), ("container_blue", (0.20, 0.35, 0.55)),
    ("container_red", (0.62, 0.20, 0.15)), ("container_green", (0.25, 0.45, 0.28)), ("concrete", (0.58, 0.57, 0.54)),
    ("tarp", (0.30, 0.36, 0.25)), ("sandbag", (0.66, 0.58, 0.42)), ("barrel_blue", (0.16, 0.30, 0.55)),
    ("smoke", (0.35, 0.35, 0.35)),
]

INDEX = {name: i for i, (name, _) in enumerate(SWATCHES)}
assert len(SWATCHES) <= GRID * GRID


def rgb(name):
    return SWATCHES[INDEX[name]][1]


def uv(name):
    """The swatch's centre in glTF/Blender texture space (v grows upwards in Blender)."""
    i = INDEX[name]
    col, row = i % GRID, i // GRID
    return ((col + 0.5) / GRID, 1.0 - (row + 0.5) / GRID)


def png_bytes():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            i = (y // CELL) * GRID + x // CELL
            c = SWATCHES[i][1] if i < len(SWATCHES) else (1.0, 0.0, 1.0)
            row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in c) + b"\xff"
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write(path):
    with open(path, "wb") as f:
        f.write(png_bytes())


if __name__ == "__main__":
    import sys
    write(sys.argv[1] if len(sys.argv) > 1 else "palette.png")
