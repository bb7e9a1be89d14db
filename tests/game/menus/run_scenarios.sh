#!/bin/sh
# Plays scenario scripts one after another through the shipped executable, on one fresh
# data directory (so a later script sees what an earlier one saved, as after a restart).
#   run_scenarios.sh EXECUTABLE SCRIPT[:EXIT[:TEXT]] ...
# EXIT is the run's expected exit status (default 0); each part of TEXT (parts joined
# with '|') must appear in that run's events.
exe=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
n=0
for item in "$@"; do
    n=$((n + 1))
    script=${item%%:*}
    rest=${item#"$script"}
    rest=${rest#:}
    want=${rest%%:*}
    text=${rest#"$want"}
    text=${text#:}
    [ -n "$want" ] || want=0
    "$exe" --headless --data-dir "$dir/data" --script "$script" --events "$dir/run$n.jsonl" 2>"$dir/run$n.err"
    rc=$?
    if [ "$rc" != "$want" ]; then
        echo "$script: exit $rc, expected $want"
        grep '"type":"error"' "$dir/run$n.jsonl"
        tail -5 "$dir/run$n.err"
        exit 1
    fi
    while [ -n "$text" ]; do
        part=${text%%|*}
        text=${text#"$part"}
        text=${text#|}
        if ! grep -qF -- "$part" "$dir/run$n.jsonl"; then
            echo "$script: no event mentions: $part"
            exit 1
        fi
    done
done
