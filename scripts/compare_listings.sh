#!/usr/bin/env bash
# Runs the default job (data section, then %continue) on the shipped example
# and the three measured data sets with two builds of zix97 and compares the
# listings with clock times and dates blanked.
#   scripts/compare_listings.sh OLD_EXE NEW_EXE [WORKDIR]
# Exit status 0 when every listing is identical apart from the times.
set -uo pipefail
old="$1"; new="$2"
work="${3:-$(mktemp -d /tmp/zixcompare.XXXXXX)}"
root="$(cd "$(dirname "$0")/.." && pwd)"
data="${ZIX_TESTDATA_DIR:-$root/../shared/testdata}"
sets=(
  "example|$root/examples/example.hkl|7.9754 10.7302 14.8455 90 101.547 90|p 21/c|c 60 h 60 n 4 o 8"
  "sucrose|$data/sucrose_p21/sucrose.hkl|7.7160 8.6638 10.8118 90 102.982 90|p 21|c 24 h 44 o 22"
  "thpp|$data/thpp_p21n/thpp.hkl|6.9196 14.5749 9.7248 90 90.637 90|p 21/n|c 40 h 40 f 8 n 16"
  "ru|$data/ru_p21c/05srv085.hkl|14.264 12.143 19.665 90 99.335 90|p 21/c|c 156 h 188 n 4 o 4 p 8 ru 4"
)
# Clock times, dates and the folder of the executable (support files) blanked.
blank() {
  sed -E -e "s#$(dirname "$2")#EXEDIR#g" \
    -e 's#[0-9 ]?[0-9]: ?[0-9]?[0-9](: ?[0-9]?[0-9])?|[0-9][0-9]/[0-9][0-9]/[0-9]{4}#\##g' "$1"
}
status=0
for s in "${sets[@]}"; do
  IFS='|' read -r name hkl cell spac cont <<<"$s"
  if [ ! -f "$hkl" ]; then echo "$name: no data, skipped"; continue; fi
  for side in old new; do
    d="$work/$name-$side"; rm -rf "$d"; mkdir -p "$d"
    printf '%%structure s\n%%initialize\n%%job %s\n%%data\ncell %s\nspac %s\ncont %s\nfosq\nrefl %s\n%%continue\n' \
      "$name" "$cell" "$spac" "$cont" "$hkl" >"$d/s.zix"
    exe=$old; [ $side = new ] && exe=$new
    (cd "$d" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 900 "$exe" s.zix >run.txt 2>&1; echo $? >rc)
  done
  if [ ! -f "$work/$name-old/s.out" ] || [ ! -f "$work/$name-new/s.out" ]; then
    echo "$name: NO LISTING (see $work/$name-*/run.txt)"; status=1; continue
  fi
  if cmp -s "$work/$name-old/rc" "$work/$name-new/rc" &&
     diff -q <(blank "$work/$name-old/s.out" "$old") <(blank "$work/$name-new/s.out" "$new") >/dev/null; then
    echo "$name: identical apart from times (exit $(cat "$work/$name-new/rc"), $(wc -l <"$work/$name-new/s.out") lines)"
  else
    echo "$name: DIFFERENT"; diff <(blank "$work/$name-old/s.out" "$old") <(blank "$work/$name-new/s.out" "$new") | head -20
    status=1
  fi
done
exit $status
