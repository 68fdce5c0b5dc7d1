#!/usr/bin/env bash
# Checks what the user guide and the packages' README.txt promise, on small renders of the
# module through zyth-render: what a control does, the troubleshooting tips and the commands
# they show. docs/testing.md lists each promise with the check or test that covers it.
#
#   scripts/guide-check.sh              every check
#   scripts/guide-check.sh NAME...      only these (--list names them)
#
# ZYTH_RENDER names a zyth-render to use instead of building one. Exit status 1 when a promise
# does not hold, 2 for an unknown check.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

checks=(palette invert contrast glow mix alpha scope studio-3d motion debris materials
  render-scale commands)
case "${1:-}" in
  --list) printf '%s\n' "${checks[@]}"; exit 0 ;;
  -h | --help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac
only=("$@")
for name in "${only[@]}"; do
  [[ " ${checks[*]} " == *" $name "* ]] || { echo "guide-check: no check named $name" >&2; exit 2; }
done

render=${ZYTH_RENDER:-}
if [ -z "$render" ]; then
  scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target ZythNegalume zyth-render
  render=$root/build/bin/zyth-render
fi
export LIBGL_ALWAYS_SOFTWARE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()

# fail TEXT: the current check's promise does not hold.
fail() {
  echo "guide-check: $check: $*" >&2
  failed+=("$check")
}

# dancer NAME [zyth-render arguments]: the dancer, 240x135 at 15 fps, one second in, as the
# guide's rows of values show it, into $work/NAME.png.
dancer() {
  local name=$1
  shift
  "$render" --in synthetic:dancer --size 240x135 --fps 15 --frames 16 --out "$work/$name.png" \
    "$@" >/dev/null
}

# through INPUT NAME [zyth-render arguments]: INPUT at its own size, 16 frames at 15 fps.
through() {
  local input=$1 name=$2
  shift 2
  "$render" --in "$input" --fps 15 --frames 16 --out "$work/$name.png" "$@" >/dev/null
}

# rgba NAME: the picture's straight RGBA, one pixel a line ("r g b a"), top row first.
rgba() {
  ffmpeg -v error -i "$work/$1.png" -f rawvideo -pix_fmt rgba - | od -An -v -tu1 -w4
}

# differing A B: how many pixels of A and B differ by more than 1/255 in a channel.
differing() {
  paste <(rgba "$1") <(rgba "$2") | awk '{
    for (i = 1; i <= 4; i++) { d = $i - $(i + 4); if (d > 1 || d < -1) { n++; break } }
  } END { print n + 0 }'
}

# same A B WHAT / unlike A B WHAT: A and B are alike within 1/255, or differ somewhere.
same() {
  local n
  n=$(differing "$1" "$2")
  [ "$n" -eq 0 ] || fail "$3: $n pixels differ"
}
unlike() {
  [ "$(differing "$1" "$2")" -gt 0 ] || fail "$3: the pictures are the same"
}

# colours NAME: how many distinct colours the picture has.
colours() {
  rgba "$1" | sort -u | wc -l
}

# pixel NAME X Y: "r g b a" of one pixel.
pixel() {
  local width
  width=$(ffprobe -v error -show_entries stream=width -of csv=p=0 "$work/$1.png")
  rgba "$1" | sed -n "$(($3 * width + $2 + 1))p" | xargs
}

# near VALUE EXPECTED TOLERANCE WHAT
near() {
  awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(v >= e - t && v <= e + t) }' ||
    fail "$4 is $1, not $2 (within $3)"
}

# A grey ramp from black to white across 256 columns, opaque, and a still of the dancer.
ffmpeg -v error -f lavfi -i "color=c=black:s=256x8,format=gray,geq=lum='X'" -frames:v 1 \
  -pix_fmt rgb24 "$work/ramp.png"
"$render" --in synthetic:dancer --size 240x135 --frames 16 --fps 15 --set Mix=0 \
  --out "$work/still.png" >/dev/null
flat=(--set Invert=0 --set Contrast=0 --set Glow=0)

check_palette() {
  # Ice Blue: a smooth ramp through sixteen colours, not sixteen steps; the others differ.
  local palette n
  for palette in "Ice Blue" Magenta Fire Mono; do
    through "$work/ramp.png" "ramp-$palette" "${flat[@]}" --set "Palette=$palette"
  done
  n=$(colours "ramp-Ice Blue")
  [ "$n" -gt 200 ] || fail "Ice Blue turns a 256-step ramp into $n colours, not a smooth ramp"
  unlike "ramp-Ice Blue" ramp-Magenta "Ice Blue and Magenta"
  unlike ramp-Magenta ramp-Fire "Magenta and Fire"
  # Mono is the tone as grey: Invert 0 and Contrast 0 give the ramp back.
  same ramp-Mono ramp "Mono at Invert 0"
}

check_invert() {
  # 0.5: every pixel the same middle tone; 1: the negative of 0.
  through "$work/ramp.png" invert-half --set Invert=0.5
  [ "$(colours invert-half)" -eq 1 ] || fail "Invert 0.5 gives $(colours invert-half) colours"
  through "$work/ramp.png" mono-0 --set Palette=Mono --set Invert=0 --set Contrast=0 --set Glow=0
  through "$work/ramp.png" mono-1 --set Palette=Mono --set Invert=1 --set Contrast=0 --set Glow=0
  near "$(pixel mono-0 200 4 | cut -d' ' -f1)" 200 1 "Invert 0 at tone 200/255"
  near "$(pixel mono-1 200 4 | cut -d' ' -f1)" 55 1 "Invert 1 at tone 200/255"
}

check_contrast() {
  # 1: three times as steep, the darkest third fully dark and the brightest fully bright.
  through "$work/ramp.png" contrast-1 --set Palette=Mono --set Invert=0 --set Glow=0 \
    --set Contrast=1
  near "$(pixel contrast-1 80 4 | cut -d' ' -f1)" 0 0 "Contrast 1 at tone 80/255"
  near "$(pixel contrast-1 176 4 | cut -d' ' -f1)" 255 0 "Contrast 1 at tone 176/255"
  near "$(pixel contrast-1 128 4 | cut -d' ' -f1)" 129 2 "Contrast 1 at middle grey"
}

check_glow() {
  # Nothing changes where the blurred tone is at middle grey or below; above it the colour
  # brightens, by up to 1.8 times.
  local tone plain glowing
  through "$work/ramp.png" glow-0 --set Palette=Mono --set Invert=0 --set Contrast=0 --set Glow=0
  through "$work/ramp.png" glow-1 --set Palette=Mono --set Invert=0 --set Contrast=0 --set Glow=1
  for tone in 90 160 200; do
    plain=$(pixel glow-0 "$tone" 4 | cut -d' ' -f1)
    glowing=$(pixel glow-1 "$tone" 4 | cut -d' ' -f1)
    if [ "$tone" -lt 128 ]; then
      near "$glowing" "$plain" 0 "Glow 1 at tone $tone/255"
    else
      awk -v a="$glowing" -v b="$plain" 'BEGIN { exit !(a > b && a <= b * 1.8 + 1) }' ||
        fail "Glow 1 at tone $tone/255 gives $glowing from $plain"
    fi
  done
}

check_mix() {
  # 0: the source picture.
  through "$work/ramp.png" mix-0 --set Mix=0
  same mix-0 ramp "Mix 0"
}

check_alpha() {
  # The output's alpha is the input's; with Inertia 0, Render Scale Full, Studio 3D 0 and no
  # debris transparent input stays exactly transparent.
  # Mix 0 is the source picture (see check_mix).
  dancer alpha-input --set Inertia=0 --set Mix=0
  dancer alpha-plain --set Inertia=0 --set Render_Scale=Full --set Palette=Fire --set Glow=1
  local n
  n=$(paste <(rgba alpha-input) <(rgba alpha-plain) | awk '$4 != $8 { n++ } END { print n + 0 }')
  [ "$n" -eq 0 ] || fail "$n pixels have another alpha than the input's"
}

check_scope() {
  # Under Person, Edge Smooth and Inertia follow the mask; without them both Scopes are alike.
  dancer scope-full --set "Scope=Full Frame"
  dancer scope-person --set Scope=Person
  unlike scope-full scope-person "Full Frame and Person at the defaults"
  dancer scope-full-0 --set "Scope=Full Frame" --set Inertia=0 --set Edge_Smooth=0
  dancer scope-person-0 --set Scope=Person --set Inertia=0 --set Edge_Smooth=0
  same scope-full-0 scope-person-0 "Full Frame and Person at Inertia 0 and Edge Smooth 0"
}

check_studio-3d() {
  # Under Full Frame the shadow veils a transparent corner; under Person it stays clear.
  local value alpha
  for value in 0.1:16 0.3:48 0.5:80 1:161; do
    dancer "veil-${value%:*}" --set "Studio_3D=${value%:*}"
    alpha=$(pixel "veil-${value%:*}" 2 2 | cut -d' ' -f4)
    near "$alpha" "${value#*:}" 2 "the corner's alpha at Studio 3D ${value%:*}"
  done
  dancer clear --set Studio_3D=1 --set Scope=Person
  near "$(pixel clear 2 2 | cut -d' ' -f4)" 0 0 "the corner's alpha under Person"
}

check_motion() {
  # A still picture under Motion Mode "Motion" shows the plain input whatever Motion Sens and
  # Motion Decay say; Motion 0 shows the effect everywhere, as "No Motion" does.
  through "$work/still.png" motion --set Motion_Mode=Motion
  through "$work/still.png" motion-sens --set Motion_Mode=Motion --set Motion_Sens=1
  through "$work/still.png" motion-decay --set Motion_Mode=Motion --set Motion_Decay=0.99
  through "$work/still.png" motion-0 --set Motion_Mode=Motion --set Motion=0
  through "$work/still.png" no-motion
  same motion motion-sens "Motion Sens 1 on a still picture"
  same motion motion-decay "Motion Decay 0.99 on a still picture"
  same motion-0 no-motion "Motion 0 and No Motion"
  unlike motion motion-0 "Motion 1 and Motion 0 on a still picture"
  [ "$(differing motion still)" -lt 100 ] || fail "a still picture under Motion is not the input"
}

# debris NAME [zyth-render arguments]: the dancer under Scope Person two seconds in, at 240x135.
debris() {
  local name=$1
  shift
  "$render" --in synthetic:dancer --size 240x135 --fps 15 --frames 30 --set Scope=Person \
    --out "$work/$name.png" "$@" >/dev/null
}

check_debris() {
  # None draws no debris whatever Debris says, nor does Full Frame; 0.001 is off.
  debris none
  debris none-1 --set Debris=1
  same none none-1 "Material None at Debris 1"
  debris off --set Material=Solid --set Debris=0.001
  same none off "Debris 0.001"
  "$render" --in synthetic:dancer --size 240x135 --fps 15 --frames 30 --set Material=Solid \
    --set Debris=1 --out "$work/full.png" >/dev/null
  "$render" --in synthetic:dancer --size 240x135 --fps 15 --frames 30 \
    --out "$work/full-none.png" >/dev/null
  same full full-none "debris under Full Frame"
  # Debris sets the birth rate of at most 96 pieces: more adds less and less.
  local amount
  for amount in 0.1 0.5 1; do
    debris "amount-$amount" --set Material=Solid --set "Debris=$amount"
  done
  local low mid high
  low=$(differing none amount-0.1)
  mid=$(differing none amount-0.5)
  high=$(differing none amount-1)
  if [ "$low" -eq 0 ] || [ "$mid" -le "$low" ]; then
    fail "Debris 0.1 and 0.5 draw $low and $mid pixels"
  fi
  [ $((high - mid)) -lt $((mid - low)) ] ||
    fail "Debris 0.5 to 1 adds $((high - mid)) pixels, 0.1 to 0.5 only $((mid - low))"
}

check_materials() {
  # Light passes through everything; Ground at 0.5 and below has no floor; Collide 0 lets
  # pieces through.
  debris light-0 --set Material=Light --set Debris=0.8 --set Collide=0 --set Ground=0
  debris light-1 --set Material=Light --set Debris=0.8
  same light-0 light-1 "Light at Collide 0 and Ground 0"
  debris ground-0 --set Material=Solid --set Debris=0.8 --set Ground=0
  debris ground-half --set Material=Solid --set Debris=0.8 --set Ground=0.5
  debris ground-1 --set Material=Solid --set Debris=0.8
  same ground-0 ground-half "Ground 0 and 0.5"
  unlike ground-half ground-1 "Ground 0.5 and 1"
  debris collide-0 --set Material=Solid --set Debris=0.8 --set Collide=0
  unlike collide-0 ground-1 "Collide 0 and 1"
}

check_render-scale() {
  # Auto renders small outputs at full size; 50% softens.
  dancer scale-auto
  dancer scale-full --set Render_Scale=Full
  dancer scale-half --set Render_Scale=50%
  same scale-auto scale-full "Render Scale Auto at 240x135"
  unlike scale-full scale-half "Render Scale Full and 50%"
}

# run TEXT FILE... : TEXT is a command one of the FILEs (paths) shows, word for word (lines continued
# with a backslash joined; the check fails when it changes there). It is run with ./zyth-render
# in a folder of its own that holds the inputs the commands name, small ones.
run() {
  local text=$1 file found=""
  shift
  for file in "$@"; do
    [[ "$(sed -e ':a' -e 'N' -e '$!ba' -e 's/ *\\\n */ /g' "$file")" == *"$text"* ]] && found=yes
  done
  [ -n "$found" ] || { fail "no longer in $*: $text"; return 0; }
  local words folder
  # Split as the shell splits the command, quotes included, without running it through one.
  mapfile -t words < <(xargs printf '%s\n' <<<"$text")
  words[0]=./zyth-render
  folder=$(mktemp -d -p "$work")
  cp -s "$work/inputs/"* "$folder/"
  mkdir -p "$folder/clip"
  # What the command writes is not there yet, as another command's input may have its name.
  local i
  for ((i = 1; i + 1 < ${#words[@]}; i++)); do
    [[ ${words[i]} == -o || ${words[i]} == --out ]] && rm -f "$folder/${words[i + 1]}"
  done
  (cd "$folder" && "${words[@]}" >/dev/null 2>&1 </dev/null) || fail "$text fails"
  last=$folder
}

check_commands() {
  local here=$work/inputs
  mkdir -p "$here"
  ln -s "$render" "$here/zyth-render"
  # The inputs the commands name: a keyed clip of 5 s, a photo, a recorded show and keys.
  "$render" --in synthetic:dancer --size 160x90 --fps 15 --duration 5 \
    --out "$here/dance.mov" >/dev/null
  cp "$here/dance.mov" "$here/loop.mov"
  cp "$here/dance.mov" "$here/clip.mov"
  ffmpeg -v error -i "$work/still.png" "$here/photo.jpg"
  {
    echo "--size 96x54"
    echo "--key 0.000000:Glow=0.2"
    for frame in 0 1 2 3 4; do
      printf -- '--frame %s host=%s input=%s bpm=120 phase=0\n' "0.0$((frame * 4))" \
        "0.0$((frame * 4))" "0.0$((frame * 4))"
    done
    echo "--key 0.200000:Glow=0.9"
  } >"$here/performance.keys"
  cp "$here/performance.keys" "$here/show.keys"
  printf '0:Glow=0\n1:Glow=1\n' >"$here/moves.keys"
  local readme=$root/docs/package/README-linux.txt help=$work/help.txt
  local reference=$root/docs/zyth-render.md last=""
  "$render" --help >"$help"
  run "./zyth-render --version" "$readme"
  run "./zyth-render --info" "$readme"
  run "./zyth-render --help" "$readme"
  run "./zyth-render --in synthetic:dancer --out dancer.png --set Palette=Fire" "$readme"
  run "./zyth-render --in dance.mov --out preview.mp4 --size 640x360 --set Scope=Person --set Studio_3D=0.8" \
    "$readme"
  run "zyth-render --in dance.mov --keys performance.keys --out performance.mp4" "$readme"
  # The recorded show renders as long as it lasted: 0.2 s at the clip's 15 fps.
  local frames
  frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries \
    stream=width,height,nb_read_frames -of csv=p=0 "$last/performance.mp4")
  [ "$frames" = "96,54,3" ] || fail "the recorded show renders as $frames, not 96x54 in 3 frames"
  run "zyth-render --in dance.mov --keys show.keys --out show.mp4 --size 1920x1080" \
    "$root/docs/guide.md"
  run "zyth-render --in synthetic:dancer --out dancer.png" "$reference"
  run "zyth-render --in photo.jpg --out negative.png --set Palette=Fire --set Glow=0.9" \
    "$reference"
  run "zyth-render --in dance.mov --out preview.mp4 --size 640x360 --key 0:Palette=Fire --key 2:Palette=Mono --key 0:Studio_3D=0 --key 4:Studio_3D=0.8" \
    "$reference"
  run "zyth-render --in synthetic:dancer --out clip.mov --duration 4 --fps 30 --bpm 128 --set \"Motion Mode=Motion\" --contact-sheet sheet.png" \
    "$reference"
  run "zyth-render --in synthetic:dancer --out clip/f%04d.png --frames 120 --fps 30" "$reference"
  run "zyth-render --in synthetic:dancer --out sparks.mp4 --duration 3 --set Scope=Person --set Material=Sparks --set Debris=0.8" \
    "$reference"
  run "zyth-render -i clip.mov -o looped.mp4 --loop --ss 2 --duration 10" "$reference"
  run "zyth-render -i synthetic:dancer -o dancer.png" "$help"
  run "zyth-render -i photo.jpg -o negative.png --set Palette=Fire --set Glow=0.9" "$help"
  run "zyth-render -i dance.mov -o preview.mp4 --size 640x360 --key 0:Glow=0 --key 3:Glow=1" \
    "$help"
  run "zyth-render -i synthetic:dancer -o clip.mov --duration 4 --fps 30 --bpm 128 --key 0:Palette=Fire --key 2:Palette=Mono --contact-sheet sheet.png" \
    "$help"
  run "zyth-render -i loop.mov --loop --keys moves.keys -o moves.mov -y" "$help"
  run "zyth-render -i synthetic:dancer -o two.png --host-profile two-windows" "$help"
  run "zyth-render --bench --size 1280x720" "$reference"
  run "zyth-render --bench --set Material=Sparks" "$reference"
  run "zyth-render --bench --size 1920x1080 --set Debris=0" "$help"
}

for check in "${checks[@]}"; do
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $check "* ]]; then
    continue
  fi
  echo "== guide-check: $check"
  "check_$check"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "guide-check: failed: ${failed[*]}" >&2
  exit 1
fi
echo "guide-check: every promise checked holds"
