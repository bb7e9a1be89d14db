"""The mission table, content/missions/missions.json: one row per mission, in mission order.

Read by tools/gen_mission_content.py. A row states everything that is fixed per mission:
what the scene carries (chapter, statement, kill target, goal, layout file, the tutorial's
added line, how wary the guards are) and, for the level designer's eyes, what the controller
and the level map do by mission index (the way in, the tutorial and the start delay, the
control set, the objective groups, the lift, the starting gun, the advice texts, the reward). Those last rules live in the game's code; a
row that says otherwise than the code does is refused, so the table never lies about a
mission.

Every refusal names the file, the object and the field:
    missions/missions.json: object 'mission 4': field 'kills': expected a whole number >= 1
"""

import json
import os

TABLE = "missions/missions.json"
MISSIONS_PER_CHAPTER = 10  # the level map's chapter pages start every ten missions
DISTRICTS = ("harbour", "mountain")
TUTORIAL_PANELS = ("ftuPannel1", "ftuPannel2", "mineFTU_Pannel", "laserFTU_Pannel")


class Refused(Exception):
    """A content file the generator will not turn into a scene."""


def refuse(file, obj, field, why):
    raise Refused("%s: object '%s': field '%s': %s" % (file, obj, field, why))


def read_json(path, rel):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise Refused("%s: cannot be read: %s" % (rel, e.strerror or e)) from None
    try:
        return json.loads(text, parse_constant=lambda c: refuse(rel, "(file)", "(value)", c + " is not a number"))
    except json.JSONDecodeError as e:
        raise Refused("%s: line %d column %d: %s" % (rel, e.lineno, e.colno, e.msg)) from None


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def is_whole(v):
    return is_number(v) and float(v).is_integer()


def index_rules(m):
    """What the controller (game/mission/level_*.cpp) and the level map
    (game/menus/level_selection.cpp) do for mission index m."""
    tutorials = {0: ("ftuPannel1", 16), 1: ("ftuPannel2", 11.15), 3: ("mineFTU_Pannel", 10),
                 10: ("laserFTU_Pannel", 10)}
    if m <= 4:
        groups = [1]
    elif m in (5, 11, 12, 15):
        groups = [0, 1]
    elif 6 <= m <= 14:
        groups = [0]
    elif m == 16:
        groups = [1, 2, 3]
    elif m <= 19:
        groups = [2, 3]
    else:
        groups = []
    if m <= 3 or m == 17 or m >= 20:
        suggestion = None
    else:
        suggestion = 1 if m <= 9 else 2 if m <= 14 else 3
    rules = {
        "enemies": "lift" if m in (11, 12) else "bomb" if m == 15 else "placed",
        "opens": "Game Play" if m == 0 else "Starting CutScene" if m == 9 else "Weapon Selection",
        "tutorial": tutorials[m][0] if m in tutorials else None,
        "startDelay": 18 if m in (5, 15) else 9.6 if m == 11 else 2,
        "controls": "stealth" if m in (0, 17) else "other",
        "objectiveGroups": groups,
        "lift": {5: "LiftUpToDown", 11: "Down", 12: "Down", 15: "Up"}.get(m),
        "startingGun": "none" if m in (0, 17) else "selected",
        "upgradeAdvice": suggestion,
        "failAdvice": None if m >= 20 else 0 if m <= 4 else 1 if m <= 9 else 2 if m <= 14 else 3,
        "reward": 1000 + 500 * m,
    }
    if m in tutorials:
        rules["tutorialDelay"] = tutorials[m][1]
    return rules


ROW_KEYS = ("layout", "chapter", "statement", "kills", "goal", "tutorialHint", "stealth", "enemies", "opens", "tutorial",
            "tutorialDelay",
            "startDelay", "controls", "objectiveGroups", "lift", "startingGun", "upgradeAdvice", "failAdvice",
            "reward")


# How wary a mission's guards are, each field with the range that still plays: the sight
# range in metres a standing player in the open is seen from (half crouching), the seconds
# of a clear view at middle distance before the alarm, the factor on every noise's radius.
STEALTH_RANGES = {"sightRange": (1, 100), "reactionTime": (0.05, 10), "hearing": (0, 5)}


def check_stealth(tuning, name):
    if not isinstance(tuning, dict):
        refuse(TABLE, name, "stealth", "expected an object of %s and takedowns" % ", ".join(STEALTH_RANGES))
    for key in tuning:
        if key not in STEALTH_RANGES and key != "takedowns":
            refuse(TABLE, name, "stealth." + key, "not a field of the stealth tuning")
    for key, (lo, hi) in STEALTH_RANGES.items():
        v = tuning.get(key)
        if not is_number(v) or not lo <= v <= hi:
            refuse(TABLE, name, "stealth." + key, "expected a number from %g to %g, got %s" % (lo, hi, json.dumps(v)))
    if not isinstance(tuning.get("takedowns"), bool):
        refuse(TABLE, name, "stealth.takedowns", "expected true or false, got %s" % json.dumps(tuning.get("takedowns")))


def check_row(row, m, chapters):
    name = "mission %d" % (m + 1)
    if not isinstance(row, dict):
        refuse(TABLE, name, "(row)", "expected an object")
    for key in row:
        if key not in ROW_KEYS:
            refuse(TABLE, name, key, "not a field of a mission row")
    for key in ("layout", "chapter", "statement", "kills"):
        if key not in row:
            refuse(TABLE, name, key, "missing")
    layout = row["layout"]
    if not isinstance(layout, str) or not layout or "/" in layout or "\\" in layout or layout.startswith("."):
        refuse(TABLE, name, "layout", "expected a file name under levels/ without '.json'")
    if not isinstance(row["statement"], str) or not row["statement"].strip():
        refuse(TABLE, name, "statement", "expected the text of the mission panel")
    if not is_whole(row["kills"]) or row["kills"] < 1:
        refuse(TABLE, name, "kills", "expected a whole number >= 1")
    if not is_whole(row["chapter"]) or not 1 <= row["chapter"] <= chapters:
        refuse(TABLE, name, "chapter", "expected 1 to %d" % chapters)
    goal = row.get("goal", "")
    if not isinstance(goal, str):
        refuse(TABLE, name, "goal", "expected the goal text or no field")
    hint = row.get("tutorialHint")
    if hint is not None:
        if not isinstance(hint, str) or not hint.strip():
            refuse(TABLE, name, "tutorialHint", "expected a line of text for the tutorial panel")
        if index_rules(m)["tutorial"] is None:
            refuse(TABLE, name, "tutorialHint", "mission index %d shows no tutorial to add it to" % m)
    if "stealth" in row:
        check_stealth(row["stealth"], name)
    # The rules by index: a row may leave them out; what it states must be what the game does.
    for key, want in index_rules(m).items():
        if key in row and row[key] != want:
            refuse(TABLE, name, key, "the game does %s for mission index %d, the row says %s"
                   % (json.dumps(want), m, json.dumps(row[key])))
    if "tutorialDelay" in row and "tutorialDelay" not in index_rules(m):
        refuse(TABLE, name, "tutorialDelay", "mission index %d shows no tutorial" % m)


def load(content):
    """The table as {"totalTime", "chapters", "upgradeAdvice", "missions"}, checked."""
    doc = read_json(os.path.join(content, TABLE), TABLE)
    if not isinstance(doc, dict):
        refuse(TABLE, "(table)", "(file)", "expected an object")
    for key in doc:
        if key not in ("totalTime", "chapters", "upgradeAdvice", "missions"):
            refuse(TABLE, "(table)", key, "not a field of the table")
    if not is_number(doc.get("totalTime")) or not 0 < doc["totalTime"] <= 3600:
        refuse(TABLE, "(table)", "totalTime", "expected the time limit in seconds, above 0 and at most 3600")
    texts = doc.get("upgradeAdvice")
    if not isinstance(texts, list) or len(texts) != 4 or not all(isinstance(t, str) and t for t in texts):
        refuse(TABLE, "(table)", "upgradeAdvice", "expected the 4 advice texts")
    chapters = doc.get("chapters")
    if not isinstance(chapters, list) or len(chapters) != 2:
        refuse(TABLE, "(table)", "chapters", "expected the 2 chapters of the level map")
    for c, chapter in enumerate(chapters):
        name = "chapter %d" % (c + 1)
        if not isinstance(chapter, dict) or set(chapter) != {"title", "district"}:
            refuse(TABLE, name, "(chapter)", "expected exactly 'title' and 'district'")
        if not isinstance(chapter["title"], str) or not chapter["title"]:
            refuse(TABLE, name, "title", "expected the chapter's title")
        if chapter["district"] not in DISTRICTS:
            refuse(TABLE, name, "district", "expected one of %s" % ", ".join(DISTRICTS))
    rows = doc.get("missions")
    if not isinstance(rows, list) or len(rows) < 16:
        # The lift and bomb missions sit at fixed indices up to 15.
        refuse(TABLE, "(table)", "missions", "expected at least 16 mission rows")
    seen = {}
    for m, row in enumerate(rows):
        check_row(row, m, len(chapters))
        if row["layout"] in seen:
            refuse(TABLE, "mission %d" % (m + 1), "layout", "'%s' is already mission %d's" % (row["layout"], seen[row["layout"]] + 1))
        seen[row["layout"]] = m
    # Chapter pages open at every tenth mission: the chapters run in order, chapter 1 is ten long.
    for m, row in enumerate(rows):
        want = min(m // MISSIONS_PER_CHAPTER + 1, len(chapters))
        if row["chapter"] != want:
            refuse(TABLE, "mission %d" % (m + 1), "chapter", "the level map's chapter %d holds mission %d" % (want, m + 1))
    return doc


def chapter_span(rows, c):
    """First and last mission number (1-based) of chapter c."""
    numbers = [m + 1 for m, r in enumerate(rows) if r["chapter"] == c]
    return numbers[0], numbers[-1]


def dump(doc):
    """The table as a designer reads it: one field a line, short lists kept on theirs."""
    lines = ["{"]
    top = []
    top.append(' "totalTime": %s' % json.dumps(doc["totalTime"]))
    top.append(' "chapters": [\n' + ",\n".join("  " + json.dumps(c) for c in doc["chapters"]) + "\n ]")
    top.append(' "upgradeAdvice": [\n' + ",\n".join("  " + json.dumps(t) for t in doc["upgradeAdvice"]) + "\n ]")
    rows = []
    for row in doc["missions"]:
        rows.append("  {\n" + ",\n".join("   %s: %s" % (json.dumps(k), json.dumps(v)) for k, v in row.items()) + "\n  }")
    top.append(' "missions": [\n' + ",\n".join(rows) + "\n ]")
    lines.append(",\n".join(top))
    lines.append("}")
    return "\n".join(lines) + "\n"
