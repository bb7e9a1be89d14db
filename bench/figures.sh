#!/usr/bin/env bash
# Our engine alone, as a Markdown table: a headless frame of the busiest mission, the
# simulation speed of a whole mission, cold start to the main menu, peak memory headless
# and windowed, and one durable settings write.
#   bench/figures.sh            ROUNDS=N (default 5) sets the rounds; median [min–max] printed.
# Timings come from wall-clock differences of headless runs of the real executable at its
# fixed step (1/60 s) with automation scripts that differ only in their last lines, so
# start-up, loading and shutdown cancel out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${ROUNDS:-5}
windowed_rounds=$((rounds < 3 ? rounds : 3))

if [ ! -x /usr/bin/time ]; then
  ./scripts/install-deps.sh --bench
fi
cmake --preset release >/dev/null
cmake --build --preset release -j 4 >/dev/null
exe=build/release/app/silent-siege

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load0=$(cut -d' ' -f1 /proc/loadavg)

# Mission 20 (index 19) has the most enemies, eight, and the most objects of its kind.
cat >"$work/menu.script" <<'EOF'
until-scene "Main Menu"
EOF
cat >"$work/load.script" <<'EOF'
until-scene "Main Menu"
call @GameManager GameManager LoadLevel "Level Selection"
until-scene "Level Selection"
call @LevelSelection LevelSelection LevelClick "19"
until-scene "Weapon Selection"
click "Canvas/Select Button"
until-scene "Game Play"
EOF
# ... past the mission panel and the weapon suggestion, so the mission runs at time scale 1.
{ cat "$work/load.script"; cat <<'EOF'; } >"$work/start.script"
advance 19
expect @GameManager GameManager levelNo 19
click "HUD Canvas/Mission Pannel/Box/Start Button"
advance 2.5
click "HUD Canvas/Upgrade Weapon Panel/Box/Close Button"
advance 2
expect "Level Manager" Countdown stop false
EOF
frames=6000
{ cat "$work/start.script"; echo "frames $frames"; echo 'expect "Level Manager" Countdown stop false'; } >"$work/frames.script"
# In combat: a body shot sets each of the eight guards hunting the player, whose health
# is refilled every second so the fight goes on; the frames after the shots are timed
# against the shots alone.
{ cat "$work/start.script"
  for i in 1 2 3 4 5 6 7 8; do echo "player look-at \"Levels/Level 20/Enemies/Enemy $i\""; echo "player fire"; done
  echo 'expect "Player" PlayerController dead false'
} >"$work/hunt.script"
{ cat "$work/hunt.script"
  for i in $(seq $((frames / 60))); do echo "frames 60"; echo 'call "Player" PlayerController RefillHealth'; done
  echo 'expect "Player" PlayerController dead false'
  echo 'expect "Level Manager" Countdown stop false'
  echo 'player inspect'
} >"$work/combat.script"
# Settings writes as the game makes them: in mission 20, 1,000 setInt calls through the
# game's store, one a frame, each timed on the frame thread (the automation's settings-burst).
{ cat "$work/start.script"; echo "settings-burst 1000"; } >"$work/burst.script"
cp "$work/burst.script" "$work/burstload.script"
# Left to run out its countdown, to the failed panel.
{ cat "$work/start.script"; cat <<'EOF'; } >"$work/whole.script"
advance 235.5
expect "Level Manager" LevelManager levelFailPannel.active true
state
EOF

# run NAME ROUND [windowed]: plays NAME.script from an empty data directory; appends wall
# nanoseconds to NAME.wall and max RSS (KiB) to NAME.rss, events in NAME.ROUND.jsonl.
run() {
  local name=$1 round=$2 mode=${3:-headless} data="$work/data"
  local script="$work/${name%-windowed}.script" events="$work/$1.$2.jsonl"
  local args=(--data-dir "$data" --script "$script" --events "$events" --seed 1)
  [ "$mode" = headless ] && args=(--headless "${args[@]}")
  rm -rf "$data"
  local t0 t1
  t0=$(date +%s%N)
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null /usr/bin/time -f %M -o "$work/rss" "$exe" "${args[@]}" \
    >/dev/null 2>"$work/$name.stderr" || {
    echo "$name run failed:" >&2
    grep '"type":"error"' "$events" >&2 || tail -n 5 "$work/$name.stderr" >&2
    exit 1
  }
  t1=$(date +%s%N)
  echo $((t1 - t0)) >>"$work/$name.wall"
  cat "$work/rss" >>"$work/$name.rss"
}

# cold_start NAME ROUND [windowed]: nanoseconds from process start until the event stream
# says the splash, then the main menu, is current, appended to NAME.wall as one line. The
# process is not timed to its exit: an offscreen window's teardown first waits for the
# software renderer's queued frames.
cold_start() {
  local name=$1 round=$2 mode=${3:-headless}
  local args=(--data-dir "$work/data" --script "$work/menu.script" --events "$work/$name.$round.jsonl" --seed 1)
  [ "$mode" = headless ] && args=(--headless "${args[@]}")
  rm -rf "$work/data"
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null python3 - "$exe" "${args[@]}" >>"$work/$name.wall" <<'PY'
import os, signal, subprocess, sys, time
events = sys.argv[sys.argv.index("--events") + 1]
t0 = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
seen = []
for scene in (b'"name":"Splash"', b'"name":"Main Menu"'):
    while not (os.path.exists(events) and scene in open(events, "rb").read()):
        if p.poll() is not None:
            sys.exit(f"exited with {p.returncode} before {scene.decode()}")
        time.sleep(0.001)
    seen.append(int((time.monotonic() - t0) * 1e9))
print(*seen)
p.send_signal(signal.SIGKILL)
p.wait()
PY
}

for r in $(seq "$rounds"); do
  cold_start menu "$r"
  for n in load start frames hunt combat whole; do run "$n" "$r"; done
done
# Another writer on the same disk, syncing 4 MiB at a time, for the "with a disk load" rows.
disk_load() {
  while :; do dd if=/dev/zero of="$work/load.bin" bs=64k count=64 conv=fdatasync status=none; done
}
for r in $(seq "$rounds"); do
  run burst "$r"
  disk_load &
  loader=$!
  run burstload "$r"
  kill "$loader"
  wait "$loader" 2>/dev/null || true
done
rm -f "$work/load.bin"
for r in $(seq "$windowed_rounds"); do
  cold_start menu-windowed "$r" windowed
  run start-windowed "$r" windowed
done

build/release/bench/ss_bench --benchmark_filter='^BM_Store(DurableSetInt|BackgroundWriteToDisk)$' \
  --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/store.json" 2>/dev/null
build/release/bench/ss_bench --benchmark_filter='^BM_StoreSetIntTail/' \
  --benchmark_repetitions="$rounds" --benchmark_format=json >"$work/tail.json" 2>/dev/null
tmp=${TMPDIR:-/tmp}
fs=$(df --output=fstype,source "$tmp" | tail -n 1 | awk '{print $1 " on " $2}')

python3 - "$work" "$rounds" "$windowed_rounds" "$frames" "$fs" "$tmp" <<'EOF'
import json, statistics, sys

work, rounds, wrounds, frames, fs, tmp = sys.argv[1:]
frames = int(frames)
med = statistics.median
SPLASH = 4.0  # the splash's designed wait, in seconds

def walls(name, column=-1):
    return [int(x.split()[column]) / 1e9 for x in open(f"{work}/{name}.wall")]

def rss(name):
    return [int(x) / 1024 for x in open(f"{work}/{name}.rss")]

def event_time(name, match, round=1):
    for line in open(f"{work}/{name}.{round}.jsonl"):
        e = json.loads(line)
        if all(e.get(k) == v for k, v in match.items()):
            return e["time"]
    raise SystemExit(f"{name}: no event {match}")

def spread(values, fmt):
    return f"{fmt(med(values))} [{fmt(min(values))}–{fmt(max(values))}]"

us = lambda x: f"{x * 1e6:.0f} µs"
ms = lambda x: f"{x * 1e3:.0f} ms"
mib = lambda x: f"{x:.1f} MiB"

# Every guard must still be hunting at the end of the combat frames.
states = []
for line in open(f"{work}/combat.1.jsonl"):
    e = json.loads(line)
    if e.get("type") == "player":
        states = [x["state"] for x in e["enemies"]]
if not states or any(s != "Hunt" for s in states):
    raise SystemExit(f"combat: not every guard hunting at the end: {states}")

# Paired runs of the same round, so a busy moment hits both sides of a difference.
idle = [(f - s) / frames for f, s in zip(walls("frames"), walls("start"))]
combat = [(c - h) / frames for c, h in zip(walls("combat"), walls("hunt"))]
mission_sim = event_time("whole", {"type": "state"}) - event_time("whole", {"type": "scene", "name": "Game Play"})
mission_wall = [w - l for w, l in zip(walls("whole"), walls("load"))]
menu_at = event_time("menu", {"type": "scene", "name": "Main Menu"})
# Headless, the splash's wait is game time run at the fixed step: it costs only its frames,
# which the figure includes. In a window it is real time: the designed 4 s are taken off.
cold_headless = walls("menu")
cold_windowed = [w - SPLASH for w in walls("menu-windowed")]
first_frame_windowed = walls("menu-windowed", 0)
# One repetition reports no aggregates; then its only run is the figure.
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
def store_median(name):
    b = [b for b in json.load(open(f"{work}/store.json"))["benchmarks"]
         if b["run_name"] == name and b.get("aggregate_name", "median") == "median"][0]
    return b["real_time"] * to_us[b["time_unit"]]
def tail(background, load):
    name = f"BM_StoreSetIntTail/background:{background}/load:{load}/iterations:1"
    runs = [b for b in json.load(open(f"{work}/tail.json"))["benchmarks"] if b["run_name"] == name and "aggregate_name" not in b]
    return " / ".join(spread([b[c] / 1e6 for b in runs], us2) for c in ("p50_us", "p99_us", "max_us"))
def burst(name):
    found = []
    for r in range(1, int(rounds) + 1):
        found += [json.loads(l) for l in open(f"{work}/{name}.{r}.jsonl") if '"settings-burst"' in l]
    if len(found) != int(rounds) or any(e["writes"] != 1000 for e in found):
        raise SystemExit(f"{name}: a burst did not make its 1,000 writes")
    return " / ".join(spread([e[c] / 1e6 for e in found], us2) for c in ("p50_us", "p99_us", "max_us"))
us2 = lambda x: f"{x * 1e6:.1f} µs"

print(f"Median [min–max] of {rounds} rounds ({wrounds} for the windowed runs).\n")
print("| Figure | ours |")
print("|---|---|")
print(f"| headless frame of mission 20 (8 guards, the busiest), guards on their posts ({frames} frames) | {spread(idle, us)} |")
print(f"| headless frame of mission 20, every guard hunting the player ({frames} frames) | {spread(combat, us)} |")
print(f"| simulation speed of mission 20 played to its countdown's end ({mission_sim:.0f} s of game time), simulated s per wall-clock s | {spread([mission_sim / w for w in mission_wall], lambda x: f'{x:.0f}')} |")
print(f"| cold start to the main menu, headless (process start until the main menu is current; the splash's {menu_at:.2f} s of game time run at the fixed step, not waited) | {spread(cold_headless, ms)} |")
print(f"| cold start to the main menu, offscreen window 1280×720 (process start until the main menu is current, less the splash's designed {SPLASH:.0f} s) | {spread(cold_windowed, ms)} |")
print(f"| offscreen window 1280×720: process start until the splash is current (its first frame) | {spread(first_frame_windowed, ms)} |")
print(f"| peak memory, headless, whole mission 20 | {spread(rss('whole'), mib)} |")
print(f"| peak memory, offscreen window 1280×720, into mission 20 | {spread(rss('start-windowed'), mib)} |")
print(f"| settings write in the game: 1,000 setInt calls in mission 20, one a frame, each timed on the frame thread: median / 99th percentile / worst | {burst('burst')} |")
print(f"| the same, with another writer syncing on the disk | {burst('burstload')} |")
print(f"| one durable settings write, until it is on disk (setInt committing with WAL + synchronous=FULL before it returns, {fs}, {tmp}), median of a benchmark | {store_median('BM_StoreDurableSetInt'):.0f} µs |")
print(f"| the same through the game's store: setInt, then the flush that waits for its writer thread's commit | {store_median('BM_StoreBackgroundWriteToDisk'):.0f} µs |")
print(f"| 1,000 setInt in a row each timed, each waiting for its commit: median / 99th percentile / worst | {tail(0, 0)} |")
print(f"| the same, with another writer syncing on the disk | {tail(0, 1)} |")
print(f"| 1,000 setInt in a row each timed, the game's store (commits on its writer thread): median / 99th percentile / worst | {tail(1, 0)} |")
print(f"| the same, with another writer syncing on the disk | {tail(1, 1)} |")
EOF
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); load average (1 min) at the start $load0, at the end $(cut -d' ' -f1 /proc/loadavg)."
