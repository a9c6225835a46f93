#!/usr/bin/env bash
# Site export figures:
#  - exporting a diary of 10,000 entries, 30,000 attachments and about 500 MB
#    of pictures with `dovrel-cli export`, against reading the same diary
#    with `dovrel-cli dump` plus copying the finished site with `cp -r`,
#    measured side by side in each round (target: at most 1.5 x);
#  - the export of 1,000 entries against 10,000 (target: ratio at most 12).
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

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# Each timed step starts with no unwritten data of the step before it.
timed_export() {  # DIARY OUT -> seconds
  rm -rf "$2"
  sync
  local t0 t1
  t0=$(now); "$cli" export "$1" "$2" >/dev/null; t1=$(now)
  seconds "$t0" "$t1"
}

results=""
for round in $(seq "$rounds"); do
  sync
  t0=$(now); "$cli" dump "$large" >/dev/null; t1=$(now)
  dump=$(seconds "$t0" "$t1")
  export=$(timed_export "$large" "$work/site")
  rm -rf "$work/site-copy"
  sync
  t0=$(now); cp -r "$work/site" "$work/site-copy"; t1=$(now)
  copy=$(seconds "$t0" "$t1")
  small_export=$(timed_export "$small" "$work/site-small")
  printf "round %d: dump %s s, cp -r %s s, export %s s (%.2f x); export of 1,000 entries %s s\n" \
    "$round" "$dump" "$copy" "$export" "$(awk -v d="$dump" -v c="$copy" -v e="$export" 'BEGIN { print e / (d + c) }')" \
    "$small_export"
  results="$results$dump $copy $export $small_export\n"
done
median() { printf "$results" | awk -v col="$1" '{print $col}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
dump=$(median 1); copy=$(median 2); export=$(median 3); small_export=$(median 4)

site_root=$(find "$work/site" -mindepth 1 -maxdepth 1 -type d | head -n 1)
pages=$(find "$site_root/html" -maxdepth 1 -name '*.html' | wc -l)
pictures=$(find "$site_root/html/image" -name '[0-9]*.jpg' | wc -l)
size=$(du -sm "$work/site" | cut -f1)
diary_mb=$(du -m "$large" | cut -f1)
awk -v dump="$dump" -v copy="$copy" -v export="$export" -v small="$small_export" \
    -v pages="$pages" -v pictures="$pictures" -v size="$size" -v diary="$diary_mb" 'BEGIN {
  printf "diary: %d MB; site: %d pages, %d pictures, %d MB\n", diary, pages + 1, pictures, size
  printf "dump (read the diary):   %7.3f s\n", dump
  printf "cp -r of the site:       %7.3f s\n", copy
  printf "export:                  %7.3f s  = %.2f x (dump + cp -r) (target <= 1.5)\n", export, export / (dump + copy)
  printf "export of 1,000 entries: %7.3f s; 10,000 / 1,000 = %.2f (target <= 12)\n", small, export / small
}'
rm -rf "$work/site" "$work/site-copy" "$work/site-small"
