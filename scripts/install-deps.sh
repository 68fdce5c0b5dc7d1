#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the demo and the tests need, when missing.
#   scripts/install-deps.sh package   also what only the release packages need (pandoc, for the
#                                     guide's HTML page and README.txt)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libstb-dev libcli11-dev libgtest-dev
  ffmpeg
  libglfw3-dev libimgui-dev librtmidi-dev liblo-dev liblo-tools xvfb libx11-dev
  clang libclang-rt-14-dev
  glslang-tools mesa-vulkan-drivers
  zip unzip
)
for group in "$@"; do
  case "$group" in
    package) packages+=(pandoc) ;;
    *) echo "install-deps: unknown group $group (valid: package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
