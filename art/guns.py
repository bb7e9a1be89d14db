"""The ten guns of the weapon screen, each true to its class, built from a few helpers:
receivers, barrels, stocks, magazines, scopes. Origin at the grip, barrel along -Y (glTF
+Z), 1:1 metres.

  blender -b --factory-startup --python art/guns.py -- model N OUT.glb
  blender -b --factory-startup --python art/guns.py -- world N OUT.glb    (no hands)
  blender -b --factory-startup --python art/guns.py -- picture N OUT.png
  blender -b --factory-startup --python art/guns.py -- turntable N FRAMES DIR/00.png

The model has a node "muzzle" at the barrel's end, a "flash" (emissive, scaled to 0 at
rest) that the clip "fire" shows for two frames, and first-person gloved hands ("hands")
on the grip and the fore-end; the game moves the whole for recoil, reload and sway."""

import math
import os
import sys

import bpy
from mathutils import Euler, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
from kit import Part, box, cylinder  # noqa: E402

# Barrel axis height above the grip's origin.
AXIS = 0.06


def receiver(length, height=0.07, width=0.05, at=0.0, swatch="gunmetal"):
    return [Part(box((width, length, height), (0, at - length / 2 + 0.08, AXIS), bevel=0.006), swatch)]


def barrel(start, length, radius=0.011, swatch="gunmetal", sides=6):
    return [Part(cylinder(radius, length, (0, start - length / 2, AXIS + 0.01), rot=(90, 0, 0), sides=sides), swatch)]


def grip(swatch="polymer", angle=18):
    return [Part(box((0.035, 0.045, 0.11), (0, 0.01, -0.01), rot=(-angle, 0, 0), bevel=0.006), swatch)]


def stock(length, swatch="polymer", drop=0.02, height=0.08):
    return [Part(box((0.04, length, height), (0, 0.08 + length / 2, AXIS - drop), bevel=0.008, taper=1.0), swatch),
            Part(box((0.045, 0.02, height + 0.03), (0, 0.08 + length, AXIS - drop - 0.01), bevel=0.005), "black")]


def handguard(start, length, swatch="polymer", height=0.06, width=0.055):
    return [Part(box((width, length, height), (0, start - length / 2, AXIS), bevel=0.008), swatch)]


def magazine(at, length=0.16, curve=0.0, swatch="gunmetal", width=0.03, depth=0.05):
    return [Part(box((width, depth, length), (0, at, AXIS - 0.035 - length / 2), rot=(-curve, 0, 0), bevel=0.004), swatch)]


def scope(start, length=0.3, radius=0.022, swatch="black"):
    z = AXIS + 0.085
    return [Part(cylinder(radius, length, (0, start - length / 2, z), rot=(90, 0, 0), sides=8), swatch),
            Part(cylinder(radius * 1.35, 0.06, (0, start - length + 0.03, z), rot=(90, 0, 0), sides=8), swatch),
            Part(cylinder(radius * 1.2, 0.05, (0, start - 0.025, z), rot=(90, 0, 0), sides=8), swatch),
            Part(box((0.02, 0.04, 0.05), (0, start - length * 0.3, AXIS + 0.045)), "gunmetal"),
            Part(box((0.02, 0.04, 0.05), (0, start - length * 0.7, AXIS + 0.045)), "gunmetal"),
            Part(cylinder(radius * 0.9, 0.005, (0, start - length - 0.001, z), rot=(90, 0, 0), sides=8), "lens")]


def sight(at, swatch="black", height=0.05):
    return [Part(box((0.012, 0.015, 0.03), (0, at, AXIS + height)), swatch)]


def bipod(at):
    return [Part(box((0.012, 0.012, 0.2), (0.03, at, AXIS - 0.11), rot=(15, 0, 8)), "black"),
            Part(box((0.012, 0.012, 0.2), (-0.03, at, AXIS - 0.11), rot=(15, 0, -8)), "black")]


# name, class, and its parts; the muzzle's distance ahead of the grip (-Y).
def gun_parts(n):
    if n == 0:  # Recon 9: a service pistol
        return -0.17, [Part(box((0.03, 0.2, 0.04), (0, -0.06, AXIS + 0.005), bevel=0.005), "gunmetal"),
                       Part(box((0.028, 0.16, 0.028), (0, -0.05, AXIS - 0.03), bevel=0.004), "polymer"),
                       Part(box((0.03, 0.05, 0.12), (0, 0.015, -0.02), rot=(-15, 0, 0), bevel=0.006), "polymer"),
                       Part(box((0.01, 0.03, 0.02), (0, -0.02, -0.005)), "black")] + sight(-0.15, height=0.03), None
    if n == 1:  # Bruster: pump shotgun, wood furniture
        return -0.72, (receiver(0.22, 0.08) + barrel(-0.14, 0.58, 0.014) +
                       [Part(cylinder(0.012, 0.5, (0, -0.39, AXIS - 0.02), rot=(90, 0, 0), sides=6), "gunmetal"),
                        Part(box((0.05, 0.16, 0.045), (0, -0.36, AXIS - 0.025), bevel=0.01), "wood")] +
                       grip("wood") + stock(0.3, "wood", drop=0.03) + sight(-0.7)), None
    if n == 2:  # Mp5: submachine gun, short barrel, curved magazine, slim stock
        return -0.38, (receiver(0.3, 0.065) + barrel(-0.22, 0.15, 0.012) + handguard(-0.18, 0.14, height=0.055) +
                       grip() + magazine(-0.1, 0.16, curve=12) +
                       [Part(box((0.015, 0.2, 0.015), (0, 0.18, AXIS)), "gunmetal"),
                        Part(box((0.04, 0.02, 0.07), (0, 0.28, AXIS - 0.01)), "polymer")] +
                       sight(-0.28) + sight(0.05)), "magazine"
    if n == 3:  # AKM-47: assault rifle, wood, curved magazine
        return -0.62, (receiver(0.3, 0.07) + barrel(-0.22, 0.4, 0.011) + handguard(-0.2, 0.2, "wood", 0.06) +
                       grip("polymer") + magazine(-0.09, 0.2, curve=25, swatch="rust") + stock(0.28, "wood") +
                       sight(-0.55) + [Part(box((0.03, 0.08, 0.03), (0, -0.2, AXIS + 0.045)), "gunmetal")]), "magazine"
    if n == 4:  # Scout 7: bolt-action sniper rifle with scope
        return -0.85, (receiver(0.26, 0.06) + barrel(-0.18, 0.67, 0.01) + handguard(-0.2, 0.32, "wood", 0.05, 0.05) +
                       grip("wood", 25) + stock(0.34, "wood", drop=0.03) + scope(-0.02, 0.3) +
                       [Part(cylinder(0.008, 0.06, (0.04, 0.02, AXIS + 0.02), rot=(0, 90, 0), sides=6), "steel")] +
                       magazine(-0.06, 0.05, width=0.03, depth=0.06)), "magazine"
    if n == 5:  # Hornet SMG: compact, long straight magazine, folded stock
        return -0.3, (receiver(0.24, 0.08, 0.055, swatch="polymer") + barrel(-0.16, 0.14, 0.012) +
                      grip() + magazine(0.0, 0.26, 0, "gunmetal") +
                      [Part(box((0.05, 0.03, 0.09), (0, -0.2, AXIS - 0.06), bevel=0.005), "polymer"),
                       Part(box((0.012, 0.18, 0.012), (0.03, 0.15, AXIS)), "gunmetal")] + sight(0.04)), "magazine"
    if n == 6:  # Marksman DMR: polymer rifle with scope and box magazine
        return -0.74, (receiver(0.34, 0.075, swatch="olive_dark") + barrel(-0.24, 0.5, 0.011) +
                       handguard(-0.22, 0.3, "olive_dark", 0.065) + grip() + magazine(-0.08, 0.12, 5) +
                       stock(0.3, "olive_dark", height=0.09) + scope(0.02, 0.28)), "magazine"
    if n == 7:  # Thunder LMG: heavy barrel, box drum, bipod, carry handle
        return -0.8, (receiver(0.42, 0.09, 0.065) + barrel(-0.3, 0.5, 0.016, sides=8) + handguard(-0.28, 0.2, height=0.07) +
                      grip() + stock(0.3, "polymer", height=0.1) + bipod(-0.6) +
                      [Part(box((0.11, 0.12, 0.12), (0.05, -0.12, AXIS - 0.09), bevel=0.01), "olive_dark"),
                       Part(box((0.02, 0.2, 0.02), (0, -0.15, AXIS + 0.09)), "black"),
                       Part(box((0.02, 0.02, 0.05), (0, -0.07, AXIS + 0.06)), "black"),
                       Part(box((0.02, 0.02, 0.05), (0, -0.23, AXIS + 0.06)), "black")]), None
    if n == 8:  # Longbow: heavy sniper rifle, big scope, muzzle brake, bipod
        return -1.08, (receiver(0.36, 0.08, 0.06) + barrel(-0.26, 0.78, 0.014, sides=8) +
                       [Part(box((0.05, 0.08, 0.04), (0, -1.06, AXIS + 0.01), bevel=0.005), "black")] +
                       handguard(-0.26, 0.3, "slate_dark", 0.07) + grip() + magazine(-0.1, 0.1, 0, width=0.04, depth=0.08) +
                       stock(0.36, "slate_dark", height=0.11) + scope(0.04, 0.38, 0.028) + bipod(-0.55)), "magazine"
    # 9 Phantom: suppressed tactical rifle with scope
    return -0.78, (receiver(0.3, 0.07, swatch="black") + barrel(-0.22, 0.22, 0.011) +
                   [Part(cylinder(0.024, 0.32, (0, -0.58, AXIS + 0.01), rot=(90, 0, 0), sides=8), "slate_dark")] +
                   handguard(-0.2, 0.22, "black", 0.065) + grip() + magazine(-0.08, 0.17, 10, "black") +
                   stock(0.26, "black") + scope(0.02, 0.26)), "magazine"


# The two playable characters' first-person arms, dressed as their models are
# (characters.py LOOKS): the game shows the chosen one's and hides the other.
SLEEVES = {
    # Long slate sleeves to black-gloved hands, a darker cuff at the wrist.
    "ghost": dict(sleeve="slate", cuff="slate_dark", glove="glove", skin=None),
    # Khaki sleeves rolled to the elbow: bare forearms, black fingerless gloves.
    "viper": dict(sleeve="khaki", cuff="khaki", glove="black", skin="skin_mid"),
}


def hands(muzzle, look):
    """Hands and sleeves, as the player sees them: right on the grip, left on the fore-end."""
    fore = max(muzzle * 0.45, -0.32) if muzzle < -0.2 else 0.02
    left_at = Vector((0, fore, AXIS - 0.05))
    parts = [Part(box((0.06, 0.08, 0.08), (0.0, 0.03, -0.02), bevel=0.01), look["glove"]),
             Part(box((0.06, 0.09, 0.07), tuple(left_at), bevel=0.01), look["glove"])]
    # Each forearm runs back from its hand; (start, rotation) along its length.
    arms = [((0.03, 0.2, -0.08), (12, 0, -10)),
            ((left_at.x - 0.1, left_at.y + 0.15, left_at.z - 0.06), (12, 0, 35))]
    for at, rot in arms:
        turn = Euler([math.radians(a) for a in rot]).to_matrix()
        along = turn @ Vector((0, 1, 0))
        centre = Vector(at)
        if look["skin"]:
            # Bare from the wrist, the rolled sleeve a thick band towards the elbow.
            parts.append(Part(box((0.065, 0.2, 0.065), tuple(centre - along * 0.05), rot=rot, bevel=0.01),
                              look["skin"]))
            parts.append(Part(box((0.09, 0.12, 0.09), tuple(centre + along * 0.11), rot=rot, bevel=0.014),
                              look["sleeve"]))
        else:
            parts.append(Part(box((0.08, 0.3, 0.08), at, rot=rot, bevel=0.012), look["sleeve"]))
            parts.append(Part(box((0.086, 0.04, 0.086), tuple(centre - along * 0.13), rot=rot, bevel=0.01),
                              look["cuff"]))
    return parts


def build(n, with_hands=True):
    kit.reset()
    muzzle_y, parts, _ = gun_parts(n)
    body = kit.assemble("gun%d" % n, parts)
    objs = [body]
    if with_hands:
        for who, look in SLEEVES.items():
            objs.append(kit.assemble("hands." + who, hands(muzzle_y, look)))
    # A small hot star with two crossed tongues: the game's particles give the glow round it,
    # so a first-person flash never hides the sights.
    flash = kit.assemble("flash", [Part(box((0.045, 0.004, 0.045), (0, 0, 0), rot=(0, 45, 0)), "flash"),
                                   Part(box((0.003, 0.09, 0.035), (0, -0.04, 0)), "flash"),
                                   Part(box((0.035, 0.09, 0.003), (0, -0.04, 0)), "flash")])
    flash.data.materials.clear()
    flash.data.materials.append(kit.glow_material("flash", (1.0, 0.72, 0.3), 1.0))
    flash.location = (0, muzzle_y - 0.01, AXIS + 0.01)
    muzzle = bpy.data.objects.new("muzzle", None)
    bpy.context.scene.collection.objects.link(muzzle)
    muzzle.location = (0, muzzle_y, AXIS + 0.01)
    # The ejection port, right of the receiver above the grip: spent cases leave here.
    eject = bpy.data.objects.new("eject", None)
    bpy.context.scene.collection.objects.link(eject)
    eject.location = (-0.03, -0.04 if n else -0.05, AXIS + 0.02)
    # Shown only while "fire" says so.
    flash.scale = (0, 0, 0)
    fps = bpy.context.scene.render.fps
    flash.animation_data_create()
    for name, keys in (("idle", [(0, 0), (1.0, 0)]), ("fire", [(0, 1.0), (0.05, 1.0), (0.066, 0), (0.25, 0)]),
                       ("reload", [(0, 0), (1.0, 0)])):
        action = bpy.data.actions.new(name)
        flash.animation_data.action = action
        for t, s in keys:
            flash.scale = (s, s * (1.0 + 0.3 * (t > 0)), s)
            flash.keyframe_insert("scale", frame=1 + t * fps)
        for fc in action.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = "CONSTANT"
        track = flash.animation_data.nla_tracks.new()
        track.name = name
        track.strips.new(name, 1, action)
        track.mute = True
    flash.animation_data.action = None
    flash.scale = (0, 0, 0)
    return body, objs, muzzle_y


def main():
    a = kit.args()
    what, n, out = a[0], int(a[1]), a[-1]
    if what in ("model", "world"):
        # "world": the gun lying about (a pickup), without the first-person hands.
        body, objs, _ = build(n, with_hands=what == "model")
        print("gun%d: %d triangles" % (n, sum(kit.triangles(o) for o in objs) + 10))
        kit.export(out)
    else:
        body, objs, muzzle = build(n, with_hands=False)
        # Framed on the gun's own bounds, with a margin, muzzle to the right.
        ys = [v.co.y for v in body.data.vertices]
        zs = [v.co.z for v in body.data.vertices]
        centre = (0, (min(ys) + max(ys)) / 2, (min(zs) + max(zs)) / 2)
        span = max((max(ys) - min(ys)) * 1.12, (max(zs) - min(zs)) * 1.12 * 480 / 220)
        view = dict(target=centre, distance=3, angle=(90, 0, -90), ortho=span, sun=(40, 0, -120))
        if what == "turntable":
            # Rocking about its own middle, seen a little from above; frame 00 is side-on.
            # A full turn would show a thin end-on stick for a quarter of it.
            spin = bpy.data.objects.new("spin", None)
            bpy.context.scene.collection.objects.link(spin)
            spin.location = centre
            for o in objs:
                o.parent = spin
                o.location = (o.location[0] - centre[0], o.location[1] - centre[1], o.location[2] - centre[2])
            frames = int(a[2])
            view.update(angle=(78, 0, -90), ortho=span * 1.08)
            kit.render_turntable(out, frames, spin, 480, 220, swing=35, **view)
        else:
            kit.render_picture(out, 480, 220, **view)


if __name__ == "__main__":
    main()
