#!/usr/bin/env bash
# Installs what is missing, builds the program and the tests and runs the
# whole test suite, $ZIX_JOBS at a time (default: the cores present).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh --tests
source scripts/jobs.sh
bdir="${ZIX_BUILD_DIR:-build}"
cd "$bdir"
ctest --output-on-failure -j "$zix_jobs"
