#!/usr/bin/env bash
# Builds a preset (default unless one is named) and runs its tests on a headless Mesa context.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset "${1:-default}"
cmake --build --preset "${1:-default}"
LIBGL_ALWAYS_SOFTWARE=1 ctest --preset "${1:-default}"
