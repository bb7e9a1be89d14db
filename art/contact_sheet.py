"""Every model the game ships, on one picture, each turned the same three-quarters and
lit the same way, scaled to its cell and named under it: odd ones out (a colour off the
palette, a gun too small, a soldier facing away) show at a glance.

  blender -b --factory-startup --python art/contact_sheet.py -- MODELS_DIR OUT.png

scripts/contact-sheet.sh writes build/art/contact-sheet.png. The sheet is for looking at,
not for the game: nothing ships it."""

import math
import os
import sys

import bpy
import numpy
from mathutils import Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402

# Debian's Blender 3.4 glTF importer still names numpy's long-gone `np.bool`.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

COLUMNS = 6
CELL = 1.3  # metres between cell centres; each model fits in 1 m
TURN = -35  # degrees about Z: three-quarters, the model's right towards the camera


def bounds(objs):
    lo, hi = Vector((1e9, 1e9, 1e9)), Vector((-1e9, -1e9, -1e9))
    for o in objs:
        if o.type != "MESH":
            continue
        for corner in o.bound_box:
            p = o.matrix_world @ Vector(corner)
            lo = Vector(map(min, lo, p))
            hi = Vector(map(max, hi, p))
    return lo, hi


def place(path, index):
    before = set(bpy.data.objects)
    bpy.ops.import_scene.gltf(filepath=path)
    new = [o for o in bpy.data.objects if o not in before]
    bpy.context.view_layer.update()
    lo, hi = bounds(new)
    size = max(hi - lo) if hi.x > lo.x else 1.0
    holder = bpy.data.objects.new("cell%d" % index, None)
    bpy.context.scene.collection.objects.link(holder)
    for o in new:
        if o.parent is None:
            o.parent = holder
    # Centred on its own middle, scaled into one metre, turned, then moved to its cell.
    centre = (lo + hi) / 2
    for o in new:
        if o.parent is holder:
            o.location -= centre
    holder.scale = (1.0 / size,) * 3
    holder.rotation_euler = (0, 0, math.radians(TURN))
    row, col = divmod(index, COLUMNS)
    holder.location = (col * CELL, 0, -row * CELL)
    label(os.path.splitext(os.path.basename(path))[0], holder.location)


def label(text, at):
    curve = bpy.data.curves.new("label", "FONT")
    curve.body = text
    curve.size = 0.11
    curve.align_x = "CENTER"
    obj = bpy.data.objects.new("label", curve)
    obj.location = (at[0], -0.8, at[2] - 0.62)
    obj.rotation_euler = (math.radians(90), 0, 0)
    bpy.context.scene.collection.objects.link(obj)
    mat = bpy.data.materials.new("ink")
    mat.use_nodes = True
    # Dark ink: the sheet's background is transparent, shown light by most viewers.
    mat.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.03, 0.03, 0.03, 1)
    curve.materials.append(mat)


def main():
    models_dir, out = kit.args()[0], kit.args()[-1]
    kit.reset()
    names = sorted(f for f in os.listdir(models_dir) if f.endswith(".glb"))
    for i, name in enumerate(names):
        place(os.path.join(models_dir, name), i)
    rows = (len(names) + COLUMNS - 1) // COLUMNS
    width = COLUMNS * CELL
    height = rows * CELL
    centre = ((COLUMNS - 1) * CELL / 2, 0, -(rows - 1) * CELL / 2 - 0.1)
    pixels = 220  # a cell
    kit.render_picture(out, COLUMNS * pixels, rows * pixels, target=centre, distance=10, angle=(90, 0, 0),
                       ortho=max(width, height * COLUMNS / rows), sun=(50, 10, -40))
    print("contact sheet: %d models" % len(names))


if __name__ == "__main__":
    main()
