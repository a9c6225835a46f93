#!/usr/bin/env bash
# Installs what is missing, builds Dovrel and runs every test.
# Set DOVREL_SANITIZE=1 to build and test with AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

build=build
flags=(-DDOVREL_GUI=ON -DDOVREL_BENCH=ON)
# CI builds with warnings as errors; so does DOVREL_WERROR=1.
if [ "${CI:-}" = true ] || [ "${DOVREL_WERROR:-0}" = 1 ]; then
  flags+=(-DDOVREL_WERROR=ON)
else
  flags+=(-DDOVREL_WERROR=OFF)
fi
if [ "${DOVREL_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  flags+=(-DDOVREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi

# A compiler cache, where the machine has one, makes a fresh clone's build
# take minutes instead of a quarter of an hour; paths are taken relative to
# the checkout so any clone shares it.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
