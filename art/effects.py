"""Effects drawn as models with one clip: the explosion (flash, fireball, smoke, debris).

  blender -b --factory-startup --python art/effects.py -- explosion OUT.glb

Each piece is its own joint, so the clip "burst" moves and scales them all; at its end
every piece is scaled to nothing. The game points the effect's +Z (glTF) at the sky, so
the pieces are built Z-up and the rig is turned to make Blender's -Y its up."""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
from kit import Part, box, sphere  # noqa: E402

LENGTH = 1.4  # the pool gives an explosion 1.5 s


def explosion():
    rng = random.Random(7)  # the same debris every build
    bones, parts, fire, smoke, debris = [], [], [], [], []
    bones.append(("root", None, (0, 0, 0), (0, 0, 0.3)))

    def piece(name, at, part, swatch):
        bones.append((name, "root", at, (at[0], at[1], at[2] + 0.2)))
        parts.append(Part(part, swatch, name))

    piece("blast", (0, 0, 0.6), sphere(0.5, (0, 0, 0.6), rings=4, segments=8), "flash")
    for i in range(5):
        a = i * 2 * math.pi / 5
        at = (0.35 * math.cos(a), 0.35 * math.sin(a), 0.5 + 0.15 * (i % 2))
        piece("fire%d" % i, at, sphere(0.5, at, rings=4, segments=8), "orange" if i % 2 else "red")
        fire.append(("fire%d" % i, at))
    for i in range(5):
        a = i * 2 * math.pi / 5 + 0.6
        at = (0.4 * math.cos(a), 0.4 * math.sin(a), 0.7)
        piece("smoke%d" % i, at, sphere(0.5, at, rings=4, segments=8), "grey")
        smoke.append(("smoke%d" % i, at, a))
    for i in range(8):
        at = (0, 0, 0.3)
        piece("debris%d" % i, at, box((0.12, 0.08, 0.06), at, rot=(rng.uniform(0, 90), rng.uniform(0, 90), 0)),
              "black" if i % 2 else "rust")
        debris.append(("debris%d" % i, rng.uniform(0, 2 * math.pi), rng.uniform(3, 6), rng.uniform(4, 7)))
    return bones, parts, fire, smoke, debris


def burst_keys(fire, smoke, debris):
    keys = []
    for t in (0.0, 0.06, 0.12, 0.3, 0.6, 0.9, 1.2, LENGTH):
        pose = {"blast": (0, 0, 0, (0, 0, 0), 2.4 if t <= 0.06 else 0.0)}
        grow = min(t / 0.3, 1.0)
        fade = 1.0 - min(max(t - 0.3, 0) / 0.4, 1.0)
        for name, at in fire:
            pose[name] = (0, 0, 0, (at[0] * 2 * grow, at[1] * 2 * grow, 0.8 * grow), (0.4 + 1.4 * grow) * fade)
        for name, at, a in smoke:
            s = 0.0 if t < 0.12 else min(0.6 + 1.6 * (t - 0.12), 2.2) * (0.0 if t >= LENGTH else 1.0)
            pose[name] = (0, 0, 0, (math.cos(a) * 0.8 * t, math.sin(a) * 0.8 * t, 2.2 * t), s)
        for name, heading, speed, up in debris:
            d = speed * min(t, 1.0)
            h = up * min(t, 1.0) - 4.9 * min(t, 1.0) ** 2
            pose[name] = (t * 400, t * 250, 0, (math.cos(heading) * d, math.sin(heading) * d, max(h, -0.3)),
                          1.0 if t < 1.0 else 0.0)
        keys.append((t, pose))
    return keys


def main():
    a = kit.args()
    out = a[-1]
    kit.reset()
    bones, parts, fire, smoke, debris = explosion()
    rig = kit.armature("explosion", bones)
    body = kit.assemble("explosion_pieces", [p for p in parts if p.swatch not in ("flash", "orange", "red")], rig)
    # The fire takes its palette colour and glows a little; the flash glows white-hot.
    glow = kit.assemble("explosion_fire", [p for p in parts if p.swatch in ("orange", "red")], rig)
    glow.data.materials.clear()
    glow.data.materials.append(kit.glow_material("fire", (0.6, 0.25, 0.02), 1.0))
    flash = kit.assemble("explosion_flash", [p for p in parts if p.swatch == "flash"], rig)
    flash.data.materials.clear()
    flash.data.materials.append(kit.glow_material("flash", (1.0, 0.9, 0.6), 1.0))
    kit.clip(rig, "burst", LENGTH, burst_keys(fire, smoke, debris), loop=False, scaled=True)
    rig.rotation_euler = (math.radians(90), 0, 0)
    print("explosion: %d triangles, %d joints" % (kit.triangles(body) + kit.triangles(glow) + kit.triangles(flash),
                                                  len(bones)))
    kit.export(out)


if __name__ == "__main__":
    main()
