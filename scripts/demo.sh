#!/usr/bin/env bash
# Builds the module and zyth-render, then renders the synthetic dancer through several looks of
# the plugin into one clip and a contact sheet of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target ZythNegalume zyth-render
mkdir -p out

# One look a second, keyed on the clip's clock: options step at their key, ranges move
# linearly from key to key. A new look adds its keys here and a second to the clip.
seconds=4
looks=(
  # 0 s: the default look, Ice Blue
  --key "0:Palette=Ice Blue" --key 0:Glow=0.6
  # 1 s: Fire, with the glow swelling
  --key 1:Palette=Fire --key 1:Glow=0.6 --key 2:Glow=1
  # 2 s: Magenta, relit as a 3D relief (Studio 3D)
  --key 2:Palette=Magenta --key 0:Studio_3D=0 --key 2:Studio_3D=0 --key 2.5:Studio_3D=0.8
  # 3 s: Mono, shown only where the dancer moves (motion reveal)
  --key 3:Palette=Mono --key "0:Motion Mode=No Motion" --key "3:Motion Mode=Motion"
)

LIBGL_ALWAYS_SOFTWARE=1 build/bin/zyth-render --in synthetic:dancer --out out/demo.mp4 \
  --size 640x360 --duration "$seconds" --fps 24 --bpm 120 "${looks[@]}" \
  --contact-sheet out/demo-sheet.png "$@"
echo "Wrote out/demo.mp4 ($seconds s, 640x360, 24 fps) and its contact sheet out/demo-sheet.png"
