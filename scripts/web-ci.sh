#!/usr/bin/env bash
# CI's part for the web build: installs its tools, builds the wasm libraries once per
# machine into $XDG_CACHE_HOME/silent-siege-web/ (cold, about 9 minutes on two cores; after
# that seconds), builds build/web/ and runs the browser test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --web
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
./scripts/web.sh test
