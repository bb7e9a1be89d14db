#!/usr/bin/env python3
"""The Markdown file bench/all.sh writes: every table of the README's benchmark sections
from the outputs of one run, each between <!-- bench:NAME --> and <!-- /bench:NAME -->,
in the README's order. Run by bench/all.sh with its work directory."""
import glob
import json
import re
import statistics
import sys

(work, rounds, reps, fps_rounds, seconds, mission_seconds, commit, machine, started, took,
 quick) = sys.argv[1:]
rounds, reps, fps_rounds, took = int(rounds), int(reps), int(fps_rounds), int(took)
med = statistics.median
sections = []  # (name, text)


def section(name, text):
    sections.append((name, text.strip("\n")))


def read(name):
    return open(f"{work}/{name}").read()


def spread(values, fmt):
    if not values:
        return "not run"
    return f"{fmt(med(values))} [{fmt(min(values))}–{fmt(max(values))}]"


def show_us(us):
    if us >= 1000:
        return f"{us / 1000:.3g} ms"
    return f"{us:.3g} µs" if us >= 1 else f"{us * 1000:.3g} ns"


def fps(x):
    return f"{x:.1f} fps"


# --- ss_bench, all cores and two ------------------------------------------------------------
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
micro = {}  # (side, run name) -> [µs, one a round]
counters = {}  # (side, run name) -> last run's JSON entry
for side in ("all", "two"):
    # The grid-mesh navigation bench names its runs as ss_bench does; "grid:" keeps them apart.
    for prefix, pattern in (("", f"micro.{side}.*.json"), ("grid:", f"grid.{side}.*.json")):
        for path in sorted(glob.glob(f"{work}/{pattern}")):
            for b in json.load(open(path))["benchmarks"]:
                if b.get("error_occurred"):
                    continue
                name = prefix + b["run_name"].split("/iterations")[0].split("/real_time")[0]
                micro.setdefault((side, name), []).append(b["real_time"] * to_us[b["time_unit"]])
                counters[(side, name)] = b


def bm(side, name, fmt=show_us):
    v = micro.get((side, name))
    return spread(v, fmt) if v else "not run"


def bm_pair(name, fmt=show_us):
    return f"{bm('all', name, fmt)} | {bm('two', name, fmt)}"


rows = [
    ("frame with 1,000 / 10,000 scripts running a per-frame step", "BM_FramePerFrameScripts", (1000, 10000)),
    ("frame with 1,000 / 10,000 pending delayed calls (one per script; no per-frame step)", "BM_FramePendingDelayedCalls", (1000, 10000)),
    ("frame with 1,000 / 10,000 routines waiting", "BM_FrameWaitingRoutines", (1000, 10000)),
    ("frame with 1,000 / 10,000 routines resuming every frame", "BM_FrameResumingRoutines", (1000, 10000)),
    ("loading a scene file of 500 / 5,000 objects (parse, build, replace the previous copy, one frame)", "BM_LoadSceneFile", (500, 5000)),
    ("building the same scenes already parsed", "BM_BuildParsedScene", (500, 5000)),
    ("navigation mesh of a 100 × 100 m level", "BM_NavMeshBuildLevel100m", ()),
    ("one path across that level", "BM_NavPathAcrossLevel", ()),
    ("frame with 100 / 1,000 agents hunting a moving target", "BM_NavFrameAgentsHunting", (100, 1000)),
    ("the three above on the grid mesh the browser build walks on (`ss_nav_grid_bench`)", None,
     ("grid:BM_NavMeshBuildLevel100m", "grid:BM_NavPathAcrossLevel", "grid:BM_NavFrameAgentsHunting/100", "grid:BM_NavFrameAgentsHunting/1000")),
    ("physics fixed step, 100 / 1,000 dynamic boxes", "BM_FixedStepDynamicBoxes", (100, 1000)),
    ("1,000 ray casts through 1,000 static boxes", "BM_ThousandRaycasts", ()),
    ("offscreen frame, 300 boxes at 1280×720 (Mesa llvmpipe)", "BM_RenderFrame300Boxes1280x720", ()),
    ("the audio mix of a frame, 32 voices on moving objects: silent backend / OpenAL Soft null device", None, ("BM_AudioMix32VoicesSilent", "BM_AudioMix32VoicesOpenAl")),
    ("thirty shots started in one frame and that frame's mix (silent backend)", "BM_AudioBurstOf30Shots", ()),
    ("aim assist over 50 enemies: slow-down cone spread / pull / lined up / lined up behind a wall", None, tuple(f"BM_AimAssist{k}/50" for k in ("SlowDownSpread", "PullSpread", "SlowDownLinedUp", "SlowDownHidden"))),
    ("one analytics event on the frame thread while a delivery is under way", "BM_AnalyticsEventWhileDelivering", ()),
]
lines = [f"Median [min–max] of {reps} runs of `ss_bench` (release build) on each side, the sides taken in turns.", "",
         "| Benchmark | all cores | 2 cores |", "|---|---|---|"]
for label, name, args in rows:
    names = [f"{name}/{a}" for a in args] if name and args else ([name] if name else list(args))
    cells = [" / ".join(bm(side, n) for n in names) for side in ("all", "two")]
    lines.append(f"| {label} | {cells[0]} | {cells[1]} |")
# The missions' own navigation meshes: the slowest to build, on each side.
nav_missions = {side: {int(n.rsplit("/", 1)[1]): med(v) for (sd, n), v in micro.items()
                       if sd == side and n.startswith("BM_NavMeshBuildMission/")} for side in ("all", "two")}
largest = max(nav_missions["two"], key=nav_missions["two"].get) if nav_missions["two"] else None
if largest:
    polys = int(counters[("two", f"BM_NavMeshBuildMission/{largest}")].get("polygons", 0))
    lines.append(f"| navigation mesh of a mission's own layout (\"Game Play\", its root on; `BM_NavMeshBuildMission`), the slowest: mission {largest}, {polys:,} polygons | "
                 f"{bm('all', f'BM_NavMeshBuildMission/{largest}')} | {bm('two', f'BM_NavMeshBuildMission/{largest}')} |")
section("micro", "\n".join(lines))

# --- the game's windowed runs ----------------------------------------------------------------
play = {}  # (side, measure) -> [fps]; texts per frame under (side, measure, "texts")
for side in ("all", "two"):
    for path in sorted(glob.glob(f"{work}/play.{side}.*.txt")):
        for line in open(path):
            w = line.split()
            if w[0] == "loading":
                play.setdefault((side, "loading"), []).append(float(w[1]))
            else:
                play.setdefault((side, w[0]), []).append(float(w[1]))
                play.setdefault((side, w[0], "texts"), []).append(float(w[3]))
missions = {}
for line in open(f"{work}/missions.txt"):
    w = line.split()
    missions[int(w[0].split("-")[1])] = (float(w[1]), float(w[3]))


def texts(side, m):
    v = play.get((side, m, "texts"))
    if not v:
        return "—"
    return f"{min(v):.2f}" if min(v) == max(v) else f"{min(v):.2f}–{max(v):.2f}"


screens = [
    ("main menu", "menu"),
    ("character selection", "character"),
    ("weapon screen", "weapon"),
    ("mission 20 in play, guards on their posts", "mission"),
    ("mission 20 in combat, every guard hunting", "combat"),
    ("mission 20 in combat, the player firing four shots a second", "firing"),
]
lines = [f"Median [min–max] of {fps_rounds} rounds of `bench/game_fps.sh`, {seconds} s a measure, the two sides taken in turns.", "",
         "| Screen | 2 cores | all cores | texts drawn a frame (2 cores / all) |", "|---|---|---|---|"]
for label, m in screens:
    lines.append(f"| {label} | {spread(play.get(('two', m)), fps)} | {spread(play.get(('all', m)), fps)} | {texts('two', m)} / {texts('all', m)} |")
secs = lambda x: f"{x:.2f} s"
lines.append(f"| loading \"Game Play\" for mission 20, beyond its 1 s loading panel (the tap to its first frame) | {spread(play.get(('two', 'loading')), secs)} | {spread(play.get(('all', 'loading')), secs)} | |")
section("fps", "\n".join(lines))

slowest = min(missions, key=lambda k: missions[k][0])
lines = [f"One pass over the missions on 2 cores, {mission_seconds} s each a moment after its start, its guards on their posts "
         f"(`RUNS=missions bench/game_fps.sh`). Slowest: mission {slowest}, {missions[slowest][0]:.1f} fps.", "",
         "| Mission | fps | texts drawn a frame |", "|---|---|---|"]
for k in sorted(missions):
    lines.append(f"| {k} | {missions[k][0]:.1f} | {missions[k][1]:.2f} |")
section("missions", "\n".join(lines))

# --- effects: ss_bench's particles on two cores, mission 20's fire from the play runs ----------
ms = lambda us: f"{us / 1000:.1f} ms"
lines = ["Two cores; `ss_bench` as in the first table, the game's frames from the windowed runs above.", "",
         "| Figure | 2 cores |", "|---|---|",
         f"| one step of 1,024 particles (`BM_ParticlesStepAtCap`) | {bm('two', 'BM_ParticlesStepAtCap')} |",
         f"| 300-box yard at 1280×720 offscreen, no particles (`BM_RenderFrame300Boxes1280x720`) | {bm('two', 'BM_RenderFrame300Boxes1280x720', ms)} a frame |",
         f"| the same with 1,024 particles in view (`BM_RenderFrame300BoxesParticlesAtCap1280x720`) | {bm('two', 'BM_RenderFrame300BoxesParticlesAtCap1280x720', ms)} a frame |",
         f"| mission 20 in combat, the player firing four shots a second | {spread(play[('two', 'firing')], fps)} |",
         f"| the same, the player not firing | {spread(play[('two', 'combat')], fps)} |"]
section("effects", "\n".join(lines))

# --- the kit's gallery ----------------------------------------------------------------------------
kit = {}
for side in ("all", "two"):
    for path in sorted(glob.glob(f"{work}/kit.{side}.*.txt")):
        for line in open(path):
            w = line.split()
            kit.setdefault((side, w[0]), []).append(float(w[1]))
lines = [f"Median [min–max] of {min(fps_rounds, 2)} runs of `bench/kit_gallery_fps.sh`, {seconds} s each, 1280×720 offscreen.", "",
         "| Gallery, every piece in view | 2 cores | all cores |", "|---|---|---|"]
for d in ("Harbour", "Mountain"):
    lines.append(f"| {d.lower()} light | {spread(kit.get(('two', d)), fps)} | {spread(kit.get(('all', d)), fps)} |")
section("kit", "\n".join(lines))

arena = "BM_ArenaFrameWith"
lines = [f"Median [min–max] of {reps} runs of `ss_bench` on each side, as the first table.", "",
         "| Measure | all cores | 2 cores |", "|---|---|---|",
         f"| 1,000 guards watching (perception, no alarm) | {bm_pair(arena + 'WatchingGuards/1000/0')} |",
         f"| 1,000 guards, the alarm spreading by shouts | {bm_pair(arena + 'WatchingGuards/1000/1')} |",
         f"| 1,000 enemies hunting (for comparison, same runs) | {bm_pair(arena + 'HuntingEnemies/1000')} |"]
section("guards", "\n".join(lines))

section("sizes", read("sizes.md"))

# --- the goals, read back from the tables above -----------------------------------------------------
tables = {}  # first cell -> cells, over every table of every section
for name in ("compare.md", "scaling.md", "figures.md"):
    section(name[:-3], read(name))
for _, text in sections:
    for row in text.splitlines():
        if row.startswith("| ") and not row.startswith("|---"):
            cells = [c.strip() for c in row.strip("|").split("|")]
            tables.setdefault(cells[0], cells[1:])

UNITS = {"ns": 1e-3, "µs": 1.0, "ms": 1e3, "s": 1e6}


def numbers(cell):
    """The figures of a cell in order (median, min, max), times in µs."""
    out = []
    for n, unit in re.findall(r"([\d][\d,]*\.?\d*)\s*(ns|µs|ms|s\b|×|MiB|MB|fps)?", cell):
        out.append(float(n.replace(",", "")) * UNITS.get(unit, 1.0))
    return out


def row(prefix, column=0):
    for k, v in tables.items():
        if k.startswith(prefix):
            return v[column]
    return None


def verdict(ok):
    return "met" if ok else "**missed**"


goals = []


def goal(measure, target, cell, ok):
    goals.append(f"| {measure} | {target} | {cell if cell is not None else 'not measured'} | {verdict(ok) if cell is not None else '—'} |")


def check(cell, test):
    try:
        return cell is not None and test(numbers(cell))
    except IndexError:
        return False


c = row("(a) frame, 10,000"), row("(a) frame, 10,000", 2)
goal("10,000 per-frame scripts", "≤ 30 µs a frame, ≥ 80× the peer's", f"{c[0]}; {c[1]}" if c[0] else None,
     check(c[0], lambda n: n[0] <= 30) and check(c[1], lambda n: n[0] >= 80))
g_all, g_two = row("growth from 100"), row("growth from 100", 1)
a_all, a_two = row("arena frame, 1,000"), row("arena frame, 1,000", 1)
goal("100 → 1,000 hunting enemies", "grows ≤ 11×; 1,000 ≤ 4 ms on all cores, ≤ 6 ms on 2",
     f"{g_all} (2 cores {g_two}); {a_all}; 2 cores {a_two}" if g_all else None,
     check(g_all, lambda n: n[0] <= 11) and check(a_all, lambda n: n[0] <= 4000) and check(a_two, lambda n: n[0] <= 6000))
c = row("(c) instancing 5,000 objects from"), row("(c) instancing 5,000 objects from", 2)
goal("instancing 5,000 objects with the file parse", "≤ 10 ms, ≥ 12× the peer", f"{c[0]}; {c[1]}" if c[0] else None,
     check(c[0], lambda n: n[0] <= 10000) and check(c[1], lambda n: n[0] >= 12))
c = row("(c) instancing 5,000 objects, file")
goal("building 5,000 objects already parsed", "≤ 1.5 ms in every round", c, check(c, lambda n: n[2] <= 1500))
c = row("destroying 30,000")
goal("destroying 30,000 roots", "≤ 15 ms (linear)", c, check(c, lambda n: n[0] <= 15000))
c = row("headless frame of mission 20, every guard")
goal("mission 20 in combat, headless frame", "≤ 0.1 ms", c, check(c, lambda n: n[0] <= 100))
c = row("settings write in the game: 1,000 setInt")
goal("durable settings write in the game (frame thread: median / p99 / worst)", "p99 ≤ 1 ms", c,
     check(c, lambda n: n[3] <= 1000))
for label, m in screens[:4]:
    v = play[("two", m)]
    goal(f"{label}, 1280×720 offscreen, 2 cores", "≥ 60 fps", spread(v, fps), med(v) >= 60)
goal("every mission, 1280×720 offscreen, 2 cores", "≥ 60 fps (the slowest)",
     f"slowest mission {slowest}: {missions[slowest][0]:.1f} fps", missions[slowest][0] >= 60)
still = [play[("two", "menu", "texts")], play[("two", "weapon", "texts")], play[("two", "character", "texts")]]
goal("static text drawn again after its first frame", "none (texts drawn a frame on a still screen)",
     "main menu, weapon screen, character selection: " + ", ".join(f"{max(v):.2f}" for v in still),
     all(max(v) == 0 for v in still))
c = bm("two", f"BM_NavMeshBuildMission/{largest}") if largest else None
goal(f"navigation mesh of the largest level (mission {largest}, the slowest to build), 2 cores", "≤ 300 ms", c,
     check(c, lambda n: n[0] <= 300000))
v = play[("two", "loading")]
goal("loading \"Game Play\" beyond its 1 s loading panel, windowed, 2 cores", "≤ 1.5 s", spread(v, secs), med(v) <= 1.5)
c = row("cold start to the main menu, offscreen")
# Before the art the windowed cold start took 4.17-4.20 s with the splash's 4 s in it.
goal("cold start to the main menu, windowed, less the splash's designed 4 s", "grows ≤ 150 ms: ≤ 350 ms (before the art 170–200 ms)",
     c, check(c, lambda n: n[0] <= 350000))
c = row("peak memory, offscreen")
goal("peak memory, windowed, into mission 20", "≤ 250 MiB", c, check(c, lambda n: n[0] <= 250))
c = row("headless frame of mission 20 (8")
goal("headless mission frame (idle)", "≤ 1 ms", c, check(c, lambda n: n[0] <= 1000))
for prefix, limit, label in (("every model and picture", 25, "every model and picture on disk"),
                             ("level art", 20, "all level art on disk"),
                             ("UI pictures and fonts", 8, "UI pictures and fonts on disk")):
    c = row(prefix)
    goal(label, f"≤ {limit} MB", c, check(c, lambda n: n[0] <= limit))
section("goals", "\n".join(["| Measure | Goal | This run | |", "|---|---|---|---|"] + goals))

before, after = read("load.before").split(), read("load.after").split()
mode = "QUICK smoke run (one round, short measures: not figures to publish)" if quick == "1" else f"{rounds} rounds"
section("run", f"One run of `bench/all.sh` ({mode}) at {commit}, started {started}, {took // 60} min {took % 60} s; "
               f"{machine}; load average (1, 5, 15 min) {' '.join(before)} before, {' '.join(after)} after.")

order = ["run", "micro", "goals", "compare", "scaling", "guards", "figures", "sizes", "kit", "effects", "fps", "missions"]
text = dict(sections)
print("# Benchmark figures\n")
for name in order:
    print(f"<!-- bench:{name} -->\n{text[name]}\n<!-- /bench:{name} -->\n")
