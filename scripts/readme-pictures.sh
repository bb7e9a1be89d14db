#!/usr/bin/env bash
# The README's pictures, shrunk from the shots the sheet tests keep under the build folder:
# a few missions (start and vantage) and every screen and dialog at 1280x720.
#   scripts/readme-pictures.sh [BUILD]   (default build/debug; run its ctest first:
#   ctest --preset debug -R '_sheet_is_drawn')
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
tool=$build/tests/game/sheets/ss-contact-sheet
shots=$build/sheets
for need in "$tool" "$shots/missions" "$shots/screens-1280x720"; do
  [ -e "$need" ] || { echo "readme-pictures.sh: no $need; build and run the sheet tests first" >&2; exit 1; }
done
args=()
for m in 01 10 12 20; do
  args+=("Mission ${m#0}=$shots/missions/m${m}_start.png")
done
for m in 01 10 12 20; do
  args+=("Mission ${m#0} from above=$shots/missions/m${m}_vantage.png")
done
"$tool" docs/images/missions.png --columns 4 --width 190 "${args[@]}"
args=()
while IFS=$'\t' read -r file label; do
  args+=("$label=$shots/screens-1280x720/$file")
done <"$shots/screens-1280x720/labels.tsv"
"$tool" docs/images/screens.png --columns 8 --width 140 "${args[@]}"
du -ch docs/images/missions.png docs/images/screens.png | tail -1
