#!/usr/bin/env bash
# Markdown, PDF and import figures:
#  - `dovrel-cli export-pdf` of 1,000 entries with 200 pictures against
#    `dovrel-cli export` (the HTML site) of the same diary (target: at most 2 x);
#  - `dovrel-cli export-md` of the 500 MB diary of the site benchmark (10,000
#    entries, 20,000 pictures) against `dovrel-cli export` of it (target: at
#    most 1.5 x);
#  - `dovrel-cli import` of 10,000 small Markdown files into an empty diary
#    (target: under 10 s).
# Each step is reported as wall-clock time and as processor time (user +
# system), after a `sync`. SIZE=small runs the middle step on the 50 MB diary
# of 1,000 entries instead.
# Usage: bench/formats_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-bench] [ROUNDS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-bench}
rounds=${3:-3}
mkdir -p "$work"

cmake --build "$build" --target bench_make_diary bench_site_pictures bench_book_diary dovrel-cli >/dev/null
cli="$build/cli/dovrel-cli"
export QT_QPA_PLATFORM=offscreen

if [ "${SIZE:-large}" = small ]; then entries=1000 mb=50 name=one-year; else entries=10000 mb=500 name=ten-years; fi
large="$work/$name-site.brd"
if [ ! -f "$large" ]; then
  [ -f "$work/$name.brd" ] || "$build/bench/bench_make_diary" "$work/$name.brd" "$entries" "$mb" >/dev/null
  "$build/bench/bench_site_pictures" "$work/$name.brd" "$large" >/dev/null
fi
book="$work/book.brd"
[ -f "$book" ] || "$build/bench/bench_book_diary" "$book" 1000 200 >/dev/null

# 10,000 small Markdown files, a tenth of them with front matter.
notes="$work/notes"
if [ ! -d "$notes" ]; then
  mkdir -p "$notes"
  for i in $(seq 10000); do
    day=$(( (i % 28) + 1 )); month=$(( (i / 28) % 12 + 1 )); year=$(( 2000 + i / 336 ))
    file=$(printf '%s/%04d-%02d-%02d note %d.md' "$notes" "$year" "$month" "$day" "$i")
    if [ $((i % 10)) -eq 0 ]; then
      printf -- '---\ntitle: "Note %d"\ndate: %04d-%02d-%02dT08:15:00\n---\n' "$i" "$year" "$month" "$day" > "$file"
    else
      : > "$file"
    fi
    printf '# Note %d\n\nA *short* note with **bold** words and a list:\n\n- one\n- two\n' "$i" >> "$file"
  done
fi

measure() {  # prints "wall cpu" in seconds
  sync
  local TIMEFORMAT='%R %U %S' line
  line=$({ time "$@" >/dev/null; } 2>&1 | tail -n 1)
  echo "$line" | awk '{ printf "%.3f %.3f", $1, $2 + $3 }'
}

results=""
for round in $(seq "$rounds"); do
  rm -rf "$work/fb-site" "$work/fb-book.pdf" "$work/fb-md" "$work/fb-large-site" "$work/fb-large-md"
  book_html=$(measure "$cli" export "$book" "$work/fb-site")
  book_pdf=$(measure "$cli" export-pdf "$book" "$work/fb-book.pdf")
  large_html=$(measure "$cli" export "$large" "$work/fb-large-site")
  large_md=$(measure "$cli" export-md "$large" "$work/fb-large-md")
  "$build/bench/bench_book_diary" "$work/fb-empty.brd" 0 0 >/dev/null
  import=$(measure "$cli" import "$work/fb-empty.brd" "$notes")
  line="$book_html $book_pdf $large_html $large_md $import"
  echo "$line" | awk -v r="$round" '{
    printf "round %d: book: site %s s, PDF %s s (%.2f x); %s diary: site %s s, Markdown %s s (%.2f x); import %s s\n",
      r, $1, $3, $3 / $1, "'"$name"'", $5, $7, $7 / $5, $9
    printf "         processor: book %.2f x, Markdown %.2f x, import %s s\n", $4 / $2, $8 / $6, $10 }'
  results="$results$line\n"
done
median() { printf "$results" | awk -v col="$1" '{print $col}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
pages=$(pdfinfo "$work/fb-book.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
echo "book: ${pages:-?} pages; $name diary: $(du -m "$large" | cut -f1) MB; medians of $rounds rounds:"
for kind in wall processor; do
  [ $kind = wall ] && c=1 || c=2
  awk -v kind="$kind" -v bh="$(median $c)" -v bp="$(median $((c + 2)))" -v lh="$(median $((c + 4)))" \
      -v lm="$(median $((c + 6)))" -v im="$(median $((c + 8)))" 'BEGIN {
    printf "%-9s PDF %.3f s / site %.3f s = %.2f x (target <= 2); Markdown %.3f s / site %.3f s = %.2f x (target <= 1.5); import of 10,000 files %.3f s (target < 10)\n",
      kind, bp, bh, bp / bh, lm, lh, lm / lh, im }'
done
rm -rf "$work/fb-site" "$work/fb-book.pdf" "$work/fb-md" "$work/fb-large-site" "$work/fb-large-md" "$work/fb-empty.brd"
