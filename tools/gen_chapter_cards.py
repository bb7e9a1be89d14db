"""Writes the scenes the level map's chapter cards are photographed from: one mission of each
district as it is laid out (its pieces, its guards standing at their posts, its own light),
seen from above and behind its start point. scripts/make-chapter-cards.sh photographs them.

  python3 tools/gen_chapter_cards.py [--content DIR]"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_mission_content as gen  # noqa: E402
import mission_layout  # noqa: E402
import mission_table  # noqa: E402

# Chapter -> the mission shown, where the camera stands and the point it looks at, in the
# mission's own space (its start point is near (0, 0, -18), the guards ahead along +z).
CARDS = {1: (5, (-12.0, 5.0, -14.0), (8.0, 1.0, 12.0)), 2: (10, (-4.0, 3.5, -26.0), (2.0, 3.0, 10.0))}


def aim(eye, target):
    """Pitch and yaw (degrees) that look from eye to target; +z ahead at yaw 0, down is +pitch."""
    dx, dy, dz = (t - e for t, e in zip(target, eye))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def card_scene(chapter):
    m, eye, target = CARDS[chapter]
    layout = gen.LAYOUTS[m]
    guards = [gen.obj(e.get("name", "Enemy %d" % (i + 1)), e["pos"], rot=[0, e.get("yaw", 0), 0],
                      comps=[gen.comp("Model", {"asset": gen.ENEMY_MODELS[gen.ENEMY_TEMPLATES[
                          mission_layout.ENEMY_KINDS.index(e["kind"])]], "clip": "idle"}),
                             gen.comp("BlobShadow", {"radius": 0.5, "opacity": 0.5})])
              for i, e in enumerate(layout.get("enemies", []))]
    objects = [
        gen.obj("Main Camera", eye, rot=aim(eye, target), tag="MainCamera",
                comps=[gen.comp("Camera", {"fieldOfView": 55, "farClip": 400})]),
        gen.look(layout["look"]),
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
        print("gen_chapter_cards: refused: %s" % e, file=sys.stderr)
        return 2
    for chapter in CARDS:
        gen.write(os.path.join(args.content, "scenes", "Chapter Card %d.json" % chapter), card_scene(chapter))
    return 0


if __name__ == "__main__":
    sys.exit(main())
