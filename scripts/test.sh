#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bdir="${ZIX_BUILD_DIR:-build}"
cd "$bdir"
ctest --output-on-failure -j "$(nproc)"
