#!/usr/bin/env bash
# Rebuilds the generated art (art/assets.txt) with Blender, headless:
#   scripts/make-art.sh            every asset whose inputs changed
#   scripts/make-art.sh NAME...    only these (still skipped when unchanged)
#   FORCE=1 scripts/make-art.sh    rebuild regardless
# An asset's inputs are its script, the shared kit (kit.py, palette.py), the files its
# script names on a "# uses: FILE..." line and its line in assets.txt; their hash is kept
# in art/stamps/NAME so unchanged assets are skipped even on a fresh clone. The outputs are committed: playing and testing never need Blender.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --art

list=art/assets.txt
mkdir -p art/stamps
wanted=("$@")
known=$(grep -v '^#' "$list" | awk 'NF {print $1}')
for w in "${wanted[@]}"; do
  grep -qx "$w" <<<"$known" || { echo "make-art.sh: no asset '$w' in $list" >&2; exit 2; }
done

built=0 skipped=0
while read -r name script output args; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  if [ ${#wanted[@]} -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then continue; fi
  uses=$(sed -n 's/^# uses: //p' "art/$script")
  # shellcheck disable=SC2086
  stamp=$( { cat "art/$script" art/kit.py art/palette.py; for u in $uses; do cat "art/$u"; done; echo "$name $script $output $args"; } | sha256sum | cut -d' ' -f1)
  if [ "${FORCE:-0}" != 1 ] && [ -f "$output" ] && [ "$(cat "art/stamps/$name" 2>/dev/null)" = "$stamp" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  echo "== $name ($script)"
  log=$(mktemp)
  # shellcheck disable=SC2086
  if ! blender -b --factory-startup --python "art/$script" -- $args "$PWD/$output" >"$log" 2>&1; then
    cat "$log" >&2; rm -f "$log"; echo "make-art.sh: $name failed" >&2; exit 1
  fi
  grep -E '^(wrote|[a-z_0-9]+: [0-9]+ triangles)' "$log" || true
  grep -E 'Traceback|Error:' "$log" | grep -v -i draco >&2 && { rm -f "$log"; echo "make-art.sh: $name failed" >&2; exit 1; }
  rm -f "$log"
  [ -f "$output" ] || { echo "make-art.sh: $name wrote no $output" >&2; exit 1; }
  # A picture ships as a palette; a turntable's frames all sit beside its first.
  case $output in
    */*_turn/00.png) scripts/squeeze-png.sh "$(dirname "$output")"/*.png ;;
    *.png) scripts/squeeze-png.sh "$output" ;;
  esac
  echo "$stamp" >"art/stamps/$name"
  built=$((built + 1))
done <"$list"
echo "make-art.sh: $built built, $skipped unchanged"
