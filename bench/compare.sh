#!/usr/bin/env bash
# The same three workloads on our engine and on the peer engine (Debian's godot3-server,
# GDScript under bench/peer/), printed as one Markdown table: workload, ours, peer, peer/ours.
#   bench/compare.sh            ROUNDS=N (default 5) sets the repeats; medians are printed.
# Ours: Google Benchmark repetitions of bench/engine_bench.cpp. Peer: one process per
# workload, timed inside GDScript with OS.get_ticks_usec after a warm-up; its frame
# figures are the workload's own cost, the empty-tree frame subtracted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${ROUNDS:-5}

if ! command -v godot3-server >/dev/null 2>&1; then
  ./scripts/install-deps.sh --bench
fi
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target ss_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build/release/bench/ss_bench \
  --benchmark_filter='^BM_(FramePerFrameScripts/10000|FramePendingDelayedCalls/10000|LoadSceneFile/5000|BuildParsedScene/5000)$' \
  --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/ours.json" 2>/dev/null

# The peer prints a lot on a machine with no display; only its PEER lines count.
for w in scripts timer_nodes tree_timers instance_parse instance; do
  timeout 900 godot3-server --path bench/peer -s bench.gd --fixed-fps 1000 -- \
    workload="$w" rounds="$rounds" dir="$work" 2>&1 | grep '^PEER ' >>"$work/peer.txt" || {
    echo "the peer's $w workload printed no figures" >&2
    exit 1
  }
done

python3 - "$work/ours.json" "$work/peer.txt" "$rounds" <<'EOF'
import json, statistics, sys

ours_file, peer_file, rounds = sys.argv[1], sys.argv[2], sys.argv[3]
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
ours = {}
for b in json.load(open(ours_file))["benchmarks"]:
    if b.get("aggregate_name", "median") == "median":  # one repetition reports no aggregates
        ours[b["run_name"]] = b["real_time"] * to_us[b["time_unit"]]

peer = {}
for line in open(peer_file):
    f = dict(kv.split("=", 1) for kv in line.split()[1:])
    peer.setdefault(f["workload"], []).append(float(f["us"]) - float(f["base_us"]))
peer = {w: statistics.median(v) for w, v in peer.items()}

def show(us):
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    return f"{us:.3g} µs" if us >= 1 else f"{us * 1000:.3g} ns"

rows = [
    ("(a) frame, 10,000 objects each running a per-frame script", "BM_FramePerFrameScripts/10000", "scripts"),
    ("(b) frame, 10,000 objects each with a pending timer (peer: Timer nodes)", "BM_FramePendingDelayedCalls/10000", "timer_nodes"),
    ("(b) the same, peer with 10,000 SceneTree timers and no nodes", "BM_FramePendingDelayedCalls/10000", "tree_timers"),
    ("(c) instancing 5,000 objects from their scene file, file parse included", "BM_LoadSceneFile/5000", "instance_parse"),
    ("(c) instancing 5,000 objects, file already parsed", "BM_BuildParsedScene/5000", "instance"),
]
print(f"Medians of {rounds} rounds each.\n")
print("| Workload | ours | peer | peer / ours |")
print("|---|---|---|---|")
for label, b, w in rows:
    o, p = ours[b], peer[w]
    print(f"| {label} | {show(o)} | {show(p)} | {p / o:,.0f}× |" if p / o >= 10 else
          f"| {label} | {show(o)} | {show(p)} | {p / o:.1f}× |")
EOF
echo
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; $(godot3-server --version 2>/dev/null | tail -n 1)"
