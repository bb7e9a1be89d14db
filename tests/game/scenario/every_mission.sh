#!/bin/sh
# Writes the script that starts every mission from the level map and runs it past its
# mission panel; the scenario test around it fails on any error log line that is not one of
# the mission's own progress lines. The way in differs by mission: 0 skips the weapon
# screen, 9 opens with its cut scene.
#   every_mission.sh [MISSIONS]   (default 20)
#   every_mission.sh --way-in M   only the lines from the level map into mission M's scene
way_in() {
  echo "call @LevelSelection LevelSelection LevelClick \"$1\""
  if [ "$1" -eq 9 ]; then
    echo 'until-scene "Starting CutScene"'
    echo 'click "Screen Canvas/Skip Button"'
  fi
  if [ "$1" -ne 0 ]; then
    echo 'until-scene "Weapon Selection"'
    echo 'click "Canvas/Select Button"'
  fi
}
if [ "${1:-}" = --way-in ]; then
  way_in "$2"
  exit 0
fi
missions=${1:-20}
echo 'until-scene "Main Menu"'
m=0
while [ "$m" -lt "$missions" ]; do
  cat <<SCRIPT

# mission $m
call @GameManager GameManager LoadLevel "Level Selection"
until-scene "Level Selection"
SCRIPT
  way_in "$m"
  cat <<SCRIPT
until-scene "Game Play"
advance 19
expect @GameManager GameManager levelNo $m
expect "Level Manager" LevelManager currentLevel $m
expect "Level Manager" LevelManager missionPannel.active true
click "HUD Canvas/Mission Pannel/Box/Start Button"
advance 4
call "Level Manager" LevelManager Home
until-scene "Main Menu"
SCRIPT
  m=$((m + 1))
done
