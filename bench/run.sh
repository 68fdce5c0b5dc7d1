#!/bin/sh
# Runs zyth-render --bench at a few output sizes on Mesa's software rasteriser, prints each
# table, then a summary: per size the module's frame in host copies at that size, each pass
# group's share of the module's GPU time, and the frame's time relative to the last size's.
# BUILD_DIR picks the build (default: build), SIZES the sizes (the last is the reference);
# further arguments go to every run, e.g. bench/run.sh --frames 30 --set Debris=0.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sizes=${SIZES:-320x240 640x360 1280x720 1920x1080}

if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset default -B "$build")
fi
# Also builds the module, which zyth-render depends on; quick when nothing changed.
cmake --build "$build" --target zyth-render -j2

export LIBGL_ALWAYS_SOFTWARE=1
tables=$(mktemp)
trap 'rm -f "$tables"' EXIT
for size in $sizes; do
    echo
    "$build/bin/zyth-render" --bench --size "$size" "$@" | tee -a "$tables"
done

echo
echo "Summary: frame = the module's frame in host copies of the same size; group columns = share"
echo "of the module's GPU time; vs last = the frame's time over the last size's, this run."
awk '
    $1 == "size" { size[++n] = $2 }
    $1 == "plugin" { ms[n] = $2 }
    $1 == "plugin/copy" { copies[n] = $2 }
    $1 ~ /^(stab|fields|hist|pre|state|main|blit|debris)$/ && $NF ~ /%$/ {
        if (!(($1) in seen)) { seen[$1] = 1; group[++groups] = $1 }
        share[n, $1] = $NF
    }
    END {
        printf "  %-11s %8s", "size", "frame"
        for (g = 1; g <= groups; ++g) printf " %7s", group[g]
        printf " %8s\n", "vs last"
        for (i = 1; i <= n; ++i) {
            printf "  %-11s %8s", size[i], copies[i]
            for (g = 1; g <= groups; ++g) printf " %7s", share[i, group[g]]
            printf " %8.2f\n", ms[i] / ms[n]
        }
    }' "$tables"
