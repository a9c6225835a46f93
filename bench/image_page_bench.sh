#!/usr/bin/env bash
# Selecting an image attachment that holds a 10 MB JPEG (a generated
# 24-megapixel photo at quality 95) against `djpeg` decoding the same file.
# Needs djpeg and cjpeg (libjpeg-turbo-progs).
# Usage: bench/image_page_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-imaging-bench] [ROUNDS=7]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-imaging-bench}
rounds=${3:-7}
mkdir -p "$work"
cmake --build "$build" --target bench_make_photo bench_image_page >/dev/null
photo="$work/photo.jpg"
if [ ! -f "$photo" ]; then
  echo "Generating $photo ..."
  "$build/bench/bench_make_photo" "$work/photo.ppm" 6000 4000
  cjpeg -quality 95 "$work/photo.ppm" > "$photo"
  rm -f "$work/photo.ppm"
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/bench_image_page" "$photo" "$rounds"
