#!/usr/bin/env bash
# Builds the default preset and runs the whole test suite on a headless Mesa context.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset "${1:-default}"
cmake --build --preset "${1:-default}"
LIBGL_ALWAYS_SOFTWARE=1 ctest --preset "${1:-default}"
