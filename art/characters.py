"""Soldiers, the playable characters and the hostage: one segmented low-poly body, one
rig and one set of clips, dressed per look.

  blender -b --factory-startup --python art/characters.py -- NAME OUT.glb
  blender -b --factory-startup --python art/characters.py -- NAME picture CLIP TIME W H OUT.png
  blender -b --factory-startup --python art/characters.py -- NAME turntable CLIP TIME W H FRAMES DIR/00.png

NAME is a key of LOOKS. Clips: idle walk run hit death1 death2 death3 crouch, aim and fire
for the armed, kneel for the hostage. A picture is a portrait of the model in a clip's pose."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
from kit import Part, box, cylinder, sphere  # noqa: E402

# Bones: (name, parent, head, tail), model space, facing -Y, feet at z = 0.
BONES = [
    ("root", None, (0, 0, 0), (0, 0, 0.2)),
    ("hips", "root", (0, 0, 0.95), (0, 0, 1.05)),
    ("spine", "hips", (0, 0, 1.05), (0, 0, 1.25)),
    ("chest", "spine", (0, 0, 1.25), (0, 0, 1.5)),
    ("neck", "chest", (0, 0, 1.5), (0, 0, 1.58)),
    ("head", "neck", (0, 0, 1.58), (0, 0, 1.8)),
    ("upperarm.L", "chest", (0.25, 0, 1.45), (0.25, 0, 1.18)),
    ("forearm.L", "upperarm.L", (0.25, 0, 1.18), (0.25, 0, 0.94)),
    ("hand.L", "forearm.L", (0.25, 0, 0.94), (0.25, 0, 0.84)),
    ("upperarm.R", "chest", (-0.25, 0, 1.45), (-0.25, 0, 1.18)),
    ("forearm.R", "upperarm.R", (-0.25, 0, 1.18), (-0.25, 0, 0.94)),
    ("hand.R", "forearm.R", (-0.25, 0, 0.94), (-0.25, 0, 0.84)),
    ("thigh.L", "hips", (0.1, 0, 0.95), (0.1, 0, 0.5)),
    ("shin.L", "thigh.L", (0.1, 0, 0.5), (0.1, 0, 0.08)),
    ("foot.L", "shin.L", (0.1, 0, 0.08), (0.1, -0.15, 0.03)),
    ("thigh.R", "hips", (-0.1, 0, 0.95), (-0.1, 0, 0.5)),
    ("shin.R", "thigh.R", (-0.1, 0, 0.5), (-0.1, 0, 0.08)),
    ("foot.R", "shin.R", (-0.1, 0, 0.08), (-0.1, -0.15, 0.03)),
    # The carried gun hangs from the chest; both hands are posed onto it.
    ("gun", "chest", (-0.06, -0.22, 1.28), (-0.06, -0.5, 1.28)),
    ("muzzle", "gun", (-0.06, -0.92, 1.31), (-0.06, -0.97, 1.31)),
]

LOOKS = {
    # Enemies: told apart by headgear and vest first.
    "enemy_rifleman": dict(uniform="olive", trousers="olive_dark", skin="skin_mid", head="helmet", vest="vest_tan",
                           gun=True),
    "enemy_gunner": dict(uniform="urban_dark", trousers="slate_dark", skin="skin_light", head="beret", vest=None,
                         gun=True, scarf="uniform_red"),
    # The two playable characters.
    "player_ghost": dict(uniform="slate", trousers="slate_dark", skin="skin_light", head="cap", vest="vest_black",
                         gun=True),
    "player_viper": dict(uniform="khaki", trousers="olive_dark", skin="skin_mid", head="ponytail",
                         vest="vest_tan", gun=True, slim=True),
    "hostage": dict(uniform="hostage_shirt", trousers="jeans", skin="skin_light", head="hair", vest=None, gun=False),
}


def body(look):
    u, t, s = look["uniform"], look["trousers"], look["skin"]
    w = 0.9 if look.get("slim") else 1.0  # narrower shoulders and chest
    parts = [
        Part(box((0.19 if w < 1 else 0.2, 0.22, 0.24), (0, 0, 1.69), bevel=0.035), s, "head"),
        Part(cylinder(0.06, 0.1, (0, 0, 1.56), sides=6), s, "neck"),
        Part(box((0.42 * w, 0.25, 0.34), (0, 0, 1.36), bevel=0.04, taper=1.06), u, "chest"),
        Part(box((0.34, 0.21, 0.22), (0, 0, 1.13), bevel=0.03), u, "spine"),
        Part(box((0.37, 0.23, 0.06), (0, 0, 1.01)), "black", "hips"),
        Part(box((0.36, 0.22, 0.16), (0, 0, 0.92), bevel=0.02), t, "hips"),
    ]
    for side, x in (("L", 0.25), ("R", -0.25)):
        parts += [
            Part(box((0.13, 0.13, 0.29), (x, 0, 1.31), bevel=0.025, taper=0.9), u, "upperarm." + side),
            Part(box((0.11, 0.11, 0.26), (x, 0, 1.06), bevel=0.02, taper=0.9), u, "forearm." + side),
            Part(box((0.08, 0.1, 0.11), (x, -0.01, 0.88), bevel=0.02), "glove" if look["gun"] else s, "hand." + side),
        ]
    for side, x in (("L", 0.1), ("R", -0.1)):
        parts += [
            Part(box((0.17, 0.18, 0.46), (x, 0, 0.72), bevel=0.025, taper=0.85), t, "thigh." + side),
            Part(box((0.13, 0.14, 0.42), (x, 0, 0.3), bevel=0.02, taper=1.1), t, "shin." + side),
            Part(box((0.14, 0.27, 0.1), (x, -0.045, 0.05), bevel=0.02), "boot", "foot." + side),
        ]
    return parts


def headgear(look):
    kind = look["head"]
    if kind == "helmet":
        return [Part(sphere(0.15, (0, 0, 1.74), (1.0, 1.08, 0.72), rings=4, segments=10), "olive_dark", "head"),
                Part(box((0.26, 0.3, 0.03), (0, 0, 1.72)), "olive_dark", "head")]
    if kind == "beret":
        return [Part(cylinder(0.13, 0.06, (0.02, 0.0, 1.82), rot=(0, -12, 0), sides=8, radius2=0.11), "beret_red",
                     "head")]
    if kind == "cap":
        return [Part(box((0.22, 0.24, 0.07), (0, 0, 1.82), bevel=0.02), "slate_dark", "head"),
                Part(box((0.18, 0.1, 0.02), (0, -0.15, 1.79)), "slate_dark", "head")]
    if kind == "balaclava":
        return [Part(box((0.22, 0.24, 0.2), (0, 0.005, 1.72), bevel=0.04), "black", "head"),
                Part(box((0.17, 0.02, 0.045), (0, -0.115, 1.71)), look["skin"], "head")]
    if kind == "hair":
        return [Part(box((0.22, 0.24, 0.07), (0, 0.01, 1.8), bevel=0.03), "hair_dark", "head")]
    if kind == "ponytail":
        return [Part(box((0.21, 0.24, 0.08), (0, 0.01, 1.8), bevel=0.03), "hair_blond", "head"),
                Part(box((0.21, 0.06, 0.14), (0, 0.1, 1.72), bevel=0.02), "hair_blond", "head"),
                Part(box((0.07, 0.06, 0.2), (0, 0.15, 1.6), rot=(-15, 0, 0), bevel=0.02), "hair_blond", "head")]
    return []


def kit_parts(look):
    parts = [Part(box((0.17, 0.03, 0.035), (0, -0.115, 1.7)), "black", "head")]  # eyes: one dark band
    if look.get("vest"):
        parts += [Part(box((0.45, 0.29, 0.3), (0, 0, 1.32), bevel=0.03), look["vest"], "chest"),
                  Part(box((0.3, 0.05, 0.12), (0, -0.16, 1.24), bevel=0.01), look["vest"], "chest")]
    if look.get("scarf"):
        parts += [Part(box((0.24, 0.24, 0.06), (0, 0, 1.53), bevel=0.02), look["scarf"], "neck")]
    if look["gun"]:
        # A carbine: receiver, barrel, curved magazine, stock, all on the gun bone.
        parts += [
            Part(box((0.06, 0.36, 0.09), (-0.06, -0.42, 1.3), bevel=0.01), "gunmetal", "gun"),
            Part(cylinder(0.016, 0.34, (-0.06, -0.76, 1.31), rot=(90, 0, 0), sides=6), "gunmetal", "gun"),
            Part(box((0.05, 0.06, 0.14), (-0.06, -0.48, 1.2), rot=(-15, 0, 0)), "polymer", "gun"),
            Part(box((0.05, 0.22, 0.08), (-0.06, -0.16, 1.27)), "polymer", "gun"),
            Part(box((0.045, 0.05, 0.1), (-0.06, -0.3, 1.22), rot=(15, 0, 0)), "polymer", "gun"),
        ]
    return parts


# Poses: bone -> (rx, ry, rz[, offset]) about the model's axes. +X on an upward bone leans
# it forward; on a downward one (limbs) -X swings it forward.
LOW_READY = {"gun": (30, 0, 0), "upperarm.R": (-25, 0, 10), "forearm.R": (-55, 0, 0),
             "upperarm.L": (-35, 0, -35), "forearm.L": (-60, 0, -15), "hand.L": (0, 0, 0)}
AIM = {"gun": (0, 0, 0), "chest": (4, 0, 0), "head": (6, 0, 0),
       "upperarm.R": (-60, 0, 20), "forearm.R": (-35, 0, 0),
       "upperarm.L": (-75, 0, -40), "forearm.L": (-15, 0, -25)}
UNARMED = {"upperarm.R": (0, 0, -6), "upperarm.L": (0, 0, 6)}


def merge(*poses):
    out = {}
    for p in poses:
        out.update(p)
    return out


def stride(thigh, shin, arms, bob, lean, carry):
    """The four keys of a walk or run cycle: contact, pass, contact, pass."""
    def at(phase):
        sign = 1 if phase == 0 else -1
        return merge(carry, {
            "root": (0, 0, 0, (0, 0, 0)),
            "hips": (0, 0, 0, (0, 0, -bob)),
            "spine": (lean, 0, 0),
            "thigh.L": (-thigh * sign, 0, 0), "shin.L": (shin * (0.2 if sign > 0 else 1), 0, 0),
            "thigh.R": (thigh * sign, 0, 0), "shin.R": (shin * (1 if sign > 0 else 0.2), 0, 0),
        } | ({} if arms is None else {"upperarm.L": (arms * sign, 0, 6), "upperarm.R": (-arms * sign, 0, -6)}))

    def passing():
        return merge(carry, {"hips": (0, 0, 0, (0, 0, bob * 0.5)), "spine": (lean, 0, 0),
                             "thigh.L": (-5, 0, 0), "shin.L": (shin * 0.8, 0, 0),
                             "thigh.R": (-5, 0, 0), "shin.R": (shin * 0.5, 0, 0)})
    return at(0), passing(), at(1), passing()


def clips(rig, look):
    carry = LOW_READY if look["gun"] else UNARMED
    kit.clip(rig, "idle", 2.4, [(0, merge(carry, {"chest": (0, 0, 0)})),
                                (1.2, merge(carry, {"chest": (-2, 0, 0), "head": (2, 0, 3)}))])
    for name, length, th, sh, arms, bob, lean in (("walk", 1.0, 24, 30, None, 0.03, 3),
                                                  ("run", 0.7, 42, 75, None, 0.06, 12)):
        a, b, c, d = stride(th, sh, None if look["gun"] else 25, bob, lean, carry)
        kit.clip(rig, name, length, [(0, a), (length * 0.25, b), (length * 0.5, c), (length * 0.75, d)])
    if look["gun"]:
        kit.clip(rig, "aim", 1.0, [(0, AIM), (0.5, merge(AIM, {"chest": (5, 0, 0)}))])
        kick = merge(AIM, {"chest": (-3, 0, 0), "gun": (-10, 0, 0, (0, 0.04, 0))})
        kit.clip(rig, "fire", 0.3, [(0, merge(AIM, {"flash": 1})), (0.05, merge(kick, {"flash": 1})),
                                    (0.07, kick), (0.3, AIM)], loop=False)
    kit.clip(rig, "hit", 0.5, [(0, carry), (0.08, merge(carry, {"spine": (-18, 0, 6), "head": (-20, 0, 0),
                                                                 "hips": (0, 0, 0, (0, 0.06, 0))})),
                               (0.5, carry)], loop=False)
    # Deaths fall clear of the standing collider and end still, on the ground.
    kit.clip(rig, "death1", 1.2, [
        (0, carry),
        (0.25, merge(carry, {"spine": (-15, 0, 0), "head": (-20, 0, 0), "thigh.L": (-20, 0, 0), "shin.L": (40, 0, 0)})),
        (0.7, {"root": (-70, 0, 0, (0, 0.1, 0.05)), "spine": (-10, 0, 0), "thigh.L": (-40, 0, 0), "shin.L": (60, 0, 0),
               "upperarm.L": (-60, 0, -40), "upperarm.R": (-100, 0, 40)}),
        (1.2, {"root": (-90, 0, 0, (0, 0.05, 0.14)), "thigh.L": (-25, 0, 0), "shin.L": (35, 0, 0),
               "upperarm.L": (-150, 0, -30), "upperarm.R": (-120, 0, 50), "head": (10, 0, 15)}),
    ], loop=False)
    kit.clip(rig, "death2", 1.1, [
        (0, carry),
        (0.3, merge(carry, {"spine": (20, 0, 0), "thigh.L": (-30, 0, 0), "shin.L": (70, 0, 0),
                            "thigh.R": (-30, 0, 0), "shin.R": (70, 0, 0), "hips": (0, 0, 0, (0, 0, -0.25))})),
        (0.7, {"root": (60, 0, 0, (0, 0, 0)), "thigh.L": (-20, 0, 0), "shin.L": (40, 0, 0), "upperarm.L": (-70, 0, 0),
               "upperarm.R": (-70, 0, 0)}),
        (1.1, {"root": (88, 0, 0, (0, 0, 0.14)), "upperarm.L": (-150, 0, -20), "upperarm.R": (-40, 0, 30),
               "head": (-30, 0, 20), "shin.R": (30, 0, 0)}),
    ], loop=False)
    kit.clip(rig, "death3", 1.4, [
        (0, carry),
        (0.35, merge(carry, {"hips": (0, 0, 0, (0, 0, -0.45)), "thigh.L": (-70, 0, 0), "shin.L": (120, 0, 0),
                             "thigh.R": (-70, 0, 0), "shin.R": (120, 0, 0), "spine": (25, 0, 0),
                             "head": (20, 0, 0)})),
        (0.9, {"root": (0, 60, 0, (0, 0, 0)), "hips": (0, 0, 0, (0, 0, -0.35)), "thigh.L": (-60, 0, 0),
               "shin.L": (110, 0, 0), "thigh.R": (-50, 0, 0), "shin.R": (90, 0, 0), "spine": (20, 0, 0)}),
        (1.4, {"root": (0, 88, 0, (0, 0, 0.14)), "hips": (0, 0, 0, (0, 0, -0.1)), "thigh.L": (-45, 0, 0),
               "shin.L": (80, 0, 0), "thigh.R": (-30, 0, 0), "shin.R": (60, 0, 0), "upperarm.R": (-40, 0, 0),
               "head": (0, 20, 0)}),
    ], loop=False)
    crouch = {"hips": (0, 0, 0, (0, 0.05, -0.4)), "thigh.L": (-80, 0, 0), "shin.L": (110, 0, 0), "foot.L": (-30, 0, 0),
              "thigh.R": (-40, 0, 0), "shin.R": (125, 0, 0), "foot.R": (0, 0, 0), "spine": (10, 0, 0)}
    kit.clip(rig, "crouch", 1.6, [(0, merge(carry, crouch)),
                                  (0.8, merge(carry, crouch, {"chest": (-3, 0, 0)}))])
    if not look["gun"]:
        # Kneeling, hands behind the head.
        kneel = {"hips": (0, 0, 0, (0, 0.08, -0.48)), "thigh.L": (-10, 0, 0), "shin.L": (95, 0, 0),
                 "thigh.R": (-10, 0, 0), "shin.R": (95, 0, 0), "foot.L": (40, 0, 0), "foot.R": (40, 0, 0),
                 "upperarm.L": (-170, 0, -50), "forearm.L": (-100, 0, 0), "upperarm.R": (-170, 0, 50),
                 "forearm.R": (-100, 0, 0), "head": (15, 0, 0)}
        kit.clip(rig, "kneel", 3.0, [(0, kneel), (1.5, merge(kneel, {"chest": (5, 0, 0), "head": (20, 0, 8)}))])


def build(name):
    look = LOOKS[name]
    kit.reset()
    bones = BONES if look["gun"] else [b for b in BONES if b[0] not in ("gun", "muzzle")]
    rig = kit.armature(name, bones)
    mesh = kit.assemble(name + "_body", body(look) + headgear(look) + kit_parts(look), rig)
    if look["gun"]:
        # The flash at the muzzle, shown by "fire" alone (kit.clip scales the joint).
        tip = next(b for b in BONES if b[0] == "muzzle")[2]
        flash = kit.assemble(name + "_flash", [
            Part(box((0.1, 0.004, 0.1), (tip[0], tip[1] - 0.02, tip[2]), rot=(0, 45, 0)), "flash", "muzzle"),
            Part(box((0.004, 0.2, 0.08), (tip[0], tip[1] - 0.1, tip[2])), "flash", "muzzle"),
            Part(box((0.08, 0.2, 0.004), (tip[0], tip[1] - 0.1, tip[2])), "flash", "muzzle")], rig)
        flash.data.materials.clear()
        flash.data.materials.append(kit.glow_material("flash", (1.0, 0.72, 0.3), 1.0))
    clips(rig, look)
    return rig, mesh


def main():
    a = kit.args()
    name, out = a[0], a[-1]
    rig, mesh = build(name)
    if len(a) > 2 and a[1] in ("picture", "turntable"):
        import bpy
        clip, t, w, h = a[2], float(a[3]), int(a[4]), int(a[5])
        rig.animation_data.action = bpy.data.actions[clip]
        bpy.context.scene.frame_set(int(1 + t * bpy.context.scene.render.fps))
        # Three-quarters from the front, a little below the eyes: a hero's portrait.
        view = dict(target=(0, 0, 0.95), distance=3.9, angle=(86, 0, -40), ortho=None, sun=(55, 0, -40), lens=60)
        if a[1] == "turntable":
            # Turning on the spot from that three-quarter view; a[6] frames.
            kit.render_turntable(out, int(a[6]), rig, w, h, **view)
        else:
            kit.render_picture(out, w, h, **view)
        return
    print("%s: %d triangles, %d joints" % (name, kit.triangles(mesh), len(rig.data.bones)))
    kit.export(out)


if __name__ == "__main__":
    main()
