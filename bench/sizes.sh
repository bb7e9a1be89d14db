#!/bin/sh
# What the game ships on disk, as one Markdown table in MB (10^6 bytes): every model and
# picture, the level art (the kit's models and the mission layouts) and what the UI draws
# (the pictures and the three installed fonts the text cache opens).
#   bench/sizes.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bytes() { find "$@" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1e6 }'; }
# The fonts are where the renderer's text cache looks for them.
fonts=$(grep -o '"/usr/share/fonts/[^"]*"' engine/render/text_cache.hpp | tr -d '"')
models=$(bytes content/models)
pictures=$(bytes content/pictures)
kit=$(bytes content/models/kit)
layouts=$(bytes content/levels)
font_bytes=$(bytes $fonts)
echo "| What | on disk | limit |"
echo "|---|---|---|"
echo "| every model and picture (\`content/models/\` $(mb "$models"), \`content/pictures/\` $(mb "$pictures")) | $(mb $((models + pictures))) | 25 MB |"
echo "| level art (the kit \`content/models/kit/\` $(mb "$kit"), the layouts \`content/levels/\` $(mb "$layouts")) | $(mb $((kit + layouts))) | 20 MB |"
echo "| UI pictures and fonts (\`content/pictures/\` $(mb "$pictures"), $(echo "$fonts" | wc -l) fonts $(mb "$font_bytes")) | $(mb $((pictures + font_bytes))) | 8 MB |"
