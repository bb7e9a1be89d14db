#!/bin/sh
# Plays the layout script headless on a screen of W x H pixels (with SAFE, the safe-area
# insets L,T,R,B) from an empty data directory: no failed command, every layout-check ran,
# and none found a problem (each is printed).
#   check_layout.sh EXECUTABLE SCRIPT W H [SAFE]
exe=$1
script=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
set -- --headless --width "$3" --height "$4" ${5:+--safe-area "$5"}
"$exe" "$@" --data-dir "$d/data" --script "$script" --events "$d/events.jsonl" 2>"$d/stderr"
rc=$?
if [ $rc -ne 0 ]; then
  grep '"type":"error"' "$d/events.jsonl" >&2
  echo "script exited with $rc" >&2
  exit 1
fi
want=$(grep -c '^layout-check' "$script")
got=$(grep -c '"type":"layout"' "$d/events.jsonl")
if [ "$got" != "$want" ]; then
  echo "expected $want layout checks, got $got" >&2
  exit 1
fi
if grep '"type":"layout"' "$d/events.jsonl" | grep -v '"problems":\[\]' >&2; then
  echo "layout problems above" >&2
  exit 1
fi
