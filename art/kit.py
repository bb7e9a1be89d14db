"""Shared building blocks for every asset script: a clean scene, the palette material,
low-poly parts coloured by palette swatch, rigs, clips and the glTF export.

Conventions (art/STYLE.md): metres, Blender Z up, characters and guns face -Y (the
exporter turns that into glTF +Y up, +Z forward), pivots at the feet / at the grip."""

import math
import os
import sys

import bmesh
import bpy
from mathutils import Euler, Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PALETTE_PNG = os.path.join(ROOT, "art", "build", "palette.png")


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 30
    return scene


_material = None


def palette_material():
    """One material for everything: the palette image, unlit look decided by the game."""
    global _material
    if _material and _material.name in bpy.data.materials:
        return _material
    os.makedirs(os.path.dirname(PALETTE_PNG), exist_ok=True)
    palette.write(PALETTE_PNG)
    img = bpy.data.images.load(PALETTE_PNG)
    img.name = "palette"
    mat = bpy.data.materials.new("palette")
    mat.use_nodes = True
    nodes = mat.node_tree.nodes
    bsdf = nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 0.8
    bsdf.inputs["Specular"].default_value = 0.1
    tex = nodes.new("ShaderNodeTexImage")
    tex.image = img
    tex.interpolation = "Closest"
    mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    _material = mat
    return mat


def glow_material(name, colour, strength=4.0):
    """An emissive material (muzzle flashes, lamps): the game adds its emissive colour."""
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*colour, 1)
    bsdf.inputs["Emission"].default_value = (*colour, 1)
    bsdf.inputs["Emission Strength"].default_value = strength
    return mat


class Part:
    """A piece of a model under construction: a bmesh in model space, one swatch, one bone."""

    def __init__(self, bm, swatch, bone=None):
        self.bm, self.swatch, self.bone = bm, swatch, bone


def _finish(bm, matrix):
    bmesh.ops.transform(bm, matrix=matrix, verts=bm.verts)
    return bm


def box(size, at=(0, 0, 0), rot=(0, 0, 0), bevel=0.0, taper=1.0):
    """A box of `size` (x, y, z) centred at `at`, chamfered by `bevel` metres; `taper`
    scales its top face (a chunky limb that narrows)."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    for v in bm.verts:
        if v.co.z > 0:
            v.co.x *= taper
            v.co.y *= taper
        v.co.x *= size[0]
        v.co.y *= size[1]
        v.co.z *= size[2]
    if bevel > 0:
        bmesh.ops.bevel(bm, geom=list(bm.edges), offset=bevel, segments=1, affect="EDGES")
    return _finish(bm, Matrix.Translation(at) @ Euler([math.radians(a) for a in rot]).to_matrix().to_4x4())


def cylinder(radius, depth, at=(0, 0, 0), rot=(0, 0, 0), sides=8, radius2=None):
    """A prism along local Z (rot turns it), `sides` faces round, capped."""
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=sides, radius1=radius,
                          radius2=radius if radius2 is None else radius2, depth=depth)
    return _finish(bm, Matrix.Translation(at) @ Euler([math.radians(a) for a in rot]).to_matrix().to_4x4())


def sphere(radius, at=(0, 0, 0), scale=(1, 1, 1), rings=4, segments=8):
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=radius)
    return _finish(bm, Matrix.Translation(at) @ Matrix.Diagonal((*scale, 1)))


def assemble(name, parts, armature=None):
    """Joins parts into one mesh object with palette UVs and, with a rig, every part
    weighted fully to its bone (the segmented look of the style)."""
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    uv_layer = bm.loops.layers.uv.new("UVMap")
    deform = bm.verts.layers.deform.new() if armature else None
    groups = {}
    for p in parts:
        tmp = bmesh.new()
        me = bpy.data.meshes.new("tmp")
        p.bm.to_mesh(me)
        tmp.from_mesh(me)
        bpy.data.meshes.remove(me)
        offset = len(bm.verts)
        vmap = [bm.verts.new(v.co) for v in tmp.verts]
        bm.verts.index_update()
        u, v = palette.uv(p.swatch)
        for f in tmp.faces:
            nf = bm.faces.new([vmap[x.index] for x in f.verts])
            nf.smooth = False
            for loop in nf.loops:
                loop[uv_layer].uv = (u, v)
        if armature:
            gi = groups.setdefault(p.bone, len(groups))
            for nv in vmap:
                nv[deform][gi] = 1.0
        tmp.free()
        p.bm.free()
        del offset
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    mesh.materials.append(palette_material())
    if armature:
        for bone, gi in sorted(groups.items(), key=lambda kv: kv[1]):
            obj.vertex_groups.new(name=bone)
        obj.parent = armature
        mod = obj.modifiers.new("rig", "ARMATURE")
        mod.object = armature
    return obj


def triangles(obj):
    return sum(len(p.vertices) - 2 for p in obj.data.polygons)


# --- Rigs and clips -------------------------------------------------------------

def armature(name, bones):
    """bones: [(name, parent, head, tail)] in model space. Returns the armature object."""
    data = bpy.data.armatures.new(name)
    rig = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    made = {}
    for bname, parent, head, tail in bones:
        b = data.edit_bones.new(bname)
        b.head, b.tail = Vector(head), Vector(tail)
        b.roll = 0
        if parent:
            b.parent = made[parent]
        made[bname] = b
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


def clip(rig, name, length, keys, loop=True, scaled=False):
    """One action as an NLA track named `name` (the exporter writes one glTF animation a
    track). keys: [(time, {bone: (rx, ry, rz) degrees about the model's axes, or
    (rx, ry, rz, (tx, ty, tz)) with an offset along the model's axes, or with a fifth
    element, a uniform scale, keyed when `scaled`})]. A loop's last key repeats its first."""
    fps = bpy.context.scene.render.fps
    action = bpy.data.actions.new(name)
    rig.animation_data_create()
    rig.animation_data.action = action
    bones = sorted({b for _, pose in keys for b in pose if b != "flash"})
    if loop and keys[-1][0] < length:
        keys = keys + [(length, keys[0][1])]
    for t, pose in keys:
        frame = 1 + t * fps
        for bname in bones:
            pb = rig.pose.bones[bname]
            value = pose.get(bname, (0, 0, 0))
            # Given about the model's axes (X to its left, Y behind it, Z up), turned into the bone's own.
            rest = rig.data.bones[bname].matrix_local.to_quaternion()
            turn = Euler([math.radians(a) for a in value[:3]], "XYZ").to_quaternion()
            pb.rotation_mode = "QUATERNION"
            pb.rotation_quaternion = rest.inverted() @ turn @ rest
            offset = Vector(value[3]) if len(value) > 3 else Vector((0, 0, 0))
            pb.location = rest.inverted() @ offset
            pb.keyframe_insert("rotation_quaternion", frame=frame)
            pb.keyframe_insert("location", frame=frame)
            if scaled:
                k = value[4] if len(value) > 4 else 1.0
                pb.scale = (k, k, k)
                pb.keyframe_insert("scale", frame=frame)
        # A muzzle flash rides on the "muzzle" joint, scaled to nothing unless the pose says "flash".
        if "muzzle" in rig.pose.bones:
            pb = rig.pose.bones["muzzle"]
            f = pose.get("flash", 0)
            pb.scale = (f, f, f)
            pb.keyframe_insert("scale", frame=frame)
    for fc in action.fcurves:
        for kp in fc.keyframe_points:
            kp.interpolation = "LINEAR"
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 1, action)
    track.mute = True
    rig.animation_data.action = None
    for pb in rig.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
        pb.scale = (1, 1, 1)
    return action


def export(path, animations=True):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_yup=True, export_animations=animations,
        export_nla_strips=True, export_force_sampling=True, export_frame_step=2,
        export_def_bones=False, export_skins=True, export_morph=False, export_cameras=False,
        export_lights=False, export_extras=False, export_colors=False)
    print("wrote", path, os.path.getsize(path), "bytes")


# --- Renders ---------------------------------------------------------------------

def render_picture(path, width, height, target=(0, 0, 0), distance=3.0, angle=(90, 0, 0), ortho=None,
                   sun=(50, 10, 40), lens=50):
    """A small EEVEE render on a transparent background: warm sun, cool fill."""
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_EEVEE"
    scene.eevee.taa_render_samples = 8
    scene.eevee.use_gtao = True
    scene.render.resolution_x, scene.render.resolution_y = width, height
    scene.render.film_transparent = True
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    scene.render.image_settings.compression = 100
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("w") if not scene.world else scene.world
    scene.world = world
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.25, 0.28, 0.33, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.9
    cam_data = bpy.data.cameras.new("cam")
    cam_data.lens = lens
    if ortho:
        cam_data.type = "ORTHO"
        cam_data.ortho_scale = ortho
    cam = bpy.data.objects.new("cam", cam_data)
    scene.collection.objects.link(cam)
    rot = Euler([math.radians(a) for a in angle])
    cam.rotation_euler = rot
    cam.location = Vector(target) + rot.to_matrix() @ Vector((0, 0, distance))
    scene.camera = cam
    sun_data = bpy.data.lights.new("sun", "SUN")
    sun_data.energy = 3.5
    sun_data.color = (1.0, 0.93, 0.82)
    sun_obj = bpy.data.objects.new("sun", sun_data)
    sun_obj.rotation_euler = Euler([math.radians(a) for a in sun])
    scene.collection.objects.link(sun_obj)
    scene.render.filepath = path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.render.render(write_still=True)
    for o in (cam, sun_obj):
        bpy.data.objects.remove(o)
    print("wrote", path)


def render_turntable(first, frames, spin, width, height, swing=None, **view):
    """A turn of `spin` (an object the model hangs from) about Z in `frames` steps, each a
    render_picture: FIRST names frame 00 (.../NAME_turn/00.png), the rest sit beside it.
    With `swing` (degrees) it rocks that far either way and back instead of turning round."""
    folder = os.path.dirname(first)
    for i in range(frames):
        turn = 360.0 * i / frames
        angle = swing * math.sin(math.radians(turn)) if swing else turn
        spin.rotation_euler = (0, 0, math.radians(angle))
        bpy.context.view_layer.update()
        render_picture(os.path.join(folder, "%02d.png" % i), width, height, **view)


def args():
    """Arguments after `--` on Blender's command line."""
    return sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
