#!/usr/bin/env bash
# How our costs grow, as one Markdown table of median [min–max] over ROUNDS rounds: an
# arena frame with 10 / 100 / 1,000 enemies hunting the player, on all cores and pinned to
# two (taskset -c 0,1, as a phone's two big cores), the growth from 100 to 1,000 within
# each round, and destroying 1,000 / 10,000 / 30,000 root objects in one frame.
#   bench/scaling.sh            ROUNDS=N (default 7) sets the rounds.
# The rounds alternate which of the two runs goes first. The arena's enemies stand on a
# ring 50 to 95 m from the player in a sunflower pattern, apart as a mission places them,
# among 64 walls on a 240 m floor (bench/fps_bench.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${ROUNDS:-7}

cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target ss_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
filter='^BM_(ArenaFrameWithHuntingEnemies/.*|DestroyRoots/.*)$'

# BENCH_MIN_TIME=S: each case runs S seconds instead of Google Benchmark's default.
min_time=(${BENCH_MIN_TIME:+--benchmark_min_time=$BENCH_MIN_TIME})
all() { build/release/bench/ss_bench --benchmark_filter="$filter" --benchmark_format=json "${min_time[@]}" >"$work/all.$1.json" 2>/dev/null; }
two() {
  taskset -c 0,1 build/release/bench/ss_bench --benchmark_filter="$filter" --benchmark_format=json "${min_time[@]}" \
    >"$work/two.$1.json" 2>/dev/null
}

for r in $(seq "$rounds"); do
  cut -d' ' -f1 /proc/loadavg >>"$work/load.txt"
  if [ $((r % 2)) -eq 1 ]; then
    all "$r"
    two "$r"
  else
    two "$r"
    all "$r"
  fi
done
cut -d' ' -f1 /proc/loadavg >>"$work/load.txt"

python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
runs = {}  # (side, benchmark) -> [ms, one a round]
for side in ("all", "two"):
    for r in range(1, rounds + 1):
        for b in json.load(open(f"{work}/{side}.{r}.json"))["benchmarks"]:
            name = b["run_name"].split("/iterations")[0]
            runs.setdefault((side, name), []).append(b["real_time"] * to_ms[b["time_unit"]])

def ms(x):
    return f"{x:.3g} ms"

def times(x):
    return f"{x:.1f}×"

def spread(values, fmt=ms):
    return f"{fmt(statistics.median(values))} [{fmt(min(values))}–{fmt(max(values))}]"

arena = "BM_ArenaFrameWithHuntingEnemies"
print(f"Median [min–max] of {rounds} rounds; the growth is taken within each round.\n")
print("| Measure | all cores | 2 cores |")
print("|---|---|---|")
for n in (10, 100, 1000):
    print(f"| arena frame, {n:,} enemies hunting | {spread(runs[('all', f'{arena}/{n}')])} | "
          f"{spread(runs[('two', f'{arena}/{n}')])} |")
growth = {s: [b / a for a, b in zip(runs[(s, f"{arena}/100")], runs[(s, f"{arena}/1000")])] for s in ("all", "two")}
print(f"| growth from 100 to 1,000 enemies | {spread(growth['all'], times)} | {spread(growth['two'], times)} |")
for n in (1000, 10000, 30000):
    print(f"| destroying {n:,} root objects in one frame | {spread(runs[('all', f'BM_DestroyRoots/{n}')])} | "
          f"{spread(runs[('two', f'BM_DestroyRoots/{n}')])} |")
loads = [float(x) for x in open(f"{work}/load.txt")]
print(f"\nLoad average (1 min) {min(loads):.1f}–{max(loads):.1f} over the run.")
PY
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
