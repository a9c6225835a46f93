#!/usr/bin/env bash
# Diary store figures:
#  - opening a diary of 10,000 entries, 30,000 attachments and about 500 MB of
#    attachment data with `dovrel-cli dump` selecting nothing, and resaving it
#    with `dovrel-cli resave` (read, write, flush to disk), each against
#    copying the same file with cp and flushing it (sync) in the same round,
#    and the peak memory of each against the file size;
#  - the same opening and saving inside one process (ReadFromFile, then
#    MergeChanges + WriteToFile), as the program does;
#  - GetMaxValue and a "Key = n" selection at 10,000 and 100,000 records.
# Every round runs each step once, side by side; the medians are reported.
# PAUSE seconds are waited before each step. On a virtual machine that hands
# freed memory back to its host, memory the host has taken back costs much
# more to touch again: with a pause of a few seconds every step finds such
# memory, without one a step often reuses what the step before it freed.
# Usage: bench/store_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-bench] [ROUNDS=5] [PAUSE=0]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-bench}
rounds=${3:-5}
pause=${4:-0}
mkdir -p "$work"

cmake --build "$build" --target bench_store_ops bench_make_diary bench_diary_io dovrel-cli >/dev/null
cli="$build/cli/dovrel-cli"
if [ ! -x /usr/bin/time ]; then
  echo "store_bench.sh needs /usr/bin/time (Debian package time) for the peak memory" >&2
  exit 2
fi

diary="$work/ten-years.brd"
if [ ! -f "$diary" ]; then
  echo "Generating $diary ..."
  "$build/bench/bench_make_diary" "$diary" 10000 500
fi
size=$(stat -c %s "$diary")
sync

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
# Runs a command; prints its wall time in seconds and its peak memory in KB.
timed() {
  local t0 t1
  t0=$(now)
  /usr/bin/time -f "%M" -o "$work/peak" "$@" >/dev/null
  t1=$(now)
  echo "$(elapsed "$t0" "$t1") $(cat "$work/peak")"
}
settle() {
  sync
  sleep "$pause"
}
clean() { rm -f "$work/copy.brd" "$work/saved.brd" "$work/saved.brd.bak" "$work/resaved.brd" "$work/resaved.brd.bak"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
results=""
for round in $(seq "$rounds"); do
  clean
  settle
  t0=$(now)
  cp "$diary" "$work/copy.brd"
  sync "$work/copy.brd"
  copy=$(elapsed "$t0" "$(now)")
  rm -f "$work/copy.brd"
  settle
  read -r dump dumpPeak < <(timed "$cli" dump --filter "Key = -1" "$diary")
  settle
  read -r resave resavePeak < <(timed "$cli" resave "$diary" "$work/resaved.brd")
  cmp -s "$diary" "$work/resaved.brd" && same=1 || same=0
  rm -f "$work/resaved.brd" "$work/resaved.brd.bak"
  settle
  io=$("$build/bench/bench_diary_io" "$diary" "$work/saved.brd")
  open=$(echo "$io" | awk '/^open_seconds/ {print $2}')
  save=$(echo "$io" | awk '/^save_seconds/ {print $2}')
  peak=$(echo "$io" | awk '/^open_peak_kb/ {print $2}')
  records=$(echo "$io" | awk '/^records/ {print $2}')
  cmp -s "$diary" "$work/saved.brd" && same=$((same + 1))
  awk -v r="$round" -v c="$copy" -v d="$dump" -v s="$resave" -v o="$open" -v w="$save" 'BEGIN {
    printf "round %d: cp+sync %.3f s, dump %.3f s (%.2f x), resave %.3f s (%.2f x), open %.3f s, save %.3f s\n",
      r, c, d, d / c, s, s / c, o, w }'
  results="$results$copy $dump $resave $open $save $dumpPeak $resavePeak $peak $same\n"
done
clean
column() { printf "$results" | awk -v col="$1" '{print $col}'; }
median() { column "$1" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# The median of a ratio of two columns taken round by round.
ratio() { printf "$results" | awk -v a="$1" -v b="$2" '{print $a / $b}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
identical=$(column 9 | awk '$1 != 2 {bad = 1} END {print bad ? "DIFFERENT" : "identical"}')
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

awk -v size="$size" -v records="$records" -v rounds="$rounds" -v pause="$pause" -v same="$identical" \
    -v copy="$(median 1)" -v dump="$(median 2)" -v resave="$(median 3)" -v open="$(median 4)" -v save="$(median 5)" \
    -v dumpRatio="$(ratio 2 1)" -v resaveRatio="$(ratio 3 1)" -v openRatio="$(ratio 4 1)" -v saveRatio="$(ratio 5 1)" \
    -v dumpPeak="$(median 6)" -v resavePeak="$(median 7)" -v peak="$(median 8)" 'BEGIN {
  printf "diary: %d records, %.1f MB; medians of %d rounds, ratios taken round by round, pause %s s\n", records, size / 1048576, rounds, pause
  printf "cp + sync:                      %7.3f s\n", copy
  printf "dovrel-cli dump, nothing shown: %7.3f s = %.2f x cp + sync (target <= 1.2)\n", dump, dumpRatio
  printf "dovrel-cli resave:              %7.3f s = %.2f x cp + sync (target <= 1.5); file %s\n", resave, resaveRatio, same
  printf "peak memory, dump:              %7.1f MB = %.2f x file size (target <= 1.1)\n", dumpPeak / 1024, dumpPeak * 1024 / size
  printf "peak memory, resave:            %7.1f MB = %.2f x file size (target <= 1.1)\n", resavePeak / 1024, resavePeak * 1024 / size
  printf "in one process: open (ReadFromFile) %.3f s = %.2f x, save (MergeChanges + WriteToFile) %.3f s = %.2f x\n", open, openRatio, save, saveRatio
  printf "in one process: peak memory opening %.1f MB = %.2f x file size\n", peak / 1024, peak * 1024 / size
}'

json="$work/ops.json"
"$build/bench/bench_store_ops" --benchmark_format=json --benchmark_out="$json" \
  --benchmark_out_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >/dev/null
awk '
  /"name": ".*_median"/ { split($0, a, "\""); name = a[4] }
  /"real_time"/ && name != "" { gsub(/[ ,]/, ""); split($0, b, ":"); t[name] = b[2]; name = "" }
  END {
    split("BM_GetMaxValue BM_SelectByKey", list, " ")
    for (i = 1; i <= 2; i++) {
      small = t[list[i] "/10000_median"]; large = t[list[i] "/100000_median"]
      printf "%-15s 10,000: %9.1f us  100,000: %9.1f us  ratio %.2f (target <= 12)\n", list[i], small, large, large / small
    }
  }' "$json"
