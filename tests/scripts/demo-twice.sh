#!/usr/bin/env bash
# scripts/demo.sh run twice without a terminal replaces its own outputs; the user's --size,
# --fps, --out and --contact-sheet replace the demo's values, and -n its -y. And its Studio 3D
# look is drawn under Scope Person, without a shadow over the transparent background.
#   demo-twice.sh ZYTH-RENDER
set -euo pipefail
render=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

demo() {
  ZYTH_RENDER=$render "$root/scripts/demo.sh" --size 160x90 --fps=10 --out "$work/demo.mp4" \
    --contact-sheet "$work/sheet.png" "$@" </dev/null
}

demo
touch -d '2000-01-01' "$work/demo.mp4" "$work/sheet.png"
demo
for file in demo.mp4 sheet.png; do
  [ "$work/$file" -nt "$root/scripts/demo.sh" ] || { echo "the second run kept $file" >&2; exit 1; }
done
stream=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$work/demo.mp4")
[ "$stream" = "160,90,10/1,50" ] ||
  { echo "demo.mp4 is $stream, not 160x90 at 10/1 fps with 50 frames" >&2; exit 1; }

touch -d '2000-01-01' "$work/demo.mp4"
status=0
demo -n || status=$?
[ "$status" -eq 2 ] || { echo "-n gave exit status $status, not 2" >&2; exit 1; }
[ ! "$work/demo.mp4" -nt "$root/scripts/demo.sh" ] || { echo "-n replaced demo.mp4" >&2; exit 1; }

# Every frame at 4 fps: f012.png is 2.75 s in, Magenta at Studio 3D 0.8; its corner is clear.
ZYTH_RENDER=$render "$root/scripts/demo.sh" --size 160x90 --fps 4 --out "$work/f%03d.png" \
  --contact-sheet "$work/frames.png" </dev/null
corner=$(ffmpeg -v error -i "$work/f012.png" -vf crop=1:1:2:2 -f rawvideo -pix_fmt rgba - |
  od -An -tu1 | awk '{ print $4 }')
[ "$corner" -eq 0 ] || { echo "the Studio 3D look veils the background: alpha $corner" >&2; exit 1; }
echo "demo: run twice, replaced its outputs; the user's options replaced its own"
