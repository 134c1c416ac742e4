#!/usr/bin/env bash
# Runs the shipped example job and the three measured data sets (data
# section and normalization) with two builds of the program and compares
# their listings, leaving out the lines that show the time or the date and
# the paths of the two build folders.
#
#   tools/compare-listings.sh REFERENCE_BUILD NEW_BUILD [TESTDATA_DIR]
#
# A build is a build folder (its bin/zix97 is run) or the executable itself.
# The test data default to ../shared/testdata beside the project; a data set
# that is not there is left out. Exit status 0 when every listing agrees,
# 1 when any differs, 2 on a usage or run failure.
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

exe_of() {
  if [ -d "$1" ]; then echo "$(cd "$1" && pwd)/bin/zix97"; else echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; fi
}
ref="$(exe_of "$1")"
new="$(exe_of "$2")"
data="${3:-$here/../shared/testdata}"
for e in "$ref" "$new"; do
  [ -x "$e" ] || { echo "no executable: $e" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zixcmp.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# name | reflection file | cell | symbol | content | extra directive
sets=(
  "sucrose|sucrose_p21/sucrose.hkl|7.716 8.664 10.812 90 102.98 90|p 21|c 24 h 44 o 22|rhom 1.0"
  "thpp|thpp_p21n/thpp.hkl|6.9196 14.5749 9.7248 90 90.637 90|p 21/n|c 40 h 40 f 8 n 16|"
  "ru|ru_p21c/05srv085.hkl|14.264 12.143 19.665 90 99.335 90|p 21/c|c 156 h 188 n 4 o 4 p 8 ru 4|"
)

# Lays out one job folder: $1 folder, then the set's fields.
datajob() {
  local dir="$1" name="$2" file="$3" cell="$4" symbol="$5" content="$6" extra="$7"
  mkdir -p "$dir"
  ln -s "$data/$file" "$dir/r.hkl"
  {
    printf '%%structure t\n%%initialize\n%%job %s\n%%data\n' "$name"
    printf 'cell %s\nspac %s\ncont %s\nfosq\n' "$cell" "$symbol" "$content"
    [ -n "$extra" ] && printf '%s\n' "$extra"
    printf 'refl r.hkl\n%%normal\n%%end\n'
  } > "$dir/t.zix"
}

# Runs one executable in a job folder; the listing is <job>.out.
run() {
  local exe="$1" dir="$2" job="$3"
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "$exe" "$job" > run.txt 2>&1; echo $? > status)
}

# The listing without the lines that show the time or the date, with the
# build folders' paths made alike.
clean() {
  sed -E -e "s#$(dirname "$ref")#BIN#g" -e "s#$(dirname "$new")#BIN#g" "$1" |
    grep -Ev '[ 0-9]?[0-9]/[ 0-9]?[0-9]/[0-9]{4}|(^| )At +[ 0-9]?[0-9]:[ 0-9][0-9]:[ 0-9][0-9]'
}

cases=(example)
for s in "${sets[@]}"; do
  IFS='|' read -r name file _ <<< "$s"
  if [ -f "$data/$file" ]; then cases+=("$name"); else echo "left out: $name (no $data/$file)"; fi
done

differ=0
for c in "${cases[@]}"; do
  for side in ref new; do
    dir="$work/$side/$c"
    if [ "$c" = example ]; then
      mkdir -p "$dir" && cp "$here"/examples/* "$dir"/
      job=example.zix; out=example.out
    else
      for s in "${sets[@]}"; do
        IFS='|' read -r name file cell symbol content extra <<< "$s"
        [ "$name" = "$c" ] && datajob "$dir" "$name" "$file" "$cell" "$symbol" "$content" "$extra"
      done
      job=t.zix; out=t.out
    fi
    if [ "$side" = ref ]; then run "$ref" "$dir" "$job"; else run "$new" "$dir" "$job"; fi
  done
  a="$work/ref/$c"; b="$work/new/$c"
  if [ "$(cat "$a/status")" != "$(cat "$b/status")" ]; then
    echo "$c: exit status $(cat "$a/status") (reference) against $(cat "$b/status") (new)"
    differ=1
  fi
  if [ ! -f "$a/$out" ] || [ ! -f "$b/$out" ]; then
    echo "$c: no listing ($a/$out or $b/$out)"; differ=1; continue
  fi
  if d="$(diff <(clean "$a/$out") <(clean "$b/$out"))"; then
    echo "$c: listings agree ($(wc -l < "$b/$out") lines, exit status $(cat "$b/status"))"
  else
    echo "$c: listings differ"
    echo "$d" | head -40
    differ=1
  fi
done
exit $differ
