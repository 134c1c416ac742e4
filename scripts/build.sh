#!/usr/bin/env bash
# Configures and builds into build/ (or $ZIX_BUILD_DIR) with $ZIX_JOBS jobs
# (default: the cores present).
#   bash scripts/build.sh           the program with its window module and
#                                   support files, nothing else
#   bash scripts/build.sh --tests   everything: tools and test programs too
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bdir="${ZIX_BUILD_DIR:-build}"
if [ "${1:-}" = "--tests" ]; then
  cmake -S . -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIX_TESTS=ON >/dev/null
  cmake --build "$bdir" -j "$zix_jobs"
else
  cmake -S . -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bdir" -j "$zix_jobs" --target zix97
fi
