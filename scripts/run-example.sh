#!/usr/bin/env bash
# Installs what is missing, builds and runs the shipped example job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bdir="${ZIX_BUILD_DIR:-build}"
work="$bdir/example-run"
rm -rf "$work"; mkdir -p "$work"
cp examples/* "$work"/
cd "$work"
status=0
"../bin/zix97" example.zix || status=$?
echo "Listing: $(pwd)/example.out"
exit $status
