#!/bin/sh
# Runs one test executable in a fresh work folder of its own.
work=$1
shift
rm -rf "$work"
mkdir -p "$work/config" "$work/data" "$work/xdgconfig" "$work/tmp"
export QT_QPA_PLATFORM=offscreen
export DOVREL_CONFIG_DIR="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/xdgconfig"
export TMPDIR="$work/tmp"
export DOVREL_TEST_WORK="$work"
: "${ASAN_OPTIONS:=detect_leaks=0}"
export ASAN_OPTIONS
cd "$work" || exit 1
exec "$@"
