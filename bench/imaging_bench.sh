#!/usr/bin/env bash
# JPEG figures on a generated 24-megapixel photo (6000 x 4000, about 10 MB
# at quality 95):
#  - importing it (ReencodeUpright at quality 90: decode, turn upright,
#    encode) against `djpeg | cjpeg -quality 90 -baseline` of the same file,
#    for an upright photo and for one with EXIF orientation 6 (quarter turn);
#  - decoding it (DecodeJpeg) against `djpeg > /dev/null` and against
#    `djpeg -outfile` (which, like DecodeJpeg, puts a whole decoded copy in
#    memory, the page cache);
#  - peak memory of the import against the size of one decoded copy.
# Each command runs as its own process and is timed whole (wall and CPU
# time, children included), side by side in every round; medians are shown.
# Needs cjpeg and djpeg (libjpeg-turbo-progs); exiftool for the turned photo.
# Usage: bench/imaging_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-imaging-bench] [ROUNDS=5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-imaging-bench}
rounds=${3:-5}
mkdir -p "$work"

cmake --build "$build" --target bench_make_photo bench_jpeg_io >/dev/null
io="$build/bench/bench_jpeg_io"

photo="$work/photo.jpg"
if [ ! -f "$photo" ]; then
  echo "Generating $photo ..."
  "$build/bench/bench_make_photo" "$work/photo.ppm" 6000 4000
  cjpeg -quality 95 "$work/photo.ppm" > "$photo"
  rm -f "$work/photo.ppm"
fi
turned="$work/photo-orientation6.jpg"
if [ ! -f "$turned" ] && command -v exiftool >/dev/null; then
  exiftool -q -n -Orientation=6 -o "$turned" "$photo"
fi

TIMEFORMAT='%3R %3U %3S'
# Prints "wall cpu" in seconds for the command line given as one string.
measure() {
  local t
  t=$( { time sh -c "$1" >/dev/null 2>&1; } 2>&1 )
  echo "$t" | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

results=""
for round in $(seq "$rounds"); do
  pipe=$(measure "djpeg '$photo' | cjpeg -quality 90 -baseline > '$work/pipe.jpg'")
  ours=$(measure "'$io' import '$photo' '$work/ours.jpg' 90")
  if [ -f "$turned" ]; then
    ours6=$(measure "'$io' import '$turned' '$work/ours6.jpg' 90")
  else
    ours6="0 0"
  fi
  djpeg=$(measure "djpeg '$photo' > /dev/null")
  djpegFile=$(measure "djpeg -outfile '$work/decoded.ppm' '$photo'")
  decode=$(measure "'$io' decode '$photo'")
  echo "round $round: pipe $pipe | import $ours | import(6) $ours6 | djpeg $djpeg | djpeg to file $djpegFile | decode $decode"
  results="$results$pipe $ours $ours6 $djpeg $decode $djpegFile\n"
done
median() { printf "$results" | awk -v col="$1" '{print $col}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

memory=$("$io" import "$photo" "$work/ours.jpg" 90)
peak=$(echo "$memory" | awk '/^peak_kb/ {print $2}')
decoded=$(echo "$memory" | awk '/^decoded_bytes/ {print $2}')
peak6=0
if [ -f "$turned" ]; then
  peak6=$("$io" import "$turned" "$work/ours6.jpg" 90 | awk '/^peak_kb/ {print $2}')
fi

awk -v pw="$(median 1)" -v pc="$(median 2)" -v ow="$(median 3)" -v oc="$(median 4)" \
    -v tw="$(median 5)" -v tc="$(median 6)" -v dw="$(median 7)" -v dc="$(median 8)" \
    -v ew="$(median 9)" -v ec="$(median 10)" -v fw="$(median 11)" -v fc="$(median 12)" -v peak="$peak" -v peak6="$peak6" -v decoded="$decoded" \
    -v insize="$(stat -c %s "$photo")" -v outsize="$(stat -c %s "$work/ours.jpg")" \
    -v pipesize="$(stat -c %s "$work/pipe.jpg")" 'BEGIN {
  printf "photo: 6000 x 4000, %.1f MB; stored at quality 90: %.1f MB (djpeg | cjpeg: %.1f MB)\n", insize / 1048576, outsize / 1048576, pipesize / 1048576
  printf "                                  wall       cpu\n"
  printf "djpeg | cjpeg -q 90 -baseline  %7.3f s %7.3f s\n", pw, pc
  printf "import (ReencodeUpright)       %7.3f s %7.3f s  = %.2f x wall, %.2f x cpu (target <= 1.0 wall, <= 1.1 cpu)\n", ow, oc, ow / pw, oc / pc
  if (tw > 0) printf "import, orientation 6          %7.3f s %7.3f s  = %.2f x wall, %.2f x cpu\n", tw, tc, tw / pw, tc / pc
  printf "djpeg > /dev/null              %7.3f s %7.3f s\n", dw, dc
  printf "djpeg -outfile decoded.ppm     %7.3f s %7.3f s\n", fw, fc
  printf "decode (DecodeJpeg)            %7.3f s %7.3f s  = %.2f / %.2f x wall, %.2f / %.2f x cpu\n", ew, ec, ew / dw, ew / fw, ec / dc, ec / fc
  printf "peak memory importing: %.1f MB = %.2f decoded copies (%.1f MB each) + streams\n", peak / 1024, (peak * 1024 - insize - outsize) / decoded, decoded / 1048576
  if (peak6 > 0) printf "  orientation 6:       %.1f MB = %.2f decoded copies + streams (target <= 2)\n", peak6 / 1024, (peak6 * 1024 - insize - outsize) / decoded
}'
rm -f "$work/decoded.ppm" "$work/pipe.jpg" "$work/ours.jpg" "$work/ours6.jpg"
