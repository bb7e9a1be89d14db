#!/bin/sh
# Frames per second of the real game, windowed at 1280x720 through SDL's offscreen driver:
# the main menu, mission 20 (index 19: the most enemies) in play a few seconds after its
# start with its guards on their posts, and the same in combat (a body shot sets every
# guard hunting; the player's health is refilled each second so the fight goes on), each
# measured over SECONDS of real frames. Software GL here, so pin it as the
# target phone would be: taskset -c 0,1 with LP_NUM_THREADS=2 for two cores.
#   bench/game_fps.sh EXECUTABLE [SECONDS] [MISSION_INDEX]
exe=${1:?usage: game_fps.sh EXECUTABLE [SECONDS] [MISSION_INDEX]}
seconds=${2:-8}
mission=${3:-19}
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT

cat >"$d/menu.script" <<END
until-scene "Main Menu"
advance 1
state
render-stats
advance $seconds
state
render-stats
END

cat >"$d/mission.script" <<END
until-scene "Main Menu"
setting UnlockedLevel int 20
call @GameManager GameManager LoadLevel "Level Selection"
until-scene "Level Selection"
call @LevelSelection LevelSelection LevelClick "$mission"
until-scene "Weapon Selection"
click "Canvas/Select Button"
until-scene "Game Play"
advance 19
click "HUD Canvas/Mission Pannel/Box/Start Button"
advance 2.5
click "HUD Canvas/Upgrade Weapon Panel/Box/Close Button"
advance 2
state
render-stats
advance $seconds
state
render-stats
END

{
    sed -n '1,/^advance 2$/p' "$d/mission.script"
    for i in 1 2 3 4 5 6 7 8; do
        echo "player look-at \"Levels/Level $((mission + 1))/Enemies/Enemy $i\""
        echo "player fire"
    done
    echo "state"
    i=0
    while [ $i -lt "$seconds" ]; do
        echo "advance 1"
        echo 'call "Player" PlayerController RefillHealth'
        i=$((i + 1))
    done
    echo "state"
    echo 'expect "Player" PlayerController dead false'
} >"$d/combat.script"

# Texts the font library drew between the two render-stats events, per frame: 0 when static
# text is drawn only in its first frame.
texts() {
    grep '"type":"render-stats"' "$1" | sed -E 's/.*"frames":([0-9]+).*"textsDrawn":([0-9]+).*/\1 \2/' |
        awk 'NR == 1 { f = $1; t = $2 } NR == 2 { printf "%.2f", ($2 - t) / ($1 - f) }'
}

# Frames and unscaled seconds between the two state events, as frames per second.
fps() {
    grep '"type":"state"' "$1" | sed -E 's/.*"frame":([0-9]+),"time":([0-9.]+).*/\1 \2/' |
        awk 'NR == 1 { f = $1; t = $2 } NR == 2 { printf "%.1f", ($1 - f) / ($2 - t) }'
}

for run in menu mission combat; do
    SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$exe" --data-dir "$d/data-$run" --width 1280 --height 720 \
        --script "$d/$run.script" --events "$d/$run.jsonl" 2>"$d/$run.err"
    rc=$?
    if [ $rc -ne 0 ]; then
        grep '"type":"error"' "$d/$run.jsonl" >&2
        tail -n 5 "$d/$run.err" >&2
        exit 1
    fi
    if grep -q '"type":"render-stats"' "$d/$run.jsonl"; then
        printf '%s %s fps, %s texts drawn a frame\n' "$run" "$(fps "$d/$run.jsonl")" "$(texts "$d/$run.jsonl")"
    else
        printf '%s %s fps\n' "$run" "$(fps "$d/$run.jsonl")"
    fi
done
