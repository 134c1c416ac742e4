#!/usr/bin/env bash
# Installs what is missing, builds the program (no tests) and runs a shipped
# job of examples/ in a copy of that folder (build/example-run):
#   bash scripts/run-example.sh          examples/example.zix
#   bash scripts/run-example.sh solve    examples/solve.zix
set -euo pipefail
cd "$(dirname "$0")/.."
job="${1:-example}"
job="${job%.zix}"
if [ ! -f "examples/$job.zix" ]; then
  echo "No shipped job examples/$job.zix" >&2
  exit 2
fi
bash scripts/setup.sh
bash scripts/build.sh
bdir="${ZIX_BUILD_DIR:-build}"
work="$bdir/example-run"
rm -rf "$work"; mkdir -p "$work"
cp examples/* "$work"/
cd "$work"
status=0
"../bin/zix97" "$job.zix" || status=$?
echo "Listing: $(pwd)/$job.out"
exit $status
