#!/bin/sh
# What the shots' effects cost the real game: mission 20 (index 19) in combat, windowed at
# 1280x720 offscreen, measured over SECONDS of real frames twice, with the player holding
# fire (four pistol shots a second: flash, smoke, tracer, case and an impact each) and
# without; the two runs alternate ROUNDS times, as the machine's load drifts.
#   bench/effects_fps.sh EXECUTABLE [SECONDS] [ROUNDS]
# Pin it as game_fps.sh does: taskset -c 0,1 with LP_NUM_THREADS=2 for two cores.
exe=${1:?usage: effects_fps.sh EXECUTABLE [SECONDS] [ROUNDS]}
seconds=${2:-8}
rounds=${3:-2}
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT

script() {  # $1: shots a quarter second, 0 or 1
    cat <<END
until-scene "Main Menu"
setting UnlockedLevel int 20
call @GameManager GameManager LoadLevel "Level Selection"
until-scene "Level Selection"
call @LevelSelection LevelSelection LevelClick "19"
until-scene "Weapon Selection"
click "Canvas/Select Button"
until-scene "Game Play"
advance 19
click "HUD Canvas/Mission Pannel/Box/Start Button"
advance 2.5
click "HUD Canvas/Upgrade Weapon Panel/Box/Close Button"
advance 2
player look-at "Levels/Level 20/Enemies/Enemy 1"
player fire
advance 1
state
END
    i=0
    while [ $i -lt $((seconds * 4)) ]; do
        [ "$1" = 1 ] && echo "player fire"
        echo "advance 0.25"
        [ $((i % 4)) = 3 ] && echo 'call "Player" PlayerController RefillHealth'
        i=$((i + 1))
    done
    echo "state"
}
script 1 >"$d/firing.script"
script 0 >"$d/quiet.script"

fps() {
    grep '"type":"state"' "$1" | sed -E 's/.*"frame":([0-9]+),"time":([0-9.]+).*/\1 \2/' |
        awk 'NR == 1 { f = $1; t = $2 } NR == 2 { printf "%.1f", ($1 - f) / ($2 - t) }'
}

r=0
while [ $r -lt "$rounds" ]; do
    for run in firing quiet; do
        SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$exe" --data-dir "$d/data-$run-$r" --width 1280 --height 720 \
            --script "$d/$run.script" --events "$d/$run.jsonl" 2>"$d/$run.err" || {
            grep '"type":"error"' "$d/$run.jsonl" >&2
            exit 1
        }
        printf '%s %s fps\n' "$run" "$(fps "$d/$run.jsonl")"
    done
    r=$((r + 1))
done
