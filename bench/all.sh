#!/usr/bin/env bash
# Every figure the README's benchmark tables show, from one run, into one Markdown file
# (build/bench/figures.md, or OUT=FILE) in the README's order, each table between the
# markers bench/readme_tables.py pastes from:
#   bench/all.sh                ROUNDS=N (default 5) rounds where figures are compared
#   QUICK=1 bench/all.sh        a smoke run of about two minutes: one round, short measures,
#                               two cores only where the script itself does not compare
# The scripts it runs interleave their own rounds (compare.sh, scaling.sh, figures.sh);
# here the windowed frame rates alternate two cores and all cores round by round, and the
# benchmarks of ss_bench alternate the same way. Two cores is `taskset -c 0,1` with
# LP_NUM_THREADS=2, as a phone's two big cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
quick=${QUICK:-0}
if [ "$quick" = 1 ]; then
  rounds=${ROUNDS:-1}
  seconds=${SECONDS_A_MEASURE:-1}
  mission_seconds=1
  missions=${MISSIONS:-19}
  # Each Google Benchmark case runs for a moment instead of its half second.
  export BENCH_MIN_TIME=${BENCH_MIN_TIME:-0.02}
  micro_min_time=$BENCH_MIN_TIME
else
  rounds=${ROUNDS:-5}
  seconds=${SECONDS_A_MEASURE:-3}
  mission_seconds=2
  missions=${MISSIONS:-$(seq -s ' ' 0 19)}
  # A tenth of a second a benchmark case instead of half: the rounds give the spread.
  micro_min_time=${BENCH_MIN_TIME:-0.1}
fi
fps_rounds=$((rounds < 3 ? rounds : 3))
out=${OUT:-build/bench/figures.md}
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --preset release >/dev/null
cmake --build --preset release -j 4 >"$work/build.log" 2>&1 || {
  tail -n 30 "$work/build.log" >&2
  exit 1
}
exe=build/release/app/silent-siege
bench=build/release/bench/ss_bench
started=$(date -u '+%Y-%m-%d %H:%M UTC')
t0=$(date +%s)
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "$(load)" >"$work/load.before"
step() { echo "all.sh: $* ($(($(date +%s) - t0)) s, load $(cut -d' ' -f1 /proc/loadavg))" >&2; }

two() { LP_NUM_THREADS=2 taskset -c 0,1 "$@"; }
# A windowed run once more if it fails (a loaded machine can starve a scripted fight).
again() { "$@" || { echo "all.sh: once more: $*" >&2; "$@"; }; }

# --- the scripts that interleave their own rounds -------------------------------------------
step "compare.sh"
ROUNDS=$rounds bench/compare.sh >"$work/compare.md"
step "scaling.sh"
ROUNDS=$rounds bench/scaling.sh >"$work/scaling.md"
step "figures.sh"
ROUNDS=$rounds bench/figures.sh >"$work/figures.md"

# --- ss_bench: the micro benchmarks, all cores and two, alternating ------------------------
# The arena, destroying roots and the settings writes are scaling.sh's and figures.sh's.
micro='^BM_(FramePerFrameScripts|FramePendingDelayedCalls|FrameWaitingRoutines|FrameResumingRoutines|LoadSceneFile|BuildParsedScene|Nav.*|FixedStepDynamicBoxes|ThousandRaycasts|RenderFrame300Boxes.*|ParticlesStepAtCap|Audio.*|AimAssist.*|AnalyticsEventWhileDelivering|ArenaFrameWithWatchingGuards|ArenaFrameWithHuntingEnemies/1000)(/.*)?$'
grid=build/release/bench/ss_nav_grid_bench  # only where the mesh library is not the grid already
reps=$((rounds < 3 ? rounds : 3))
for r in $(seq "$reps"); do
  step "ss_bench round $r"
  sides=$([ $((r % 2)) = 1 ] && echo "all two" || echo "two all")
  [ "$quick" = 1 ] && sides=two
  for side in $sides; do
    on=()
    [ "$side" = two ] && on=(env LP_NUM_THREADS=2 taskset -c 0,1)
    # Once more if it dies: a crash is shown, not hidden, but one on a loaded machine should
    # not cost the whole run.
    for try in 1 2; do
      "${on[@]}" env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$bench" --benchmark_filter="$micro" \
        --benchmark_format=json --benchmark_min_time="$micro_min_time" >"$work/micro.$side.$r.json" \
        2>"$work/micro.err" && break
      echo "all.sh: ss_bench failed (try $try):" >&2
      tail -n 5 "$work/micro.err" >&2
      [ "$try" = 2 ] && exit 1
    done
    if [ -x "$grid" ]; then
      "${on[@]}" "$grid" --benchmark_format=json --benchmark_min_time="$micro_min_time" \
        >"$work/grid.$side.$r.json" 2>/dev/null
    fi
  done
done

# --- the real game in a window: screens, the load, mission 20, every mission -----------------
for r in $(seq "$fps_rounds"); do
  sides=$([ $((r % 2)) = 1 ] && echo "two all" || echo "all two")
  [ "$quick" = 1 ] && sides=two
  for side in $sides; do
    step "game_fps.sh play, $side cores, round $r"
    if [ "$side" = two ]; then
      RUNS=play again two bench/game_fps.sh "$exe" "$seconds" >"$work/play.$side.$r.txt"
    else
      RUNS=play again bench/game_fps.sh "$exe" "$seconds" >"$work/play.$side.$r.txt"
    fi
  done
done
step "game_fps.sh missions, two cores"
RUNS=missions MISSIONS="$missions" again two bench/game_fps.sh "$exe" "$mission_seconds" >"$work/missions.txt"
for r in $(seq $((fps_rounds < 2 ? fps_rounds : 2))); do
  step "kit_gallery_fps.sh round $r"
  two bench/kit_gallery_fps.sh "$exe" "$seconds" >"$work/kit.two.$r.txt"
  [ "$quick" = 1 ] || bench/kit_gallery_fps.sh "$exe" "$seconds" >"$work/kit.all.$r.txt"
done
bench/sizes.sh >"$work/sizes.md"
echo "$(load)" >"$work/load.after"
step "done"

commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- . ':!build' 2>/dev/null || commit="$commit (with uncommitted changes)"
machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
python3 bench/all_report.py "$work" "$rounds" "$reps" "$fps_rounds" "$seconds" "$mission_seconds" \
  "$commit" "$machine" "$started" "$(($(date +%s) - t0))" "$quick" >"$out"
echo "all.sh: wrote $out" >&2
