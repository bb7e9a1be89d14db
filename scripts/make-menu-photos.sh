#!/usr/bin/env bash
# The menus' photographs: the level map's chapter cards and the menus' backdrop, each a scene
# of tools/gen_menu_photos.py (one mission as laid out, in its own light) photographed by the
# game itself, offscreen, at the picture's size, into content/pictures/photos/. Run it after
# a layout or the kit changes; the pictures are committed like the rest of the art.
#   scripts/make-menu-photos.sh [EXECUTABLE]   (default build/debug/app/silent-siege)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/debug/app/silent-siege}
[ -x "$exe" ] || { echo "make-menu-photos.sh: no $exe; build the game first" >&2; exit 1; }
python3 tools/gen_menu_photos.py
out=$PWD/content/pictures/photos
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Scene, picture, width, height.
while IFS=, read -r scene file width height; do
  # Half a second lets the first frames settle (the guards' idle pose, the sky).
  printf 'advance 0.5\nscreenshot %s\nquit\n' "$out/$file" >"$work/photo.script"
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$exe" --width "$width" --height "$height" --scene "$scene" \
    --data-dir "$work/data" --script "$work/photo.script" --events "$work/events.txt" --seed 1 >/dev/null 2>"$work/log.txt" || {
    cat "$work/log.txt" "$work/events.txt" >&2; echo "make-menu-photos.sh: '$scene' failed" >&2; exit 1
  }
  if grep -q '"level":"error"' "$work/events.txt"; then
    grep '"level":"error"' "$work/events.txt" >&2; echo "make-menu-photos.sh: '$scene' logged errors" >&2; exit 1
  fi
  scripts/squeeze-png.sh "$out/$file"
  echo "wrote $out/$file"
done <<'END'
Chapter Card 1,chapter1.png,384,264
Chapter Card 2,chapter2.png,384,264
Menu Backdrop,backdrop.png,1280,800
END
