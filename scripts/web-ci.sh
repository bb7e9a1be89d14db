#!/usr/bin/env bash
# CI's part for the web build: installs its tools, builds the wasm libraries once per
# machine into $XDG_CACHE_HOME/silent-siege-web/ (cold, 7.6-8.8 minutes on two cores; after
# that seconds), builds build/web/ (cold, about 5 minutes on two cores) and runs the browser test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --web
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
./scripts/web.sh test
