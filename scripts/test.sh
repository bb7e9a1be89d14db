#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            debug build
#   scripts/test.sh asan       address + undefined-behaviour sanitizer build
#   scripts/test.sh release
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
jobs=$(nproc)

./scripts/install-deps.sh
# No display or sound card is needed: everything the tests touch runs headless.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
# Mesa's shader cache writes from a thread of its own that can still be running at exit,
# where the leak checker of the sanitizer build trips over it.
export MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
