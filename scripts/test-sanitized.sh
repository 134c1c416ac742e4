#!/usr/bin/env bash
# Builds with clang's address and undefined-behaviour sanitizers (any report
# fails the test that raised it; leaks are checked) plus the fuzz targets, and
# runs the whole suite there, the fuzz targets briefly included.
#   ZIX_FUZZ_RUNS=N   inputs per fuzz target in the test run (default 20000)
#   ZIX_JOBS=N        parallel jobs of the build and the tests (default: the
#                     cores present)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/setup.sh
bdir="${ZIX_SAN_BUILD_DIR:-build-san}"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIX_FUZZ=ON \
  -DZIX_FUZZ_RUNS="${ZIX_FUZZ_RUNS:-20000}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$bdir" -j "$zix_jobs"
supp="$(pwd)/scripts/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$bdir"
ctest --output-on-failure -j "$zix_jobs" -E '^XvfbSmoke'
# The real-window tests: SDL unloads the X and GL driver libraries before the
# process ends, so the few blocks they keep can no longer be named by library
# (and so not suppressed); these tests run without the leak check.
ASAN_OPTIONS="detect_leaks=0:strict_string_checks=1" ctest --output-on-failure -R '^XvfbSmoke'

