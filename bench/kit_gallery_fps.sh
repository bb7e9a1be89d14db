#!/bin/sh
# Frames per second of the level kit's gallery (every piece in view at once, the sky
# graded, fog, the scene's sun and a blob shadow), windowed at 1280x720 through SDL's
# offscreen driver, in each district's light, over SECONDS of real frames. Run it pinned
# as the target phone would be: taskset -c 0,1 with LP_NUM_THREADS=2 for two cores.
#   bench/kit_gallery_fps.sh EXECUTABLE [SECONDS]
exe=${1:?usage: kit_gallery_fps.sh EXECUTABLE [SECONDS]}
seconds=${2:-8}
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT

cat >"$d/gallery.script" <<END
advance 1
state
advance $seconds
state
END

# Frames and unscaled seconds between the two state events, as frames per second.
fps() {
    grep '"type":"state"' "$1" | sed -E 's/.*"frame":([0-9]+),"time":([0-9.]+).*/\1 \2/' |
        awk 'NR == 1 { f = $1; t = $2 } NR == 2 { printf "%.1f fps, %.2f ms a frame", ($1 - f) / ($2 - t), 1000 * ($2 - t) / ($1 - f) }'
}

for district in Harbour Mountain; do
    SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$exe" --data-dir "$d/data-$district" --width 1280 --height 720 \
        --scene "Kit Gallery $district" --script "$d/gallery.script" --events "$d/$district.jsonl" 2>"$d/$district.err"
    rc=$?
    if [ $rc -ne 0 ]; then
        grep '"type":"error"' "$d/$district.jsonl" >&2
        tail -n 5 "$d/$district.err" >&2
        exit 1
    fi
    printf '%s %s\n' "$district" "$(fps "$d/$district.jsonl")"
done
