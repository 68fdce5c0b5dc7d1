#!/bin/sh
# Runs zyth-render --bench for a list of rows (a look at an output size) on Mesa's software
# rasteriser, prints each table, then a summary: per row the module's frame in host copies at
# that size, each pass group's share of the module's GPU time, and the frame's time relative to
# the default look's 1920x1080 frame (or, without that row, the last row's).
# BUILD_DIR picks the build (default: build); SIZES the sizes of the default look, FULL_SIZES
# those of the full look (Scope Person, Studio 3D 0.7, Motion, Volume 3D 0.5, Sparks debris);
# an empty list leaves those rows out. Further arguments go to every run, e.g.
# bench/run.sh --frames 30 --set Debris=0.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sizes=${SIZES-320x240 640x360 1280x720 1920x1080 3840x2160}
full_sizes=${FULL_SIZES-1920x1080}
full_look="--set Scope=Person --set Studio_3D=0.7 --set Motion_Mode=Motion --set Volume_3D=0.5"
full_look="$full_look --set Material=Sparks"

if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset default -B "$build")
fi
# Also builds the module, which zyth-render depends on; quick when nothing changed.
cmake --build "$build" --target zyth-render -j2

export LIBGL_ALWAYS_SOFTWARE=1
tables=$(mktemp)
trap 'rm -f "$tables"' EXIT
row() {
    look=$1
    size=$2
    shift 2
    echo
    echo "look $look"
    "$build/bin/zyth-render" --bench --size "$size" "$@" | tee -a "$tables"
}
for size in $sizes; do
    echo "look default" >>"$tables"
    row default "$size" "$@"
done
for size in $full_sizes; do
    echo "look full" >>"$tables"
    # shellcheck disable=SC2086 # the look is a list of words
    row full "$size" $full_look "$@"
done

echo
echo "Summary: frame = the module's frame in host copies of the same size; group columns = share"
echo "of the module's GPU time; vs ref = the frame's time over the default 1920x1080 frame's (or"
echo "the last row's), this run."
awk '
    $1 == "look" { look[n + 1] = $2 }
    $1 == "size" { size[++n] = $2; if (look[n] == "default" && $2 == "1920x1080") ref = n }
    $1 == "plugin" { ms[n] = $2 }
    $1 == "plugin/copy" { copies[n] = $2 }
    $1 ~ /^(stab|fields|hist|pre|state|main|blit|debris)$/ && $NF ~ /%$/ {
        if (!(($1) in seen)) { seen[$1] = 1; group[++groups] = $1 }
        share[n, $1] = $NF
    }
    END {
        if (!ref) ref = n
        printf "  %-8s %-11s %8s", "look", "size", "frame"
        for (g = 1; g <= groups; ++g) printf " %7s", group[g]
        printf " %8s\n", "vs ref"
        for (i = 1; i <= n; ++i) {
            printf "  %-8s %-11s %8s", look[i], size[i], copies[i]
            for (g = 1; g <= groups; ++g) printf " %7s", share[i, group[g]]
            printf " %8.2f\n", ms[i] / ms[ref]
        }
    }' "$tables"
