"""The level kit's nominal boxes, read from kit_pieces.txt; plain Python, so the gallery
writer and the Blender scripts share it."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))


def nominal_sizes():
    """{name: (x, y, z)} in the game's frame (Y up)."""
    out = {}
    with open(os.path.join(HERE, "kit_pieces.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                out[line[0]] = tuple(float(v) for v in line[1:4])
    return out
