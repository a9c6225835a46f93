#!/usr/bin/env bash
# Importing progressive JPEG files with many scans. Each scan of a
# progressive picture is a pass over the whole picture, so a small file with
# a thousand scans costs a decoder minutes; the import refuses more than 100
# scans before decoding. For each SIZE a flat SIZE x SIZE picture is made
# progressive by cjpeg (10 scans, its default script) and then given 1,000
# scans by repeating its last scan, as a hostile file would. Each import
# (ReencodeUpright at quality 90, bench_jpeg_io) runs as its own process;
# wall time, peak memory and the outcome are printed.
# Needs cjpeg (libjpeg-turbo-progs), perl and GNU time.
# Usage: bench/jpeg_scans_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-scans-bench] [SIZES="8192 16384"]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-scans-bench}
sizes=${3:-8192 16384}
mkdir -p "$work"

cmake --build "$build" --target bench_jpeg_io >/dev/null
io="$build/bench/bench_jpeg_io"

for size in $sizes; do
  base="$work/flat$size.jpg"
  if [ ! -f "$base" ]; then
    # A plain PPM stream (ImageMagick's default limits stop short of 16384).
    perl -e 'my $n = $ARGV[0]; print "P6 $n $n 255\n"; my $row = "\x60\x80\xa0" x $n; print $row for 1 .. $n' "$size" |
      cjpeg -quality 80 -progressive > "$base"
  fi
  for scans in 10 1000; do
    file="$work/flat${size}_$scans.jpg"
    perl -e '
      local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $data = <$in>;
      my $last = rindex($data, "\xff\xda"); my $end = rindex($data, "\xff\xd9");
      substr($data, $end, 0) = substr($data, $last, $end - $last) x ($ARGV[1] - 10);
      print $data;' "$base" "$scans" > "$file"
    set +e
    /usr/bin/time -o "$work/time" -f "%e s, %M KB" "$io" import "$file" "$work/out.jpg" 90 >/dev/null 2>"$work/err"
    status=$?
    set -e
    outcome="imported"
    [ "$status" -eq 0 ] || outcome="refused: $(head -1 "$work/err")"
    printf "%5d x %-5d %4d scans (%6d KB): %s, %s\n" "$size" "$size" "$scans" $(( $(stat -c %s "$file") / 1024 )) \
      "$(grep -v '^Command exited' "$work/time" | tail -1)" "$outcome"
  done
done
