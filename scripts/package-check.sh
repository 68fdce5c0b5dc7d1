#!/usr/bin/env bash
# Checks the release packages that scripts/package.sh makes:
#  1. two runs give byte-identical archives, the second under another umask and time zone and
#     with the build outputs' file times moved;
#  2. each archive holds exactly its files, all with the last commit's time, owner 0 and fixed
#     permissions; file names, manifests and the tools' --version carry the CMake version; the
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

step "packaging"
scripts/package.sh
first=$(cat dist/SHA256SUMS)
step "packaging again"
touch build/bin/ZythNegalume.so build/bin/zyth-render build-windows/bin/ZythNegalume.dll
(umask 0077 && TZ=ZZZ-13 scripts/package.sh)
[ "$(cat dist/SHA256SUMS)" = "$first" ] ||
  fail "a second run gave other archives:"$'\n'"$first"$'\n'"$(cat dist/SHA256SUMS)"

version=$(sed -n 's/^project(ZythNegalume VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
windows=ZythNegalume-$version-windows-x64
linux=zyth-negalume-$version-linux-x86_64
zip=dist/$windows.zip
tar=dist/$linux.tar.gz
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"

step "contents"
linux_tools=(zyth-render)
[ -x build/bin/zyth-live ] && linux_tools+=(zyth-live)
expected_zip=(LICENSE.txt MANIFEST.txt README.txt THIRD-PARTY-NOTICES.txt Thumbnail.png
  ZythNegalume.dll)
expected_tar=("$linux/")
for name in LICENSE MANIFEST.txt README.txt THIRD-PARTY-NOTICES Thumbnail.png ZythNegalume.so \
  "${linux_tools[@]}"; do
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
TZ=UTC zipinfo -T "$zip" | grep '^-' | while read -r mode _ _ _ _ _ stamp name; do
  want=-rw-r--r--
  [ "$name" = ZythNegalume.dll ] && want=-rwxr-xr-x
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

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked/$windows"
tar -xzf "$tar" -C "$unpacked"
contains() {
  [[ "$(cat "$1")" == *"$2"* ]] || fail "$1 lacks: $(head -c 200 <<<"$2")"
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
  contains "$package/MANIFEST.txt" "Source commit: $(git rev-parse HEAD)"
  cmp -s src/host/Thumbnail.png "$package/Thumbnail.png" || fail "$package/Thumbnail.png differs"
  contains "$package/README.txt" "Zyth Negalume $version for "
  for section in "Controls at a glance" "Performance log" "Troubleshooting"; do
    contains "$package/README.txt" $'\n'"$section"$'\n'"---"
  done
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
