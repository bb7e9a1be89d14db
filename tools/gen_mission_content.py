#!/usr/bin/env python3
"""Writes the mission content: the "Game Play" scene with every mission, the level map's
strip and chapter headings in "Level Selection", the two cut scene scenes and their
animations. What it reads:

    content/missions/missions.json   the mission table, one row per mission (tools/mission_table.py)
    content/levels/NAME.json         each row's layout (tools/mission_layout.py)

The generated JSON is committed; the build never runs this. Run it after changing them:

    python3 tools/gen_mission_content.py [--content DIR] [--check]

--check writes nothing and fails when a committed file differs from what it would write.
A table or layout it cannot use is refused (exit 2) with the file, object and field named,
and nothing is written.

Mission roots (Levels/Level N, inactive until the mission controller picks one) keep one
layout, so the controller can address children by position:
    0 Start Point    the player's start position and facing
    1 Geometry       the layout's kit pieces: ground, walls, containers, buildings...
    2 Enemies        placed enemies; run-time spawns of missions 11, 12 and 15 land here
    3 Objective      mission 11: switched on at start (its lift intro);
                     mission 15: the bomb mission's spawn points
    4 Extras         missions 5 and 15: switched on at start (their intros)
    5 Range Zones    detection zones tagged "range"
    6 Hazards        mines, the bomb, traps, hostages, pickups and intel, as the layout has
                     them in scene-file form, positions local to the mission root
    7 Look           the mission's RenderSettings and its sun
and, where the layout has one, Route last: the designed way through, "Stop N" marks a
script or the balance bot walks to in order.
"""

import argparse
import copy
import json
import math
import os
import sys

import mission_layout
import mission_table

# Filled from the mission table (content/missions/missions.json, tools/mission_table.py).
MISSIONS = 0
TOTAL_TIME = 0.0
ROWS = []
CHAPTERS = []
# Missions sit side by side along x; the lift missions share the lift's site.
SPACING = 120.0
LIFT_SITE = (0.0, 0.0, -160.0)
LIFT_MISSIONS = (5, 11, 12, 15)
# The lift stands this far north of the lift missions' start side, in front of its shaft.
LIFT_Z = 16.0
STEALTH = (0, 17)

# Kill target per mission index; for 11 and 12 also the lift spawn count, for 15 the most
# the bomb spawner creates.
ENEMIES_PER_LEVEL = []
# Missions whose enemies all come at run time.
SPAWNED_ONLY = (11, 12, 15)
STATEMENTS = []
# Missions won by something other than their kill target: the goal the HUD shows in place of
# the kill counter. Kills never end these missions.
MISSION_GOALS = {}
UPGRADE_TEXTS = []


def use_table(doc):
    global MISSIONS, TOTAL_TIME
    ROWS[:] = doc["missions"]
    CHAPTERS[:] = doc["chapters"]
    MISSIONS = len(ROWS)
    TOTAL_TIME = doc["totalTime"]
    ENEMIES_PER_LEVEL[:] = [r["kills"] for r in ROWS]
    STATEMENTS[:] = [r["statement"] for r in ROWS]
    MISSION_GOALS.clear()
    MISSION_GOALS.update({m: r["goal"] for m, r in enumerate(ROWS) if r.get("goal")})
    UPGRADE_TEXTS[:] = doc["upgradeAdvice"]


# Intro cut scenes: mission index -> (root child it sits in, clip, ending event).
INTROS = {
    5: (4, "IntroLiftArrival", "UpLiftDoorsClose", 17.5),
    11: (3, "IntroLiftDescent", "UpLiftDoorsClose", 9.25),
    15: (4, "IntroBombSite", "InactiveObj", 17.5),
}

GREY = [0.55, 0.55, 0.58, 1]
FLOOR = [0.32, 0.36, 0.3, 1]
WALL = [0.62, 0.6, 0.55, 1]
CRATE = [0.6, 0.45, 0.25, 1]
BUILDING = [0.45, 0.48, 0.55, 1]
ENEMY = [0.7, 0.15, 0.12, 1]
RANGE = [1, 0.1, 0.05, 0.14]
RANGE_FLOOR = [1, 0.12, 0.05, 0.38]
RANGE_RIM = [1, 0.2, 0.1, 0.9]
PANEL = [0, 0, 0, 0.78]
BUTTON = [0.18, 0.45, 0.75, 1]
WHITE = [1, 1, 1, 1]


def comp(kind, fields=None, enabled=True):
    c = {"kind": kind}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, active=True, tag=None, layer=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    if rot is not None:
        o["rotation"] = rot
    if scale is not None:
        o["scale"] = scale
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def box(name, pos, size, color, solid=True, rot=None):
    comps = [comp("MeshRenderer", {"mesh": "box", "color": color})]
    if solid:
        comps.append(comp("BoxCollider", {"size": [1, 1, 1]}))
    return obj(name, pos, rot=rot, scale=size, comps=comps)


# --- UI ------------------------------------------------------------------------------

def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0)):
    # Written here with y up (anchor y 1 at the top); the UI's own y runs downwards.
    return comp("RectLayout", {"anchorMin": [anchor_min[0], 1 - anchor_max[1]],
                               "anchorMax": [anchor_max[0], 1 - anchor_min[1]],
                               "anchoredPosition": [pos[0], -pos[1] if pos[1] else 0], "sizeDelta": list(size)})


def centred(pos, size):
    return rect((0.5, 0.5), (0.5, 0.5), pos, size)


def full():
    return rect((0, 0), (1, 1))


def label(name, text, layout, font=28, align="middleCenter", color=WHITE):
    return obj(name, comps=[layout, comp("Label", {"text": text, "fontSize": font, "color": color, "alignment": align})])


def call(target, kind, operation, arg=None):
    t = {"target": target, "kind": kind, "operation": operation}
    if arg is not None:
        t["arg"] = arg
    return t


def button(name, text, layout, targets, color=None, sprite="buttonWide", caption="Text"):
    # The menus' skin: orange for the one thing to press, slate (buttonSecondary) beside it.
    image = {"color": color} if color is not None else {"sprite": sprite, "color": WHITE}
    return obj(name, comps=[layout, comp("Image", image), comp("Button", {"onClick": targets})],
               children=[label(caption, text, full(), 26)])


def secondary_button(name, text, layout, targets):
    return button(name, text, layout, targets, sprite="buttonSecondary")


def reward_button(path, text, layout, targets, caption="Text"):
    # A rewarded video's button: the video icon beside what it pays, and a loading caption
    # with a turning mark until the network has a video (RewardedVideoButton).
    name = path.rsplit("/", 1)[-1]
    b = button(name, text, layout, targets, sprite="buttonReward", caption=caption)
    b["children"].append(obj("Loading", active=False, comps=[full(), comp("Label", {
        "text": "LOADING", "fontSize": 26, "color": WHITE, "alignment": "middleCenter"})], children=[
        obj("Spinner", comps=[rect((1, 0.5), (1, 0.5), (-34, 0), (44, 44)), comp("Label", {
            "text": "\u25d0", "fontSize": 28, "color": WHITE, "alignment": "middleCenter", "font": "text"})])]))
    b["components"].append(comp("RewardedVideoButton", {"caption": path + "/" + caption, "loading": path + "/Loading",
                                                       "spinner": path + "/Loading/Spinner"}))
    return b


def panel(name, children, active=False, color=PANEL):
    return obj(name, active=active, comps=[full(), comp("Image", {"color": color})], children=children)


LM = "Level Manager"


def lm(operation, arg=None):
    return call(LM, "LevelManager", operation, arg)


def close_with_inactive_onj(path):
    return [lm("InActiveOnj", {"object": path})]


def dialog_box(children, size=(760, 420)):
    return obj("Box", comps=[centred((0, 0), size), comp("Image", {"sprite": "dialogBackground", "color": WHITE})],
               children=children)


def controls(kind):
    # Where a thumb finds them; TouchControls reads the fingers on them. The level manager
    # shows the set its mission uses.
    root = "HUD Canvas/" + kind + " Controls/"
    pads = [
        obj(kind + " Move Pad", comps=[rect((0, 0), (0, 0), (180, 180), (260, 260)),
                                       comp("Image", {"color": [1, 1, 1, 0.18]})]),
        obj(kind + " Look Area", comps=[rect((0.5, 0), (1, 1)), comp("Image", {"color": [1, 1, 1, 0]})]),
    ]
    # Every mission can crouch; the use button shows only while something usable is in reach.
    names = ["Crouch", "Use"] if kind == "Stealth" else ["Fire", "Aim", "Reload", "Crouch", "Use"]
    for i, n in enumerate(names):
        pads.append(obj(kind + " " + n + " Button",
                        comps=[rect((1, 0), (1, 0), (-120 - 140 * (i % 2), 120 + 140 * (i // 2)), (120, 120)),
                               comp("Image", {"color": [1, 1, 1, 0.3]})],
                        children=[label("Text", n.upper(), full(), 24)]))
    fields = {"movePad": root + pads[0]["name"], "lookArea": root + pads[1]["name"], "player": "Player"}
    fields.update({n.lower() + "Button": root + kind + " " + n + " Button" for n in names})
    return obj(kind + " Controls", active=False, comps=[full(), comp("TouchControls", fields)], children=pads)



HEALTH_HINT_SECONDS = 4.0


def health_offer():
    # What the framework shows when the player is hurt: the refill button and, the first
    # time on this install, the health hint. The hint's backdrop and animation stay disabled
    # in the scene, so once it has been seen its panel shows nothing. The input block panel
    # is up while it shows, so the hint closes itself at the end of its clip, which plays on
    # unscaled time because the hint freezes the game.
    hint_path = "HUD Canvas/Rewarded PopUp/Health FTU Panel/Health Hint"
    clip = {"length": HEALTH_HINT_SECONDS,
            "tracks": [{"target": "Box", "property": "active", "keys": [[0, True], [HEALTH_HINT_SECONDS, False]]},
                       {"target": "Box", "property": "scale",
                        "keys": [[0, [0.8, 0.8, 1]], [0.3, [1, 1, 1]], [HEALTH_HINT_SECONDS, [1, 1, 1]]]}],
            "events": [{"time": HEALTH_HINT_SECONDS, "kind": "HealthFTU", "operation": "disableHealthFTU"}]}
    hint = obj("Health Hint", comps=[
        full(), comp("Image", {"color": [0, 0, 0, 0.45]}, enabled=False),
        comp("Animation", {"clip": clip, "updateMode": "unscaled"}, enabled=False),
        comp("HealthFTU")], children=[
        obj("Box", active=False, comps=[centred((0, 40), (720, 260)),
                                        comp("Image", {"sprite": "dialogBackground", "color": WHITE})],
            children=[label("Title", "HEALTH LOW", centred((0, 70), (600, 60)), 40, color=[1, 0.35, 0.3, 1]),
                      label("Text", "Tap the green Refill button and watch a video to get full health back.",
                            centred((0, -30), (660, 120)), 28)])])
    return obj("Rewarded PopUp", active=False, comps=[full()], children=[
        obj("Refill Button", comps=[rect((0, 0.5), (0, 0.5), (150, 60), (240, 90)),
                                    comp("Image", {"color": [0.1, 0.55, 0.2, 0.9]}),
                                    comp("Button", {"onClick": [lm("RewardedRefill")]})],
            children=[label("Text", "Refill health", full(), 26)]),
        obj("Health FTU Panel", comps=[full()], children=[hint]),
    ])


def hud_plate(name, layout):
    return obj(name, comps=[layout, comp("Image", {"sprite": "panel", "color": WHITE, "raycastTarget": False})])


def hud_icon(name, sprite, layout):
    return obj(name, comps=[layout, comp("Image", {"sprite": sprite, "color": WHITE, "raycastTarget": False})])


def crosshair():
    # Four short strokes around a gap and a dot: the shot goes to the centre.
    white = {"color": [1, 1, 1, 0.9], "raycastTarget": False}
    strokes = [("Up", (0, 14), (3, 12)), ("Down", (0, -14), (3, 12)), ("Left", (-14, 0), (12, 3)),
               ("Right", (14, 0), (12, 3)), ("Dot", (0, 0), (3, 3))]
    return obj("Crosshair", active=False, comps=[centred((0, 0), (40, 40))],
               children=[obj(n, comps=[centred(pos, size), comp("Image", white)]) for n, pos, size in strokes])


def game_play_canvas():
    c = "HUD Canvas"
    hud = [
        # The counters sit on dark plates with an icon each, so they read over a bright sky.
        obj("Kill Counter", comps=[full()], children=[
            hud_plate("Plate", rect((0, 1), (0, 1), (130, -40), (220, 56))),
            hud_icon("Icon", "hudTarget", rect((0, 1), (0, 1), (48, -40), (36, 36))),
            label("Enemies Killed Text", "0", rect((0, 1), (0, 1), (112, -40), (70, 50)), 34, "middleRight"),
            label("Enemies Separator", "/", rect((0, 1), (0, 1), (160, -40), (26, 50)), 34),
            label("Total Enemies Text", "0", rect((0, 1), (0, 1), (208, -40), (70, 50)), 34, "middleLeft")]),
        obj("Goal", active=False, comps=[full()], children=[
            hud_plate("Plate", rect((0, 1), (0, 1), (260, -40), (500, 56))),
            label("Goal Text", "", rect((0, 1), (0, 1), (270, -40), (460, 50)), 30, "middleLeft",
                  color=[1, 0.65, 0.2, 1])]),
        hud_plate("Countdown Plate", rect((0.5, 1), (0.5, 1), (0, -40), (200, 60))),
        hud_icon("Countdown Icon", "hudTimer", rect((0.5, 1), (0.5, 1), (-72, -40), (32, 32))),
        label("Countdown Text", "0:00", rect((0.5, 1), (0.5, 1), (14, -40), (150, 56)), 40),
        hud_plate("Currency Plate", rect((1, 1), (1, 1), (-130, -40), (210, 56))),
        hud_icon("Currency Icon", "iconCoin", rect((1, 1), (1, 1), (-212, -40), (36, 36))),
        label("Currency Text", "0", rect((1, 1), (1, 1), (-100, -40), (170, 50)), 30, "middleLeft"),
        obj("Pause Button", comps=[rect((1, 1), (1, 1), (-50, -110), (70, 70)),
                                   comp("Image", {"sprite": "pauseIcon", "color": WHITE}),
                                   comp("Button", {"onClick": [lm("Pause")]})]),
        obj("Sound Button", comps=[rect((1, 1), (1, 1), (-150, -110), (70, 70)),
                                   comp("Image", {"sprite": "soundOn", "color": WHITE}),
                                   comp("Button", {"onClick": [lm("Sound")]})]),
        obj("Hand", active=False, comps=[centred((0, -120), (220, 70)), comp("Image", {"color": [1, 0.6, 0.15, 0.9]})],
            children=[label("Text", "HOLD USE TO TAKE", full(), 24)]),
        health_offer(),
        crosshair(),
        obj("Hit Marker", active=False, comps=[centred((0, 0), (60, 60)),
                                                comp("Label", {"text": "\u2715", "fontSize": 44, "alignment": "middleCenter",
                                                               "color": [1, 0.3, 0.25, 1]})]),
        # A dark plate under the count keeps it readable over a bright road stripe or the sky.
        obj("Ammo Plate", active=False, comps=[rect((0.5, 0), (0.5, 0), (0, 40), (220, 56)),
                                               comp("Image", {"sprite": "panel", "color": WHITE, "raycastTarget": False})]),
        label("Ammo Text", "", rect((0.5, 0), (0.5, 0), (0, 40), (320, 50)), 34),
        obj("Detected Alert", active=False,
            comps=[rect((0.5, 1), (0.5, 1), (0, -165), (760, 56)), comp("Image", {"color": [0.75, 0.08, 0.06, 0.85],
                                                                                   "raycastTarget": False})],
            children=[label("Text", "DETECTED! THE GUARDS ARE HUNTING YOU", full(), 26)]),
        # Above the sights: how near the most wary guard is to noticing the player.
        obj("Watched Mark", active=False,
            comps=[centred((0, 92), (150, 34)), comp("Image", {"color": [0, 0, 0, 0.45], "raycastTarget": False})],
            children=[label("Text", "WATCHED", rect((0, 0.3), (1, 1)), 20),
                      obj("Meter", comps=[rect((0, 0), (1, 0.3), (0, 0), (-8, 0)),
                                          comp("Image", {"color": [1, 0.8, 0.2, 0.9], "filled": True, "fillAmount": 0,
                                                         "raycastTarget": False})])]),
        hud_plate("Health Plate", rect((0.5, 1), (0.5, 1), (-10, -100), (380, 44))),
        hud_icon("Health Icon", "hudHealth", rect((0.5, 1), (0.5, 1), (-178, -100), (28, 28))),
        label("Health Text", "100", rect((0.5, 1), (0.5, 1), (-125, -100), (70, 40)), 28),
        obj("Health Track", comps=[rect((0.5, 1), (0.5, 1), (40, -100), (204, 22)),
                                   comp("Image", {"color": [0.02, 0.03, 0.03, 0.8], "raycastTarget": False})]),
        obj("Health Bar", comps=[rect((0.5, 1), (0.5, 1), (40, -100), (200, 18)),
                                 comp("Image", {"color": [0, 1, 0, 1], "filled": True, "fillAmount": 1,
                                                "raycastTarget": False})]),
    ]

    root = c + "/"
    mission = panel("Mission Pannel", [
        dialog_box([
            label("Statement", "", centred((0, 60), (680, 200)), 30),
            button("Start Button", "START", centred((0, -140), (260, 80)), [lm("MissionStart")]),
        ]),
    ])
    pause = panel("Pause Pannel", [
        obj("Content Holder", comps=[full()], children=[
            dialog_box([
                label("Title", "PAUSED", centred((0, 150), (400, 60)), 40),
                # A thumb's 48 dp apart: rows 100 units from centre to centre.
                button("Resume Button", "RESUME", centred((0, 60), (300, 70)), [lm("Resume")]),
                secondary_button("Restart Button", "RESTART", centred((0, -40), (300, 70)), [lm("Restart")]),
                secondary_button("Home Button", "HOME", centred((0, -140), (300, 70)), [lm("Home")]),
            ]),
        ]),
    ])
    fail = panel("Level Fail Pannel", [
        dialog_box([
            # The gun picture takes its natural size (480 x 220): room is kept for it
            # between the advice and the buttons.
            label("Title", "MISSION FAILED", centred((0, 250), (600, 60)), 44, color=[1, 0.3, 0.25, 1]),
            label("Upgrade Weapon Text", "", centred((0, 165), (900, 70)), 26),
            # Hidden until the advice names a gun: an image without its picture is a blank frame.
            obj("Gun Image", active=False, comps=[centred((-230, -10), (480, 220)), comp("Image", {"color": WHITE})]),
            button("Upgrade Gun Button", "UPGRADE", centred((270, -10), (260, 70)), [lm("buyUpgradedWeaponButtonClicked")]),
            button("Restart Button", "RESTART", centred((-150, -220), (240, 70)), [lm("Restart")]),
            secondary_button("Home Button", "HOME", centred((150, -220), (240, 70)), [lm("Home")]),
        ], size=(1000, 600)),
    ])
    stars = [obj("Star %d" % (i + 1), active=False,
                 comps=[centred((-110 + 110 * i, 150), (90, 90)), comp("Image", {"sprite": "starShiny", "color": [1, 0.85, 0.2, 1]})])
             for i in range(3)]
    complete = panel("Level Complete Pannel", [
        dialog_box(stars + [
            label("Title", "MISSION COMPLETE", centred((0, 75), (600, 60)), 44, color=[0.4, 1, 0.4, 1]),
            label("Mission Reward Text", "0", centred((0, 15), (400, 50)), 34),
            reward_button(root + "Level Complete Pannel/Box/Double Reward Button", "", centred((-150, -60), (260, 70)),
                          [lm("videoAdToDoubleReward")], caption="Double Reward Text"),
            secondary_button("Rate Us Button", "RATE US", centred((150, -60), (260, 70)), [lm("RateUs")]),
            button("Continue Button", "CONTINUE", centred((-150, -160), (260, 70)), [lm("Continue")]),
            secondary_button("Home Button", "HOME", centred((150, -160), (260, 70)), [lm("Home")]),
        ], size=(800, 480)),
    ])
    # The double reward button's own label (Double Reward Text) is the doubled amount.
    rewarded = panel("Rewarded Pannel", [
        dialog_box([
            label("Question", "Watch a video to refill your health?", centred((0, 60), (680, 120)), 30),
            reward_button(root + "Rewarded Pannel/Box/Yes Button", "REFILL", centred((-140, -100), (240, 70)),
                          [lm("AddToRefillYes")]),
            secondary_button("No Button", "NO", centred((140, -100), (240, 70)),
                             close_with_inactive_onj(root + "Rewarded Pannel")),
        ]),
    ])
    # Both offers show the gun itself: its render, its name and its terms. The scene starts
    # them on the first gun offered; the controller sets the one it offers.
    def offer(text_name, text, terms):
        return [label(text_name, text, centred((0, 190), (900, 90)), 28),
                obj("Gun Image", comps=[centred((-220, 10), (480, 220)),
                                        comp("Image", {"sprite": OFFERED_SPRITE, "color": WHITE})]),
                label("Gun Name", GUNS[1][0], centred((250, 50), (460, 60)), 40),
                label("Terms", terms, centred((250, -25), (460, 70)), 22, color=[1, 0.85, 0.4, 1])]
    upgrade = panel("Upgrade Weapon Panel", [
        dialog_box(offer("Suggest Weapon Text", UPGRADE_TEXTS[1], OWNED_GUN_TERMS) + [
            button("Buy Button", "UPGRADE", centred((-150, -200), (260, 70)), [lm("buyUpgradedWeaponButtonClicked")]),
            secondary_button("Close Button", "LATER", centred((150, -200), (260, 70)), [lm("closeUpgradeWeaponClicked")]),
        ], size=(1000, 560)),
    ])
    congrats = panel("Congrats Dialouge", [
        dialog_box([
            label("Text", "Congratulations! Reward collected.", centred((0, 60), (680, 120)), 30),
            button("Collect Button", "COLLECT", centred((0, -100), (260, 70)), [lm("collectButtonClicked")]),
        ]),
    ])
    new_gun = panel("New Gun Unlock Dialouge", [
        dialog_box(offer("New Weapon Unlock Text", "Congratulations. You Have Unlocked " + GUNS[1][0], NEW_GUN_TERMS) + [
            button("Ok Button", "OK", centred((0, -200), (260, 70)), [lm("closeOfNewGunUnlockedButtonClicked")]),
        ], size=(1000, 560)),
    ])

    def tutorial(name, text):
        return panel(name, [
            dialog_box([
                label("Text", text, centred((0, 50), (680, 200)), 28),
                button("Ok Button", "GOT IT", centred((0, -130), (260, 70)), close_with_inactive_onj(root + name)),
            ]),
        ], color=[0, 0, 0, 0.4])

    # A mission's row may add a line to the panel its index shows (what is quiet, what is loud).
    hints = {TUTORIAL_PANELS[mission_table.index_rules(m)["tutorial"]]: r["tutorialHint"]
             for m, r in enumerate(ROWS) if "tutorialHint" in r}

    def taught(name, text):
        return tutorial(name, text + " " + hints[name] if name in hints else text)

    tutorials = [
        taught("FTU Pannel 1", "Drag on the left to move, on the right to look. Stay out of the red zones!"),
        taught("FTU Pannel 2", "Aim at an enemy and press fire. Headshots kill at once."),
        taught("Mine FTU Pannel", "Mines! Step around them or they will blow you up."),
        taught("Laser FTU Pannel", "Laser tripwires raise the alarm. Crouch under them."),
        tutorial("Enemy FTU Panel", "An enemy is close. Take him down before he sees you."),
    ]
    # The objective's marker, over the world and under every panel.
    marker_label = {"raycastTarget": False}
    markers = obj("Objective Markers", comps=[
        full(),
        comp("ObjectiveMarkers", {"eye": "Player/Main Camera", "targets": objective_targets(),
                                  "marker": root + "Objective Markers/Objective Marker",
                                  "distanceText": root + "Objective Markers/Objective Marker/Distance"})],
        children=[obj("Objective Marker", active=False,
                      comps=[centred((0, 0), (44, 44)),
                             comp("Image", {"color": [1, 0.6, 0.15, 0.9], **marker_label})],
                      children=[label("Mark", "!", full(), 30),
                                label("Distance", "", centred((0, -40), (120, 30)), 22, color=[1, 0.75, 0.4, 1])])])
    hud.append(markers)
    # The controls lie under the rest of the HUD, so the pause button keeps its taps.
    flash = obj("Damage Flash", comps=[full(), comp("Image", {"color": [0.8, 0, 0, 0], "raycastTarget": False})])
    # The flash tints the view under the HUD, so the numbers stay readable while it shows.
    children = [flash, controls("Stealth"), controls("Other")] + hud + tutorials + [
        mission, upgrade, rewarded, pause, fail, complete, congrats, new_gun]
    # Last, so the death fade covers everything; it never takes a tap.
    children.append(obj("Fade", active=False, comps=[full(), comp("Image", {"color": [0, 0, 0, 0],
                                                                             "raycastTarget": False})]))
    return obj(c, comps=[comp("Canvas", {"sortingOrder": 1, "scaleMode": "fitReference",
                                         "referenceResolution": [1280, 720], "matchHeight": 0.5}),
                         comp("LevelFade", {"fadeObject": root + "Fade", "fadeTime": 2}),
                         comp("MissionHud", {"player": "Player", "countdown": LM, "crosshair": root + "Crosshair",
                                             "ammoText": root + "Ammo Text", "ammoPlate": root + "Ammo Plate", "hitMarker": root + "Hit Marker",
                                             "damageFlash": root + "Damage Flash", "alert": root + "Detected Alert",
                                             "watchedMark": root + "Watched Mark",
                                             "awarenessMeter": root + "Watched Mark/Meter"})],
               children=children)


# How the weapon screen says a locked gun is earned, by gun number (guns 1 to 3 come with
# progress, the rest with coins), and what an owned one costs: nothing.
UNLOCK_HINTS = ["", "Unlock this gun at Level 4", "Unlock this gun at Level 8", "Unlock this gun at Level 12"]
OWNED_GUN_TERMS = "Yours: free on the weapon screen"
NEW_GUN_TERMS = "Free on the weapon screen"
OFFERED_SPRITE = "gun1"


# --- missions ------------------------------------------------------------------------

def origin_of(m):
    if m in LIFT_MISSIONS:
        return LIFT_SITE
    return (SPACING * (m + 1), 0.0, 0.0)


def piece(p, n):
    """A kit piece: its model scaled to the designer's box when the art has made it, else the
    plain box; the collider is the box either way."""
    kit, size, pos, yaw = p["kit"], p["size"], p["pos"], p.get("yaw", 0)
    name = p.get("name") or "%s %d" % (kit, n)
    rot = [0, yaw, 0] if yaw else None
    nominal, colour = mission_layout.KIT[kit]
    solid = kit not in mission_layout.NO_COLLIDER
    if os.path.exists(os.path.join(CONTENT, "models", "kit", kit + ".glb")):
        comps = [comp("Model", {"asset": "kit/" + kit})]
        if solid:
            comps.append(comp("BoxCollider", {"size": list(nominal), "center": [0, nominal[1] / 2, 0]}))
        return obj(name, pos, rot=rot, scale=[round(s / k, 4) for s, k in zip(size, nominal)], comps=comps)
    return box(name, centre_of(pos, size), size, p.get("color", colour), solid=solid, rot=rot)


def centre_of(base, size):
    y = base[1] + size[1] / 2
    return (base[0], int(y) if float(y).is_integer() else y, base[2])


ENEMY_TEMPLATES = ["Mission Enemy Rifleman", "Mission Enemy Gunner"]


# What sets the two kinds apart: the rifleman holds back and picks at range, the gunner
# closes in and fires faster. The bomb mission's spawns get their own values in code.
ENEMY_KINDS = {
    "Mission Enemy Rifleman": {"ai": {"shootingRange": 12, "runSpeed": 4, "walkSpeed": 1.5, "sightRange": 12,
                                      "fieldOfView": 110},
                               "attack": {"attackRange": 20, "damage": 8, "fireInterval": 1, "accuracy": 0.6}},
    "Mission Enemy Gunner": {"ai": {"shootingRange": 8, "runSpeed": 4.5, "walkSpeed": 1.5, "sightRange": 12,
                                    "fieldOfView": 110},
                             "attack": {"attackRange": 14, "damage": 10, "fireInterval": 0.7, "accuracy": 0.5}},
}


ENEMY_MODELS = {"Mission Enemy Rifleman": "enemy_rifleman", "Mission Enemy Gunner": "enemy_gunner"}


def enemy_template(name, color):
    # The framework's enemy (AI, attack, body and head receivers) wearing its soldier model
    # (art/characters.py); the body stays where it falls. The lift spawner keeps whatever
    # this template sets.
    del color  # the model's palette dresses it now
    kind = ENEMY_KINDS[name]
    return obj(name, tag="Enemy", layer=13,
               comps=[comp("Model", {"asset": ENEMY_MODELS[name], "clip": "idle"}),
                      comp("CapsuleCollider", {"radius": 0.4, "height": 1.4, "center": [0, 0.7, 0]}),
                      comp("RigidBody", {"isKinematic": True}),
                      comp("NavAgent", {"speed": 1.5, "angularSpeed": 360, "stoppingDistance": 0.2}),
                      comp("EnemyBodyReceiver", {"hitPoints": 100}),
                      comp("EnemyAI", kind["ai"]),
                      comp("EnemyAttack", kind["attack"]),
                      comp("BlobShadow", {"radius": 0.5, "opacity": 0.5})],
               children=[obj("Head", (0, 1.68, 0), scale=[0.3, 0.3, 0.3], layer=13,
                             comps=[comp("SphereCollider", {"radius": 0.5}),
                                    comp("EnemyHitZone", {"zone": "head", "multiplier": 4})])])


def enemy(i, e):
    o = {"template": ENEMY_TEMPLATES[mission_layout.ENEMY_KINDS.index(e["kind"])], "name": e.get("name", "Enemy %d" % (i + 1)),
         "position": [round(v, 3) for v in e["pos"]], "rotation": [0, e.get("yaw", 0), 0]}
    if "patrol" in e:
        # The route in the space of the guard's own position, as the guard reads it.
        o["overrides"] = {"": {"EnemyAI": {"patrolRoute": [[round(v, 3) for v in point] for point in e["patrol"]]}}}
    return o


def range_zone(i, z):
    size, pos = z["size"], z["pos"]
    sx, sy, sz = size
    # Children live in the zone's unit box; these undo its scale so a strip keeps its metres.
    def band(name, at, extent, color):
        return obj(name, at, scale=[extent[0] / sx, extent[1] / sy, extent[2] / sz],
                   comps=[comp("MeshRenderer", {"mesh": "box", "color": color, "unlit": True})])

    # A faint curtain marks the volume from afar; a tinted floor and a bright rim show where
    # it starts, so the zone reads as a warning painted on the ground rather than a solid box.
    low = -0.5 + 0.03 / sy
    rim, rim_h = 0.14, 0.05
    edges = [band("Floor", [0, -0.5 + 0.01 / sy, 0], [sx, 0.02, sz], RANGE_FLOOR)]
    edges += [band("Rim %s" % side, [0, low, z0], [sx + rim, rim_h, rim], RANGE_RIM)
              for side, z0 in (("Near", -0.5), ("Far", 0.5))]
    edges += [band("Rim %s" % side, [x0, low, 0], [rim, rim_h, sz + rim], RANGE_RIM)
              for side, x0 in (("Left", -0.5), ("Right", 0.5))]
    return obj(z.get("name", "Range %d" % (i + 1)), centre_of(pos, size), scale=size, tag="range",
               comps=[comp("MeshRenderer", {"mesh": "box", "color": RANGE, "unlit": True}),
                      comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]})],
               children=edges)


def shade(i, s):
    # Not scaled: the guard's look tests the player against the box's own size.
    size = s["size"]
    return obj(s.get("name", "Shade %d" % (i + 1)), centre_of(s["pos"], size),
               comps=[comp("Shade", {"size": size, "visibility": s.get("visibility", SHADE_VISIBILITY)})])


SHADE_VISIBILITY = 0.4


# Who the cut scenes show as the player: the playable character's model, which
# CutSceneManager swaps for the character chosen on the character screen.
AGENT_MODEL = comp("Model", {"asset": "player_ghost", "clip": "idle"})
HOSTAGE_MODEL = comp("Model", {"asset": "hostage", "clip": "idle"})


def intro(m):
    _, clip, _, _ = INTROS[m]
    camera = LAYOUTS[m]["intro"]["camera"]
    start = LAYOUTS[m]["start"]
    # The player's body stands at the start point while the camera flies in, and goes with the intro.
    stand_in = "Levels/Level %d/Intro CutScene/Player Stand-In" % (m + 1)
    return obj("Intro CutScene", active=False,
               comps=[comp("CutSceneManager", {"agent": stand_in}), comp("Animation", {"clip": clip})],
               children=[obj("Intro Camera", camera["pos"], rot=camera["rot"], tag="MainCamera",
                             comps=[comp("Camera", {"fieldOfView": 55})]),
                         obj("Player Stand-In", start["pos"], rot=[0, start.get("yaw", 0), 0], comps=[AGENT_MODEL])])


def bomb_spawn_points(m):
    return obj("Bomb Spawn Points", children=[
        obj("Spawn %d" % (k + 1), s["pos"], rot=[0, s.get("yaw", 0), 0]) for k, s in enumerate(LAYOUTS[m]["bombSpawns"])])


def mission_root(m):
    layout = LAYOUTS[m]
    origin = origin_of(m)
    start = obj("Start Point", layout["start"]["pos"], rot=[0, layout["start"].get("yaw", 0), 0])
    geometry = obj("Geometry", children=[piece(p, n + 1) for n, p in enumerate(layout["pieces"])])
    enemies = obj("Enemies", children=[enemy(i, e) for i, e in enumerate(layout.get("enemies", []))])
    if m == 11:
        objective = intro(11)
    elif m == 15:
        objective = bomb_spawn_points(15)
    else:
        objective = obj("Objective", active=False)
    extras = intro(m) if m in (5, 15) else obj("Extras", active=False)
    zones = obj("Range Zones", children=[range_zone(i, z) for i, z in enumerate(layout.get("zones", []))])
    hazards = obj("Hazards", children=layout.get("hazards", []))
    children = [start, geometry, enemies, objective, extras, zones, hazards]
    if layout.get("shade"):
        children.append(obj("Shade", children=[shade(i, s) for i, s in enumerate(layout["shade"])]))
    if "look" in layout:
        children.append(look(layout["look"]))
    if layout.get("route"):
        # Marks only: nothing in the game reads them, a player's script walks to them.
        children.append(obj("Route", children=[obj(s.get("name", "Stop %d" % (k + 1)), s["pos"])
                                               for k, s in enumerate(layout["route"])]))
    return obj("Level %d" % (m + 1), origin, active=False, comps=stealth_tuning(m), children=children)


def look(lk):
    # The mission's own light: switched on with its root, so the scene's first active
    # RenderSettings is the mission's and its sun is the only one.
    fields = {"ambientColor": lk["ambient"], "skyColor": lk["sky"]}
    if "fog" in lk:
        # The sky fades into the fog at the horizon, so the distance and the sky meet.
        fields.update({"fog": True, "fogColor": lk["fog"], "fogDensity": lk["fogDensity"], "skyHorizonColor": lk["fog"]})
    sun = lk.get("sun", {"rot": [50, -30, 0], "intensity": 1.1})
    return obj("Look", comps=[comp("RenderSettings", fields)],
               children=[obj("Sun", rot=sun["rot"], comps=[comp("Light", {"intensity": sun["intensity"]})])])


# What a mission is won or turned by, marked on screen while out of view.
OBJECTIVES = {"Bomb": "Bomb", "Hostage": "Hostage", "Weapon Pickup": "Weapon Pickup", "Intel": "Intel/Intel Case"}


def objective_targets():
    return ["Levels/Level %d/Hazards/%s" % (m + 1, OBJECTIVES[h["name"]])
            for m, layout in enumerate(LAYOUTS) for h in layout.get("hazards", []) if h.get("name") in OBJECTIVES]


def rules_of(m):
    return {**mission_table.index_rules(m), "intro": m in INTROS}


def lift_at():
    """Where the one lift stands, in the scene: every lift mission's layout must agree."""
    places = {}
    for m in LIFT_MISSIONS:
        if m < len(LAYOUTS):
            places.setdefault(tuple(LAYOUTS[m]["lift"]["pos"]), m)
    if len(places) != 1:
        (a, m1), (b, m2) = list(places.items())[:2]
        raise mission_table.Refused("levels/%s.json: object 'lift': field 'pos': %s, where mission %d's layout has "
                                    "the one lift at %s" % (ROWS[m2]["layout"], list(b), m1 + 1, list(a)))
    pos = next(iter(places))
    return tuple(s + p for s, p in zip(LIFT_SITE, pos))


def stealth_tuning(m):
    # How wary the mission's guards are (the row's stealth), read by each guard below; a row
    # without it leaves the guards at their own defaults.
    fields = ROWS[m].get("stealth")
    return [comp("StealthTuning", dict(fields))] if fields else None


def lift():
    # Bottom of the shaft at the lift site; the controller's clips move it from above.
    n = max([r["kills"] for r in ROWS if r.get("enemies") == "lift"] or [0])
    x, y, z = lift_at()
    spawns = [obj("Lift Spawn %d" % (i + 1), (-2 + 4 * (i % 2), 0.1, -1 + 2 * (i // 2)), rot=[0, 180, 0])
              for i in range(n)]
    return obj("Lift", (x, y, z), comps=[
        comp("MeshRenderer", {"mesh": "box", "color": [0.3, 0.3, 0.35, 1]}),
        comp("Animator", {"controller": "LevelLift"})], children=spawns + [
        box("Cabin Floor", (0, -0.1, 0), [6, 0.2, 6], GREY)])


def mission_objects():
    # The four objective groups the controller switches on by phase.
    groups = [
        ("Mission Objects 0", "Armed patrols"),
        ("Mission Objects 1", "Training props"),
        ("Mission Objects 2", "Night lighting"),
        ("Mission Objects 3", "Night patrols"),
    ]
    return obj("Mission Objects", children=[obj(n, active=False, children=[obj(desc)]) for n, desc in groups])


# The guns of the weapon screen, in its order (gun g in slot g + 20): name, damage, shots
# a second, magazine, reload seconds.
GUNS = [
    ("Recon 9", 40, 4, 12, 1.5), ("Bruster", 70, 5, 8, 2), ("Mp5", 60, 8, 30, 2.5), ("AKM-47", 90, 7, 30, 2.8),
    ("Scout 7", 110, 3, 7, 3), ("Hornet SMG", 80, 9, 40, 2.2), ("Marksman DMR", 140, 4, 10, 3.2),
    ("Thunder LMG", 120, 8, 100, 5), ("Longbow", 180, 2, 5, 3.5), ("Phantom", 200, 6, 20, 2.6),
]
# What each gun sounds like when fired: its class's shot in content/sounds/.
# Guns of one class play its shot at a pitch of their own.
GUN_SOUNDS = [("shot_pistol", 1), ("shot_shotgun", 1), ("shot_smg", 1), ("shot_rifle", 1), ("shot_sniper", 1),
              ("shot_smg", 1.15), ("shot_sniper", 1.12), ("shot_rifle", 0.88), ("shot_sniper", 0.9),
              ("shot_suppressed", 1)]
FIRST_GUN_SLOT = 20
SCOPED_GUNS = {4, 6, 8, 9}  # the rifles with a scope on top
# Where each gun sits before the eye (right, up, ahead in metres): a pistol held out at
# arm's length, long guns shouldered with the stock behind the eye.
VIEW_OFFSETS = [[0.15, -0.15, 0.42], [0.13, -0.15, 0.3], [0.13, -0.15, 0.34], [0.12, -0.15, 0.3],
                [0.12, -0.15, 0.28], [0.13, -0.15, 0.36], [0.12, -0.15, 0.28], [0.13, -0.17, 0.3],
                [0.12, -0.15, 0.26], [0.12, -0.15, 0.28]]
TORCH_SLOT = 14
PLAYER_LAYER = 11


def player():
    # The framework's player, empty-handed until the mission hands over the chosen gun; the
    # stealth mission 0 and the dark mission 17 hand over none (17 gets the torch).
    # Bullet time is on, so the slow motion before a completion lasts seconds, not 200 s.
    weapons = "Player/Weapons"
    # Each gun is seen through its view: the gun's model (art/guns.py) held before the eye.
    guns = [obj("Gun %d" % g, (0.25, -0.25, 0.5), active=False,
                comps=[comp("Gun", {"slot": FIRST_GUN_SLOT + g, "owned": False, "weaponName": name,
                                    "damage": damage, "fireRate": rate, "magazine": magazine,
                                    "reloadTime": reload, "shotSound": GUN_SOUNDS[g][0],
                                    "shotPitch": GUN_SOUNDS[g][1]})],
                children=[obj("View", comps=[comp("Model", {"asset": "gun%d" % g, "clip": "idle", "crossFade": 0}),
                                             comp("ViewModel", {"scoped": g in SCOPED_GUNS,
                                                                  "offset": VIEW_OFFSETS[g]})])])
            for g, (name, damage, rate, magazine, reload) in enumerate(GUNS)]
    torch = obj("Torch", (-0.25, -0.25, 0.4), active=False,
                comps=[comp("Torch", {"slot": TORCH_SLOT, "owned": False, "weaponName": "Torch",
                                      "light": weapons + "/Torch/Beam"})],
                # A round beam projected along the view, so it lights a spot ahead and not
                # everything the player faces.
                children=[obj("Beam", active=False, comps=[comp("Light", {"color": [1, 0.95, 0.8, 1],
                                                                          "intensity": 0.9, "cookie": "torch",
                                                                          "cookieSize": 6})])])
    return obj("Player", (0, 0, 0), tag="Player", layer=PLAYER_LAYER,
               comps=[comp("CapsuleCollider", {"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}),
                      comp("RigidBody", {"isKinematic": True}),
                      comp("CharacterMotor", {"collisionMask": ~(1 << PLAYER_LAYER)}),
                      comp("WeaponEffects"),
                      comp("PlayerController", {"hitPoints": 100, "healthLabel": HUD + "Health Text",
                                                "healthBar": HUD + "Health Bar", "eye": "Player/Main Camera",
                                                "weapons": weapons, "weaponEffects": "Player",
                                                "levelFade": "HUD Canvas", "bulletTime": True})],
               children=[
                   # Untagged, so an intro's camera (tagged "MainCamera") takes the view while it plays.
                   obj("Main Camera", (0, 1.6, 0), comps=[comp("Camera", {"fieldOfView": 60}),
                                                          comp("CameraController", {"player": "Player"})]),
                   obj("Weapons", comps=[comp("WeaponList", {"startSlot": FIRST_GUN_SLOT})],
                       children=guns + [torch])])


HUD = "HUD Canvas/"


def level_manager():
    v = level_manager_values()
    panel_of = {
        "levelComplePannel": "Level Complete Pannel", "pausePannel": "Pause Pannel",
        "levelFailPannel": "Level Fail Pannel", "missionPannel": "Mission Pannel",
        "rewardedPannel": "Rewarded Pannel", "handObj": "Hand", "rewardedPopUp": "Rewarded PopUp",
        "ftuPannel1": "FTU Pannel 1", "ftuPannel2": "FTU Pannel 2", "mineFTU_Pannel": "Mine FTU Pannel",
        "laserFTU_Pannel": "Laser FTU Pannel", "enemyFTU_Panel": "Enemy FTU Panel",
        "healthFTU_Panel": "Rewarded PopUp/Health FTU Panel",
        "upgradeGunButtonLF": "Level Fail Pannel/Box/Upgrade Gun Button",
        "upgradeWeaponPanel": "Upgrade Weapon Panel",
        "doubleRewardButton": "Level Complete Pannel/Box/Double Reward Button",
        "congratsDialouge": "Congrats Dialouge", "newGunUnlockDialouge": "New Gun Unlock Dialouge",
    }
    fields = {
        "playerWeapons": "Player/Weapons",
        "player": "Player",
        "enemiesKilledText": HUD + "Kill Counter/Enemies Killed Text",
        "totalEnemiesText": HUD + "Kill Counter/Total Enemies Text",
        "killCounter": HUD + "Kill Counter",
        "goalText": HUD + "Goal/Goal Text",
        "missionGoals": [MISSION_GOALS.get(m, "") for m in range(MISSIONS)],
        "currencyTextGamePlay": HUD + "Currency Text",
        "missionRewardText": HUD + "Level Complete Pannel/Box/Mission Reward Text",
        "doubleRewardText": HUD + "Level Complete Pannel/Box/Double Reward Button/Double Reward Text",
        "upgradeWeaponText": HUD + "Level Fail Pannel/Box/Upgrade Weapon Text",
        "suggestWeaponTextLS": HUD + "Upgrade Weapon Panel/Box/Suggest Weapon Text",
        "newWeaponUnlockText": HUD + "New Gun Unlock Dialouge/Box/New Weapon Unlock Text",
        # By the weapon screen's numbers: gun 1 is the shotgun, 2 the MP5, 3 the AKM.
        "shotGunSprite": "gun1", "akmSprite": "gun3", "mp5Sprite": "gun2",
        "gunNames": [g[0] for g in GUNS], "unlockHints": UNLOCK_HINTS, "ownedGunTerms": OWNED_GUN_TERMS,
        "suggestWeaponImage": HUD + "Upgrade Weapon Panel/Box/Gun Image",
        "suggestWeaponName": HUD + "Upgrade Weapon Panel/Box/Gun Name",
        "suggestWeaponTerms": HUD + "Upgrade Weapon Panel/Box/Terms",
        "newGunUnlockImage": HUD + "New Gun Unlock Dialouge/Box/Gun Image",
        "newGunUnlockName": HUD + "New Gun Unlock Dialouge/Box/Gun Name",
        "upgradeWeaponTextStrings": v["upgradeWeaponTextStrings"],
        "countdown": LM,
    }
    fields.update({k: HUD + p for k, p in panel_of.items()})
    fields.update({
        "rateUsButtonLevelComplete": HUD + "Level Complete Pannel/Box/Rate Us Button",
        "soundImage": HUD + "Sound Button",
        "levelFailGunImage": HUD + "Level Fail Pannel/Box/Gun Image",
        "soundOn": "soundOn", "soundOff": "soundOff",
        "aud": LM, "syrineSound": "siren",
        "totalTime": v["totalTime"],
        "lift": v["lift"],
        "levelStleathButtonsObj": [HUD + "Stealth Controls"],
        "levelOtherButtonsObj": [HUD + "Other Controls"],
        "levelCompleteStars": [HUD + "Level Complete Pannel/Box/Star %d" % (i + 1) for i in range(3)],
        "enemyTemplates": ENEMY_TEMPLATES,
        "missionObjs": v["missionObjs"],
        "levels": v["levels"],
        "missionStatements": v["missionStatements"],
        "enemiesPerLevel": v["enemiesPerLevel"],
    })
    return obj(LM, comps=[comp("LevelManager", fields),
                          comp("Countdown", {"text": HUD + "Countdown Text"}),
                          # The alarm siren sounds from loudspeakers all over the site, and the
                          # controller stands at none of the missions: it plays at the listener.
                          comp("AudioSource", {"loop": False, "spatial": False})])


def game_play():
    return {"objects": [
        level_manager(),
        # No scene-wide light: each mission root brings its own (its layout's "look").
        player(),
        # Bullet holes, sparks and blasts come from here; without a pool they would be bare objects.
        obj("Object Pool", comps=[comp("ObjectPool", {"decalTemplate": "FpsBulletHole", "explosionTemplate": "FpsExplosion",
                                                      "impactTemplate": "FpsImpact", "maxDecals": 40})]),
        lift(),
        # Calm and alerted loops, cross-faded when the guards hunt; over the menus' music.
        obj("Mission Music", comps=[comp("MissionMusic")]),
        mission_objects(),
        obj("Levels", children=[mission_root(m) for m in range(MISSIONS)]),
        game_play_canvas(),
    ]}


# The mission controller's scene values, kept here so every table has 20 entries.
def level_manager_values():
    return {
        "totalTime": TOTAL_TIME,
        "missionStatements": STATEMENTS,
        "enemiesPerLevel": ENEMIES_PER_LEVEL,
        "upgradeWeaponTextStrings": UPGRADE_TEXTS,
        "levels": ["Levels/Level %d" % (m + 1) for m in range(MISSIONS)],
        "lift": "Lift",
        "missionObjs": ["Mission Objects/Mission Objects %d" % i for i in range(4)],
    }


# --- animations ----------------------------------------------------------------------

def lift_animations():
    # Keys are the lift's own position under the scene root: straight up and down its shaft.
    x, _, z = lift_at()

    def moved(frm, to, length):
        return {"length": length, "tracks": [{"property": "position", "keys": [
            [0, [x, frm, z]], [length, [x, to, z]]]}]}
    return {
        "LevelLift": {
            "parameters": {"LiftUpToDown": False, "Down": False, "Up": False},
            "states": [
                {"name": "Waiting"},
                {"name": "UpToDown", "clip": "LevelLiftUpToDown"},
                {"name": "Down", "clip": "LevelLiftDown"},
                {"name": "Up", "clip": "LevelLiftUp"},
            ],
            "transitions": [
                {"from": "Waiting", "to": "UpToDown", "when": [{"parameter": "LiftUpToDown", "equals": True}]},
                {"from": "Waiting", "to": "Down", "when": [{"parameter": "Down", "equals": True}]},
                {"from": "Waiting", "to": "Up", "when": [{"parameter": "Up", "equals": True}]},
            ],
        },
        "LevelLiftUpToDown": moved(12, 0, 6),
        "LevelLiftDown": moved(12, 0, 5),
        "LevelLiftUp": moved(0, 12, 6),
    }


def stand_in_leaves(m, marks, length):
    """When the intro's camera, flying into the player's eyes, first comes within 2 m of the
    stand-in's head: from then on the stand-in is off, so the camera never shows its inside."""
    head = [a + b for a, b in zip(LAYOUTS[m]["start"]["pos"], (0, 1.7, 0))]
    steps = 400
    for i in range(steps + 1):
        f = i / steps
        k = next(j for j in range(len(marks) - 1) if marks[j + 1]["at"] >= f or j == len(marks) - 2)
        a, b = marks[k], marks[k + 1]
        u = 0 if b["at"] == a["at"] else min(max((f - a["at"]) / (b["at"] - a["at"]), 0), 1)
        cam = [p + (q - p) * u for p, q in zip(a["pos"], b["pos"])]
        if sum((c - h) ** 2 for c, h in zip(cam, head)) < 4:
            return round(f * length, 3)
    return length


def intro_animations():
    out = {}
    for m, (_, name, ending, length) in INTROS.items():
        marks = LAYOUTS[m]["intro"]["marks"]

        def when(at):
            return 0 if at == 0 else length * at
        out[name] = {
            "length": length,
            "tracks": [{"target": "Intro Camera", "property": "position",
                        "keys": [[when(k["at"]), k["pos"]] for k in marks]},
                       {"target": "Intro Camera", "property": "rotation",
                        "keys": [[when(k["at"]), k["rot"]] for k in marks]},
                       {"target": "Player Stand-In", "property": "active",
                        "keys": [[0, True], [stand_in_leaves(m, marks, length), False]]}],
            "events": [{"time": length, "kind": "CutSceneManager", "operation": ending}],
        }
    return out


STARTING_LENGTH = 14.0
ENDING_LENGTH = 12.0


# The helicopter's skids stand on the pad's surface.
HELI_Y = 0.05


def cut_scene_animations():
    return {
        "CutSceneStarting": {
            "length": STARTING_LENGTH,
            "tracks": [{"target": "Camera", "property": "position",
                        "keys": [[0, [0, 4, -20]], [6, [4, 3, -8]], [STARTING_LENGTH, [0, 12, -14]]]},
                       {"target": "Camera", "property": "rotation",
                        "keys": [[0, [10, 0, 0]], [6, [10, -20, 0]], [STARTING_LENGTH, [35, 0, 0]]]}],
            "events": [{"time": 4, "kind": "CutSceneManager", "operation": "EnableAgentAndHostage"},
                       {"time": 8, "kind": "CutSceneManager", "operation": "FlyHeli"},
                       {"time": STARTING_LENGTH, "kind": "CutSceneManager", "operation": "AnimationCompleted"}],
        },
        "CutSceneEnding": {
            "length": ENDING_LENGTH,
            "tracks": [{"target": "Camera", "property": "position",
                        "keys": [[0, [0, 3, -16]], [ENDING_LENGTH, [0, 20, -30]]]}],
            "events": [{"time": 2, "kind": "CutSceneManager", "operation": "EnableAgentAndHostage"},
                       {"time": 5, "kind": "CutSceneManager", "operation": "FlyHeli"},
                       {"time": ENDING_LENGTH, "kind": "CutSceneManager", "operation": "LoadMainMenu"}],
        },
        "CutSceneHeli": {
            "parameters": {"fly": False},
            "states": [{"name": "Parked"}, {"name": "TakeOff", "clip": "CutSceneHeliTakeOff"}],
            "transitions": [{"from": "Parked", "to": "TakeOff", "when": [{"parameter": "fly", "equals": True}]}],
        },
        "CutSceneHeliTakeOff": {
            "length": 6,
            "tracks": [{"property": "position", "keys": [[0, [8, HELI_Y, 6]], [2, [8, 3, 6]], [6, [-30, 25, 40]]]}],
        },
    }


def cut_scene(name, title, skippable):
    manager = "CutScene"
    children = [
        obj("Camera", (0, 4, -20), comps=[comp("Camera", {"fieldOfView": 55})]),
        box("Ground", (0, -0.5, 0), [80, 1, 80], FLOOR, solid=False),
        # The airfield from the level kit: a hangar, a pad under the helicopter, the clutter
        # of a supply dump; nothing here is walked on, so no colliders.
        obj("Hangar", (-13, 0, 12), rot=[0, 180, 0], comps=[comp("Model", {"asset": "kit/warehouse"})]),
        obj("Helipad", (8, 0, 6), comps=[comp("Model", {"asset": "kit/road_10m"})]),
        obj("Crates", (-3, 0, 9), rot=[0, 15, 0], comps=[comp("Model", {"asset": "kit/crate_stack"})]),
        obj("Crate", (-4.6, 0, 7.6), rot=[0, 40, 0], comps=[comp("Model", {"asset": "kit/crate_1m"})]),
        obj("Barrel 1", (-1.2, 0, 7), comps=[comp("Model", {"asset": "kit/barrel"})]),
        obj("Barrel 2", (-0.5, 0, 7.6), comps=[comp("Model", {"asset": "kit/barrel"})]),
        obj("Sandbags", (14, 0, 3), rot=[0, 90, 0], comps=[comp("Model", {"asset": "kit/sandbags_2m"})]),
        obj("Lamp", (3, 0, 10), comps=[comp("Model", {"asset": "kit/lamp_post"})]),
        obj("Tower", (22, 0, 18), rot=[0, 200, 0], comps=[comp("Model", {"asset": "kit/tower_watch"})]),
        obj("Heli", (8, HELI_Y, 6), rot=[0, -30, 0], comps=[comp("Model", {"asset": "helicopter"}),
                                                          comp("Animator", {"controller": "CutSceneHeli"})],
            # The rotor idles on the pad and keeps turning in the air (its pivot: art/props.py ROTOR_HUB).
            children=[obj("Rotor", (0, 3.6, -0.8), comps=[comp("Model", {"asset": "helicopter_rotor"}),
                                                          comp("RotateIt", {"speed": 420})])]),
        obj("Agent", (2, 0, -2), rot=[0, 180, 0], active=False, comps=[AGENT_MODEL]),
        obj("Hostage", (3.5, 0, -2), rot=[0, 180, 0], active=False, comps=[HOSTAGE_MODEL]),
        obj("Hostage 1", (5, 0, -1), rot=[0, 200, 0], comps=[HOSTAGE_MODEL]),
        obj("Hostage 2", (6.5, 0, -1), rot=[0, 160, 0], comps=[HOSTAGE_MODEL]),
    ]
    ui = [label("Caption", title, rect((0, 0), (1, 0), (0, 60), (0, 80)), 34)]
    if skippable:
        ui.append(secondary_button("Skip Button", "SKIP", rect((1, 1), (1, 1), (-110, -60), (180, 70)),
                                   [call(manager, "CutSceneManager", "Skip")]))
    clip = "CutSceneStarting" if skippable else "CutSceneEnding"
    return {"objects": [
        obj(manager, comps=[comp("CutSceneManager", {"agent": manager + "/Agent", "hostage": manager + "/Hostage",
                                                     "hostage1": manager + "/Hostage 1", "hostage2": manager + "/Hostage 2",
                                                     "heliAnim": manager + "/Heli"}),
                            comp("Animation", {"clip": clip})], children=children),
        obj("Environment", comps=[comp("RenderSettings", {"ambientColor": [0.4, 0.4, 0.45, 1],
                                                          "skyColor": [0.45, 0.6, 0.8, 1]})],
            children=[obj("Sun", rot=[45, 20, 0], comps=[comp("Light", {"intensity": 1})])]),
        obj("Screen Canvas", comps=[comp("Canvas", {"sortingOrder": 0, "scaleMode": "fitReference",
                                                    "referenceResolution": [1280, 720], "matchHeight": 0.5})],
            children=ui),
    ]}


# The panel each tutorial of the table opens, by the controller's field name.
TUTORIAL_PANELS = {"ftuPannel1": "FTU Pannel 1", "ftuPannel2": "FTU Pannel 2", "mineFTU_Pannel": "Mine FTU Pannel",
                   "laserFTU_Pannel": "Laser FTU Pannel"}
LAYOUTS = []
CONTENT = ""
CHECK = False
STALE = []


def write(path, doc, indent=1):
    text = json.dumps(doc, indent=indent) + "\n"
    if CHECK:
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            STALE.append(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# --- the level map ----------------------------------------------------------------------

STRIP_MARGIN = 90  # the first button's left edge
STRIP_END = 84  # room kept after the last button, clear of the scroll arrow
BUTTON_STEP = 164  # one button and the gap to the next
BUTTON_WIDTH = 140


def child_named(o, name, file):
    for c in o.get("children", []):
        if c.get("name") == name:
            return c
    raise mission_table.Refused("%s: object '%s' has no child '%s'" % (file, o.get("name"), name))


def at_path(scene, path, file):
    names = path.split("/")
    for o in scene["objects"]:
        if o.get("name") == names[0]:
            for n in names[1:]:
                o = child_named(o, n, file)
            return o
    raise mission_table.Refused("%s: no object '%s'" % (file, names[0]))


def fields_of(o, kind, file):
    for c in o.get("components", []):
        if c.get("kind") == kind:
            return c.setdefault("fields", {})
    raise mission_table.Refused("%s: object '%s' has no %s" % (file, o.get("name"), kind))


def level_selection(scene):
    """The level map with its strip and chapter texts written from the table; the rest of
    the scene is the hand-made one, kept as it is."""
    file = "scenes/Level Selection.json"
    scene = copy.deepcopy(scene)
    strip_path = "Canvas/Map/Level Strip"
    strip = at_path(scene, strip_path, file)
    strip["children"] = [
        {"template": "Level Button", "name": "Level %d" % (m + 1), "overrides": {
            "": {"RectLayout": {"anchoredPosition": [STRIP_MARGIN + BUTTON_STEP * m, 0]},
                 "Button": {"onClick": [{"target": "Screen", "kind": "LevelSelection", "operation": "LevelClick",
                                         "arg": str(m)}]}},
            "Number": {"Label": {"text": str(m + 1)}}}}
        for m in range(MISSIONS)]
    size = fields_of(strip, "RectLayout", file)["sizeDelta"]
    size[0] = STRIP_MARGIN + BUTTON_STEP * (MISSIONS - 1) + BUTTON_WIDTH + STRIP_END
    fields_of(at_path(scene, "Screen", file), "LevelSelection", file)["levels"] = [
        strip_path + "/Level %d" % (m + 1) for m in range(MISSIONS)]
    for c, chapter in enumerate(CHAPTERS):
        first, last = mission_table.chapter_span(ROWS, c + 1)
        title = "Chapter %d: %s" % (c + 1, chapter["title"])
        fields_of(at_path(scene, "Canvas/Chapter %d Levels/Heading" % (c + 1), file), "Label", file)["text"] = (
            "%s (Levels %d to %d)" % (title, first, last))
        fields_of(at_path(scene, "Canvas/Chapters/Chapter %d Button/Caption" % (c + 1), file), "Label",
                  file)["text"] = title
    return scene


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    global CHECK
    CHECK = args.check
    global CONTENT
    CONTENT = args.content
    try:
        use_table(mission_table.load(args.content))
        LAYOUTS[:] = mission_layout.load_all(args.content, ROWS, rules_of, lambda m: ROWS[m]["kills"])
        lift_at()
        scenes = os.path.join(args.content, "scenes")
        map_file = os.path.join(scenes, "Level Selection.json")
        level_map = level_selection(mission_table.read_json(map_file, "scenes/Level Selection.json"))
    except mission_table.Refused as e:
        print("gen_mission_content: refused: %s" % e, file=sys.stderr)
        return 2
    write(os.path.join(scenes, "Game Play.json"), game_play())
    write(map_file, level_map, indent=2)
    write(os.path.join(scenes, "Starting CutScene.json"), cut_scene("Starting CutScene", "Mission 10: the siege begins", True))
    write(os.path.join(scenes, "Ending CutScene.json"), cut_scene("Ending CutScene", "The siege is broken. Well done, agent.", False))
    templates = os.path.join(args.content, "templates")
    for name, color in zip(ENEMY_TEMPLATES, [ENEMY, [0.55, 0.1, 0.25, 1]]):
        write(os.path.join(templates, name + ".json"), enemy_template(name, color))
    anims = os.path.join(args.content, "animations")
    for name, doc in {**lift_animations(), **intro_animations(), **cut_scene_animations()}.items():
        write(os.path.join(anims, name + ".json"), doc)
    if STALE:
        print("out of date, run tools/gen_mission_content.py:\n  " + "\n  ".join(STALE))
        return 1
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
