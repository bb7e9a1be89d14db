#!/usr/bin/env bash
# Fails when a C++ file is not in the style of .clang-format (clang-format 14, Debian's).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --style=file --dry-run --Werror
