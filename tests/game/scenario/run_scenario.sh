#!/bin/sh
# Plays one scenario script through the shipped executable from an empty data directory,
# then reads its event stream: no failed command, no error log line beyond the mission's
# own progress lines, each COUNT:PATTERN given matched by exactly COUNT event lines, and
# for each "order:FIRST then THEN" the first line matching FIRST before the first matching THEN.
#   run_scenario.sh EXECUTABLE SCRIPT [COUNT:PATTERN | "order:FIRST then THEN" ...]
# With SS_SCENARIO_DATA set the run uses (and keeps) that data directory instead, so a
# second run can play on what the first one saved.
exe=$1
script=$2
shift 2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
"$exe" --headless --data-dir "${SS_SCENARIO_DATA:-$d/data}" --script "$script" --events "$d/events.jsonl" 2>"$d/stderr"
rc=$?
if [ $rc -ne 0 ]; then
  grep '"type":"error"' "$d/events.jsonl" >&2
  echo "script exited with $rc" >&2
  exit 1
fi
progress='"message":"(Phase [0-9]+|InMissionActive|New level unlocked [0-9]+|Level Complete|Level Fail|all enemies [0-9]+|HUD Navigation Canvas Found|Player entered|Player exit|hit object is player)"'
if grep '"type":"log"' "$d/events.jsonl" | grep '"level":"error"' | grep -Ev "$progress" >&2; then
  echo "unexpected error log lines above" >&2
  exit 1
fi
first_line() { grep -En "$1" "$d/events.jsonl" | head -n 1 | cut -d: -f1; }
for check in "$@"; do
  want=${check%%:*}
  if [ "$want" = order ]; then
    rest=${check#order:}
    a=$(first_line "${rest%% then *}")
    b=$(first_line "${rest#* then }")
    if [ -z "$a" ] || [ -z "$b" ] || [ "$a" -ge "$b" ]; then
      echo "expected ${rest%% then *} (line ${a:-none}) before ${rest#* then } (line ${b:-none})" >&2
      exit 1
    fi
    continue
  fi
  pattern=${check#*:}
  got=$(grep -Ec "$pattern" "$d/events.jsonl")
  if [ "$got" != "$want" ]; then
    echo "expected $want event lines matching $pattern, got $got" >&2
    exit 1
  fi
done
