#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it.
# Arguments go to the game, e.g. scripts/play.sh --headless --seconds 10
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target silent-siege
exec ./build/release/app/silent-siege "$@"
