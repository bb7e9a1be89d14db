#!/usr/bin/env bash
# Pictures the game ships are shrunk to 8-bit palettes (pngquant, from Debian): a render of
# flat low-poly colours loses nothing a player can see and weighs a fifth to a tenth.
# In place; a picture that would not shrink, or would lose too much, is left as it is.
#   scripts/squeeze-png.sh FILE.png...
set -euo pipefail
cd "$(dirname "$0")/.."
command -v pngquant >/dev/null || ./scripts/install-deps.sh --pictures
for f in "$@"; do
  rc=0
  pngquant --quality 80-98 --speed 1 --strip --skip-if-larger --force --ext .png -- "$f" || rc=$?
  # 98: it would grow; 99: the quality floor was not reached. Both keep the original.
  case $rc in 0 | 98 | 99) ;; *) echo "squeeze-png.sh: pngquant failed on $f ($rc)" >&2; exit 1 ;; esac
done
