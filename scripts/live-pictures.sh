#!/usr/bin/env bash
# Takes the pictures of zyth-live's documentation with zyth-live itself, on an Xvfb server of
# its own: docs/zyth-live.png (its page's picture) and the user guide's docs/live/*.png (the
# control window, panel and preview, and the output window), all on the synthetic dancer held
# on its first frame in a Fire look.
#
#   scripts/live-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h | --help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target ZythNegalume zyth-live
export LIBGL_ALWAYS_SOFTWARE=1

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The display number Xvfb picked arrives on the descriptor it was given.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

printf 'Palette=Fire\nStudio_3D=0.7\nScope=Person\nGlow=0.8\n' > "$work/stage.look"
live=(build/bin/zyth-live --in synthetic:dancer --paused --look "$work/stage.look")
mkdir -p docs/live

# zyth-live's page: the control window at its default size, the dancer at its own.
"${live[@]}" --screenshot-after 3 docs/zyth-live.png
# The control window: the panel and the small preview over the checkerboard.
"${live[@]}" --size 320x180 --window 760x420 --screenshot-after 3 docs/live/control.png
# The output window alone: the module's picture over black, as a projector shows it.
"${live[@]}" --output --output-size 480x270 --screenshot-after 3 docs/live/output.png
