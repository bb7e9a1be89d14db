#!/usr/bin/env bash
# The same workloads on our engine and on the peer engine (Debian's godot3-server,
# GDScript under bench/peer/), as one Markdown table: workload, ours, peer, peer/ours, each
# the median [min–max] of ROUNDS rounds, and the load average over the run.
#   bench/compare.sh            ROUNDS=N (default 7) sets the rounds; BENCH_MIN_TIME=S shortens ours.
# The rounds interleave the two engines and alternate which goes first, so a busy moment
# of the machine falls on both sides alike; the ratio is taken within each round.
# Ours: one Google Benchmark run of bench/engine_bench.cpp a round. Peer: one process per
# workload a round, timed inside GDScript with OS.get_ticks_usec after a warm-up; its frame
# figures are the workload's own cost, the empty-tree frame subtracted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${ROUNDS:-7}

if ! command -v godot3-server >/dev/null 2>&1; then
  ./scripts/install-deps.sh --bench
fi
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target ss_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours() {
  build/release/bench/ss_bench \
    --benchmark_filter='^BM_(FramePerFrameScripts/10000|FramePendingDelayedCalls/10000|LoadSceneFile/5000|BuildParsedScene/5000)$' \
    --benchmark_format=json ${BENCH_MIN_TIME:+--benchmark_min_time=$BENCH_MIN_TIME} >"$work/ours.$1.json" 2>/dev/null
}

# The peer prints a lot on a machine with no display; only its PEER lines count.
peer() {
  local w
  for w in scripts timer_nodes tree_timers instance_parse instance; do
    timeout 900 godot3-server --path bench/peer -s bench.gd --fixed-fps 1000 -- \
      workload="$w" rounds=1 dir="$work" 2>&1 | grep '^PEER ' | sed "s/^PEER /PEER round=$1 /; s/ round=0//" >>"$work/peer.txt" || {
      echo "the peer's $w workload printed no figures" >&2
      exit 1
    }
  done
}

for r in $(seq "$rounds"); do
  cut -d' ' -f1 /proc/loadavg >>"$work/load.txt"
  if [ $((r % 2)) -eq 1 ]; then
    ours "$r"
    peer "$r"
  else
    peer "$r"
    ours "$r"
  fi
done
cut -d' ' -f1 /proc/loadavg >>"$work/load.txt"

python3 - "$work" "$rounds" <<'EOF'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
ours = {}  # benchmark -> round -> µs
for r in range(1, rounds + 1):
    for b in json.load(open(f"{work}/ours.{r}.json"))["benchmarks"]:
        ours.setdefault(b["run_name"], {})[r] = b["real_time"] * to_us[b["time_unit"]]
peer = {}  # workload -> round -> µs
for line in open(f"{work}/peer.txt"):
    f = dict(kv.split("=", 1) for kv in line.split()[1:])
    peer.setdefault(f["workload"], {})[int(f["round"])] = float(f["us"]) - float(f["base_us"])

def show(us):
    if us >= 1000:
        return f"{us / 1000:.3g} ms"
    return f"{us:.3g} µs" if us >= 1 else f"{us * 1000:.3g} ns"

def ratio(x):
    return f"{x:,.0f}×" if x >= 10 else f"{x:.1f}×"

def spread(values, fmt):
    return f"{fmt(statistics.median(values))} [{fmt(min(values))}–{fmt(max(values))}]"

rows = [
    ("(a) frame, 10,000 objects each running a per-frame script", "BM_FramePerFrameScripts/10000", "scripts"),
    ("(b) frame, 10,000 objects each with a pending timer (peer: Timer nodes)", "BM_FramePendingDelayedCalls/10000", "timer_nodes"),
    ("(b) the same, peer with 10,000 SceneTree timers and no nodes", "BM_FramePendingDelayedCalls/10000", "tree_timers"),
    ("(c) instancing 5,000 objects from their scene file, file parse included", "BM_LoadSceneFile/5000", "instance_parse"),
    ("(c) instancing 5,000 objects, file already parsed", "BM_BuildParsedScene/5000", "instance"),
]
print(f"Median [min–max] of {rounds} interleaved rounds; the ratio is taken within each round.\n")
print("| Workload | ours | peer | peer / ours |")
print("|---|---|---|---|")
for label, b, w in rows:
    o = [ours[b][r] for r in range(1, rounds + 1)]
    p = [peer[w][r] for r in range(1, rounds + 1)]
    q = [peer[w][r] / ours[b][r] for r in range(1, rounds + 1)]
    print(f"| {label} | {spread(o, show)} | {spread(p, show)} | {spread(q, ratio)} |")
loads = [float(x) for x in open(f"{work}/load.txt")]
print(f"\nLoad average (1 min) {min(loads):.1f}–{max(loads):.1f} over the run.")
EOF
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
