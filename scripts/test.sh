#!/usr/bin/env bash
# Builds a preset (default unless one is named) and runs its tests on a headless Mesa context.
# Further arguments go to ctest, e.g. scripts/test.sh default -R Golden.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
preset="${1:-default}"
shift || true
cmake --preset "$preset"
cmake --build --preset "$preset"
LIBGL_ALWAYS_SOFTWARE=1 ctest --preset "$preset" "$@"
