#!/usr/bin/env bash
# Builds the module and zyth-render, then renders the synthetic dancer through several looks of
# the plugin into one clip and a contact sheet of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target ZythNegalume zyth-render
mkdir -p out

# The clip's size can be changed with --size; every other argument goes to zyth-render as is.
size=640x360
passthrough=()
while (($#)); do
  case "$1" in
    --size) size="${2:?--size needs WxH}"; shift 2 ;;
    --size=*) size="${1#--size=}"; shift ;;
    *) passthrough+=("$1"); shift ;;
  esac
done

# One look a second, keyed on the clip's clock: options step at their key, ranges move
# linearly from key to key. A new look adds its keys here and a second to the clip.
seconds=5
looks=(
  # 0 s: the default look, Ice Blue
  --key "0:Palette=Ice Blue" --key 0:Glow=0.6
  # 1 s: Fire, with the glow swelling
  --key 1:Palette=Fire --key 1:Glow=0.6 --key 2:Glow=1
  # 2 s: Magenta, relit as a 3D relief (Studio 3D)
  --key 2:Palette=Magenta --key 0:Studio_3D=0 --key 2:Studio_3D=0 --key 2.5:Studio_3D=0.8
  # 3 s: Mono, shown only where the dancer moves (motion reveal)
  --key 3:Palette=Mono --key "0:Motion Mode=No Motion" --key "3:Motion Mode=Motion"
  # 4 s: Fire again, throwing sparks off the dancer's moving outline (debris; the outline is
  # the person mask's, so Scope turns to Person)
  --key 4:Palette=Fire --key "4:Motion Mode=No Motion" --key "0:Scope=Full Frame"
  --key 4:Scope=Person --key 0:Material=None --key 4:Material=Sparks --key 0:Debris=0.8
)

LIBGL_ALWAYS_SOFTWARE=1 build/bin/zyth-render --in synthetic:dancer --out out/demo.mp4 \
  --size "$size" --duration "$seconds" --fps 24 --bpm 120 "${looks[@]}" \
  --contact-sheet out/demo-sheet.png "${passthrough[@]}"
echo "Wrote out/demo.mp4 ($seconds s, $size, 24 fps) and its contact sheet out/demo-sheet.png"
