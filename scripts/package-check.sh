#!/usr/bin/env bash
# Checks the release packages that scripts/package.sh makes:
#  1. this checkout and a fresh clone of its commit in another folder, packaged there under
#     another umask and time zone, give byte-identical archives (GLEW for Windows, built from
#     Debian's source package by scripts/windows-smoke.sh, is copied into the clone);
#  2. each archive holds exactly one folder of its name with its files, all with the last
#     commit's time, owner 0 and fixed permissions; file names, manifests and every tool's
#     --version carry the CMake version, which CHANGELOG.md has a section for; README.txt is
#     plain text (CRLF in the zip) and guide.html is the guide with its pictures inside; the
#     manifests' checksums, the licence, the notices and the thumbnail match their sources;
#  3. the packaged .so, loaded by the packaged zyth-render, renders a frame identical to the
#     build tree's;
#  4. the DLL unpacked from the zip passes the wine smoke run (zyth-smoke.exe from
#     build-windows, as scripts/windows-smoke.sh runs it).
# Run it after scripts/windows-smoke.sh, which builds GLEW and the wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
step() { echo "== package-check: $* ($((SECONDS - start)) s)"; }
fail() {
  echo "package-check: $*" >&2
  exit 1
}

[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  fail "uncommitted changes: a clone of the commit would package other sources"
[ -f build-deps/glew-mingw/lib/libglew32.a ] || fail "no GLEW for Windows: run scripts/windows-smoke.sh first"

step "packaging"
scripts/package.sh
first=$(cat dist/SHA256SUMS)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The clone sits deeper than this checkout and under another name, so that neither folder can
# hide in padding of the same length.
clone=$work/another/folder/zyth-negalume-clone
step "packaging a clone in $clone"
git clone -q --no-hardlinks "$PWD" "$clone"
git -C "$clone" checkout -q --detach "$(git rev-parse HEAD)"
mkdir -p "$clone/build-deps"
cp -a build-deps/glew-mingw "$clone/build-deps/"
(cd "$clone" && umask 0077 && TZ=ZZZ-13 scripts/package.sh) >/dev/null ||
  fail "packaging the clone failed (its log: $clone/build/package/package.log)"
[ "$(cat "$clone/dist/SHA256SUMS")" = "$first" ] ||
  fail "a clone in another folder gave other archives:"$'\n'"$first"$'\n'"$(cat "$clone/dist/SHA256SUMS")"
echo "$first"

version=$(sed -n 's/^project(ZythNegalume VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
windows=ZythNegalume-$version-windows-x64
linux=zyth-negalume-$version-linux-x86_64
zip=dist/$windows.zip
tar=dist/$linux.tar.gz
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"
grep -q "^## $version (" CHANGELOG.md || fail "CHANGELOG.md has no section for $version"

step "contents"
linux_tools=(zyth-render)
[ -x build/bin/zyth-live ] && linux_tools+=(zyth-live)
expected_zip=("$windows/")
for name in LICENSE.txt MANIFEST.txt README.txt THIRD-PARTY-NOTICES.txt Thumbnail.png \
  ZythNegalume.dll guide.html; do
  expected_zip+=("$windows/$name")
done
expected_tar=("$linux/")
for name in LICENSE MANIFEST.txt README.txt THIRD-PARTY-NOTICES Thumbnail.png ZythNegalume.so \
  guide.html "${linux_tools[@]}"; do
  expected_tar+=("$linux/$name")
done
same_list() {
  diff <(printf '%s\n' "${@:2}" | LC_ALL=C sort) <(echo "$1") >/dev/null
}
zip_names=$(unzip -Z1 "$zip")
same_list "$zip_names" "${expected_zip[@]}" || fail "$zip holds: $zip_names"
tar_names=$(tar -tzf "$tar")
same_list "$tar_names" "${expected_tar[@]}" || fail "$tar holds: $tar_names"

# zip keeps times to two seconds, in the DOS format zipinfo -T prints.
TZ=UTC zipinfo -T "$zip" | grep '^[-d]' | while read -r mode _ _ _ _ _ stamp name; do
  case "$name" in
    */) want=drwxr-xr-x ;;
    */ZythNegalume.dll) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "$zip: $name has mode $mode, not $want"
  seconds=$(TZ=UTC date -d "${stamp:0:8} ${stamp:9:2}:${stamp:11:2}:${stamp:13:2}" +%s)
  ((seconds - epoch <= 2 && epoch - seconds <= 2)) || fail "$zip: $name is dated $stamp"
done
tar_date=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
TZ=UTC tar -tvzf "$tar" --numeric-owner | while read -r mode owner _ day time name; do
  case "$name" in
    */) want=drwxr-xr-x ;;
    *.so | */zyth-*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "$tar: $name has mode $mode, not $want"
  [ "$owner" = 0/0 ] || fail "$tar: $name belongs to $owner"
  [ "$day $time" = "$tar_date" ] || fail "$tar: $name is dated $day $time, not $tar_date"
done

unpacked=$work/unpacked
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
tar -xzf "$tar" -C "$unpacked"
# contains FILE TEXT: FILE holds TEXT, line endings aside (the zip's README.txt has CRLF).
contains() {
  [[ "$(tr -d '\r' <"$1")" == *"$2"* ]] || fail "$1 lacks: $(head -c 200 <<<"$2")"
}
for package in "$unpacked/$windows" "$unpacked/$linux"; do
  (cd "$package" && sed '1,/^SHA-256:$/d' MANIFEST.txt | sha256sum --quiet -c) ||
    fail "$package/MANIFEST.txt does not match the files"
  [ "$(sed '1,/^SHA-256:$/d' "$package/MANIFEST.txt" | wc -l)" -eq \
    "$(find "$package" -type f ! -name MANIFEST.txt | wc -l)" ] ||
    fail "$package/MANIFEST.txt does not list every file"
  contains "$package/MANIFEST.txt" "Zyth Negalume $version, "
  contains "$package/MANIFEST.txt" \
    'FFGL 2.1 effect "Zyth Negalume", plugin identifier 7K52, plugin version 1.0'
  contains "$package/MANIFEST.txt" "the package version is $version)"
  contains "$package/MANIFEST.txt" "Source commit: $(git rev-parse HEAD)"
  cmp -s src/host/Thumbnail.png "$package/Thumbnail.png" || fail "$package/Thumbnail.png differs"
  contains "$package/README.txt" "Zyth Negalume $version for "
  for section in "Controls at a glance" "Performance log" "Troubleshooting"; do
    contains "$package/README.txt" $'\n'"$section"$'\n'"---"
  done
done
# README.txt: plain text, every line of the zip's ending in CRLF, the tar's in LF alone; no
# Markdown table or code fence left over from the guide.
readme_lines=$(wc -l <"$unpacked/$windows/README.txt")
[ "$(grep -c $'\r$' "$unpacked/$windows/README.txt")" -eq "$readme_lines" ] ||
  fail "the zip's README.txt has lines without CRLF"
! grep -q $'\r' "$unpacked/$linux/README.txt" || fail "the tar's README.txt has CR characters"
! grep -q DLL "$unpacked/$linux/README.txt" || fail "the tar's README.txt speaks of a DLL"
# Every key of the guide's table of zyth-live's keys is in the Linux README.txt's list.
while read -r key; do
  grep -qF "  $key " "$unpacked/$linux/README.txt" ||
    fail "the tar's README.txt leaves out zyth-live's key $key"
done < <(awk '/^### Keys$/ { on = 1; next } on && /^\|/ { print; table = 1; next } table { exit }' \
  docs/guide.md | awk -F'|' 'NR > 2 { gsub(/^ +| +$/, "", $2); print $2 }')
for package in "$unpacked/$windows" "$unpacked/$linux"; do
  ! grep -qE '^\|.*\|\s*$|^```|@VERSION@' "$package/README.txt" ||
    fail "$package/README.txt holds Markdown or a placeholder"
  contains "$package/README.txt" "guide.html"
  # A section README.txt does not hold is named as guide.html's.
  ! grep -qE '\(see [^)]*[^l]\)' "$package/README.txt" ||
    fail "$package/README.txt points to a section it does not hold"
  # The guide: one page, every picture of docs/guide.md inside it, no link to a file beside it.
  contains "$package/guide.html" "Zyth Negalume user guide"
  pictures=$(grep -o '!\[[^]]*\]([^)]*)' docs/guide.md | wc -l)
  [ "$(grep -o 'src="data:image/png;base64,' "$package/guide.html" | wc -l)" -eq "$pictures" ] ||
    fail "$package/guide.html does not hold the guide's $pictures pictures"
  ! grep -qE 'src="[^d]|href="[^#h]' "$package/guide.html" ||
    fail "$package/guide.html refers to a file the package does not hold"
done
contains "$unpacked/$windows/README.txt" "certutil -hashfile $windows.zip SHA256"
contains "$unpacked/$linux/README.txt" "sha256sum -c --ignore-missing SHA256SUMS"
for live in "/zyth/bpm" "/zyth/tap" "/zyth/look" "B (held)" "start and stop recording"; do
  contains "$unpacked/$linux/README.txt" "$live"
done
cmp -s LICENSE "$unpacked/$windows/LICENSE.txt" || fail "the zip's LICENSE.txt differs"
cmp -s LICENSE "$unpacked/$linux/LICENSE" || fail "the tar's LICENSE differs"
for package in libglew-dev libstb-dev mingw-w64-x86-64-dev g++-mingw-w64-x86-64-posix; do
  contains "$unpacked/$windows/THIRD-PARTY-NOTICES.txt" "$(cat "/usr/share/doc/$package/copyright")"
done
for package in libstb-dev libcli11-dev; do
  contains "$unpacked/$linux/THIRD-PARTY-NOTICES" "$(cat "/usr/share/doc/$package/copyright")"
done
for tool in "${linux_tools[@]}"; do
  [ "$("$unpacked/$linux/$tool" --version)" = "$tool $version" ] ||
    fail "the packaged $tool --version does not print $version"
done
# The test hosts the build tree holds say the same version.
for tool in zyth-hostile; do
  [ ! -x "build/bin/$tool" ] || [ "$("build/bin/$tool" --version)" = "$tool $version" ] ||
    fail "build/bin/$tool --version does not print $version"
done

step "one frame through the packaged .so"
export LIBGL_ALWAYS_SOFTWARE=1
"$unpacked/$linux/zyth-render" --info | grep -qF "$unpacked/$linux/ZythNegalume.so" ||
  fail "the packaged zyth-render does not load the .so beside it"
frame=(--in synthetic:dancer --size 160x90 --set Palette=Fire)
"$unpacked/$linux/zyth-render" "${frame[@]}" --out "$unpacked/packaged.png" >/dev/null
build/bin/zyth-render "${frame[@]}" --out "$unpacked/built.png" >/dev/null
cmp -s "$unpacked/built.png" "$unpacked/packaged.png" ||
  fail "the packaged .so renders another frame than build/bin/ZythNegalume.so"

step "the zip's DLL under wine"
[ -d build-windows/wine-prefix ] || fail "no wine prefix: run scripts/windows-smoke.sh first"
cp build-windows/bin/zyth-smoke.exe "$unpacked/$windows/"
export WINEPREFIX="$PWD/build-windows/wine-prefix"
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree=;mshtml="
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$1"
    status=0
    wine zyth-smoke.exe ZythNegalume.dll || status=$?
    wineserver -w
    exit $status' _ "$unpacked/$windows" || fail "zyth-smoke.exe failed on the zip's DLL"
step "passed"
