"""Vehicles of the cut scenes: the extraction helicopter.

  blender -b --factory-startup --python art/vehicles.py -- NAME OUT.glb

Static props on the palette: pivot at the centre of the base (the skids' soles), facing -Y
in Blender (+z in the game). The cut scene's animation flies the whole object."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
from kit import Part, box, cylinder  # noqa: E402


def helicopter():
    """A utility helicopter about 13 m nose to tail: a rounded cabin on skids, a tapering
    tail boom with its fin and rotor, and a two-blade main rotor on a mast."""
    body, trim = "olive", "olive_dark"
    parts = [
        # Cabin: a deep box, its nose narrowed, the glazing dark.
        Part(box((2.2, 4.2, 1.9), (0, 0.2, 1.55), bevel=0.25), body),
        Part(box((2.0, 1.4, 1.5), (0, -2.45, 1.45), bevel=0.3, taper=0.7), body),
        Part(box((1.9, 1.0, 0.9), (0, -2.7, 1.85), bevel=0.15, taper=0.6), "lens"),
        Part(box((0.05, 1.4, 0.9), (1.11, -0.8, 1.8)), "lens"),
        Part(box((0.05, 1.4, 0.9), (-1.11, -0.8, 1.8)), "lens"),
        # The open side door and the engine housing on the roof.
        Part(box((0.05, 1.5, 1.3), (1.12, 0.9, 1.4)), "black"),
        Part(box((1.4, 2.6, 0.7), (0, 0.8, 2.8), bevel=0.2, taper=0.8), trim),
        Part(cylinder(0.35, 0.5, (0, 2.2, 2.8), rot=(90, 0, 0), sides=8), "gunmetal"),
        # Tail boom, fin, stabiliser and tail rotor.
        Part(box((0.7, 5.6, 0.7), (0, 4.9, 2.2), bevel=0.1, taper=0.6), body),
        Part(box((0.15, 1.2, 1.6), (0, 7.5, 2.9), bevel=0.05, taper=0.5), trim),
        Part(box((1.8, 0.6, 0.1), (0, 7.2, 2.3)), trim),
        Part(cylinder(0.12, 0.2, (0.25, 7.6, 3.1), rot=(0, 90, 0), sides=6), "gunmetal"),
        Part(box((0.04, 0.18, 1.5), (0.38, 7.6, 3.1)), "polymer"),
        # Mast and main rotor: two long blades and a hub.
        Part(cylinder(0.12, 0.5, (0, 0.8, 3.4), sides=6), "gunmetal"),
        Part(cylinder(0.3, 0.2, (0, 0.8, 3.7), sides=8), "gunmetal"),
        Part(box((11.5, 0.45, 0.06), (0, 0.8, 3.78), rot=(0, 0, 20)), "polymer"),
        Part(box((11.5, 0.45, 0.06), (0, 0.8, 3.8), rot=(0, 0, 110)), "polymer"),
    ]
    # Skids: two runners on struts, the runners' soles at the pivot.
    for side in (1, -1):
        x = 1.15 * side
        parts.append(Part(cylinder(0.07, 4.2, (x, 0.2, 0.07), rot=(90, 0, 0), sides=6), "gunmetal"))
        parts.append(Part(cylinder(0.06, 0.6, (x, -1.9, 0.2), rot=(-60, 0, 0), sides=6), "gunmetal"))
        for y in (-0.9, 1.2):
            parts.append(Part(cylinder(0.06, 0.6, (x * 0.9, y, 0.4), rot=(0, 15 * side, 0), sides=6), "gunmetal"))
    # Markings: a pale band round the boom and the door's number plate.
    parts.append(Part(box((0.74, 0.3, 0.74), (0, 3.4, 2.2)), "sand"))
    parts.append(Part(box((0.06, 0.5, 0.3), (-1.12, 0.9, 1.9)), "sand"))
    return parts


BUILDERS = {"helicopter": helicopter}


def main():
    a = kit.args()
    name, out = a[0], a[-1]
    kit.reset()
    obj = kit.assemble(name, BUILDERS[name]())
    print("%s: %d triangles" % (name, kit.triangles(obj)))
    kit.export(out, animations=False)


if __name__ == "__main__":
    main()
