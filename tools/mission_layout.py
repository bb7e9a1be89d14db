"""Mission layouts, content/levels/NAME.json: one file per mission, named by its row of the
mission table. Positions are local to the mission's root, metres, y up; yaw in degrees, 0
facing +z. A layout holds:

    start      {"pos": [x,y,z], "yaw": deg}          where the player stands at the start
    pieces     [{"kit": NAME, "pos": [x,y,z], "yaw": deg, "size": [x,y,z],
                 "name": TEXT, "color": [r,g,b,a]}]   level geometry; pos is the centre of
               the piece's base, size its collider box (and the plain box shown while the
               kit has no model); name and color are optional. A name says what a bullet
               hears: "Crate..." wood, "Container..." metal (fps/sounds.cpp).
    enemies    [{"kind": "rifleman"|"gunner", "pos", "yaw", "patrol": [[x,y,z], ...],
                 "name"}]                             placed guards, with an optional route
    zones      [{"pos", "size", "name"}]              detection zones (tag "range")
    shade      [{"pos", "size", "visibility", "name"}]  dark places (eaves, a container's lee,
               night corners): pos the centre of the box's base; a player inside is seen from
               visibility (0 to 1, 0.4 if left out) times the usual distance
    hazards    [OBJECT, ...]                          mines, lasers, bomb, trap, hostage,
               pickups and intel, in scene-file form (template instances welcome)
    lift       {"pos": [x,y,z]}                       the lift missions only: where the lift
               stands; every lift mission shares the one lift, so they must agree
    bombSpawns [{"pos", "yaw"}, ...]                  the bomb mission only, at least 5
    intro      {"camera": {"pos", "rot"}, "marks": [{"at": 0..1, "pos", "rot"}, ...]}
               the missions with an intro cut scene: its camera's first place and the marks
               it flies through, "at" the share of the clip's length
    route      [{"pos": [x,y,z], "wait": s, "targets": [NAME, ...], "scope": bool, "name"}]
               the designed way through: stops the player walks to from the start, in order;
               at each he may wait for a patrol to turn (seconds) and take the named guards,
               through the scope where the stop says so. A target must be in sight of its stop
               at its post and at every point of its patrol: no piece between.
    look       {"ambient": [r,g,b,a], "sky": [r,g,b,a], "fog": [r,g,b,a], "fogDensity": d,
                "sun": {"rot": [x,y,z], "intensity": i}}   the mission's light (optional)

Every refusal names the file, the object and the field, like the table's.
"""

import json
import math
import os

from mission_table import Refused, is_number, read_json, refuse

# The kit contract with the art pipeline: nominal size (x, y, z) of each model, and the colour
# of the plain box that stands in while the model is missing.
CONCRETE = [0.62, 0.6, 0.55, 1]
KIT = {
    # Harbour District
    "container_6m": ((6.1, 2.6, 2.45), [0.2, 0.42, 0.55, 1]),
    "container_12m": ((12.2, 2.6, 2.45), [0.62, 0.28, 0.18, 1]),
    "crate_1m": ((1, 1, 1), [0.6, 0.45, 0.25, 1]),
    "crate_stack": ((2, 2, 2), [0.55, 0.42, 0.24, 1]),
    "barrel": ((0.6, 0.9, 0.6), [0.3, 0.45, 0.3, 1]),
    "sandbags_2m": ((2, 0.8, 0.6), [0.6, 0.55, 0.4, 1]),
    "warehouse": ((16, 8, 12), [0.5, 0.52, 0.56, 1]),
    "building_small": ((8, 6, 8), [0.45, 0.48, 0.55, 1]),
    "building_tall": ((10, 12, 10), [0.52, 0.5, 0.5, 1]),
    "wall_4m": ((4, 3, 0.3), CONCRETE),
    "wall_window_4m": ((4, 3, 0.3), CONCRETE),
    "wall_door_4m": ((4, 3, 0.3), CONCRETE),
    "fence_4m": ((4, 2, 0.1), [0.45, 0.47, 0.45, 1]),
    "stairs_3m": ((2, 3, 4), [0.5, 0.5, 0.5, 1]),
    "ramp": ((4, 1, 6), [0.5, 0.5, 0.5, 1]),
    "road_10m": ((10, 0.05, 10), [0.22, 0.23, 0.25, 1]),
    "quay_10m": ((10, 1, 10), [0.5, 0.5, 0.47, 1]),
    "crane": ((8, 20, 8), [0.85, 0.6, 0.12, 1]),
    "tower_watch": ((3, 8, 3), [0.4, 0.33, 0.25, 1]),
    "lamp_post": ((0.3, 5, 0.3), [0.3, 0.3, 0.32, 1]),
    "water_50m": ((50, 0.01, 50), [0.12, 0.25, 0.32, 1]),
    # Mountain Pass
    "cliff_wall": ((8, 6, 2), [0.45, 0.43, 0.42, 1]),
    "rock_large": ((3, 2, 3), [0.5, 0.49, 0.47, 1]),
    "rubble_pile": ((3, 1, 3), [0.48, 0.45, 0.42, 1]),
    "pine_tree": ((3, 7, 3), [0.16, 0.3, 0.2, 1]),
    "bush": ((1.5, 1, 1.5), [0.22, 0.36, 0.2, 1]),
    "bunker": ((6, 3, 6), [0.5, 0.5, 0.46, 1]),
    "hut_wood": ((5, 3.5, 4), [0.45, 0.32, 0.2, 1]),
    "barrier_boom": ((4, 1.2, 0.3), [0.8, 0.2, 0.15, 1]),
    "bridge_10m": ((3, 1, 10), [0.42, 0.32, 0.22, 1]),
    "snow_ground_10m": ((10, 0.05, 10), [0.82, 0.84, 0.88, 1]),
    # Mission props
    "lift_platform": ((3, 0.3, 3), [0.3, 0.3, 0.35, 1]),
    "laser_emitter": ((0.2, 0.3, 0.2), [0.25, 0.25, 0.28, 1]),
    "intel_case": ((0.5, 0.15, 0.35), [1, 0.55, 0.1, 1]),
}
# Seen, never stood on or shot: the player walks through these.
NO_COLLIDER = {"water_50m"}
ENEMY_KINDS = ("rifleman", "gunner")
LAYOUT_KEYS = ("start", "pieces", "enemies", "zones", "shade", "hazards", "lift", "bombSpawns", "intro", "route", "look")


def vec(v, n=3):
    return isinstance(v, list) and len(v) == n and all(is_number(x) and math.isfinite(x) for x in v)


# Heights the sight checks use: a standing player's eye, a guard's chest, and what is too low
# to stand in (a road, a quay's top) or to hide a guard.
EYE, CHEST, UNDERFOOT = 1.6, 1.2, 0.3


def footprint(p, x, z, margin=0.0):
    """Whether the point (x, z) of the mission's ground lies on the piece's base (yaw turned)."""
    yaw = math.radians(p.get("yaw", 0))
    dx, dz = x - p["pos"][0], z - p["pos"][2]
    lx = math.cos(yaw) * dx - math.sin(yaw) * dz
    lz = math.sin(yaw) * dx + math.cos(yaw) * dz
    return abs(lx) <= p["size"][0] / 2 + margin and abs(lz) <= p["size"][2] / 2 + margin


def solid_pieces(pieces):
    return [p for p in pieces if p["kit"] not in NO_COLLIDER and p["pos"][1] + p["size"][1] > UNDERFOOT]


def standing_in(pieces, point):
    """The piece a point on the ground stands inside, if any (pieces raised above head height,
    a crane's arm, are walked under)."""
    for p in solid_pieces(pieces):
        if p["pos"][1] < EYE and footprint(p, point[0], point[2]):
            return p
    return None


def sight_blocked(pieces, eye, target):
    """The first piece the line from a player's eye at `eye` to a guard's chest at `target`
    passes through (a fence as thin as it is, too); None when the guard is in sight."""
    a = (eye[0], eye[1] + EYE, eye[2])
    b = (target[0], target[1] + CHEST, target[2])
    first, hit = 2.0, None
    for p in solid_pieces(pieces):
        # The line in the piece's own axes, then the slabs of its box.
        yaw = math.radians(p.get("yaw", 0))
        c, s = math.cos(yaw), math.sin(yaw)

        def local(q):
            dx, dz = q[0] - p["pos"][0], q[2] - p["pos"][2]
            return (c * dx - s * dz, q[1] - p["pos"][1], s * dx + c * dz)

        la, lb = local(a), local(b)
        lo = (-p["size"][0] / 2, 0.0, -p["size"][2] / 2)
        hi = (p["size"][0] / 2, p["size"][1], p["size"][2] / 2)
        t0, t1 = 0.0, 1.0
        for k in range(3):
            d = lb[k] - la[k]
            if abs(d) < 1e-9:
                if not lo[k] <= la[k] <= hi[k]:
                    t0, t1 = 1.0, 0.0
                    break
                continue
            u, v = (lo[k] - la[k]) / d, (hi[k] - la[k]) / d
            t0, t1 = max(t0, min(u, v)), min(t1, max(u, v))
        if t0 <= t1 and t0 < first:
            first, hit = t0, p
    return hit


class Checker:
    def __init__(self, rel):
        self.rel = rel

    def fail(self, obj, field, why):
        refuse(self.rel, obj, field, why)

    def keys(self, d, obj, allowed, required=()):
        if not isinstance(d, dict):
            self.fail(obj, "(object)", "expected an object")
        for k in d:
            if k not in allowed:
                self.fail(obj, k, "not a field here; expected one of " + ", ".join(allowed))
        for k in required:
            if k not in d:
                self.fail(obj, k, "missing")

    def vec3(self, d, obj, field, positive=False):
        v = d.get(field)
        if not vec(v):
            self.fail(obj, field, "expected 3 finite numbers [x, y, z], got %s" % json.dumps(v))
        if positive and min(v) <= 0:
            self.fail(obj, field, "expected sizes above 0, got %s" % json.dumps(v))
        if max(abs(x) for x in v) > 1000:
            self.fail(obj, field, "more than 1000 m from the mission's root: %s" % json.dumps(v))
        return v

    def number(self, d, obj, field, lo=-1e6, hi=1e6):
        v = d.get(field)
        if not is_number(v) or not math.isfinite(v) or not lo <= v <= hi:
            self.fail(obj, field, "expected a number from %g to %g, got %s" % (lo, hi, json.dumps(v)))
        return v

    def colour(self, d, obj, field):
        v = d.get(field)
        if not vec(v, 4) or not all(0 <= x <= 1 for x in v):
            self.fail(obj, field, "expected a colour [r, g, b, a] of numbers from 0 to 1, got %s" % json.dumps(v))
        return v

    def name(self, d, obj, taken):
        n = d.get("name", obj)
        if not isinstance(n, str) or not n or "/" in n:
            self.fail(obj, "name", "expected a name without '/'")
        if n in taken:
            self.fail(n, "name", "an earlier object of this list has this name")
        taken.add(n)
        return n

    def listed(self, doc, key, obj):
        v = doc.get(key, [])
        if not isinstance(v, list):
            self.fail(obj, key, "expected a list")
        return v


def check(doc, rel, rules, kills):
    """Refuses what the generator could not make into the mission `rules` describes."""
    c = Checker(rel)
    c.keys(doc, "(layout)", LAYOUT_KEYS, ("start", "pieces"))
    c.keys(doc["start"], "start", ("pos", "yaw"), ("pos",))
    c.vec3(doc["start"], "start", "pos")
    if "yaw" in doc["start"]:
        c.number(doc["start"], "start", "yaw", -360, 360)
    taken = set()
    pieces = c.listed(doc, "pieces", "(layout)")
    if not pieces:
        c.fail("(layout)", "pieces", "a mission needs ground to stand on")
    for i, p in enumerate(pieces):
        obj = p.get("name", "pieces[%d]" % i) if isinstance(p, dict) else "pieces[%d]" % i
        c.keys(p, obj, ("kit", "pos", "yaw", "size", "name", "color"), ("kit", "pos", "size"))
        if p["kit"] not in KIT:
            c.fail(obj, "kit", "'%s' is not a piece of the kit" % p["kit"])
        c.vec3(p, obj, "pos")
        c.vec3(p, obj, "size", positive=True)
        if "yaw" in p:
            c.number(p, obj, "yaw", -360, 360)
        if "color" in p:
            c.colour(p, obj, "color")
        if "name" in p:
            c.name(p, obj, taken)
    taken = set()
    enemies = c.listed(doc, "enemies", "(layout)")
    for i, e in enumerate(enemies):
        obj = "Enemy %d" % (i + 1)
        c.keys(e, obj, ("kind", "pos", "yaw", "patrol", "name"), ("kind", "pos"))
        c.name(e, obj, taken)
        if e["kind"] not in ENEMY_KINDS:
            c.fail(obj, "kind", "expected one of %s, got %s" % (", ".join(ENEMY_KINDS), json.dumps(e["kind"])))
        c.vec3(e, obj, "pos")
        if "yaw" in e:
            c.number(e, obj, "yaw", -360, 360)
        if "patrol" in e:
            route = e["patrol"]
            if not isinstance(route, list) or len(route) < 2:
                c.fail(obj, "patrol", "expected a route of at least 2 points")
            for k, point in enumerate(route):
                if not vec(point):
                    c.fail(obj, "patrol[%d]" % k, "expected 3 finite numbers [x, y, z], got %s" % json.dumps(point))
    placed = rules["enemies"] == "placed"
    if placed and len(enemies) < kills:
        c.fail("(layout)", "enemies", "%d placed, the mission's kill target is %d" % (len(enemies), kills))
    if not placed and enemies:
        c.fail("(layout)", "enemies", "this mission's enemies all come at run time (%s); it places none" % rules["enemies"])
    taken = set()
    for i, z in enumerate(c.listed(doc, "zones", "(layout)")):
        obj = "Range %d" % (i + 1)
        c.keys(z, obj, ("pos", "size", "name"), ("pos", "size"))
        c.name(z, obj, taken)
        c.vec3(z, obj, "pos")
        c.vec3(z, obj, "size", positive=True)
    taken = set()
    for i, s in enumerate(c.listed(doc, "shade", "(layout)")):
        obj = "Shade %d" % (i + 1)
        if isinstance(s, dict) and isinstance(s.get("name"), str) and s["name"]:
            obj = s["name"]  # the designer finds his shade by the name he gave it
        c.keys(s, obj, ("pos", "size", "visibility", "name"), ("pos", "size"))
        c.name(s, obj, taken)
        c.vec3(s, obj, "pos")
        c.vec3(s, obj, "size", positive=True)
        if "visibility" in s:
            c.number(s, obj, "visibility", 0, 1)
    taken = set()
    for i, h in enumerate(c.listed(doc, "hazards", "(layout)")):
        if not isinstance(h, dict) or not isinstance(h.get("name", h.get("template")), str):
            c.fail("hazards[%d]" % i, "name", "expected a scene object with a name or a template")
        n = h.get("name", h.get("template"))
        if n in taken:
            c.fail(n, "name", "an earlier hazard has this name")
        taken.add(n)
    wants_lift = rules["lift"] is not None
    if wants_lift != ("lift" in doc):
        c.fail("(layout)", "lift", "the lift missions, and only they, place the lift" if wants_lift else
               "only the lift missions place the lift")
    if wants_lift:
        c.keys(doc["lift"], "lift", ("pos",), ("pos",))
        c.vec3(doc["lift"], "lift", "pos")
    wants_spawns = rules["enemies"] == "bomb"
    if wants_spawns != ("bombSpawns" in doc):
        c.fail("(layout)", "bombSpawns", "the bomb mission needs its spawn points" if wants_spawns else
               "only the bomb mission has spawn points")
    if wants_spawns:
        spawns = c.listed(doc, "bombSpawns", "(layout)")
        if len(spawns) < 5:
            c.fail("(layout)", "bombSpawns", "expected at least 5 spawn points, got %d" % len(spawns))
        for k, s in enumerate(spawns):
            c.keys(s, "Spawn %d" % (k + 1), ("pos", "yaw"), ("pos",))
            c.vec3(s, "Spawn %d" % (k + 1), "pos")
    if rules["intro"] != ("intro" in doc):
        c.fail("(layout)", "intro", "this mission opens with an intro cut scene; its camera marks are missing"
               if rules["intro"] else "this mission has no intro cut scene")
    if rules["intro"]:
        intro = doc["intro"]
        c.keys(intro, "intro", ("camera", "marks"), ("camera", "marks"))
        c.keys(intro["camera"], "intro camera", ("pos", "rot"), ("pos", "rot"))
        c.vec3(intro["camera"], "intro camera", "pos")
        c.vec3(intro["camera"], "intro camera", "rot")
        marks = intro["marks"]
        if not isinstance(marks, list) or len(marks) < 2:
            c.fail("intro", "marks", "expected at least 2 camera marks")
        last = -1
        for k, mark in enumerate(marks):
            obj = "intro mark %d" % (k + 1)
            c.keys(mark, obj, ("at", "pos", "rot"), ("at", "pos", "rot"))
            at = c.number(mark, obj, "at", 0, 1)
            if at <= last:
                c.fail(obj, "at", "marks go in time order, each after the one before")
            last = at
            c.vec3(mark, obj, "pos")
            c.vec3(mark, obj, "rot")
    check_route(c, doc, pieces, enemies)
    if "look" in doc:
        look = doc["look"]
        c.keys(look, "look", ("ambient", "sky", "fog", "fogDensity", "sun"), ("ambient", "sky"))
        c.colour(look, "look", "ambient")
        c.colour(look, "look", "sky")
        if "fog" in look:
            c.colour(look, "look", "fog")
            c.number(look, "look", "fogDensity", 0, 1)
        elif "fogDensity" in look:
            c.fail("look", "fogDensity", "a fog density needs a fog colour")
        if "sun" in look:
            c.keys(look["sun"], "look sun", ("rot", "intensity"), ("rot", "intensity"))
            c.vec3(look["sun"], "look sun", "rot")
            c.number(look["sun"], "look sun", "intensity", 0, 4)
    return doc


def beat(guard, step=0.5):
    """Where a guard may stand: his post, then every half metre of his patrol, round to its
    first point again."""
    yield "at his post", guard["pos"]
    route = guard.get("patrol", [])
    for k, a in enumerate(route):
        b = route[(k + 1) % len(route)]
        n = max(1, int(math.dist(a, b) / step))
        for j in range(n):
            t = j / n
            yield ("at patrol point %d" % (k + 1) if j == 0 else "between patrol points %d and %d" % (
                k + 1, (k + 1) % len(route) + 1)), [a[i] + (b[i] - a[i]) * t for i in range(3)]


def check_route(c, doc, pieces, enemies):
    """The designed way through: each stop on open ground, each of its guards in sight."""
    guards = {e.get("name", "Enemy %d" % (i + 1)): e for i, e in enumerate(enemies)}
    taken, claimed = set(), set()
    for i, s in enumerate(c.listed(doc, "route", "(layout)")):
        obj = s.get("name", "Stop %d" % (i + 1)) if isinstance(s, dict) and isinstance(s.get("name"), str) \
            else "Stop %d" % (i + 1)
        c.keys(s, obj, ("pos", "wait", "targets", "scope", "name"), ("pos",))
        c.name(s, obj, taken)
        pos = c.vec3(s, obj, "pos")
        if "wait" in s:
            c.number(s, obj, "wait", 0, 120)
        if "scope" in s and not isinstance(s["scope"], bool):
            c.fail(obj, "scope", "expected true or false")
        inside = standing_in(pieces, pos)
        if inside:
            c.fail(obj, "pos", "stands inside '%s'" % inside.get("name", inside["kit"]))
        targets = s.get("targets", [])
        if not isinstance(targets, list):
            c.fail(obj, "targets", "expected a list of guards' names")
        for t in targets:
            if t not in guards:
                c.fail(obj, "targets", "%s is not a guard of this layout" % json.dumps(t))
            if t in claimed:
                c.fail(obj, "targets", "%s is taken from an earlier stop" % json.dumps(t))
            claimed.add(t)
            for where, point in beat(guards[t]):
                wall = sight_blocked(pieces, pos, point)
                if wall:
                    c.fail(obj, "targets", "%s %s is behind '%s'" % (json.dumps(t), where, wall.get("name", wall["kit"])))


def load_all(content, rows, rules_of, kills_of):
    """Each row's layout, checked; a missing file or a file no row names is refused."""
    folder = os.path.join(content, "levels")
    named = {r["layout"] for r in rows}
    if os.path.isdir(folder):
        for f in sorted(os.listdir(folder)):
            if f.endswith(".json") and f[:-5] not in named:
                raise Refused("levels/%s: object '(layout)': field '(file)': no row of missions/missions.json "
                              "names this layout" % f)
    out = []
    for m, r in enumerate(rows):
        rel = "levels/%s.json" % r["layout"]
        path = os.path.join(content, rel)
        if not os.path.exists(path):
            refuse("missions/missions.json", "mission %d" % (m + 1), "layout", "%s does not exist" % rel)
        out.append(check(read_json(path, rel), rel, rules_of(m), kills_of(m)))
    return out


def dumps(v, indent=0, width=110):
    """JSON a level designer can read and diff: what fits on a line stays on it."""
    flat = json.dumps(v)
    if len(flat) + indent <= width or not isinstance(v, (list, dict)) or not v:
        return flat
    pad = " " * (indent + 1)
    if isinstance(v, list):
        return "[\n" + ",\n".join(pad + dumps(x, indent + 1, width) for x in v) + "\n" + " " * indent + "]"
    return "{\n" + ",\n".join(pad + json.dumps(k) + ": " + dumps(x, indent + 1, width) for k, x in v.items()) + \
        "\n" + " " * indent + "}"
