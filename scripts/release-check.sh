#!/usr/bin/env bash
# The checks before a release, beyond CI's: the Windows DLL under wine (which also builds GLEW
# for Windows), the packages from this checkout and from a clone elsewhere (identical bytes,
# their contents, both binaries run), every picture of the guide and the thumbnail rendered
# afresh against the committed ones, and what the guide and README.txt promise, on small
# renders. Run it on a clean checkout of the commit to release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows-smoke.sh
scripts/package-check.sh
scripts/gallery.sh --check
scripts/guide-check.sh
