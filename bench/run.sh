#!/bin/sh
# Runs zyth-render --bench at a few output sizes on Mesa's software rasteriser and prints each
# table. BUILD_DIR picks the build (default: build), SIZES the sizes; further arguments go to
# every run, e.g. bench/run.sh --frames 30 --set Debris=0.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sizes=${SIZES:-640x360 1280x720 1920x1080}

if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset default -B "$build")
fi
# Also builds the module, which zyth-render depends on; quick when nothing changed.
cmake --build "$build" --target zyth-render -j2

export LIBGL_ALWAYS_SOFTWARE=1
for size in $sizes; do
    echo
    "$build/bin/zyth-render" --bench --size "$size" "$@"
done
