#!/usr/bin/env bash
# One picture of every shipped model, rendered alike (art/contact_sheet.py), at
# build/art/contact-sheet.png. Needs Blender (installed by install-deps.sh --art).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --art
out=$PWD/build/art/contact-sheet.png
mkdir -p "$(dirname "$out")"
log=$(mktemp)
if ! blender -b --factory-startup --python art/contact_sheet.py -- "$PWD/content/models" "$out" >"$log" 2>&1 ||
  grep -q Traceback "$log"; then
  cat "$log" >&2; rm -f "$log"; echo "contact-sheet.sh: failed" >&2; exit 1
fi
grep -E '^contact sheet' "$log" || true
rm -f "$log"
echo "wrote $out"
