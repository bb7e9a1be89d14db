#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset, clang++-14) and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default 60 s each; targets: scene_file script
# FUZZ_JOBS=N runs N fuzzing processes per target (default 1). Seeds are copied from the
# game's content and scripts at every run; the corpus grows in build/fuzz/corpus/TARGET and
# crashing inputs are kept in build/fuzz/crashes/TARGET/. Exits 1 when a run found a crash.
# Needs clang-14 and libclang-rt-14-dev: scripts/install-deps.sh --fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene_file script)
jobs=${FUZZ_JOBS:-1}

command -v clang++-14 >/dev/null || { echo "fuzz.sh: no clang++-14; run scripts/install-deps.sh --fuzz" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}"

root=$PWD
out=$root/build/fuzz
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT

# Seeds from the real content: scenes small enough to mutate quickly, each template as the
# "Fuzz" template instanced by a one-object scene, and every automation script.
make_seeds() {
    local dir=$out/seeds/$1
    rm -rf "$dir"
    mkdir -p "$dir"
    case $1 in
    scene_file)
        local f i=0
        while IFS= read -r -d '' f; do
            cp "$f" "$dir/scene-$((i++)).json"
        done < <(find content/scenes tests -path '*/scenes/*.json' -size -64k -print0 | sort -z)
        while IFS= read -r -d '' f; do
            { printf '{"objects": [{"template": "Fuzz", "name": "Instance"}]}\n%%%%\n'; cat "$f"; } \
                >"$dir/template-$((i++)).json"
        done < <(find content/templates tests -path '*/templates/*.json' -size -64k -print0 | sort -z)
        ;;
    script)
        local f i=0
        while IFS= read -r -d '' f; do
            cp "$f" "$dir/script-$((i++)).script"
        done < <(find content tests -name '*.script' -print0 | sort -z)
        ;;
    esac
}

options() {
    case $1 in
    scene_file) echo "-dict=$root/fuzz/scene.dict -max_len=65536" ;;
    script) echo "-dict=$root/fuzz/script.dict -max_len=4096" ;;
    esac
}

for t in "${targets[@]}"; do
    bin=$out/fuzz/fuzz_$t
    [ -x "$bin" ] || { echo "fuzz.sh: no target '$t'" >&2; exit 2; }
    make_seeds "$t"
    mkdir -p "$out/corpus/$t" "$out/crashes/$t" "$out/logs/$t"
    parallel=()
    [ "$jobs" -le 1 ] || parallel=(-fork="$jobs" -ignore_crashes=1)
    echo "== $t: ${seconds}s, $jobs process(es)"
    # libFuzzer writes its per-process logs to the working directory.
    # shellcheck disable=SC2046
    (cd "$out/logs/$t" && "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/crashes/$t/" "${parallel[@]}" $(options "$t") "$out/corpus/$t" "$out/seeds/$t") || true
done

dirs=()
for t in "${targets[@]}"; do dirs+=("$out/crashes/$t"); done
found=$(find "${dirs[@]}" -type f -newer "$stamp" | sort)
if [ -n "$found" ]; then
    echo "New crashing inputs:"
    echo "$found"
    exit 1
fi
echo "No new crashes; earlier ones, if any, are in $out/crashes/"
