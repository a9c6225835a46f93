#!/usr/bin/env bash
# Regenerates the JPEG test fixtures in this folder. Needs cjpeg and djpeg
# (libjpeg-turbo-progs), convert (imagemagick), exiftool
# (libimage-exiftool-perl) and perl.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small picture with gradients, edges and colour.
convert -size 48x32 gradient:'#d04020-#2040c0' \
  -fill '#30c050' -draw 'circle 30,14 38,20' \
  -fill '#f0f0a0' -draw 'rectangle 4,20 14,28' "ppm:$work/photo.ppm"
cjpeg -quality 85 "$work/photo.ppm" > baseline.jpg
cjpeg -quality 85 -progressive "$work/photo.ppm" > progressive.jpg
cjpeg -quality 85 -arithmetic "$work/photo.ppm" > arithmetic.jpg
cjpeg -quality 85 -grayscale "$work/photo.ppm" > grey.jpg
# What djpeg makes of them, to compare decoded pixels with.
for name in baseline progressive arithmetic; do djpeg -ppm "$name.jpg" > "$name.ppm"; done
djpeg -pnm grey.jpg > grey.pgm
# The encoder is expected to write exactly what cjpeg writes.
cjpeg -quality 75 -baseline baseline.ppm > baseline_q75.jpg

# An asymmetric picture, 64 x 32: red, green / blue, white quadrants,
# 32 x 16 each so no colour bleeds across JPEG blocks.
convert -size 32x16 xc:'#ff0000' xc:'#00ff00' +append \
  \( -size 32x16 xc:'#0000ff' xc:'#ffffff' +append \) -append "ppm:$work/upright.ppm"
# Stored so that a viewer honouring orientation N shows the upright picture.
transforms=("" "" "-flop" "-rotate 180" "-flip" "-transpose" "-rotate 270" "-transverse" "-rotate 90")
for n in 1 2 3 4 5 6 7 8; do
  # shellcheck disable=SC2086
  convert "$work/upright.ppm" ${transforms[$n]} "ppm:$work/stored.ppm"
  cjpeg -quality 90 "$work/stored.ppm" > "$work/stored.jpg"
  order=Big-endian
  if [ $((n % 2)) -eq 1 ]; then order=Little-endian; fi
  rm -f "orient$n.jpg"
  exiftool -q -n -Orientation="$n" -ExifByteOrder="$order" -o "orient$n.jpg" "$work/stored.jpg"
done

# CMYK as Adobe software writes it (inverted, with an Adobe marker).
convert "$work/upright.ppm" -colorspace CMYK -quality 95 cmyk.jpg

# A GIF (Qt reads GIF but does not write it): the left half blue, the right
# half transparent.
convert -size 40x30 xc:none -fill '#1e3cc8' -draw 'rectangle 0,0 19,29' half_transparent.gif

# Broken streams.
: > empty.jpg
convert "$work/upright.ppm" -define png:exclude-chunks=date,time png:not_a_jpeg.jpg
# Cut halfway through the picture data, after the headers.
scan=$(perl -e 'local $/; open(my $in, "<:raw", $ARGV[0]) or die; print index(<$in>, "\xff\xda")' baseline.jpg)
head -c $(( (scan + $(stat -c %s baseline.jpg)) / 2 )) baseline.jpg > truncated.jpg
# The baseline picture with other dimensions written into its frame header
# (height, width); the picture data then runs out long before the end.
patch_size() {
  perl -e '
    local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $data = <$in>;
    my $at = index($data, "\xff\xc0"); die "no SOF0" if $at < 0;
    substr($data, $at + 5, 4) = pack("nn", $ARGV[1], $ARGV[2]);
    print $data;' baseline.jpg "$1" "$2"
}
patch_size 65535 65535 > huge_dimensions.jpg   # over libjpeg's 65500 limit
patch_size 30000 30000 > huge_pixels.jpg       # 900 million pixels
patch_size 16000 16000 > big_truncated.jpg     # 256 million pixels, allowed

# Progressive streams with 100 and 101 scans, the most the decoder takes and
# one more: the DC scan, then one scan per AC coefficient and component
# (jpegtran, like the decoder, stops at 100; the 101st repeats the last).
many_scans() {
  {
    echo "0 1 2: 0 0 0 0;"
    for c in 0 1 2; do for k in $(seq 1 63); do echo "$c: $k $k 0 0;"; done; done | head -n "$(( $1 - 1 ))"
  } > "$work/scans.txt"
  jpegtran -scans "$work/scans.txt" baseline.jpg
}
many_scans 100 > scans100.jpg
perl -e '
  local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $data = <$in>;
  my $last = rindex($data, "\xff\xda"); my $end = rindex($data, "\xff\xd9");
  substr($data, $end, 0) = substr($data, $last, $end - $last);
  print $data;' scans100.jpg > scans101.jpg
djpeg -ppm scans100.jpg > scans100.ppm
