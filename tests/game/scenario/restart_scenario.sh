#!/bin/sh
# Two scenario scripts, the second run on the data directory the first one left, as a
# player who quits and starts the game again.
#   restart_scenario.sh EXECUTABLE FIRST_SCRIPT SECOND_SCRIPT
here=$(dirname "$0")
data=$(mktemp -d) || exit 1
trap 'rm -rf "$data"' EXIT
SS_SCENARIO_DATA="$data/data" sh "$here/run_scenario.sh" "$1" "$2" || exit 1
SS_SCENARIO_DATA="$data/data" sh "$here/run_scenario.sh" "$1" "$3"
