#!/usr/bin/env bash
# Builds the module and zyth-render, then renders the synthetic dancer through the plugin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target ZythNegalume zyth-render
mkdir -p out
LIBGL_ALWAYS_SOFTWARE=1 build/bin/zyth-render --in synthetic:dancer --out out/demo.png \
  --size 640x360 --frames 30 "$@"
echo "Wrote out/demo.png"
