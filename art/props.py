"""Props of the missions: the proximity mine, the bomb with its panel.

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


BUILDERS = {"mine": mine, "bomb": bomb}


def main():
    a = kit.args()
    name, out = a[0], a[-1]
    kit.reset()
    obj = kit.assemble(name, BUILDERS[name]())
    print("%s: %d triangles" % (name, kit.triangles(obj)))
    kit.export(out, animations=False)


if __name__ == "__main__":
    main()
