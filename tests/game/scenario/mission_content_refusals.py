#!/usr/bin/env python3
"""The mission content generator on broken input: each case spoils one thing in a copy of
the shipped table and layouts, and the generator must refuse it naming the file, the object
and the field, and write nothing. The unspoiled copy is generated as a control.

    mission_content_refusals.py REPO
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../.."))
GENERATOR = os.path.join(REPO, "tools", "gen_mission_content.py")
TABLE = os.path.join("missions", "missions.json")


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(path, doc):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)


def row(m, **fields):
    def spoil(content):
        doc = load(os.path.join(content, TABLE))
        for k, v in fields.items():
            if v is KeyError:
                del doc["missions"][m][k]
            else:
                doc["missions"][m][k] = v
        save(os.path.join(content, TABLE), doc)
    return spoil


def table(**fields):
    def spoil(content):
        doc = load(os.path.join(content, TABLE))
        doc.update(fields)
        save(os.path.join(content, TABLE), doc)
    return spoil


def text(rel, old, new):
    def spoil(content):
        path = os.path.join(content, rel)
        with open(path, encoding="utf-8") as f:
            body = f.read()
        assert old in body, old
        with open(path, "w", encoding="utf-8") as f:
            f.write(body.replace(old, new, 1))
    return spoil


def layout(n, change):
    def spoil(content):
        path = os.path.join(content, "levels", "mission_%02d.json" % n)
        doc = load(path)
        change(doc)
        save(path, doc)
    return spoil


def delete(rel):
    return lambda content: os.remove(os.path.join(content, rel))


def extra_layout(name):
    def spoil(content):
        shutil.copy(os.path.join(content, "levels", "mission_02.json"), os.path.join(content, "levels", name))
    return spoil


def drop_strip(content):
    path = os.path.join(content, "scenes", "Level Selection.json")
    doc = load(path)
    canvas = next(o for o in doc["objects"] if o["name"] == "Canvas")
    for c in canvas["children"]:
        if c["name"] == "Map":
            c["children"] = [x for x in c["children"] if x["name"] != "Level Strip"]
    save(path, doc)


def setitem(path, value):
    """A change to a layout document at a key path; the last key may be new."""
    def change(doc):
        for k in path[:-1]:
            doc = doc[k]
        if value is KeyError:
            del doc[path[-1]]
        else:
            doc[path[-1]] = value
    return change


TABLE_CASES = [
    (row(1, kills="three"), "missions/missions.json: object 'mission 2': field 'kills': expected a whole number >= 1"),
    (row(1, kills=0), "object 'mission 2': field 'kills': expected a whole number >= 1"),
    (row(4, statement=KeyError), "object 'mission 5': field 'statement': missing"),
    (row(4, statment="typo"), "object 'mission 5': field 'statment': not a field of a mission row"),
    (row(5, startDelay=2), "object 'mission 6': field 'startDelay': the game does 18 for mission index 5, the row says 2"),
    (row(17, controls="other"), "object 'mission 18': field 'controls': the game does \"stealth\""),
    (row(10, chapter=1), "object 'mission 11': field 'chapter': the level map's chapter 2 holds mission 11"),
    (row(3, chapter=3), "object 'mission 4': field 'chapter': expected 1 to 2"),
    (row(6, layout="mission_01"), "object 'mission 7': field 'layout': 'mission_01' is already mission 1's"),
    (row(6, layout="../scenes/Main Menu"), "object 'mission 7': field 'layout': expected a file name"),
    (row(2, tutorialDelay=5), "object 'mission 3': field 'tutorialDelay': mission index 2 shows no tutorial"),
    (row(2, tutorialHint="Crouch."), "object 'mission 3': field 'tutorialHint': mission index 2 shows no tutorial"),
    (row(0, tutorialHint=" "), "object 'mission 1': field 'tutorialHint': expected a line of text"),
    (row(1, tutorialHint=["quiet", "loud"]), "object 'mission 2': field 'tutorialHint': expected a line of text"),
    (row(4, stealth={"sightRange": 0, "reactionTime": 1, "hearing": 1, "takedowns": True}),
     "object 'mission 5': field 'stealth.sightRange': expected a number from 1 to 100, got 0"),
    (row(4, stealth={"sightRange": 12, "reactionTime": 1, "takedowns": True}),
     "object 'mission 5': field 'stealth.hearing': expected a number from 0 to 5, got null"),
    (row(4, stealth={"sightRange": 12, "reactionTime": "slow", "hearing": 1, "takedowns": True}),
     "object 'mission 5': field 'stealth.reactionTime': expected a number from 0.05 to 10"),
    (row(15, stealth={"sightRange": 12, "reactionTime": 1, "hearing": 1, "takedowns": "no"}),
     "object 'mission 16': field 'stealth.takedowns': expected true or false"),
    (row(4, stealth={"sightRange": 12, "reactionTime": 1, "hearing": 1, "takedowns": True, "smell": 2}),
     "object 'mission 5': field 'stealth.smell': not a field of the stealth tuning"),
    (row(4, stealth=[12, 1, 1, True]), "object 'mission 5': field 'stealth': expected an object"),
    (table(totalTime=-1), "object '(table)': field 'totalTime'"),
    (table(upgradeAdvice=["only one"]), "object '(table)': field 'upgradeAdvice': expected the 4 advice texts"),
    (table(missions=[]), "object '(table)': field 'missions': expected at least 16 mission rows"),
    (text(TABLE, '"kills": 3', '"kills": 3,,'), "missions/missions.json: line "),
    (text(TABLE, '"kills": 3', '"kills": NaN'), "NaN is not a number"),
    (delete(TABLE), "missions/missions.json: cannot be read"),
    (drop_strip, "scenes/Level Selection.json: object 'Map' has no child 'Level Strip'"),
]

LAYOUT_CASES = [
    (layout(3, setitem(["pieces", 0, "size"], [44, 1])),
     "levels/mission_03.json: object 'Floor': field 'size': expected 3 finite numbers [x, y, z], got [44, 1]"),
    (layout(3, setitem(["pieces", 0, "size"], [44, 0, 44])), "object 'Floor': field 'size': expected sizes above 0"),
    (layout(3, setitem(["pieces", 1, "kit"], "castle")), "object 'Harbour Water': field 'kit': 'castle' is not a piece of the kit"),
    (layout(3, setitem(["pieces", 2, "pos"], [0, "up", 0])), "object 'Quay Railing': field 'pos': expected 3 finite numbers"),
    (layout(3, setitem(["pieces", 2, "name"], "Harbour Water")), "object 'Harbour Water': field 'name': an earlier object"),
    (layout(3, setitem(["pieces", 3, "colour"], [1, 0, 0, 1])), "object 'Lamp Post 1': field 'colour': not a field here"),
    (layout(3, setitem(["pieces"], [])), "object '(layout)': field 'pieces': a mission needs ground to stand on"),
    (layout(3, setitem(["start"], KeyError)), "levels/mission_03.json: object '(layout)': field 'start': missing"),
    (layout(3, setitem(["enemies", 1, "kind"], "ninja")), "object 'Enemy 2': field 'kind': expected one of rifleman, gunner"),
    (layout(3, setitem(["enemies", 0, "patrol"], [[0, 0, 0]])), "object 'Enemy 1': field 'patrol': expected a route of at least 2"),
    (layout(3, setitem(["enemies", 0, "patrol"], [[0, 0, 0], [1, 2]])), "object 'Enemy 1': field 'patrol[1]'"),
    (layout(3, lambda d: d["enemies"].pop()), "object '(layout)': field 'enemies': 2 placed, the mission's kill target is 3"),
    (layout(12, setitem(["enemies"], [{"kind": "gunner", "pos": [0, 0, 0]}])),
     "levels/mission_12.json: object '(layout)': field 'enemies': this mission's enemies all come at run time (lift)"),
    (layout(3, setitem(["zones", 0, "size"], [6, -3, 5])), "object 'Range 1': field 'size': expected sizes above 0"),
    (layout(2, setitem(["shade", 0, "visibility"], 1.5)),
     "levels/mission_02.json: object 'Container 3 Lee': field 'visibility': expected a number from 0 to 1, got 1.5"),
    (layout(2, setitem(["shade", 0, "size"], [1.9, 0, 4.2])), "object 'Container 3 Lee': field 'size': expected sizes above 0"),
    (layout(2, setitem(["shade", 0, "pos"], KeyError)), "object 'Container 3 Lee': field 'pos': missing"),
    (layout(18, setitem(["shade", 1, "name"], "Bunker 1 Lee")), "object 'Bunker 1 Lee': field 'name': an earlier object"),
    (layout(3, setitem(["shade"], [{"pos": [0, 0, 0], "size": [2, 3, 2], "dark": True}])),
     "levels/mission_03.json: object 'Shade 1': field 'dark': not a field here"),
    (layout(3, setitem(["shade"], {"pos": [0, 0, 0]})), "object '(layout)': field 'shade': expected a list"),
    (layout(6, setitem(["lift"], KeyError)), "levels/mission_06.json: object '(layout)': field 'lift': the lift missions"),
    (layout(2, setitem(["lift"], {"pos": [0, 0, 16]})), "levels/mission_02.json: object '(layout)': field 'lift': only the lift"),
    (layout(13, setitem(["lift", "pos"], [0, 0, 12])), "levels/mission_13.json: object 'lift': field 'pos': [0, 0, 12], where mission 6's"),
    (layout(16, lambda d: d["bombSpawns"].pop()), "levels/mission_16.json: object '(layout)': field 'bombSpawns': expected at least 5"),
    (layout(12, setitem(["intro"], KeyError)), "levels/mission_12.json: object '(layout)': field 'intro': this mission opens"),
    (layout(12, setitem(["intro", "marks", 1, "at"], 0)), "object 'intro mark 2': field 'at': marks go in time order"),
    (layout(4, setitem(["look"], {"ambient": [1, 1, 1, 1], "sky": [1, 1, 2, 1]})), "object 'look': field 'sky': expected a colour"),
    (layout(4, setitem(["look"], {"ambient": [1, 1, 1, 1], "sky": [1, 1, 1, 1], "fogDensity": 0.1})),
     "object 'look': field 'fogDensity': a fog density needs a fog colour"),
    (layout(3, setitem(["route", 1, "targets"], ["Enemy 9"])),
     "levels/mission_03.json: object 'Stop 2': field 'targets': \"Enemy 9\" is not a guard of this layout"),
    (layout(3, lambda d: d["route"].append({"pos": d["route"][1]["pos"], "targets": ["Enemy 1"]})),
     "object 'Stop 3': field 'targets': \"Enemy 1\" is taken from an earlier stop"),
    # The vantage point moved behind the crates west of the guard: he is out of its sight.
    (layout(3, setitem(["route", 1, "pos"], [-20, 0, 9.2])),
     "object 'Stop 2': field 'targets': \"Enemy 1\" at his post is behind 'Crate Stack 1'"),
    # A guard whose beat takes him behind the crates: seen at both ends, not on the way between.
    (layout(3, lambda d: d["enemies"][0].update(patrol=[[-8, 0, 10], [-18, 0, 9]])),
     "object 'Stop 2': field 'targets': \"Enemy 1\" between patrol points 1 and 2 is behind 'Crate Stack 1'"),
    (layout(3, setitem(["route", 0, "pos"], [-3.9, 0, 16.9])), "object 'Stop 1': field 'pos': stands inside 'Crate Stack 2'"),
    (layout(3, setitem(["route", 0, "wait"], -1)), "object 'Stop 1': field 'wait': expected a number from 0 to 120, got -1"),
    (layout(3, setitem(["route", 0, "scope"], "yes")), "object 'Stop 1': field 'scope': expected true or false"),
    (layout(3, setitem(["route", 0, "crouch"], True)), "object 'Stop 1': field 'crouch': not a field here"),
    (layout(4, setitem(["hazards", 1, "name"], "Mine 1")), "object 'Mine 1': field 'name': an earlier hazard has this name"),
    (text("levels/mission_05.json", "[", "[,"), "levels/mission_05.json: line "),
    (delete("levels/mission_07.json"), "missions/missions.json: object 'mission 7': field 'layout': levels/mission_07.json does not exist"),
    (extra_layout("mission_21.json"), "levels/mission_21.json: object '(layout)': field '(file)': no row of missions/missions.json names this layout"),
]


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ss-mission-content-")
        self.content = os.path.join(self.dir, "content")
        for sub in ("missions", "levels"):
            src = os.path.join(REPO, "content", sub)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(self.content, sub))
        os.makedirs(os.path.join(self.content, "scenes"))
        shutil.copy(os.path.join(REPO, "content", "scenes", "Level Selection.json"), os.path.join(self.content, "scenes"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def generate(self):
        return subprocess.run([sys.executable, GENERATOR, "--content", self.content], capture_output=True, text=True)

    def written(self):
        out = {}
        for base, _, names in os.walk(self.content):
            for n in names:
                p = os.path.join(base, n)
                with open(p, "rb") as f:
                    out[p] = f.read()
        return out

    def test_the_shipped_content_generates_as_committed(self):
        # Pieces wear a kit model where one exists, so the models are seen as shipped.
        os.symlink(os.path.join(REPO, "content", "models"), os.path.join(self.content, "models"))
        run = self.generate()
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(REPO, "content", "scenes", "Game Play.json"), encoding="utf-8") as f:
            shipped = f.read()
        with open(os.path.join(self.content, "scenes", "Game Play.json"), encoding="utf-8") as f:
            self.assertEqual(f.read(), shipped)

    def refusals(self, cases):
        for n, (spoil, message) in enumerate(cases):
            with self.subTest(case=n, message=message):
                self.tearDown()
                self.setUp()
                spoil(self.content)
                before = self.written()
                run = self.generate()
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("refused: ", run.stderr)
                self.assertIn(message, run.stderr)
                self.assertEqual(self.written(), before, "a refused run wrote files")

    def test_a_broken_table_is_refused_naming_file_object_and_field(self):
        self.refusals(TABLE_CASES)

    def test_a_broken_layout_is_refused_naming_file_object_and_field(self):
        self.refusals(LAYOUT_CASES)

    def test_a_piece_wears_its_kit_model_once_the_art_has_made_it(self):
        # The model is scaled to the designer's box; the collider stays that box.
        os.makedirs(os.path.join(self.content, "models", "kit"))
        with open(os.path.join(self.content, "models", "kit", "quay_10m.glb"), "wb") as f:
            f.write(b"glTF")
        run = self.generate()
        self.assertEqual(run.returncode, 0, run.stderr)
        scene = load(os.path.join(self.content, "scenes", "Game Play.json"))
        level = next(o for o in scene["objects"] if o["name"] == "Levels")["children"][0]
        geometry = next(c for c in level["children"] if c["name"] == "Geometry")["children"]
        placed = next(p for p in load(os.path.join(self.content, "levels", "mission_01.json"))["pieces"]
                      if p["kit"] == "quay_10m")
        quay = next(c for c in geometry if c["name"] == placed["name"])
        kinds = {c["kind"]: c.get("fields", {}) for c in quay["components"]}
        self.assertEqual(kinds["Model"], {"asset": "kit/quay_10m"})
        self.assertNotIn("MeshRenderer", kinds)
        self.assertEqual(quay["position"], placed["pos"])  # the model's pivot is its base
        size = [s * c for s, c in zip(quay["scale"], kinds["BoxCollider"]["size"])]
        for got, want in zip(size, placed["size"]):
            self.assertAlmostEqual(got, want, places=3)
        self.assertEqual(kinds["BoxCollider"]["center"], [0, 0.5, 0])
        # A piece whose model is not made yet stays the plain box, centred on its box.
        other = next(p for p in load(os.path.join(self.content, "levels", "mission_01.json"))["pieces"]
                     if p["kit"] == "building_small")
        box = next(c for c in geometry if c["name"] == other["name"])
        self.assertIn("MeshRenderer", {c["kind"] for c in box["components"]})
        self.assertAlmostEqual(box["position"][1], other["pos"][1] + other["size"][1] / 2)

    def test_a_patrol_route_reaches_the_guard_in_its_own_space(self):
        path = os.path.join(self.content, "levels", "mission_03.json")
        doc = load(path)
        doc["enemies"][0]["patrol"] = [[-6, 0, 10], [-6, 0, 2], [4, 0, 2]]
        save(path, doc)
        run = self.generate()
        self.assertEqual(run.returncode, 0, run.stderr)
        scene = load(os.path.join(self.content, "scenes", "Game Play.json"))
        level = next(o for o in scene["objects"] if o["name"] == "Levels")["children"][2]
        guard = next(c for c in level["children"] if c["name"] == "Enemies")["children"][0]
        # The guard reads his route in his parent's space, the space his own position is in.
        self.assertEqual(guard["overrides"][""]["EnemyAI"]["patrolRoute"], doc["enemies"][0]["patrol"])
        self.assertNotEqual(level["position"], [0, 0, 0])


    def test_the_rows_wariness_hints_and_the_layouts_shade_reach_the_scene(self):
        table_path = os.path.join(self.content, TABLE)
        doc = load(table_path)
        doc["missions"][6]["stealth"] = {"sightRange": 21, "reactionTime": 0.4, "hearing": 2, "takedowns": False}
        del doc["missions"][7]["stealth"]
        doc["missions"][3]["tutorialHint"] = "Mines make no sound until they go off."
        save(table_path, doc)
        path = os.path.join(self.content, "levels", "mission_07.json")
        layout_doc = load(path)
        layout_doc["shade"] = [{"pos": [4, 1, -2], "size": [2, 3, 6]}]
        save(path, layout_doc)
        run = self.generate()
        self.assertEqual(run.returncode, 0, run.stderr)
        scene = load(os.path.join(self.content, "scenes", "Game Play.json"))
        levels = next(o for o in scene["objects"] if o["name"] == "Levels")["children"]

        def tuning(level):
            return [c.get("fields") for c in level.get("components", []) if c["kind"] == "StealthTuning"]
        self.assertEqual(tuning(levels[6]), [{"sightRange": 21, "reactionTime": 0.4, "hearing": 2, "takedowns": False}])
        self.assertEqual(tuning(levels[7]), [], "a row without tuning leaves the guards their defaults")
        # The box stands on its base point; the look tests against its unscaled size.
        group = next(c for c in levels[6]["children"] if c["name"] == "Shade")
        self.assertEqual(len(group["children"]), 1)
        shade = group["children"][0]
        self.assertEqual((shade["name"], shade["position"]), ("Shade 1", [4, 2.5, -2]))
        self.assertNotIn("scale", shade)
        self.assertEqual(shade["components"], [{"kind": "Shade", "fields": {"size": [2, 3, 6], "visibility": 0.4}}])
        self.assertFalse(any(c["name"] == "Shade" for c in levels[2]["children"]), "no shade group without shade")
        # Each hint joins the panel its mission's index opens, after that panel's own text.
        hud = next(o for o in scene["objects"] if o["name"] == "HUD Canvas")
        texts = {}
        for c in hud["children"]:
            for f in json.dumps(c).split('"text": ')[1:2]:
                texts[c["name"]] = json.loads(f[:f.index('"', 1) + 1])
        self.assertEqual(texts["Mine FTU Pannel"],
                         "Mines! Step around them or they will blow you up. Mines make no sound until they go off.")
        self.assertTrue(texts["FTU Pannel 2"].endswith("a shotgun or rifle brings every guard near."))
        self.assertEqual(texts["Laser FTU Pannel"], "Laser tripwires raise the alarm. Crouch under them.")


if __name__ == "__main__":
    unittest.main()
