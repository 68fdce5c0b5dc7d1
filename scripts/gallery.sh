#!/usr/bin/env bash
# Renders the pictures of the user guide (docs/gallery/*.png) through zyth-render: the synthetic
# dancer through every control of the plugin, small and over black, so that the whole set stays
# well under 2 MB and the guide reads on any repository viewer. It also makes the module's
# thumbnail, src/host/Thumbnail.png, which the build compiles in.
#
#   scripts/gallery.sh                  every picture, the demo's contact sheet and the thumbnail
#   scripts/gallery.sh NAME...          only these pictures (docs/gallery/NAME.png; "thumbnail")
#   scripts/gallery.sh --check [NAME]   renders every picture (or only NAME) afresh and compares
#                                       it with the committed one, within 1/255 a channel
#
# A strip is one render shown at evenly spaced moments; a row of values is one render per value,
# each shown at the same moment. Every cell is the module's output over black, at 15 frames a
# second, except where a picture is about the output's alpha: there it is over a grey
# checkerboard.
set -euo pipefail
cd "$(dirname "$0")/.."

gallery=docs/gallery
render=build/bin/zyth-render
fps=15

# The look's pictures: 240x135 cells; strips of 32 frames show frames 7, 15, 23 and 31; rows of
# values show frame 15, one second into the dance.
cell=240x135
strip_frames=32
strip_cells=4
moment=16

check=""
only=()
case "${1:-}" in
  --check)
    check=yes
    only=("${@:2}")
    ;;
  -h | --help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) only=("$@") ;;
esac

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target ZythNegalume zyth-render
export LIBGL_ALWAYS_SOFTWARE=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$gallery
[ -n "$check" ] && out=$work/fresh
mkdir -p "$out"
made=()

wanted() {
  if [ ${#only[@]} -eq 0 ]; then
    return 0
  else
    local name
    for name in "${only[@]}"; do [ "$name" = "$1" ] && return 0; done
    return 1
  fi
}

# The backdrop of the cells: empty for black, "checkerboard" for 12-pixel squares of two greys
# that show where the output is transparent, half covered or opaque.
backdrop=""

# over_backdrop SIZE: a filter graph from [0:v] to [over], the frames over the backdrop.
over_backdrop() {
  if [ -z "$backdrop" ]; then
    echo "[0:v]premultiply=inplace=1,format=rgb24[over]"
  else
    echo "color=c=gray:s=$1:r=$fps,format=gray,geq=lum='if(mod(floor(X/12)+floor(Y/12)\,2)\,176\,128)',format=rgb24[bg];[0:v]format=rgba[fg];[bg][fg]overlay=shortest=1,format=rgb24[over]"
  fi
}

# tile FRAMES NAME CELLS SELECT: the frames in FRAMES (f0000.png, ...) that SELECT picks, side
# by side over the backdrop with grey gaps, into $out/NAME.png.
tile() {
  local frames=$1 name=$2 cells=$3 select=$4
  local row="tile=${cells}x1:padding=4:color=0x404040"
  ffmpeg -v error -y -framerate "$fps" -i "$frames/f%04d.png" \
    -filter_complex "$(over_backdrop "$cell");[over]select='$select',$row" \
    -frames:v 1 -pred mixed "$out/$name.png"
  made+=("$name")
}

# strip NAME [zyth-render arguments]: moments of one render.
strip() {
  local name=$1
  shift
  wanted "$name" || return 0
  echo "== gallery: $name"
  local frames=$work/$name
  mkdir -p "$frames"
  "$render" --in synthetic:dancer --size "$cell" --fps "$fps" --frames "$strip_frames" \
    --out "$frames/f%04d.png" "$@" >/dev/null
  tile "$frames" "$name" "$strip_cells" "not(mod(n+1\,$((strip_frames / strip_cells))))"
}

# values NAME PARAMETER VALUE... [-- zyth-render arguments]: one render per value, one moment.
values() {
  local name=$1 parameter=$2
  shift 2
  local list=()
  while (($#)) && [ "$1" != -- ]; do
    list+=("$1")
    shift
  done
  (($#)) && shift
  wanted "$name" || return 0
  echo "== gallery: $name"
  local frames=$work/$name i
  mkdir -p "$frames"
  for i in "${!list[@]}"; do
    "$render" --in synthetic:dancer --size "$cell" --fps "$fps" --frames "$moment" \
      --set "$parameter=${list[$i]}" --out "$(printf '%s/f%04d.png' "$frames" "$i")" "$@" \
      >/dev/null
  done
  tile "$frames" "$name" "${#list[@]}" 1
}

# The demo clip's contact sheet, as scripts/demo.sh makes it.
demo_sheet() {
  wanted demo-sheet || return 0
  echo "== gallery: demo-sheet"
  ZYTH_RENDER=$render scripts/demo.sh --out "$work/demo.mp4" \
    --contact-sheet "$out/demo-sheet.png" >/dev/null
  made+=(demo-sheet)
}

# The module's thumbnail: the default look one and a half seconds into the dance, over an
# opaque slate backdrop, a middle tone against which both the dancer's dark and bright parts
# show, on a dark or a light effect browser alike. Hosts get it as 160x90 RGBA.
thumbnail() {
  wanted thumbnail || return 0
  echo "== gallery: thumbnail"
  local frames=$work/thumbnail
  mkdir -p "$frames"
  "$render" --in synthetic:dancer --size 160x90 --fps "$fps" --frames 23 \
    --out "$frames/last.png" >/dev/null
  local target=$out/thumbnail.png
  [ -z "$check" ] && target=src/host/Thumbnail.png
  ffmpeg -v error -y -i "$frames/last.png" -filter_complex \
    "color=c=0x4a5262:s=160x90,format=rgba[bg];[0:v]format=rgba[fg];[bg][fg]overlay=format=auto,format=rgba" \
    -frames:v 1 -pred mixed "$target"
  made+=(thumbnail)
}

person=(--set Scope=Person)

strip palette-ice-blue --set "Palette=Ice Blue"
strip palette-magenta --set Palette=Magenta
strip palette-fire --set Palette=Fire
strip palette-mono --set Palette=Mono
values invert Invert 0 0.5 1
values contrast Contrast 0 0.5 1
values glow Glow 0 0.5 1 -- --set Contrast=0
values mix Mix 0 0.5 1
values render-scale Render_Scale Full 75% 50%
values volume-3d Volume_3D 0 0.5 1 -- "${person[@]}"
values studio-3d Studio_3D 0 0.5 1 -- "${person[@]}"
strip motion-reveal --set "Motion_Mode=Motion"
values motion Motion 0 0.5 1 -- --set "Motion_Mode=Motion"
values motion-sens Motion_Sens 0 0.5 1 -- --set "Motion_Mode=Motion"
values motion-decay Motion_Decay 0 0.5 0.99 -- --set "Motion_Mode=Motion"
values inertia Inertia 0 1 2
values scope Scope "Full Frame" Person -- --set Studio_3D=0.8
# Studio 3D's drop shadow adds coverage where the input is transparent: under "Full Frame" over
# the whole frame, under "Person" only beside the performer.
backdrop=checkerboard
values studio-3d-shadow Scope "Full Frame" Person -- --set Studio_3D=1
backdrop=""
values luma-key Luma_Key 0.1 0.3 0.5 -- "${person[@]}" --set "Mask_Source=Luma Key" \
  --set Studio_3D=0.8
values edge-smooth Edge_Smooth 0 0.5 1 -- "${person[@]}" --set Studio_3D=0.8
# Debris pieces are a few pixels across: 320x180 cells, more of them (Debris 0.8 where the
# picture is not about Debris), and strips of 30 frames shown at frames 9, 19 and 29. Rows of
# values show frame 29, when the first pieces have landed.
cell=320x180
strip_frames=30
strip_cells=3
moment=30
person+=(--set Debris=0.8)
strip material-fragment "${person[@]}" --set Material=Fragment
strip material-solid "${person[@]}" --set Material=Solid
strip material-leaf-paper "${person[@]}" --set "Material=Leaf Paper"
strip material-water "${person[@]}" --set Material=Water
strip material-viscous "${person[@]}" --set Material=Viscous
strip material-gas-fire "${person[@]}" --set "Material=Gas Fire"
strip material-light "${person[@]}" --set Material=Light
strip material-sparks "${person[@]}" --set Material=Sparks
strip material-sand-dust "${person[@]}" --set "Material=Sand Dust"
strip material-digital "${person[@]}" --set Material=Digital
values debris Debris 0.1 0.5 1 -- --set Scope=Person --set Material=Solid
values collide Collide 0 0.5 1 -- "${person[@]}" --set Material=Solid
values ground Ground 0 1 -- "${person[@]}" --set Material=Solid
demo_sheet
thumbnail

for name in "${only[@]}"; do
  [[ " ${made[*]} " == *" $name "* ]] || { echo "gallery: no picture named $name" >&2; exit 2; }
done

# up_to_date NAME: whether the fresh picture is within 1/255 a channel of the committed one.
up_to_date() {
  local committed=$gallery/$1.png
  [ "$1" = thumbnail ] && committed=src/host/Thumbnail.png
  [ -f "$committed" ] || { echo "gallery: $committed is missing" >&2; return 1; }
  # The difference of every channel of every pixel, alpha included, then the largest of them.
  ffmpeg -v error -y -i "$committed" -i "$out/$1.png" -filter_complex \
    "[0:v]format=rgba[a];[1:v]format=rgba[b];[a][b]blend=all_mode=difference,format=rgba" \
    -f rawvideo "$work/difference.rgba" ||
    { echo "gallery: $committed and the fresh picture cannot be compared" >&2; return 1; }
  local worst
  worst=$(od -An -v -tu1 "$work/difference.rgba" |
    awk '{ for (i = 1; i <= NF; i++) if ($i > m) m = $i } END { if (NR) print m + 0 }')
  if [ -z "$worst" ] || [ "$worst" -gt 1 ]; then
    echo "gallery: $committed is out of date (largest difference ${worst:-?}/255)" >&2
    return 1
  fi
  echo "gallery: $committed is up to date (largest difference $worst/255)"
}

if [ -n "$check" ]; then
  stale=()
  for name in "${made[@]}"; do
    up_to_date "$name" || stale+=("$name")
  done
  if [ ${#stale[@]} -gt 0 ]; then
    echo "gallery: run scripts/gallery.sh ${stale[*]}" >&2
    exit 1
  fi
fi
