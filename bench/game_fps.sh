#!/usr/bin/env bash
# Frames per second of the real game, windowed at 1280x720 through SDL's offscreen driver,
# each measured over SECONDS of real frames, with the texts the font library drew a frame
# (static text is drawn once, so a still screen should draw none).
#   bench/game_fps.sh EXECUTABLE [SECONDS] [MISSION_INDEX]
# RUNS picks what is measured, in one process each ("play" and "missions"):
#   play      the main menu, the character selection, the weapon screen, the load of
#             "Game Play" past its 1 s loading panel, mission MISSION_INDEX (default 19,
#             mission 20: the most enemies) with its guards on their posts, the same in
#             combat (a body shot sets every guard hunting; the player's health is refilled
#             each second), then in combat with the player firing four shots a second.
#   missions  every mission in MISSIONS (indices, default 0 to 19) a moment after its start,
#             its guards on their posts, one after another from the level map.
# RENDER_SCALE, when set, is passed as --render-scale (else the game's default for this GL).
# Output, one line a measure: "NAME FPS fps, TEXTS texts drawn a frame" or, for the load,
# "loading SECONDS s past the panel". Software GL here, so pin it as the target phone
# would be: taskset -c 0,1 with LP_NUM_THREADS=2 for two cores.
set -euo pipefail
exe=${1:?usage: game_fps.sh EXECUTABLE [SECONDS] [MISSION_INDEX]}
seconds=${2:-8}
mission=${3:-19}
runs=${RUNS:-play}
missions=${MISSIONS:-$(seq -s ' ' 0 19)}
case $mission in 0 | 9)
  # The play run measures the weapon screen on the way in, which these two skip.
  echo "game_fps.sh: mission index $mission has no weapon screen before it; pick another" >&2
  exit 2
  ;;
esac
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT

# One measure: a render-stats event at each end; fps and texts come from the pair.
measure() { printf 'render-stats\nadvance %s\nrender-stats\n' "$1"; }

# The tutorials are marked seen so each mission's panel comes after its usual delay.
into_level_map() {
  cat <<'END'
setting UnlockedLevel int 20
setting FTU int 2
setting MineFTU int 2
setting LaserFTU int 2
call @GameManager GameManager LoadLevel "Level Selection"
until-scene "Level Selection"
END
}

# Seconds from a mission's start until its mission panel (game/mission/level_start.cpp),
# and whether the gun suggestion follows it (the starting gun is suggested an upgrade from
# mission 5 on, except in mission 18).
panel_delay() {
  case $1 in 5 | 15) echo 18 ;; 11) echo 9.6 ;; *) echo 2 ;; esac
}
suggests() { [ "$1" -gt 3 ] && [ "$1" -ne 17 ]; }

start_mission() {  # $1: index; from the level map to the mission running at time scale 1
  local m=$1
  # Mission 1 skips the weapon screen; mission 10 opens with its cut scene, skipped.
  sh "$(dirname "$0")/../tests/game/scenario/every_mission.sh" --way-in "$m"
  echo 'until-scene "Game Play"'
  echo "advance $(panel_delay "$m")"
  echo 'advance 0.5'
  echo 'click "HUD Canvas/Mission Pannel/Box/Start Button"'
  # The suggestion comes 2 s into the mission and stops its time until closed.
  if suggests "$m"; then
    echo 'advance 2.1'
    echo 'click "HUD Canvas/Upgrade Weapon Panel/Box/Close Button"'
  fi
  echo 'advance 0.3'
}

{
  echo 'until-scene "Main Menu"'
  echo 'advance 1'
  echo '# menu'
  measure "$seconds"
  echo 'click "Canvas/Character Button"'
  echo 'until-scene "Character Selection"'
  echo 'advance 1'
  echo '# character'
  measure "$seconds"
  into_level_map
  echo "call @LevelSelection LevelSelection LevelClick \"$mission\""
  echo 'until-scene "Weapon Selection"'
  echo 'advance 1'
  echo '# weapon'
  measure "$seconds"
  # The load: from the tap that asks for the mission to its first frame drawn.
  echo 'state'
  echo 'click "Canvas/Select Button"'
  echo 'until-scene "Game Play"'
  echo 'frames 1'
  echo 'state'
  echo "advance $(panel_delay "$mission")"
  echo 'advance 0.5'
  echo 'click "HUD Canvas/Mission Pannel/Box/Start Button"'
  if suggests "$mission"; then
    echo 'advance 2.5'
    echo 'click "HUD Canvas/Upgrade Weapon Panel/Box/Close Button"'
  fi
  echo 'advance 2'
  echo '# mission'
  measure "$seconds"
  # The health is refilled after every shot and quarter second: at a low frame rate eight
  # hunting guards get many shots into one long frame.
  for i in 1 2 3 4 5 6 7 8; do
    echo "player look-at \"Levels/Level $((mission + 1))/Enemies/Enemy $i\""
    echo 'player fire'
    echo 'call "Player" PlayerController RefillHealth'
  done
  echo 'advance 1'
  echo 'call "Player" PlayerController RefillHealth'
  # In combat: quiet, then firing four shots a second.
  for fire in 0 1; do
    echo 'render-stats'
    for ((q = 0; q < seconds * 4; ++q)); do
      [ $fire = 1 ] && echo 'player fire'
      echo 'advance 0.25'
      echo 'call "Player" PlayerController RefillHealth'
    done
    echo 'render-stats'
  done
  echo 'expect "Player" PlayerController dead false'
} >"$d/play.script"
play_names="menu character weapon mission combat firing"

{
  echo 'until-scene "Main Menu"'
  into_level_map
  for m in $missions; do
    start_mission "$m"
    measure "$seconds"
    echo 'call @GameManager GameManager LoadLevel "Level Selection"'
    echo 'until-scene "Level Selection"'
  done
} >"$d/missions.script"
missions_names=$(for m in $missions; do printf 'mission-%d ' $((m + 1)); done)

for run in $runs; do
  case $run in
    play) names=$play_names ;;
    missions) names=$missions_names ;;
    *)
      echo "game_fps.sh: unknown run '$run' (play, missions)" >&2
      exit 2
      ;;
  esac
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$exe" --data-dir "$d/data-$run" --width 1280 --height 720 \
    ${RENDER_SCALE:+--render-scale "$RENDER_SCALE"} --script "$d/$run.script" --events "$d/$run.jsonl" 2>"$d/$run.err" || {
    grep '"type":"error"' "$d/$run.jsonl" >&2 || tail -n 5 "$d/$run.err" >&2
    exit 1
  }
  # Pairs of render-stats events are the measures, in script order; the pair of state
  # events, when there is one, is the load less the panel's designed second.
  python3 - "$d/$run.jsonl" $names <<'PY'
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
names = sys.argv[2:]
stats = [e for e in events if e.get("type") == "render-stats"]
if len(stats) != 2 * len(names):
    sys.exit(f"game_fps.sh: {len(stats)} render-stats events for {len(names)} measures")
for name, a, b in zip(names, stats[0::2], stats[1::2]):
    frames = b["frames"] - a["frames"]
    print(f"{name} {frames / (b['time'] - a['time']):.1f} fps, {(b['textsDrawn'] - a['textsDrawn']) / frames:.2f} texts drawn a frame")
states = [e for e in events if e.get("type") == "state"]
if len(states) == 2:
    print(f"loading {states[1]['time'] - states[0]['time'] - 1.0:.3f} s past the panel")
PY
done
