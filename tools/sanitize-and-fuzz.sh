#!/usr/bin/env bash
# The second half of CI: the libraries without Qt under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak detection, then a short run of each
# fuzz target from its seed corpus. Usage: tools/sanitize-and-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}

tools/install-deps.sh clang libclang-rt-14-dev
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Sanitized tests of the store, the converter, the site export, the JPEG
# library, the query library and the command-line tool. The browser check of
# the exported site ran with the main build; it tests pages, not our code.
cmake -S . -B build-asan-core -G Ninja -DDOVREL_GUI=OFF -DDOVREL_BENCH=OFF -DDOVREL_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build build-asan-core -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan-core --output-on-failure -j "$(nproc)" -E site_browser_check

# Fuzz targets, each for a fixed time from its seeds; a finding fails CI.
cmake -S . -B build-fuzz -G Ninja -DDOVREL_FUZZ=ON -DDOVREL_GUI=OFF -DDOVREL_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
  local target=$1
  shift
  mkdir -p "$work/$target"
  echo "fuzzing $target for ${seconds}s"
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$root/build-fuzz/fuzz/$target" -max_total_time="$seconds" \
    -print_final_stats=1 -rss_limit_mb=2048 "$@" "$work/$target" "${seeds[@]}" 2>&1 | tail -n 12)
}
seeds=()
for diary in "$root"/build/shell/Samples/*.brd; do [ -f "$diary" ] && seeds+=("$(dirname "$diary")"); done
run fuzz_decode_packet
seeds=()
printf '(Type = 2) OR (Type = 3)' > "$work/expr-seed"
mkdir -p "$work/expr-seeds" && mv "$work/expr-seed" "$work/expr-seeds/"
seeds=("$work/expr-seeds")
run fuzz_expression
seeds=("$root/fuzz/rtf_corpus")
run fuzz_rtf2html -max_len=4096
seeds=("$root/imaging/tests/data")
run fuzz_jpeg
mkdir -p "$work/recovery-seeds"
printf 'DOVREL RECOVERY\n\001\000\000\000\001\005\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000T\002\000\000\000\000\000\000\000{}\000\000\000\000\000\000\000\000' \
  > "$work/recovery-seeds/text"
seeds=("$work/recovery-seeds")
run fuzz_recovery -max_len=4096
seeds=("$root/fuzz/vault_corpus")
run fuzz_vault -max_len=8192
echo "sanitizers and fuzzing: done"
