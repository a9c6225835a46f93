#!/usr/bin/env bash
# Diary store figures:
#  - opening (ReadFromFile) and saving (MergeChanges + WriteToFile) a diary of
#    10,000 entries, 30,000 attachments and about 500 MB of attachment data,
#    each against copying the same file with cp and flushing it (sync);
#  - peak memory while opening, against the file size;
#  - GetMaxValue and a "Key = n" selection at 10,000 and 100,000 records.
# Usage: bench/store_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-bench}
mkdir -p "$work"

cmake --build "$build" --target bench_store_ops bench_make_diary bench_diary_io >/dev/null

diary="$work/ten-years.brd"
if [ ! -f "$diary" ]; then
  echo "Generating $diary ..."
  "$build/bench/bench_make_diary" "$diary" 10000 500
fi
size=$(stat -c %s "$diary")
sync

now() { date +%s.%N; }

# Three rounds side by side; the medians are reported.
rounds=3
results=""
for round in $(seq $rounds); do
  rm -f "$work/copy.brd" "$work/saved.brd"
  sync
  t0=$(now)
  cp "$diary" "$work/copy.brd"
  sync "$work/copy.brd"
  t1=$(now)
  copy=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  io=$("$build/bench/bench_diary_io" "$diary" "$work/saved.brd")
  open=$(echo "$io" | awk '/^open_seconds/ {print $2}')
  save=$(echo "$io" | awk '/^save_seconds/ {print $2}')
  peak=$(echo "$io" | awk '/^open_peak_kb/ {print $2}')
  records=$(echo "$io" | awk '/^records/ {print $2}')
  printf "round %d: cp+sync %.3f s, open %.3f s, save %.3f s\n" "$round" "$copy" "$open" "$save"
  results="$results$copy $open $save $peak\n"
done
median() { printf "$results" | awk -v col="$1" '{print $col}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
copy=$(median 1); open=$(median 2); save=$(median 3); peak=$(median 4)
cmp -s "$diary" "$work/saved.brd" && same="identical" || same="DIFFERENT"

awk -v size="$size" -v copy="$copy" -v open="$open" -v save="$save" -v peak="$peak" \
    -v records="$records" -v same="$same" 'BEGIN {
  printf "diary: %d records, %.1f MB\n", records, size / 1048576
  printf "cp + sync:            %7.3f s\n", copy
  printf "open (ReadFromFile):  %7.3f s  = %.2f x copy (target <= 2)\n", open, open / copy
  printf "save (merge + write): %7.3f s  = %.2f x copy (target <= 2); saved file %s\n", save, save / copy, same
  printf "peak memory opening:  %7.1f MB = %.2f x file size (target <= 2.5)\n", peak / 1024, peak * 1024 / size
}'
rm -f "$work/copy.brd" "$work/saved.brd"

json="$work/ops.json"
"$build/bench/bench_store_ops" --benchmark_format=json --benchmark_out="$json" \
  --benchmark_out_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >/dev/null
awk '
  /"name": ".*_median"/ { split($0, a, "\""); name = a[4] }
  /"real_time"/ && name != "" { gsub(/[ ,]/, ""); split($0, b, ":"); t[name] = b[2]; name = "" }
  END {
    for (op in ops) {}
    split("BM_GetMaxValue BM_SelectByKey", list, " ")
    for (i = 1; i <= 2; i++) {
      small = t[list[i] "/10000_median"]; large = t[list[i] "/100000_median"]
      printf "%-15s 10,000: %9.1f us  100,000: %9.1f us  ratio %.2f (target <= 12)\n", list[i], small, large, large / small
    }
  }' "$json"
