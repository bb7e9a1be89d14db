#!/usr/bin/env bash
# The level map's chapter cards: each district's scene (tools/gen_chapter_cards.py: one of
# its missions as laid out, in its own light) photographed by the game itself, offscreen,
# at the card's size, into content/pictures/chapters/. Run it after a layout or the kit
# changes; the pictures are committed like the rest of the art.
#   scripts/make-chapter-cards.sh [EXECUTABLE]   (default build/debug/app/silent-siege)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/debug/app/silent-siege}
[ -x "$exe" ] || { echo "make-chapter-cards.sh: no $exe; build the game first" >&2; exit 1; }
python3 tools/gen_chapter_cards.py
out=$PWD/content/pictures/chapters
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for chapter in 1 2; do
  # Half a second lets the first frames settle (the guards' idle pose, the sky).
  printf 'advance 0.5\nscreenshot %s\nquit\n' "$out/chapter$chapter.png" >"$work/card.script"
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$exe" --width 384 --height 264 --scene "Chapter Card $chapter" \
    --data-dir "$work/data" --script "$work/card.script" --events "$work/events.txt" --seed 1 >/dev/null 2>"$work/log.txt" || {
    cat "$work/log.txt" "$work/events.txt" >&2; echo "make-chapter-cards.sh: chapter $chapter failed" >&2; exit 1
  }
  if grep -q '"level":"error"' "$work/events.txt"; then
    grep '"level":"error"' "$work/events.txt" >&2; echo "make-chapter-cards.sh: chapter $chapter logged errors" >&2; exit 1
  fi
  echo "wrote $out/chapter$chapter.png"
done
