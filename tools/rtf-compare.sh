#!/bin/bash
# Runs rtf2text, rtf-resave and rtf2html of one dovrel-cli over every RTF
# file in the repository and stores what each printed (and its exit code)
# in OUTDIR, so two builds can be compared with `diff -r`. A change to the
# RTF readers is checked by running this with the binary from before and
# after it.
#   tools/rtf-compare.sh DOVREL_CLI OUTDIR [EXTRA_RTF_DIR]...
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 DOVREL_CLI OUTDIR [EXTRA_RTF_DIR]..." >&2
  exit 2
fi
cli=$(realpath "$1")
out=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
{
  git -C "$root" ls-files -z -- '*.rtf' '*.RTF' | while IFS= read -r -d '' file; do
    printf '%s\0' "$root/$file"
  done
  for dir in "$@"; do find "$dir" -type f -print0; done
} | sort -z | while IFS= read -r -d '' file; do
  name=$(echo "${file#"$root"/}" | tr '/' '_')
  for command in rtf2text rtf-resave rtf2html; do
    status=0
    "$cli" "$command" "$file" >"$out/$name.$command" 2>"$out/$name.$command.err" || status=$?
    echo "$status" >"$out/$name.$command.status"
  done
done
echo "$(find "$out" -name '*.rtf2text' | wc -l) files into $out"
