#!/usr/bin/env bash
# Installs what is missing, builds Dovrel, sets up first-run state and starts
# the program. Usage: ./run.sh [DIARY.brd]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"

tools/install-deps.sh
cmake -S . -B build -G Ninja -DDOVREL_GUI=ON >/dev/null
cmake --build build -j "$(nproc)" --target dovrel dovrel-setup dovrel_sample_diary

# Install step: creates the settings store when it is missing and copies the
# sample diary into the program data folder (see shell/setup).
build/shell/dovrel-setup

# Relative diary paths are taken from where the script was started.
args=()
for a in "$@"; do
  if [ -e "$OLDPWD/$a" ] && [[ "$a" != /* ]]; then
    args+=("$OLDPWD/$a")
  else
    args+=("$a")
  fi
done
exec build/shell/dovrel "${args[@]}"
