"""Props of the missions and the cut scenes: the proximity mine, the bomb with its panel, the
extraction helicopter (the cut scene's animation flies the whole object) and its main rotor,
a model of its own so the scene can turn it on the mast.

  blender -b --factory-startup --python art/props.py -- NAME OUT.glb

Pivots at the centre of the base; the mine's light and the bomb's display stay the
template's own (they blink and change colour in the game)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
from kit import Part, box, cylinder  # noqa: E402


def mine():
    """A round anti-personnel mine: a squat drum, a ribbed rim, a pressure plate, three prongs."""
    parts = [Part(cylinder(0.22, 0.09, (0, 0, 0.045), sides=12, radius2=0.2), "olive_dark"),
             Part(cylinder(0.235, 0.025, (0, 0, 0.02), sides=12), "olive"),
             Part(cylinder(0.11, 0.03, (0, 0, 0.1), sides=10), "gunmetal"),
             Part(cylinder(0.05, 0.02, (0, 0, 0.12), sides=8), "steel")]
    for i, (x, y) in enumerate(((0.03, 0.0), (-0.015, 0.026), (-0.015, -0.026))):
        parts.append(Part(cylinder(0.006, 0.05, (x, y, 0.15), sides=4), "steel"))
    parts.append(Part(box((0.06, 0.03, 0.03), (0.2, 0, 0.06)), "yellow"))
    return parts


def bomb():
    """A demolition charge: a strapped case, blocks of explosive, a detonator with wires."""
    parts = [Part(box((0.8, 0.5, 0.5), (0, 0, 0.25), bevel=0.03), "slate_dark"),
             Part(box((0.06, 0.52, 0.52), (-0.25, 0, 0.26)), "black"),
             Part(box((0.06, 0.52, 0.52), (0.25, 0, 0.26)), "black")]
    for i in range(3):
        parts.append(Part(box((0.2, 0.16, 0.12), (-0.22 + 0.22 * i, -0.06, 0.56), bevel=0.01), "sand"))
    parts += [Part(box((0.3, 0.2, 0.08), (0, 0.12, 0.58), bevel=0.01), "gunmetal"),
              Part(cylinder(0.008, 0.4, (-0.1, 0.02, 0.66), rot=(0, 90, 20), sides=4), "red"),
              Part(cylinder(0.008, 0.4, (0.1, 0.02, 0.67), rot=(0, 90, -15), sides=4), "yellow"),
              Part(cylinder(0.008, 0.3, (0.0, 0.05, 0.65), rot=(0, 90, 60), sides=4), "cyan")]
    return parts


def helicopter():
    """A utility helicopter about 13 m nose to tail: a rounded cabin on skids, a tapering
    tail boom with its fin and rotor, and the mast of the main rotor."""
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
        # The mast; the rotor it carries is helicopter_rotor, at ROTOR_HUB.
        Part(cylinder(0.12, 0.5, (0, ROTOR_HUB[1], 3.4), sides=6), "gunmetal"),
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


# Where the main rotor's pivot sits on the helicopter (Blender's axes: x right, y tail, z up).
ROTOR_HUB = (0, 0.8, 3.6)


def helicopter_rotor():
    """The main rotor about its pivot on the mast: a hub and two long blades."""
    return [Part(cylinder(0.3, 0.2, (0, 0, 0.1), sides=8), "gunmetal"),
            Part(box((11.5, 0.45, 0.06), (0, 0, 0.18), rot=(0, 0, 20)), "polymer"),
            Part(box((11.5, 0.45, 0.06), (0, 0, 0.2), rot=(0, 0, 110)), "polymer")]


BUILDERS = {"mine": mine, "bomb": bomb, "helicopter": helicopter, "helicopter_rotor": helicopter_rotor}


def main():
    a = kit.args()
    name, out = a[0], a[-1]
    kit.reset()
    obj = kit.assemble(name, BUILDERS[name]())
    print("%s: %d triangles" % (name, kit.triangles(obj)))
    kit.export(out, animations=False)


if __name__ == "__main__":
    main()
