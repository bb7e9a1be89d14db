# uses: surfaces.py kit_pieces.txt kit_sizes.py
"""The modular level kit: harbour, mountain pass and mission pieces, each built to fill its
nominal box of art/kit_pieces.txt, pivot at the centre of its base, front towards -Y
(the game's +Z), with ambient occlusion baked into its vertex colours.

  blender -b --factory-startup --python art/level_kit.py -- NAME OUT.glb

Large faces are cut into cells about a metre or two across so the baked occlusion has
vertices to live on: a wall darkens where it meets the ground or a roof, a crate where it
sits on another. Surfaces (concrete, brick, metal...) are tiling textures from
surfaces.py laid out in metres; small parts take palette colours. A vertex's colour is
its part's tint (a surface's) or colour (a palette swatch's) times its occlusion, so one
picture serves every container colour, and the parts in palette colours read no texture
at all: the software rasteriser pays dearly for each texture read in a vertex shader."""

import math
import os
import random
import sys

import bmesh
import bpy
from mathutils import Euler, Matrix, Vector
from mathutils.bvhtree import BVHTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
import palette  # noqa: E402
import surfaces  # noqa: E402
from kit_sizes import nominal_sizes  # noqa: E402
from kit import box, cylinder  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SURFACE_DIR = os.path.join(HERE, "build", "surfaces")


class P:
    """A part: geometry in model space and its look, a palette swatch or a surface with a
    tint (a swatch name or an rgb triple), or ("glow", rgb) for a lamp."""

    def __init__(self, bm, look, tint=None):
        self.bm, self.look, self.tint = bm, look, tint


def rot_matrix(rot):
    return Euler([math.radians(a) for a in rot]).to_matrix().to_4x4()


def slab(size, at=(0, 0, 0), cell=1.5, rot=(0, 0, 0), bottom=True):
    """A box centred at `at` whose faces are grids of cells at most `cell` metres across;
    without its `bottom` when it stands on the ground, where no one ever sees it."""
    bm = bmesh.new()
    half = [s / 2 for s in size]
    for axis in range(3):
        u_axis, v_axis = (axis + 1) % 3, (axis + 2) % 3
        nu = max(1, math.ceil(size[u_axis] / cell - 1e-6))
        nv = max(1, math.ceil(size[v_axis] / cell - 1e-6))
        for sign in (-1, 1):
            if axis == 2 and sign < 0 and not bottom:
                continue
            grid = []
            for j in range(nv + 1):
                row = []
                for i in range(nu + 1):
                    co = [0.0, 0.0, 0.0]
                    co[axis] = sign * half[axis]
                    co[u_axis] = -half[u_axis] + size[u_axis] * i / nu
                    co[v_axis] = -half[v_axis] + size[v_axis] * j / nv
                    row.append(bm.verts.new(co))
                grid.append(row)
            for j in range(nv):
                for i in range(nu):
                    quad = [grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i]]
                    # u x v points along +axis: keep that winding on the + side.
                    bm.faces.new(quad if sign > 0 else list(reversed(quad)))
    bmesh.ops.transform(bm, matrix=Matrix.Translation(at) @ rot_matrix(rot), verts=bm.verts)
    return bm


def ground_slab(size, x=0.0, y=0.0, z0=0.0, cell=1.5):
    """A slab standing on z0, centred on (x, y)."""
    return slab(size, (x, y, z0 + size[2] / 2), cell, bottom=z0 > 1e-6)


def wedge(width, depth, height, at=(0, 0, 0)):
    """A ramp rising along +Y from the front edge (-Y) to `height` at the back."""
    bm = bmesh.new()
    w, d = width / 2, depth / 2
    pts = [(-w, -d, 0), (w, -d, 0), (w, d, 0), (-w, d, 0), (-w, d, height), (w, d, height)]
    v = [bm.verts.new(Vector(p) + Vector(at)) for p in pts]
    for f in ((0, 3, 2, 1), (0, 1, 5, 4), (3, 4, 5, 2), (0, 4, 3), (1, 2, 5)):
        bm.faces.new([v[i] for i in f])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    # Cut the slope and the sides so the occlusion has vertices along them.
    bmesh.ops.subdivide_edges(bm, edges=[e for e in bm.edges if e.calc_length() > 1.6], cuts=3, use_grid_fill=True)
    return bm


def prism(points, z0, z1):
    """An upright prism over a convex outline [(x, y)] counter-clockwise seen from above."""
    bm = bmesh.new()
    lo = [bm.verts.new((x, y, z0)) for x, y in points]
    hi = [bm.verts.new((x, y, z1)) for x, y in points]
    bm.faces.new(list(reversed(lo)))
    bm.faces.new(hi)
    n = len(points)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new([lo[i], lo[j], hi[j], hi[i]])
    return bm


def gable(width, depth, z0, rise, overhang=0.0):
    """A pitched roof over width (x) x depth (y), ridge along x, as two slabs' top faces
    with gable ends: a closed solid."""
    bm = bmesh.new()
    w, d = width / 2 + overhang, depth / 2 + overhang
    t = 0.12
    pts = [(-w, -d, z0), (w, -d, z0), (w, d, z0), (-w, d, z0), (-w, 0, z0 + rise), (w, 0, z0 + rise),
           (-w, -d, z0 + t), (w, -d, z0 + t), (w, d, z0 + t), (-w, d, z0 + t)]
    v = [bm.verts.new(p) for p in pts]
    for f in ((0, 3, 2, 1), (0, 1, 7, 6), (6, 7, 5, 4), (2, 3, 9, 8), (8, 9, 4, 5), (0, 6, 4, 9, 3), (1, 2, 8, 5, 7)):
        bm.faces.new([v[i] for i in f])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bmesh.ops.subdivide_edges(bm, edges=[e for e in bm.edges if e.calc_length() > 3.0], cuts=2, use_grid_fill=True)
    return bm


def cone(r, z0, z1, sides=8, at=(0, 0)):
    return cylinder(r, z1 - z0, (at[0], at[1], (z0 + z1) / 2), sides=sides, radius2=0.0)


def ico(radius, at, subdivisions=2):
    bm = bmesh.new()
    bmesh.ops.create_icosphere(bm, subdivisions=subdivisions, radius=radius)
    bmesh.ops.translate(bm, vec=Vector(at), verts=bm.verts)
    return bm


def jitter(bm, amount, seed, keep_base=True):
    """Moves every vertex by a random offset decided by its position, so the copies of a
    corner that faces keep apart move together and the surface stays closed."""
    for v in bm.verts:
        key = (round(v.co.x, 3), round(v.co.y, 3), round(v.co.z, 3), seed)
        rnd = random.Random(hash(key))
        off = Vector((rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1))) * amount
        if keep_base and v.co.z < 1e-3:
            off.z = 0
        v.co += off
    return bm


# --- Pieces: harbour ---------------------------------------------------------------

def container(length):
    """A shipping container: ribbed metal walls in the piece's colour, a steel frame,
    doors with locking bars at the +X end."""
    L, H, D = length, 2.6, 2.45
    tint = "container_blue" if length > 10 else "container_red"
    parts = [P(ground_slab((L - 0.16, D - 0.12, H - 0.16), z0=0.08, cell=1.25), "metal", tint)]
    post = 0.14
    for x in (-L / 2 + post / 2, L / 2 - post / 2):
        for y in (-D / 2 + post / 2, D / 2 - post / 2):
            parts.append(P(box((post, post, H), (x, y, H / 2)), "slate_dark"))
    for z in (0.06, H - 0.06):
        for y in (-D / 2 + 0.06, D / 2 - 0.06):
            parts.append(P(box((L, 0.12, 0.12), (0, y, z)), "slate_dark"))
        for x in (-L / 2 + 0.06, L / 2 - 0.06):
            parts.append(P(box((0.12, D, 0.12), (x, 0, z)), "slate_dark"))
    # Vertical ribs on the long sides, spaced as the real thing's panels.
    n = int(L / 0.9)
    for i in range(1, n):
        x = -L / 2 + L * i / n
        for y in (-D / 2 + 0.1, D / 2 - 0.1):
            parts.append(P(box((0.08, 0.06, H - 0.3), (x, y, H / 2)), "metal", tint))
    # Doors: a seam, four locking bars, hinges.
    x = L / 2 - 0.05
    parts.append(P(box((0.04, 0.03, H - 0.3), (x + 0.02, 0, H / 2)), "slate_dark"))
    for y in (-0.75, -0.35, 0.35, 0.75):
        parts.append(P(cylinder(0.025, H - 0.4, (x + 0.04, y, H / 2), sides=6), "steel"))
        parts.append(P(box((0.05, 0.1, 0.06), (x + 0.04, y, 1.1)), "steel"))
    return parts


def crate_parts(size, at=(0, 0, 0), dark=False):
    """A wooden crate: plank sides and darker boards along every edge."""
    sx, sy, sz = size
    x, y, z = at
    parts = [P(slab((sx - 0.06, sy - 0.06, sz - 0.06), (x, y, z + sz / 2), cell=1.0), "wood",
               "sand" if not dark else "khaki")]
    b = 0.08
    edge = "wood_dark"
    for dx in (-1, 1):
        for dy in (-1, 1):
            parts.append(P(box((b, b, sz), (x + dx * (sx - b) / 2, y + dy * (sy - b) / 2, z + sz / 2)), edge))
    # A rim round the lid; the bottom one would hardly show and costs as much.
    for dz in (1,):
        zz = z + b / 2 + dz * (sz - b)
        for dy in (-1, 1):
            parts.append(P(box((sx, b, b), (x, y + dy * (sy - b) / 2, zz)), edge))
        for dx in (-1, 1):
            parts.append(P(box((b, sy, b), (x + dx * (sx - b) / 2, y, zz)), edge))
    # A diagonal brace on the front and back.
    ang = math.degrees(math.atan2(sz - 2 * b, sx - 2 * b))
    diag = math.hypot(sx - 2 * b, sz - 2 * b)
    for dy in (-1, 1):
        parts.append(P(box((diag, 0.04, b * 0.9), (x, y + dy * (sy / 2 - 0.01), z + sz / 2), rot=(0, -ang, 0)), edge))
    return parts


def crate_1m():
    return crate_parts((1, 1, 1))


def crate_stack():
    parts = []
    for i, (x, y) in enumerate(((-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5), (0.5, 0.5))):
        parts += crate_parts((0.98, 0.98, 0.98), (x, y, 0), dark=i % 2 == 1)
    for i, (x, y) in enumerate(((-0.5, 0.5), (0.5, 0.5), (-0.5, -0.5))):
        parts += crate_parts((0.98, 0.98, 1.0), (x, y, 1.0), dark=i == 1)
    return parts


def barrel():
    parts = [P(cylinder(0.29, 0.88, (0, 0, 0.44), sides=12), "barrel_blue")]
    for z in (0.06, 0.3, 0.6, 0.84):
        parts.append(P(cylinder(0.3, 0.04, (0, 0, z), sides=12), "steel"))
    parts.append(P(cylinder(0.24, 0.02, (0, 0, 0.89), sides=12), "steel"))
    parts.append(P(cylinder(0.04, 0.03, (0.14, 0.05, 0.9), sides=6), "gunmetal"))
    return parts


def sandbags_2m():
    parts = []
    rows = ((0.0, 5, 0.0), (0.27, 4, 0.2), (0.54, 4, 0.0))
    for z, n, shift in rows:
        w = 2.0 / 5 if n == 5 else 1.6 / 4
        for i in range(n):
            x = -1.0 + w / 2 + i * w + shift
            for y in (-0.14, 0.14):
                if z > 0.5 and y < 0:
                    continue
                parts.append(P(box((w * 0.97, 0.3, 0.27), (x, y if z < 0.5 else 0.0, z + 0.135), taper=0.85),
                               "sandbag"))
    return parts


def pane(centre, outward, w, h):
    """One upright quad facing `outward` (a unit axis vector): glass and frames cost four
    vertices instead of a box's twenty-four."""
    bm = bmesh.new()
    out = Vector(outward)
    across = Vector((0, 1, 0)) if abs(out.x) > 0.5 else Vector((1, 0, 0))
    c = Vector(centre)
    corners = [c + across * (sx * w / 2) + Vector((0, 0, sz * h / 2)) for sx, sz in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    f = bm.faces.new([bm.verts.new(v) for v in corners])
    f.normal_update()
    if f.normal.dot(out) < 0:
        f.normal_flip()
    return bm


def window(parts, x, y, z, w, h, side, frame="white", mullion=True):
    """A glazed window on the wall whose outer face is the plane y (side -1: facing -Y,
    +1: facing +Y; or "x-" / "x+" with x the plane): a frame, the glass, a sill."""
    if side in (-1, 1):
        out = (0, side, 0)
        at = lambda k: (x, y + side * k, z)  # noqa: E731
        sill = box((w + 0.16, 0.12, 0.07), (x, y + side * 0.03, z - h / 2 - 0.05))
    else:
        s = -1 if side == "x-" else 1
        out = (s, 0, 0)
        at = lambda k: (x + s * k, y, z)  # noqa: E731
        sill = box((0.12, w + 0.16, 0.07), (x + s * 0.03, y, z - h / 2 - 0.05))
    parts.append(P(pane(at(0.01), out, w + 0.14, h + 0.14), frame))
    parts.append(P(pane(at(0.02), out, w, h), "lens"))
    if mullion:
        parts.append(P(pane(at(0.025), out, 0.05, h), frame))
    parts.append(P(sill, "concrete"))


def facade(parts, W, D, floors, floor_h, z0, per_x, per_y, win=(1.1, 1.2), skip=None, frame="white",
           mullion=True):
    """Windows on every side of a block W x D, `floors` storeys from z0; `skip(side, floor,
    i)` leaves a place for a door."""
    ww, wh = win
    for f in range(floors):
        z = z0 + f * floor_h + floor_h * 0.55
        for i in range(per_x):
            x = -W / 2 + W * (i + 0.5) / per_x
            for side in (-1, 1):
                if skip and skip(side, f, i):
                    continue
                window(parts, x, side * D / 2, z, ww, wh, side, frame, mullion)
        for i in range(per_y):
            y = -D / 2 + D * (i + 0.5) / per_y
            for side in ("x-", "x+"):
                window(parts, (-1 if side == "x-" else 1) * W / 2, y, z, ww, wh, side, frame, mullion)


def door(parts, x, y, w, h, swatch="slate", side=-1):
    parts.append(P(box((w, 0.08, h), (x, y, h / 2)), swatch))
    parts.append(P(box((w + 0.16, 0.1, 0.1), (x, y + side * 0.01, h + 0.05)), "concrete"))
    parts.append(P(box((0.06, 0.04, 0.04), (x + w * 0.35, y + side * 0.05, h * 0.48)), "steel"))
    parts.append(P(box((w + 0.4, 0.24, 0.05), (x, y + side * 0.12, 0.025)), "concrete"))


def warehouse():
    """A harbour shed: corrugated walls on a concrete plinth, a low pitched roof, a roller
    door and a side door on the front, a band of high windows."""
    W, H, D = 16, 8, 12
    inset = 0.2
    w, d = W - 2 * inset, D - 2 * inset
    wall_h = 6.2
    parts = [P(ground_slab((w, d, 0.8), cell=2.0), "concrete"),
             P(ground_slab((w - 0.1, d - 0.1, wall_h - 0.8), z0=0.8, cell=2.0), "metal", "container_green"),
             P(gable(w, d, wall_h, H - wall_h, overhang=inset - 0.02), "roof")]
    # Roller door with its frame and rails.
    parts.append(P(ground_slab((5.0, 0.12, 4.6), x=-2.5, y=-d / 2, cell=1.2), "metal", "grey"))
    parts.append(P(box((5.4, 0.2, 0.3), (-2.5, -d / 2 - 0.03, 4.75)), "slate_dark"))
    for x in (-5.1, 0.1):
        parts.append(P(box((0.2, 0.2, 4.9), (x, -d / 2 - 0.03, 2.45)), "slate_dark"))
    door(parts, 3.5, -d / 2, 1.0, 2.1, side=-1)
    # High windows all round.
    for side in (-1, 1):
        for i in range(6):
            window(parts, -w / 2 + w * (i + 0.5) / 6, side * d / 2, 5.3, 1.6, 0.6, side, "slate")
    for side in ("x-", "x+"):
        for i in range(4):
            window(parts, (-1 if side == "x-" else 1) * w / 2, -d / 2 + d * (i + 0.5) / 4, 5.3, 1.6, 0.6, side,
                   "slate")
    # A gutter along each eave and a downpipe at each corner.
    for y in (-d / 2 - 0.05, d / 2 + 0.05):
        parts.append(P(box((w, 0.14, 0.12), (0, y, wall_h - 0.05)), "slate_dark"))
        for x in (-w / 2 + 0.15, w / 2 - 0.15):
            parts.append(P(cylinder(0.05, wall_h, (x, y, wall_h / 2), sides=6), "slate_dark"))
    return parts


def flat_roof(parts, W, D, z, parapet=0.5):
    parts.append(P(ground_slab((W, D, 0.15), z0=z, cell=2.0), "concrete"))
    t = 0.25
    for y in (-D / 2 + t / 2, D / 2 - t / 2):
        parts.append(P(ground_slab((W, t, parapet), y=y, z0=z + 0.15, cell=2.0), "concrete"))
    for x in (-W / 2 + t / 2, W / 2 - t / 2):
        parts.append(P(ground_slab((t, D - 2 * t, parapet), x=x, z0=z + 0.15, cell=2.0), "concrete"))


def building_small():
    """Two storeys of brick with a concrete band between floors, a door on the front and
    a flat roof behind a parapet, a stair hut on top."""
    W, H, D = 8, 6, 8
    w, d = W - 0.4, D - 0.4
    top = 4.9
    parts = [P(ground_slab((w, d, top), cell=1.5), "brick")]
    parts.append(P(box((w + 0.12, d + 0.12, 0.18), (0, 0, 2.54)), "concrete"))
    parts.append(P(ground_slab((w + 0.1, d + 0.1, 0.35), cell=2.0), "concrete"))
    facade(parts, w, d, 2, 2.45, 0.0, 3, 3, win=(1.0, 1.2), skip=lambda side, f, i: side < 0 and f == 0 and i == 1)
    door(parts, 0, -d / 2, 1.1, 2.2, swatch="wood_dark")
    flat_roof(parts, w + 0.2, d + 0.2, top, parapet=0.45)
    parts.append(P(ground_slab((2.2, 2.0, 0.9), x=1.8, y=1.6, z0=top + 0.15, cell=1.2), "concrete"))
    parts.append(P(box((0.6, 0.6, 0.4), (-2.2, 2.0, top + 0.35)), "steel"))
    return parts


def building_tall():
    """Four storeys of rendered concrete with a window grid, a recessed entrance and roof
    plant behind a parapet."""
    W, H, D = 10, 12, 10
    w, d = W - 0.4, D - 0.4
    top = 11.2
    parts = [P(ground_slab((w, d, top), cell=1.6), "plaster")]
    for f in range(1, 4):
        parts.append(P(box((w + 0.1, d + 0.1, 0.14), (0, 0, f * 2.8)), "concrete"))
    parts.append(P(ground_slab((w + 0.1, d + 0.1, 0.5), cell=2.0), "concrete"))
    facade(parts, w, d, 4, 2.8, 0.0, 4, 4, win=(1.1, 1.4), skip=lambda side, f, i: side < 0 and f == 0 and i in (1, 2),
           frame="slate", mullion=False)
    door(parts, 0, -d / 2, 1.6, 2.4, swatch="lens")
    parts.append(P(box((3.2, 0.35, 0.15), (0, -d / 2 - 0.175, 2.9)), "concrete"))
    flat_roof(parts, w + 0.2, d + 0.2, top, parapet=0.5)
    parts.append(P(ground_slab((1.6, 1.2, 0.55), x=-2.5, y=2.0, z0=top + 0.15, cell=1.0), "steel"))
    parts.append(P(cylinder(0.6, 0.6, (2.6, 2.6, top + 0.45), sides=10), "slate"))
    return parts


def wall_base(parts, W=4.0, H=3.0, T=0.3, holes=()):
    """A concrete wall W x H, T thick, with a cap; `holes`: (x0, x1, z0, z1) left open."""
    cuts_x = sorted({-W / 2, W / 2, *[h[0] for h in holes], *[h[1] for h in holes]})
    cap = 0.12
    body_h = H - cap
    for x0, x1 in zip(cuts_x, cuts_x[1:]):
        spans = [(0.0, body_h)]
        for hx0, hx1, hz0, hz1 in holes:
            if x0 >= hx0 - 1e-6 and x1 <= hx1 + 1e-6:
                spans = [(0.0, hz0), (hz1, body_h)]
        for z0, z1 in spans:
            if z1 - z0 > 1e-3:
                parts.append(P(ground_slab((x1 - x0, T - 0.04, z1 - z0), x=(x0 + x1) / 2, z0=z0, cell=1.0),
                               "concrete"))
    parts.append(P(ground_slab((W, T, cap), z0=body_h, cell=1.0), "concrete", "grey"))


def wall_4m():
    parts = []
    wall_base(parts)
    return parts


def wall_window_4m():
    parts = []
    wall_base(parts, holes=[(-0.7, 0.7, 1.0, 2.1)])
    parts.append(P(box((1.4, 0.04, 1.1), (0, 0, 1.55)), "lens"))
    for x in (-0.72, 0.72):
        parts.append(P(box((0.06, 0.3, 1.22), (x, 0, 1.55)), "slate"))
    for z in (0.97, 2.13):
        parts.append(P(box((1.5, 0.3, 0.06), (0, 0, z)), "slate"))
    parts.append(P(box((0.05, 0.08, 1.1), (0, 0, 1.55)), "slate"))
    return parts


def wall_door_4m():
    parts = []
    wall_base(parts, holes=[(-0.55, 0.55, 0.0, 2.15)])
    parts.append(P(box((1.1, 0.06, 2.15), (0, 0, 1.075)), "wood_dark"))
    for x in (-0.58, 0.58):
        parts.append(P(box((0.06, 0.3, 2.2), (x, 0, 1.1)), "slate"))
    parts.append(P(box((1.22, 0.3, 0.06), (0, 0, 2.18)), "slate"))
    for s in (-1, 1):
        parts.append(P(box((0.05, 0.06, 0.05), (0.38, s * 0.06, 1.05)), "steel"))
    return parts


def fence_4m():
    """Steel railings: posts, two rails, pickets every 20 cm."""
    parts = []
    for x in (-1.95, 0.0, 1.95):
        parts.append(P(box((0.1, 0.1, 2.0), (x, 0, 1.0)), "slate_dark"))
    for z in (0.15, 1.85):
        parts.append(P(box((4.0, 0.06, 0.06), (0, 0, z)), "slate_dark"))
    for i in range(20):
        x = -1.9 + 3.8 * (i + 0.5) / 20
        parts.append(P(box((0.025, 0.025, 1.8), (x, 0, 1.0)), "steel"))
    return parts


def stairs_3m():
    """Twelve concrete steps rising from the front (-Y) to 3 m at the back, between two
    stringers, with a railing on each side."""
    W, H, D = 2.0, 3.0, 4.0
    n = 12
    rise, run = H / n, D / n
    parts = []
    for i in range(n):
        y = -D / 2 + run * (i + 0.5)
        parts.append(P(ground_slab((W - 0.2, run, rise * (i + 1)), y=y, cell=1.0), "concrete"))
    for x in (-W / 2 + 0.05, W / 2 - 0.05):
        parts.append(P(wedge(0.1, D, H - 0.1, (x, 0, 0)), "steel"))
        parts.append(P(box((0.1, 0.1, 0.1), (x, D / 2 - 0.05, H - 0.05)), "steel"))
    return parts


def ramp():
    parts = [P(wedge(3.7, 6.0, 1.0), "concrete")]
    for x in (-1.925, 1.925):
        parts.append(P(wedge(0.15, 6.0, 1.0, (x, 0, 0)), "concrete", "grey"))
    for i in range(6):
        y = -2.5 + i
        parts.append(P(box((3.4, 0.08, 0.03), (0, y, (y + 3) / 6 + 0.015)), "yellow"))
    return parts


def road_10m():
    """Asphalt with a dashed centre line along Z and solid edge lines."""
    parts = [P(ground_slab((10, 10, 0.04), cell=2.5), "asphalt")]
    for i in range(4):
        y = -5 + 1.25 + i * 2.5
        parts.append(P(box((0.15, 1.2, 0.01), (0, y, 0.045)), "white"))
    for x in (-4.6, 4.6):
        parts.append(P(box((0.12, 10, 0.01), (x, 0, 0.045)), "white"))
    return parts


def quay_10m():
    """A concrete quay block with a painted edge, rubber fenders on its water side (-Y)
    and a timber rubbing strip."""
    parts = [P(ground_slab((10, 9.8, 0.96), y=0.1, cell=2.0), "concrete")]
    parts.append(P(ground_slab((10, 0.3, 0.96), y=-4.85, cell=2.0), "concrete", "grey"))
    parts.append(P(box((10, 0.3, 0.04), (0, -4.85, 0.98)), "yellow"))
    for x in (-3.75, -1.25, 1.25, 3.75):
        parts.append(P(box((0.5, 0.18, 0.7), (x, -4.9, 0.45), bevel=0.05), "black"))
    parts.append(P(box((10, 0.1, 0.18), (0, -4.95, 0.88)), "wood", "wood_dark"))
    return parts


def lattice(parts, x0, x1, y0, y1, z0, z1, bays, swatch, beam=0.14):
    """A square tower truss: four chords and cross bracing on each face."""
    for x in (x0, x1):
        for y in (y0, y1):
            parts.append(P(box((beam, beam, z1 - z0), (x, y, (z0 + z1) / 2)), swatch))
    h = (z1 - z0) / bays
    for b in range(bays + 1):
        z = z0 + b * h
        for y in (y0, y1):
            parts.append(P(box((x1 - x0, beam * 0.8, beam * 0.8), ((x0 + x1) / 2, y, z)), swatch))
        for x in (x0, x1):
            parts.append(P(box((beam * 0.8, y1 - y0, beam * 0.8), (x, (y0 + y1) / 2, z)), swatch))
    for b in range(bays):
        z = z0 + (b + 0.5) * h
        ang = math.degrees(math.atan2(h, x1 - x0))
        length = math.hypot(h, x1 - x0) - beam
        flip = 1 if b % 2 else -1
        for y in (y0, y1):
            parts.append(P(box((length, beam * 0.5, beam * 0.5), ((x0 + x1) / 2, y, z), rot=(0, flip * ang, 0)),
                           swatch))
        for x in (x0, x1):
            parts.append(P(box((beam * 0.5, length, beam * 0.5), (x, (y0 + y1) / 2, z), rot=(flip * ang, 0, 0)),
                           swatch))


def crane():
    """A harbour tower crane: a concrete footing, a lattice tower, the operator's cab, a
    jib along X with its counterweight, a cable and hook block."""
    parts = [P(ground_slab((2.4, 2.4, 0.6), cell=1.0), "concrete")]
    # Splayed legs from four footings at the piece's corners to the tower.
    for sx in (-1, 1):
        for sy in (-1, 1):
            parts.append(P(ground_slab((0.8, 0.8, 0.5), x=sx * 3.6, y=sy * 3.6, cell=0.8), "concrete"))
            a, b = Vector((sx * 3.45, sy * 3.45, 0.5)), Vector((sx * 0.9, sy * 0.9, 4.0))
            mid, dv = (a + b) / 2, b - a
            rot = dv.to_track_quat("Z", "Y").to_euler()
            parts.append(P(box((0.25, 0.25, dv.length), mid, rot=[math.degrees(r) for r in rot]), "yellow"))
    lattice(parts, -0.9, 0.9, -0.9, 0.9, 4.0, 16.5, 7, "yellow")
    parts.append(P(ground_slab((2.2, 2.2, 0.4), z0=16.5, cell=1.0), "slate_dark"))
    # Cab on the front side, under the jib.
    parts.append(P(ground_slab((1.6, 1.6, 1.6), x=0.0, y=-1.6, z0=16.7, cell=0.8), "plaster"))
    parts.append(P(box((1.4, 0.06, 0.8), (0.0, -2.42, 17.8)), "lens"))
    # Jib and counter-jib as one beam along X, a tower head and ties.
    parts.append(P(ground_slab((8.0, 1.0, 0.9), z0=17.2, cell=1.0), "metal", "yellow"))
    parts.append(P(box((0.5, 0.5, 2.0), (0, 0, 19.0)), "yellow"))
    for x in (-3.6, 3.6):
        a, b = Vector((0, 0, 19.9)), Vector((x, 0, 18.1))
        mid, dv = (a + b) / 2, b - a
        rot = dv.to_track_quat("Z", "Y").to_euler()
        parts.append(P(box((0.06, 0.06, dv.length), mid, rot=[math.degrees(r) for r in rot]), "steel"))
    parts.append(P(ground_slab((1.6, 1.3, 1.0), x=-3.0, z0=16.2, cell=0.8), "concrete", "grey"))
    # Trolley, cable and hook block out on the jib.
    parts.append(P(box((0.6, 0.9, 0.3), (2.8, 0, 17.05)), "slate_dark"))
    parts.append(P(box((0.04, 0.04, 5.0), (2.8, 0, 14.4)), "black"))
    parts.append(P(box((0.4, 0.3, 0.5), (2.8, 0, 11.7)), "yellow"))
    parts.append(P(box((0.08, 0.08, 0.4), (2.8, 0, 11.3)), "steel"))
    return parts


def tower_watch():
    """A wooden watchtower: four legs with cross braces, a platform with half walls at
    5.2 m, a pyramid roof, a ladder on the front."""
    parts = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            parts.append(P(box((0.18, 0.18, 6.6), (sx * 1.2, sy * 1.2, 3.3)), "wood", "wood_dark"))
    for z in (1.5, 3.5):
        for y in (-1.2, 1.2):
            parts.append(P(box((2.4, 0.08, 0.12), (0, y, z)), "wood_dark"))
        for x in (-1.2, 1.2):
            parts.append(P(box((0.08, 2.4, 0.12), (x, 0, z)), "wood_dark"))
    for y in (-1.2, 1.2):
        parts.append(P(box((3.2, 0.06, 0.1), (0, y, 2.5), rot=(0, 38, 0)), "wood_dark"))
    for x in (-1.2, 1.2):
        parts.append(P(box((0.06, 3.2, 0.1), (x, 0, 2.5), rot=(38, 0, 0)), "wood_dark"))
    parts.append(P(ground_slab((3.0, 3.0, 0.2), z0=5.0, cell=1.0), "wood"))
    for y in (-1.45, 1.45):
        parts.append(P(ground_slab((3.0, 0.1, 1.0), y=y, z0=5.2, cell=1.0), "wood"))
    parts.append(P(ground_slab((0.1, 2.8, 1.0), x=1.45, z0=5.2, cell=1.0), "wood"))
    parts.append(P(ground_slab((0.1, 2.8, 1.0), x=-1.45, z0=5.2, cell=1.0), "wood"))
    for sx in (-1, 1):
        for sy in (-1, 1):
            parts.append(P(box((0.1, 0.1, 1.4), (sx * 1.4, sy * 1.4, 6.9)), "wood_dark"))
    roof_cone = cone(2.12, 7.5, 8.0, sides=4)
    bmesh.ops.rotate(roof_cone, verts=roof_cone.verts, cent=(0, 0, 0), matrix=Matrix.Rotation(math.pi / 4, 3, "Z"))
    parts.append(P(roof_cone, "roof"))
    parts.append(P(box((3.0, 3.0, 0.12), (0, 0, 7.56)), "roof"))
    # Ladder up the front, through a hatch.
    for x in (-0.25, 0.25):
        parts.append(P(box((0.05, 0.05, 5.2), (x, -1.42, 2.6)), "wood_dark"))
    for i in range(15):
        parts.append(P(box((0.5, 0.04, 0.04), (0, -1.42, 0.3 + i * 0.33)), "wood_dark"))
    return parts


def lamp_post():
    parts = [P(cylinder(0.14, 0.3, (0, 0, 0.15), sides=8), "concrete"),
             P(cylinder(0.07, 4.3, (0, 0, 2.45), sides=8, radius2=0.05), "slate_dark"),
             P(cylinder(0.15, 0.35, (0, 0, 4.75), sides=8, radius2=0.1), "slate_dark"),
             P(cylinder(0.13, 0.25, (0, 0, 4.5), sides=8), ("glow", palette.rgb("flash"))),
             P(cylinder(0.03, 0.1, (0, 0, 4.95), sides=6), "slate_dark")]
    return parts


def water_50m():
    return [P(ground_slab((50, 50, 0.01), cell=10.0), "water")]


# --- Pieces: mountain pass ---------------------------------------------------------

def snow_on_top(parts, threshold=0.55):
    """Rock faces that look up take snow."""
    out = []
    for p in parts:
        if p.look != "rock":
            out.append(p)
            continue
        up = bmesh.new()
        rest = bmesh.new()
        for target, keep in ((up, True), (rest, False)):
            me = bpy.data.meshes.new("tmp")
            p.bm.to_mesh(me)
            target.from_mesh(me)
            bpy.data.meshes.remove(me)
            target.normal_update()
            gone = [f for f in target.faces if (f.normal.z > threshold) != keep]
            bmesh.ops.delete(target, geom=gone, context="FACES")
        out.append(P(rest, "rock", p.tint))
        out.append(P(up, "snow"))
    return out


def cliff_wall():
    """A rock face: a slab cut into metre cells and pushed about, snow on its ledges."""
    W, H, D = 8.0, 6.0, 2.0
    bm = ground_slab((W - 0.8, D - 0.8, H - 0.9), cell=1.0)
    jitter(bm, 0.38, 7)
    parts = [P(bm, "rock")]
    for i, (x, z, s) in enumerate(((-2.5, 4.3, 1.6), (1.8, 4.0, 1.9), (3.0, 1.2, 1.2), (-3.1, 1.0, 1.3))):
        b = ico(s / 2, (x, 0.1 * (-1) ** i, z))
        jitter(b, 0.2, 20 + i, keep_base=False)
        parts.append(P(b, "rock"))
    return snow_on_top(parts)


def rock_large():
    b = ico(1.0, (0, 0, 0.7))
    bmesh.ops.scale(b, vec=(1.45, 1.35, 0.95), verts=b.verts)
    jitter(b, 0.18, 3, keep_base=False)
    for v in b.verts:
        v.co.z = max(v.co.z, 0.0)
    parts = [P(b, "rock")]
    c = ico(0.5, (1.0, -0.9, 0.35))
    jitter(c, 0.1, 4, keep_base=False)
    for v in c.verts:
        v.co.z = max(v.co.z, 0.0)
    parts.append(P(c, "rock"))
    return snow_on_top(parts)


def rubble_pile():
    """Broken concrete, a bent bar or two and stones on a low mound."""
    rnd = random.Random(11)
    mound = ico(1.0, (0, 0, 0.0))
    bmesh.ops.scale(mound, vec=(1.4, 1.4, 0.45), verts=mound.verts)
    jitter(mound, 0.08, 5, keep_base=False)
    for v in mound.verts:
        v.co.z = max(v.co.z, 0.0)
    parts = [P(mound, "rock", "khaki")]
    for i in range(9):
        a = rnd.uniform(0, 2 * math.pi)
        r = rnd.uniform(0.2, 1.1)
        s = rnd.uniform(0.3, 0.6)
        z = max(0.12, 0.45 * (1 - (r / 1.4) ** 2))
        parts.append(P(box((s * 1.3, s, s * 0.5), (math.cos(a) * r, math.sin(a) * r, z),
                           rot=(rnd.uniform(-25, 25), rnd.uniform(-25, 25), rnd.uniform(0, 180)), bevel=0.03),
                       "concrete"))
    parts.append(P(box((1.2, 0.03, 0.03), (0.2, 0.3, 0.55), rot=(0, -30, 40)), "rust"))
    parts.append(P(box((0.9, 0.03, 0.03), (-0.4, -0.2, 0.5), rot=(0, 25, -20)), "rust"))
    return parts


def pine_tree():
    """A trunk and four stacked cones of needles, snow on their upper edges."""
    parts = [P(cylinder(0.16, 1.6, (0, 0, 0.8), sides=6, radius2=0.12), "wood_dark")]
    tiers = ((1.0, 3.2, 1.5), (2.3, 4.4, 1.2), (3.5, 5.6, 0.9), (4.6, 7.0, 0.6))
    for i, (z0, z1, r) in enumerate(tiers):
        c = cone(r, z0, z1, sides=7)
        bmesh.ops.rotate(c, verts=c.verts, cent=(0, 0, 0), matrix=Matrix.Rotation(i * 0.7, 3, "Z"))
        parts.append(P(c, "olive_dark"))
        cap = cone(r * 0.42, z1 - (z1 - z0) * 0.42, z1 + 0.02, sides=7)
        bmesh.ops.rotate(cap, verts=cap.verts, cent=(0, 0, 0), matrix=Matrix.Rotation(i * 0.7, 3, "Z"))
        if i < 3:
            parts.append(P(cap, "white"))
        else:
            cap.free()
    return parts


def bush():
    parts = []
    for i, (x, y, z, r) in enumerate(((0, 0, 0.45, 0.55), (0.35, 0.2, 0.35, 0.4), (-0.35, -0.15, 0.35, 0.42),
                                      (0.1, -0.35, 0.3, 0.35))):
        b = ico(r, (x, y, z))
        jitter(b, 0.05, 40 + i, keep_base=False)
        parts.append(P(b, "olive" if i % 2 else "olive_dark"))
    return parts


def bunker():
    """A squat concrete pillbox: chamfered roof, a firing slit on the front, an entrance
    with a blast wall at the back, a sandbag course on the roof edge."""
    W, H, D = 6.0, 3.0, 6.0
    parts = [P(ground_slab((5.6, 5.6, 2.4), cell=1.2), "concrete", "khaki")]
    parts.append(P(slab((6.0, 6.0, 0.4), (0, 0, 2.6), cell=1.5), "concrete", "khaki"))
    parts.append(P(box((3.0, 0.1, 0.3), (0, -2.78, 1.55)), "black"))
    parts.append(P(box((3.4, 0.4, 0.12), (0, -2.8, 1.35)), "concrete"))
    parts.append(P(box((1.2, 0.08, 1.8), (0, 2.79, 0.9)), "black"))
    # The blast wall stands off to one side so the entrance stays in view.
    parts.append(P(ground_slab((1.8, 0.35, 1.6), x=1.9, y=2.8, cell=1.0), "concrete", "khaki"))
    for i in range(6):
        x = -2.5 + i * 1.0
        parts.append(P(box((0.9, 0.5, 0.2), (x, -2.6, 2.9), bevel=0.05, taper=0.9), "sandbag"))
    return parts


def hut_wood():
    """A plank hut on a stone footing with a pitched roof, door and window on the front
    and a stovepipe."""
    W, H, D = 5.0, 3.5, 4.0
    parts = [P(ground_slab((4.6, 3.6, 0.3), cell=1.0), "rock")]
    parts.append(P(ground_slab((4.4, 3.4, 2.1), z0=0.3, cell=1.0), "wood"))
    parts.append(P(gable(4.4, 3.4, 2.4, 1.0, overhang=0.3), "roof", "wood_dark"))
    # Gable ends under the roof are the roof's own solid; the pipe goes through it.
    door(parts, -1.0, -1.7, 0.9, 1.9, swatch="wood_dark")
    window(parts, 1.1, -1.7, 1.4, 0.8, 0.7, -1, "wood_dark")
    window(parts, 2.2, 0.0, 1.4, 0.8, 0.7, "x+", "wood_dark")
    parts.append(P(cylinder(0.1, 1.1, (1.3, 0.6, 2.95), sides=6), "gunmetal"))
    for i in range(3):
        parts.append(P(box((0.6, 0.3, 0.3), (-2.2 + i * 0.05, 1.3 - i * 0.35, 0.45 + 0.3 * (i % 2))), "wood"))
    return parts


def barrier_boom():
    """A checkpoint boom: a post with its counterweight and a striped arm over a rest."""
    parts = [P(ground_slab((0.35, 0.3, 1.1), x=-1.6, cell=0.6), "concrete", "yellow")]
    parts.append(P(box((0.45, 0.26, 0.3), (-1.6, 0, 1.05)), "slate_dark"))
    n = 7
    L = 3.6
    for i in range(n):
        x = -1.6 + L * (i + 0.5) / n
        parts.append(P(box((L / n, 0.12, 0.12), (x, 0, 1.05)), "white" if i % 2 else "container_red"))
    parts.append(P(box((0.3, 0.2, 0.25), (-1.85, 0, 1.05)), "gunmetal"))
    parts.append(P(box((0.1, 0.1, 0.95), (1.9, 0, 0.475)), "slate_dark"))
    parts.append(P(box((0.25, 0.14, 0.06), (1.9, 0, 0.96)), "slate_dark"))
    return parts


def bridge_10m():
    """A timber deck on two steel girders, with kerb logs along both edges."""
    parts = []
    for x in (-1.0, 1.0):
        parts.append(P(ground_slab((0.3, 10.0, 0.6), x=x, z0=0.0, cell=2.0), "metal", "rust"))
    parts.append(P(ground_slab((3.0, 10.0, 0.22), z0=0.6, cell=1.0), "wood"))
    for x in (-1.4, 1.4):
        parts.append(P(ground_slab((0.2, 10.0, 0.18), x=x, z0=0.82, cell=2.0), "wood", "wood_dark"))
    for i in range(6):
        parts.append(P(box((2.0, 0.12, 0.12), (0, -4.5 + i * 1.8, 0.3)), "rust"))
    return parts


def snow_ground_10m():
    return [P(ground_slab((10, 10, 0.05), cell=2.5), "snow")]


# --- Pieces: mission props -------------------------------------------------------

def lift_platform():
    """A steel deck with orange edges (a thing to use) and black-and-yellow corners."""
    parts = [P(ground_slab((2.8, 2.8, 0.26), cell=0.7), "metal", "steel")]
    for y in (-1.45, 1.45):
        parts.append(P(box((3.0, 0.1, 0.3), (0, y, 0.15)), "orange"))
    for x in (-1.45, 1.45):
        parts.append(P(box((0.1, 2.8, 0.3), (x, 0, 0.15)), "orange"))
    for sx in (-1, 1):
        for sy in (-1, 1):
            for k in range(3):
                parts.append(P(box((0.16, 0.16, 0.02), (sx * (1.2 - k * 0.18), sy * (1.2 - k * 0.18), 0.27)),
                               "yellow" if k % 2 == 0 else "black"))
    return parts


def laser_emitter():
    parts = [P(box((0.16, 0.16, 0.04), (0, 0, 0.02)), "gunmetal"),
             P(box((0.06, 0.06, 0.16), (0, 0, 0.12)), "steel"),
             P(box((0.2, 0.2, 0.1), (0, 0, 0.25), bevel=0.015), "gunmetal"),
             P(cylinder(0.035, 0.04, (0, -0.1, 0.25), rot=(90, 0, 0), sides=8), ("glow", palette.rgb("red")))]
    return parts


def intel_case():
    parts = [P(box((0.49, 0.33, 0.12), (0, 0, 0.06), bevel=0.012), "polymer"),
             P(box((0.5, 0.34, 0.012), (0, 0, 0.06)), "steel"),
             P(box((0.16, 0.025, 0.025), (0, -0.15, 0.135)), "gunmetal"),
             P(box((0.05, 0.01, 0.02), (-0.12, -0.17, 0.1)), "brass"),
             P(box((0.05, 0.01, 0.02), (0.12, -0.17, 0.1)), "brass"),
             P(box((0.06, 0.35, 0.124), (0.16, 0, 0.062)), "orange")]
    return parts


BUILDERS = {
    "container_6m": lambda: container(6.1), "container_12m": lambda: container(12.2), "crate_1m": crate_1m,
    "crate_stack": crate_stack, "barrel": barrel, "sandbags_2m": sandbags_2m, "warehouse": warehouse,
    "building_small": building_small, "building_tall": building_tall, "wall_4m": wall_4m,
    "wall_window_4m": wall_window_4m, "wall_door_4m": wall_door_4m, "fence_4m": fence_4m,
    "stairs_3m": stairs_3m, "ramp": ramp, "road_10m": road_10m, "quay_10m": quay_10m, "crane": crane,
    "tower_watch": tower_watch, "lamp_post": lamp_post, "water_50m": water_50m, "cliff_wall": cliff_wall,
    "rock_large": rock_large, "rubble_pile": rubble_pile, "pine_tree": pine_tree, "bush": bush,
    "bunker": bunker, "hut_wood": hut_wood, "barrier_boom": barrier_boom, "bridge_10m": bridge_10m,
    "snow_ground_10m": snow_ground_10m, "lift_platform": lift_platform, "laser_emitter": laser_emitter,
    "intel_case": intel_case,
}

# Pieces that are organic shapes: scaled after building to fill their box exactly.
FITTED = {"cliff_wall", "rock_large", "rubble_pile", "pine_tree", "bush"}


# --- Materials, occlusion, assembly ------------------------------------------------

_surface_materials = {}


def surface_material(name):
    """A tiling texture sampled smoothly with repeat: the game reads it per pixel."""
    if name in _surface_materials:
        return _surface_materials[name]
    path = os.path.join(SURFACE_DIR, name + ".png")
    if not os.path.exists(path):
        os.makedirs(SURFACE_DIR, exist_ok=True)
        surfaces.write(name, path)
    img = bpy.data.images.load(path)
    img.name = name
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nodes = mat.node_tree.nodes
    bsdf = nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 0.9
    bsdf.inputs["Specular"].default_value = 0.05
    tex = nodes.new("ShaderNodeTexImage")
    tex.image = img
    tex.interpolation = "Linear"
    tex.extension = "REPEAT"
    mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    _surface_materials[name] = mat
    return mat


_plain = None


def plain_material():
    """No picture: the palette colour of each part rides in its vertex colours with the
    occlusion, so the game reads no texture for it, not even per vertex."""
    global _plain
    if _plain is None or _plain.name not in bpy.data.materials:
        _plain = bpy.data.materials.new("plain")
        _plain.use_nodes = True
        bsdf = _plain.node_tree.nodes["Principled BSDF"]
        bsdf.inputs["Base Color"].default_value = (1, 1, 1, 1)
        bsdf.inputs["Roughness"].default_value = 0.85
    return _plain


def tint_rgb(tint):
    if tint is None:
        return (1.0, 1.0, 1.0)
    if isinstance(tint, str):
        # Palette colours are darker than a surface picture's own: lift them to keep the value.
        return tuple(min(1.0, c * 1.45) for c in palette.rgb(tint))
    return tint


def hemisphere(count):
    """Cosine-weighted directions about +Z on a Fibonacci spiral: no random noise."""
    out = []
    golden = math.pi * (3 - math.sqrt(5))
    for i in range(count):
        r = math.sqrt((i + 0.5) / count)
        a = i * golden
        out.append(Vector((r * math.cos(a), r * math.sin(a), math.sqrt(max(0.0, 1 - r * r)))))
    return out


def first_front_hit(tree, origin, direction, reach):
    """How far the ray goes before it meets a face from the front, or `reach`. A back face
    means the corner lies inside another part (a window set into a wall): that part hides
    the corner anyway, so the ray goes on through it."""
    start, travelled = origin, 0.0
    for _ in range(4):
        hit, normal, _, dist = tree.ray_cast(start, direction, reach - travelled)
        if hit is None:
            return reach
        travelled += dist
        if normal.dot(direction) < 0:
            return travelled
        start = hit + direction * 1e-3
        travelled += 1e-3
    return reach


def bake_occlusion(bm, colour_layer, face_tint, reach, grounded):
    """Each corner's share of the sky its face sees within `reach` metres, the ground plane
    (z = 0) counting as cover, times its part's tint."""
    tree = BVHTree.FromBMesh(bm)
    dirs = hemisphere(40)
    for f in bm.faces:
        n = f.normal.normalized()
        t = n.orthogonal().normalized()
        b = n.cross(t)
        centre = f.calc_center_median()
        rays = [t * d.x + b * d.y + n * d.z for d in dirs]
        tint = face_tint[f.index]
        for loop in f.loops:
            p = loop.vert.co
            p = p + (centre - p) * 0.04 + n * 0.004
            blocked = 0.0
            for d in rays:
                near = first_front_hit(tree, p, d, reach)
                if grounded and d.z < -1e-4 and p.z > -1e-3:
                    near = min(near, -p.z / d.z)
                if near < reach:
                    blocked += 1.0 - near / reach
            ao = 1.0 - 0.85 * blocked / len(rays)
            ao = max(0.3, min(1.0, ao))
            loop[colour_layer] = (tint[0] * ao, tint[1] * ao, tint[2] * ao, 1.0)


def assemble(name, parts, reach=1.2, grounded=True, fit=None):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    uv_layer = bm.loops.layers.uv.new("UVMap")
    colour = bm.loops.layers.float_color.new("Color")
    slots, face_tint = [], []

    def slot(look):
        key = look if isinstance(look, str) else ("glow", tuple(look[1]))
        if key not in slots:
            slots.append(key)
        return slots.index(key)

    for p in parts:
        tmp = bmesh.new()
        me = bpy.data.meshes.new("tmp")
        p.bm.to_mesh(me)
        tmp.from_mesh(me)
        bpy.data.meshes.remove(me)
        vmap = [bm.verts.new(v.co) for v in tmp.verts]
        surface = isinstance(p.look, str) and p.look in surfaces.METRES
        idx = slot(p.look if surface or not isinstance(p.look, str) else "plain")
        for f in tmp.faces:
            nf = bm.faces.new([vmap[x.index] for x in f.verts])
            nf.smooth = False
            nf.material_index = idx
            if surface:
                face_tint.append(tint_rgb(p.tint))
            elif isinstance(p.look, str):
                face_tint.append(palette.rgb(p.look))
            else:
                face_tint.append((1.0, 1.0, 1.0))
            nf.normal_update()
            if surface:
                m = surfaces.METRES[p.look]
                ax = max(range(3), key=lambda k: abs(nf.normal[k]))
                a, b = {0: (1, 2), 1: (0, 2), 2: (0, 1)}[ax]
                for loop in nf.loops:
                    loop[uv_layer].uv = (loop.vert.co[a] / m, loop.vert.co[b] / m)
            else:
                u, v = palette.uv(p.look) if isinstance(p.look, str) else palette.uv("flash")
                for loop in nf.loops:
                    loop[uv_layer].uv = (u, v)
        tmp.free()
        p.bm.free()
    bm.faces.index_update()
    if fit:
        lo = Vector([min(v.co[k] for v in bm.verts) for k in range(3)])
        hi = Vector([max(v.co[k] for v in bm.verts) for k in range(3)])
        want = Vector((fit[0], fit[2], fit[1]))
        k = Vector([want[i] / max(hi[i] - lo[i], 1e-6) for i in range(3)])
        for v in bm.verts:
            v.co = Vector(((v.co.x - (lo.x + hi.x) / 2) * k.x, (v.co.y - (lo.y + hi.y) / 2) * k.y,
                           (v.co.z - lo.z) * k.z))
    bm.normal_update()
    bake_occlusion(bm, colour, face_tint, reach, grounded)
    # Every face gets corners of its own, and the colours move from the corners onto them:
    # the exporter mixes up colours kept per corner, not ones kept per vertex.
    bmesh.ops.split_edges(bm, edges=bm.edges[:])
    bm.to_mesh(mesh)
    bm.free()
    corner = mesh.color_attributes["Color"]
    point = mesh.color_attributes.new("Occlusion", "FLOAT_COLOR", "POINT")
    for loop in mesh.loops:
        point.data[loop.vertex_index].color = corner.data[loop.index].color
    mesh.color_attributes.remove(corner)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    for key in slots:
        if key == "plain":
            mesh.materials.append(plain_material())
        elif isinstance(key, tuple):
            mesh.materials.append(kit.glow_material("glow", key[1], strength=1.0))
        else:
            mesh.materials.append(surface_material(key))
    mesh.color_attributes.active_color = mesh.color_attributes["Occlusion"]
    return obj


def export(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_yup=True, export_animations=False, export_skins=False,
        export_morph=False, export_cameras=False, export_lights=False, export_extras=False, export_colors=True,
        export_materials="EXPORT")
    print("wrote", path, os.path.getsize(path), "bytes")


def main():
    a = kit.args()
    name, out = a[0], a[-1]
    size = nominal_sizes()[name]
    kit.reset()
    # Occlusion reaches further on big pieces: a warehouse's eaves shade more than a crate's lid.
    reach = max(0.4, min(2.5, 0.35 * max(size)))
    obj = assemble(name, BUILDERS[name](), reach=reach, grounded=name != "water_50m",
                   fit=size if name in FITTED else None)
    print("%s: %d triangles" % (name, sum(len(p.vertices) - 2 for p in obj.data.polygons)))
    export(out)


if __name__ == "__main__":
    main()
