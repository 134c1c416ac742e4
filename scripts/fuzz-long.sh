#!/usr/bin/env bash
# A long fuzzing run: each fuzz target of a sanitizer build (the build that
# scripts/test-sanitized.sh makes, -DZIX_FUZZ=ON) tries N inputs, one target
# after the other, its inputs shared among W libFuzzer jobs at low priority.
# New inputs go to OUT/corpus_<target> (the committed seeds stay as they
# are); each target's jobs log to OUT/<target>/fuzz-<job>.log, and a summary
# line per target (inputs tried, findings) is appended to OUT/summary.txt.
# A crash, sanitizer report, leak or time-out leaves its input in
# OUT/<target>/ (crash-*, leak-*, timeout-*, oom-*).
#
#   scripts/fuzz-long.sh [-b build-san] [-n 1000000] [-w workers] [-o /tmp/fuzz-long] [target ...]
#
# Targets are named without "fuzz_" (reflections, lsq, ...); all targets of
# the build when none is named. Workers default to half the cores (at least
# 1); the whole-job targets run with a 60 s time-out per input.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bdir="$root/build-san"
runs=1000000
workers=$(( $(nproc) / 2 ))
out=/tmp/fuzz-long
while getopts "b:n:w:o:" opt; do
  case "$opt" in
    b) bdir="$(cd "$OPTARG" && pwd)" ;;
    n) runs="$OPTARG" ;;
    w) workers="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "$workers" -ge 1 ] || workers=1
bin="$bdir/bin"
[ -x "$bin/fuzz_job_reader" ] || { echo "no fuzz targets in $bin (configure with -DZIX_FUZZ=ON)" >&2; exit 2; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The whole-job targets start from the prepared structure file of the build.
if [ ! -s "$bdir/tests/fuzz/prepared.bin" ]; then
  (cd "$bdir/tests/fuzz" && nice -n 19 "$bin/fuzz_job_reader" -runs=1 >/dev/null 2>&1)
fi

for t in "${targets[@]}"; do
  exe="$bin/fuzz_$t"
  [ -x "$exe" ] || { echo "no target fuzz_$t" >&2; exit 2; }
  maxlen=4096
  timeout=10
  case "$t" in
    structure_file) maxlen=65536 ;;
    support_files) maxlen=16384; timeout=60 ;;
    reflections|scattering_file|spacegroup_file|directives) ;;
    *) timeout=60 ;;
  esac
  mkdir -p "$out/$t" "$out/corpus_$t"
  per=$(( (runs + workers - 1) / workers ))
  start=$(date +%s)
  # Each job tries its share of the inputs; -fork is not used, so that a
  # finding stops only its own job.
  (cd "$out/$t" && nice -n 19 "$exe" -runs="$per" -jobs="$workers" -workers="$workers" \
      -max_len="$maxlen" -timeout="$timeout" -rss_limit_mb=2048 -artifact_prefix="$out/$t/" \
      "$out/corpus_$t" "$root/tests/fuzz/corpus/$t" >/dev/null 2>&1) || true
  tried=0
  for log in "$out/$t"/fuzz-*.log; do
    [ -f "$log" ] || continue
    n=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
    tried=$(( tried + ${n:-0} ))
  done
  findings=$(find "$out/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  echo "$t: $tried inputs in $(( $(date +%s) - start )) s, findings $findings" | tee -a "$out/summary.txt"
done
