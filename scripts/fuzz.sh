#!/usr/bin/env bash
# Builds the libFuzzer target over the GL-free host calls with clang and runs it for a bounded
# time (seconds, default 60) from a fixed seed. A crash or a failed check stops it with the
# input that caused it, written to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds="${1:-60}"
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus
build-fuzz/bin/zyth-fuzz-plugmain -seed=1 -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 build-fuzz/corpus
