#!/usr/bin/env bash
# Configures and builds into build/ (or $ZIX_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bdir="${ZIX_BUILD_DIR:-build}"
cmake -S . -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bdir" -j "$(nproc)"
