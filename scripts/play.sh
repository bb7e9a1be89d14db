#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it.
# Arguments go to the game, e.g. scripts/play.sh --headless --seconds 10
# A windowed game prints the log's lines only; add --events FILE for the event stream.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target silent-siege
exec ./build/release/app/silent-siege "$@"
