#!/usr/bin/env bash
# The browser test of the web build (tests/web/browser_test.mjs) in Debian's chromium,
# headless, through puppeteer-core from npm (which downloads no browser).
#   scripts/web-test.sh     expects build/web/ (scripts/web.sh builds it; `scripts/web.sh test` does both)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  # The puppeteer-core package alone: its browser download is for puppeteer, not -core.
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node --test --test-reporter=spec tests/web/browser_test.mjs
