#!/usr/bin/env bash
# Exports a diary with dovrel-cli and opens the site in headless Chromium:
# every link of the list must open a page, every picture and list icon must
# load and decode, text pages must keep their formatting, the pages must be
# read as Windows-1252, and the start page's frame must show the diary page.
# Usage: browser_check.sh DOVREL_CLI DIARY.brd [WORK_DIR] [SCREENSHOT.png]
# Exit 0 when all holds, 1 with the faults listed, 77 when Chromium is missing.
set -euo pipefail
cli=${1:?usage: browser_check.sh DOVREL_CLI DIARY.brd [WORK_DIR] [SCREENSHOT.png]}
diary=${2:?usage: browser_check.sh DOVREL_CLI DIARY.brd [WORK_DIR] [SCREENSHOT.png]}
work=${3:-$(mktemp -d)}
shot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed (tools/install-deps.sh installs it)"
  exit 77
fi

rm -rf "$work/out"
mkdir -p "$work/out"
start=$("$cli" export "$diary" "$work/out")
site=$(dirname "$start")
[ -f "$site/index.html" ] || { echo "FAIL no index.html"; exit 1; }

faults=0
fail() { echo "FAIL $*"; faults=1; }

# The files behind the list, read the way a browser reads the backslashes.
links=$(grep -o 'href="html\\[0-9]*\.html"' "$site/index.html" | sed 's/href="html\\\(.*\)"/\1/')
[ -n "$links" ] || fail "the list holds no links"
for page in $links; do
  [ -f "$site/html/$page" ] || fail "list link html\\$page has no page"
done
for page in "$site"/index.html "$site"/html/*.html; do
  for src in $(grep -o '[Ss]rc = "[^"]*"' "$page" | sed 's/.*"\(.*\)"/\1/' | tr '\\' '/'); do
    [ -f "$(dirname "$page")/$src" ] || fail "$(basename "$page") refers to missing $src"
  done
done

# The same in the browser: a page next to the start page opens every list
# link in a frame and looks at what the browser made of it.
cp "$here/browser_check.html" "$site/browser_check.html"
# Chromium makes its singleton socket in TMPDIR and keeps a profile; a Unix
# socket's path holds at most 107 bytes, so both go to a short folder of
# their own rather than under a work folder as deep as the checkout.
scratch=$(mktemp -d /tmp/dovrel-browser.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
flags=(--headless --no-sandbox --disable-gpu --hide-scrollbars --allow-file-access-from-files
       --no-first-run --disable-extensions --disable-background-networking --disable-component-update
       --disable-sync --disable-dev-shm-usage)
# A headless browser on a busy machine now and then hands the page back
# before its script has run; such a run is tried again, after a pause and
# with a profile of its own, so that nothing a cut-off run left behind (a
# profile lock, a process still closing) can make the next one hand over
# to it and return at once.
for attempt in 1 2 3; do
  [ "$attempt" -gt 1 ] && sleep $((attempt * 2))
  status=0
  dom=$(TMPDIR=$scratch "$browser" "${flags[@]}" --user-data-dir="$scratch/profile-$attempt" --virtual-time-budget=60000 \
        --dump-dom "file://$site/browser_check.html" 2>"$work/browser-$attempt.log" </dev/null) || status=$?
  report=$(printf '%s\n' "$dom" | sed -n '/<pre id="report">/,/<\/pre>/p' | sed 's/<[^>]*>//g' | sed '/^$/d')
  printf '%s\n' "$report" | grep -q '^DONE' && break
  echo "(browser run $attempt did not finish the check: exit status $status; the browser said:)"
  sed 's/^/    /' "$work/browser-$attempt.log" | tail -n 40
done
printf '%s\n' "$report"
printf '%s\n' "$report" | grep -q '^DONE' || fail "the browser did not finish the check"
printf '%s\n' "$report" | grep -q '^FAIL' && faults=1

if [ -n "$shot" ]; then
  TMPDIR=$scratch "$browser" "${flags[@]}" --user-data-dir="$scratch/profile-shot" --window-size=1280,760 --screenshot="$shot" \
    "file://$site/index.html" >/dev/null 2>&1 </dev/null
fi
[ $faults -eq 0 ] && echo "browser check: ok ($(echo "$links" | wc -w) list links)"
exit $faults
