"""Renders a character's clips at chosen moments side by side, for looking at poses.

  blender -b --factory-startup --python art/preview.py -- NAME OUT_DIR clip:time ..."""

import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import characters  # noqa: E402
import kit  # noqa: E402


def main():
    a = kit.args()
    name, out = a[0], a[1]
    rig, _ = characters.build(name)
    for spec in a[2:]:
        clip, t = spec.split(":")
        rig.animation_data.action = bpy.data.actions[clip]
        bpy.context.scene.frame_set(int(1 + float(t) * bpy.context.scene.render.fps))
        kit.render_picture(os.path.join(out, "%s-%s-%s.png" % (name, clip, t)), 240, 320, target=(0, 0, 0.9),
                           distance=4.5, angle=(80, 0, -35))


if __name__ == "__main__":
    main()
