#!/usr/bin/env bash
# Encrypted diary figures: opening and saving a diary of about 500 MB
# (bench_make_diary's ten years) encrypted, against the same diary plain, and
# the peak memory of each opening. Opening an encrypted diary also pays the
# key derivation once (about half a second); the ratio leaves it out and it
# is shown on its own. The diaries go to WORK_DIR and are deleted at the end.
# Usage: bench/vault_bench.sh [BUILD_DIR=build] [WORK_DIR=$TMPDIR/dovrel-vault-bench] [ROUNDS=1]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/dovrel-vault-bench}
rounds=${3:-1}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bench_make_diary bench_diary_io bench_vault_io dovrel-cli >/dev/null

plain="$work/plain.brd"
sealed="$work/encrypted.brd"
echo "Generating $plain ..."
"$build/bench/bench_make_diary" "$plain" 10000 500 >/dev/null
cp "$plain" "$sealed"
printf 'bench passphrase\n' >"$work/password"
"$build/cli/dovrel-cli" encrypt "$sealed" --password-file "$work/password"
rm -f "$sealed.bak"
sync

field() { awk -v k="$1" '$1 == k {print $2}'; }
results=""
for round in $(seq "$rounds"); do
  rm -f "$work/out.brd" "$work/out-encrypted.brd"
  sync
  p=$("$build/bench/bench_diary_io" "$plain" "$work/out.brd")
  sync
  e=$("$build/bench/bench_vault_io" "$sealed" "$work/out-encrypted.brd" 'bench passphrase')
  line="$(echo "$p" | field open_seconds) $(echo "$p" | field save_seconds) $(echo "$p" | field open_peak_kb)"
  line="$line $(echo "$e" | field open_seconds) $(echo "$e" | field save_seconds) $(echo "$e" | field open_peak_kb)"
  line="$line $(echo "$e" | field kdf_seconds)"
  echo "round $round: plain open/save/peak_kb, encrypted open/save/peak_kb, kdf: $line"
  results="$results$line\n"
done
median() { printf "$results" | awk -v col="$1" '{print $col}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

awk -v size="$(stat -c %s "$plain")" -v po="$(median 1)" -v ps="$(median 2)" -v pm="$(median 3)" \
    -v eo="$(median 4)" -v es="$(median 5)" -v em="$(median 6)" -v kdf="$(median 7)" 'BEGIN {
  printf "diary: %.1f MB\n", size / 1048576
  printf "key derivation:        %7.3f s (once per opening)\n", kdf
  printf "open plain:            %7.3f s\n", po
  printf "open encrypted:        %7.3f s = %.2f x plain after the key derivation (target <= 1.3)\n", eo, (eo - kdf) / po
  printf "save plain:            %7.3f s\n", ps
  printf "save encrypted:        %7.3f s = %.2f x plain (target <= 1.3)\n", es, es / ps
  printf "peak memory, plain:    %7.1f MB\n", pm / 1024
  printf "peak memory, encrypted:%7.1f MB = %.2f x plain (target <= 1.1)\n", em / 1024, em / pm
}'
