#!/usr/bin/env bash
# Site export figures:
#  - exporting a diary of 10,000 entries, 30,000 attachments and about 500 MB
#    of pictures with `dovrel-cli export`, against reading the same diary
#    with `dovrel-cli dump` plus copying the finished site with `cp -r`,
#    measured side by side in each round (target: at most 1.5 x);
#  - the export of 1,000 entries against 10,000 (target: ratio at most 12).
# Each step is reported as wall-clock time and as processor time (user +
# system). The 1,000 / 10,000 comparison is also made with diaries and site
# in memory (/dev/shm), where the disk and its write-back do not blur it.
# Usage: bench/site_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-bench] [ROUNDS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-bench}
rounds=${3:-3}
mkdir -p "$work"

cmake --build "$build" --target bench_make_diary bench_site_pictures dovrel-cli >/dev/null
cli="$build/cli/dovrel-cli"

# The diaries of the store benchmark, given pictures with a JPEG header.
diary_for() {  # ENTRIES TOTAL_MB NAME
  local raw="$work/$3.brd" site="$work/$3-site.brd"
  if [ ! -f "$site" ]; then
    [ -f "$raw" ] || "$build/bench/bench_make_diary" "$raw" "$1" "$2" >/dev/null
    "$build/bench/bench_site_pictures" "$raw" "$site" >/dev/null
  fi
  echo "$site"
}
large=$(diary_for 10000 500 ten-years)
small=$(diary_for 1000 50 one-year)

# Runs a command with no unwritten data of the step before it; prints
# "wall cpu" in seconds.
measure() {
  sync
  local TIMEFORMAT='%R %U %S' line
  line=$({ time "$@" >/dev/null; } 2>&1 | tail -n 1)
  echo "$line" | awk '{ printf "%.3f %.3f", $1, $2 + $3 }'
}

results=""
for round in $(seq "$rounds"); do
  dump=$(measure "$cli" dump "$large")
  rm -rf "$work/site"
  export=$(measure "$cli" export "$large" "$work/site")
  rm -rf "$work/site-copy"
  copy=$(measure cp -r "$work/site" "$work/site-copy")
  rm -rf "$work/site-small"
  small_export=$(measure "$cli" export "$small" "$work/site-small")
  line="$dump $copy $export $small_export"
  echo "$line" | awk -v r="$round" '{
    printf "round %d: dump %s s, cp -r %s s, export %s s (%.2f x), 1,000 entries %s s (ratio %.2f)\n",
      r, $1, $3, $5, $5 / ($1 + $3), $7, $5 / $7
    printf "         processor: dump %s s, cp -r %s s, export %s s (%.2f x), 1,000 entries %s s (ratio %.2f)\n",
      $2, $4, $6, $6 / ($2 + $4), $8, $6 / $8 }'
  results="$results$line\n"
done
median() { printf "$results" | awk -v col="$1" '{print $col}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

site_root=$(find "$work/site" -mindepth 1 -maxdepth 1 -type d | head -n 1)
pages=$(find "$site_root/html" -maxdepth 1 -name '*.html' | wc -l)
pictures=$(find "$site_root/html/image" -name '[0-9]*.jpg' | wc -l)
size=$(du -sm "$work/site" | cut -f1)
diary_mb=$(du -m "$large" | cut -f1)
echo "diary: $diary_mb MB; site: $((pages + 1)) pages, $pictures pictures, $size MB; medians of $rounds rounds:"
for kind in wall processor; do
  [ $kind = wall ] && c=1 || c=2
  awk -v kind="$kind" -v dump="$(median $c)" -v copy="$(median $((c + 2)))" -v export="$(median $((c + 4)))" \
      -v small="$(median $((c + 6)))" 'BEGIN {
    printf "%-9s dump %.3f s, cp -r %.3f s, export %.3f s = %.2f x (dump + cp -r) (target <= 1.5);", kind, dump, copy, export, export / (dump + copy)
    printf " 1,000 entries %.3f s, ratio %.2f (target <= 12)\n", small, export / small
  }'
done
rm -rf "$work/site" "$work/site-copy" "$work/site-small"

memory=/dev/shm/dovrel-site-bench-$$
if mkdir "$memory" 2>/dev/null; then
  trap 'rm -rf "$memory"' EXIT
  cp "$large" "$memory/large.brd"
  cp "$small" "$memory/small.brd"
  in_memory=""
  for round in $(seq "$rounds"); do
    rm -rf "$memory/site"
    big=$(measure "$cli" export "$memory/large.brd" "$memory/site")
    rm -rf "$memory/site"
    little=$(measure "$cli" export "$memory/small.brd" "$memory/site")
    in_memory="$in_memory$big $little\n"
  done
  rm -rf "$memory"
  results=$in_memory
  awk -v big="$(median 1)" -v little="$(median 3)" -v bigcpu="$(median 2)" -v littlecpu="$(median 4)" 'BEGIN {
    printf "in memory: export of 10,000 entries %.3f s, of 1,000 entries %.3f s, ratio %.2f (target <= 12);", big, little, big / little
    printf " processor %.3f s / %.3f s, ratio %.2f\n", bigcpu, littlecpu, bigcpu / littlecpu
  }'
fi
