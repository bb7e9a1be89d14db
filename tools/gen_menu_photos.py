"""Writes the scenes the menus' photographs are taken from: the level map's chapter cards and
the menus' backdrop, each one mission as it is laid out (its pieces, its guards standing at
their posts, its own light) seen from a chosen spot. scripts/make-menu-photos.sh takes them.

  python3 tools/gen_menu_photos.py [--content DIR]"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_mission_content as gen  # noqa: E402
import mission_layout  # noqa: E402
import mission_table  # noqa: E402

# Scene -> the mission shown, where the camera stands and the point it looks at, in the
# mission's own space (its start point is near (0, 0, -18), the guards ahead along +z), the
# mission whose light it is seen in, and how much of that light is kept (the backdrop lies
# under the menus' text: it is the harbour at blue hour, dimmed).
PHOTOS = {
    "Chapter Card 1": {"mission": 5, "eye": (-12.0, 5.0, -14.0), "target": (8.0, 1.0, 12.0)},
    "Chapter Card 2": {"mission": 10, "eye": (-4.0, 3.5, -26.0), "target": (2.0, 3.0, 10.0)},
    "Menu Backdrop": {"mission": 5, "eye": (-10.0, 4.0, -12.0), "target": (30.0, 4.0, 12.0), "lightOf": 9,
                      "light": 0.8},
}


def aim(eye, target):
    """Pitch and yaw (degrees) that look from eye to target; +z ahead at yaw 0, down is +pitch."""
    dx, dy, dz = (t - e for t, e in zip(target, eye))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def dimmed(look, light):
    if light == 1:
        return look
    out = {k: ([c * light for c in v[:3]] + v[3:] if k in ("ambient", "sky", "fog") else v) for k, v in look.items()}
    if "fog" not in look:
        # A haze for depth, the sky fading into it at the horizon: lighter than the sky above.
        out["fog"] = [min(1.0, c * 1.35) for c in out["sky"][:3]] + [1]
        out["fogDensity"] = 0.012
    if "sun" in look:
        out["sun"] = {**look["sun"], "intensity": look["sun"]["intensity"] * light}
    return out


def photo_scene(name):
    photo = PHOTOS[name]
    layout = gen.LAYOUTS[photo["mission"]]
    eye, target = photo["eye"], photo["target"]
    light = dimmed(gen.LAYOUTS[photo.get("lightOf", photo["mission"])]["look"], photo.get("light", 1))
    guards = [gen.obj(e.get("name", "Enemy %d" % (i + 1)), e["pos"], rot=[0, e.get("yaw", 0), 0],
                      comps=[gen.comp("Model", {"asset": gen.ENEMY_MODELS[gen.ENEMY_TEMPLATES[
                          mission_layout.ENEMY_KINDS.index(e["kind"])]], "clip": "idle"}),
                             gen.comp("BlobShadow", {"radius": 0.5, "opacity": 0.5})])
              for i, e in enumerate(layout.get("enemies", []))]
    objects = [
        gen.obj("Main Camera", eye, rot=aim(eye, target), tag="MainCamera",
                comps=[gen.comp("Camera", {"fieldOfView": 55, "farClip": 400})]),
        gen.look(light),
        gen.obj("Geometry", children=[gen.piece(p, n + 1) for n, p in enumerate(layout["pieces"])]),
        gen.obj("Guards", children=guards),
    ]
    return {"objects": objects}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    args = ap.parse_args()
    gen.CONTENT = args.content
    try:
        gen.use_table(mission_table.load(args.content))
        gen.LAYOUTS[:] = mission_layout.load_all(args.content, gen.ROWS, gen.rules_of, lambda m: gen.ROWS[m]["kills"])
    except mission_table.Refused as e:
        print("gen_menu_photos: refused: %s" % e, file=sys.stderr)
        return 2
    for name in PHOTOS:
        gen.write(os.path.join(args.content, "scenes", name + ".json"), photo_scene(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
