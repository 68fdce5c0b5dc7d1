#!/usr/bin/env bash
# Builds the module and zyth-render, then renders the synthetic dancer through several looks of
# the plugin into one clip and a contact sheet of it, replacing the ones an earlier run made.
#
#   scripts/demo.sh [zyth-render arguments]
#
# Every argument goes to zyth-render. One that names an option the demo sets itself (--in,
# --out, --size, --duration, --fps, --bpm, --contact-sheet) replaces the demo's value; --frames
# replaces --duration, and -n its -y. ZYTH_RENDER names a zyth-render to use instead of
# building one.
set -euo pipefail
cd "$(dirname "$0")/.."

# One look a second, keyed on the clip's clock: options step at their key, ranges move
# linearly from key to key. A new look adds its keys here and a second to the clip.
looks=(
  # 0 s: the default look, Ice Blue
  --key "0:Palette=Ice Blue" --key 0:Glow=0.6
  # 1 s: Fire, with the glow swelling
  --key 1:Palette=Fire --key 1:Glow=0.6 --key 2:Glow=1
  # 2 s: Magenta, relit as a 3D relief (Studio 3D) on the person alone, as its shadow would
  # darken the whole frame under Full Frame
  --key 2:Palette=Magenta --key 0:Studio_3D=0 --key 2:Studio_3D=0 --key 2.5:Studio_3D=0.8
  --key "0:Scope=Full Frame" --key 2:Scope=Person
  # 3 s: Mono, shown only where the dancer moves (motion reveal)
  --key 3:Palette=Mono --key "0:Motion Mode=No Motion" --key "3:Motion Mode=Motion"
  # 4 s: Fire again, throwing sparks off the dancer's moving outline (debris, which leaves from
  # the person mask's outline)
  --key 4:Palette=Fire --key "4:Motion Mode=No Motion"
  --key 0:Material=None --key 4:Material=Sparks --key 0:Debris=0.8
)

# The demo's own options, each replaced by the user's of the same name.
names=(--in --out --size --duration --fps --bpm --contact-sheet)
declare -A own=(
  [--in]=synthetic:dancer [--out]=out/demo.mp4 [--size]=640x360 [--duration]=5 [--fps]=24
  [--bpm]=120 [--contact-sheet]=out/demo-sheet.png
)
overwrite=(-y)
passthrough=()
while (($#)); do
  option=$1
  case "$option" in
    -i) option=--in ;;
    -o) option=--out ;;
  esac
  if [[ -n $option && -v own[$option] ]]; then
    own[$option]="${2:?$1 needs a value}"
    shift 2
  elif [[ $option == --*=* && -v own[${option%%=*}] ]]; then
    own[${option%%=*}]=${option#*=}
    shift
  else
    case "$option" in
      -n) overwrite=() ;;
      --frames | --frames=*) unset 'own[--duration]' ;;
    esac
    passthrough+=("$1")
    shift
  fi
done
arguments=()
for name in "${names[@]}"; do
  [[ -v own[$name] ]] && arguments+=("$name" "${own[$name]}")
done

render=${ZYTH_RENDER:-}
if [ -z "$render" ]; then
  scripts/install-deps.sh
  cmake --preset default
  cmake --build --preset default --target ZythNegalume zyth-render
  render=build/bin/zyth-render
fi
[[ ${own[--out]} == out/* || ${own[--contact-sheet]} == out/* ]] && mkdir -p out

LIBGL_ALWAYS_SOFTWARE=1 "$render" "${arguments[@]}" "${looks[@]}" "${overwrite[@]}" \
  "${passthrough[@]}"
