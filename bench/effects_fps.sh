#!/bin/sh
# What the shots' effects cost the real game: mission 20 in combat, windowed at 1280x720
# offscreen, with the player firing four pistol shots a second (flash, smoke, tracer, case
# and an impact each) and without, ROUNDS times over SECONDS of real frames each. The
# frames are bench/game_fps.sh's, whose play run measures both, one after the other.
#   bench/effects_fps.sh EXECUTABLE [SECONDS] [ROUNDS]
# Pin it as game_fps.sh does: taskset -c 0,1 with LP_NUM_THREADS=2 for two cores.
exe=${1:?usage: effects_fps.sh EXECUTABLE [SECONDS] [ROUNDS]}
seconds=${2:-8}
rounds=${3:-2}
r=0
while [ $r -lt "$rounds" ]; do
    RUNS=play "$(dirname "$0")/game_fps.sh" "$exe" "$seconds" 19 >"${TMPDIR:-/tmp}/effects_fps.$$" || exit 1
    sed -n 's/^firing \([0-9.]*\) fps.*/firing \1 fps/p; s/^combat \([0-9.]*\) fps.*/quiet \1 fps/p' \
        "${TMPDIR:-/tmp}/effects_fps.$$"
    rm -f "${TMPDIR:-/tmp}/effects_fps.$$"
    r=$((r + 1))
done
