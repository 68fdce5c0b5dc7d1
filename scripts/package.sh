#!/usr/bin/env bash
# Builds the release packages from this checkout into dist/:
#   ZythNegalume-<version>-windows-x64.zip        the DLL for Windows hosts
#   zyth-negalume-<version>-linux-x86_64.tar.gz   the .so and the command-line tools
#   SHA256SUMS                                    of both
# <version> is the CMake project version; CHANGELOG.md must have a section for it. Each archive
# holds one folder of its own name with README.txt (install steps, checking the download, the
# controls, the performance log, troubleshooting; the last three from docs/guide.md), the user
# guide as one HTML page with its pictures, the licence, the third-party notices taken from the
# Debian packages' copyright files, the thumbnail and a manifest with the version, the source
# commit and every file's SHA-256.
#
# The archives are reproducible: every entry carries the last commit's time (SOURCE_DATE_EPOCH
# when set), fixed permissions and owner 0, in name order; binaries are stripped, and the
# build maps the checkout's folders out of them. Another run, or another clone of the same
# commit in another folder, gives the same bytes.
#
# Quiet unless a step fails: the builds' output goes to build/package/package.log, whose end is
# shown when something goes wrong.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package: $*" >&2
  exit 1
}

log=$PWD/build/package/package.log
mkdir -p "$(dirname "$log")"
: >"$log"
# run COMMAND...: runs it with its output in the log; on failure shows the log's end.
run() {
  echo "\$ $*" >>"$log"
  "$@" >>"$log" 2>&1 && return 0
  echo "package: $* failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

run scripts/install-deps.sh package

version=$(sed -n 's/^project(ZythNegalume VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
grep -q "^## $version (" CHANGELOG.md ||
  fail "CHANGELOG.md has no section \"## $version (DATE)\" for the project version $version"
if git rev-parse --verify -q HEAD >/dev/null; then
  commit=$(git rev-parse HEAD)
  [ -z "$(git status --porcelain --untracked-files=no)" ] || commit+=" and uncommitted changes"
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
else
  [ -n "${SOURCE_DATE_EPOCH:-}" ] || fail "outside a git checkout, set SOURCE_DATE_EPOCH"
  commit="unknown (not a git checkout)"
fi
# SOURCE_DATE_EPOCH also fixes the time stamp that mingw's strip writes into the DLL's header.
export SOURCE_DATE_EPOCH

windows=ZythNegalume-$version-windows-x64
linux=zyth-negalume-$version-linux-x86_64

run cmake --preset default
linux_tools=(zyth-render)
# grep reads the whole list: with -q it could stop early and break the pipe, which pipefail
# would read as "no zyth-live".
if cmake --build --preset default --target help | grep -x '\.\.\. zyth-live' >/dev/null; then
  linux_tools+=(zyth-live)
fi
run cmake --build --preset default --target ZythNegalume "${linux_tools[@]}"
if [ -f build-deps/glew-mingw/lib/libglew32.a ]; then
  run cmake --preset windows-cross
  run cmake --build --preset windows-cross --target ZythNegalume
else
  # The first Windows build needs GLEW built from Debian's source package; the smoke script
  # does that, builds the DLL and checks it under wine.
  run scripts/windows-smoke.sh
fi
for tool in "${linux_tools[@]}"; do
  [ "$("build/bin/$tool" --version)" = "$tool $version" ] ||
    fail "build/bin/$tool --version does not print $version"
done
# The module's identity as hosts read it, for the manifests.
info=$(build/bin/zyth-render --info)
identity() { sed -n "s/^  $1  *//p" <<<"$info"; }
plugin="FFGL $(identity "FFGL API") effect \"$(head -n 1 <<<"$info")\", plugin identifier"
plugin+=" $(identity ID), plugin version $(identity "Plugin version") (the module's own version,"
plugin+=" which hosts show; the package version is $version)"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$windows" "$stage/$linux"

# notices TITLE "PACKAGE|WHAT" ...: the copyright files of the Debian packages the binaries
# were built with.
notices() {
  local title=$1 entry package what
  shift
  echo "Third-party notices: $title"
  echo
  echo "Besides the Zyth Negalume authors' own code (see the licence file), the binaries of this"
  echo "package contain the software below. Each part's copyright and licence statement follows"
  echo "as Debian ships it in /usr/share/doc/PACKAGE/copyright, for the package version the"
  echo "binaries were built with."
  echo
  for entry in "$@"; do
    IFS='|' read -r package what <<<"$entry"
    echo "  - $what (Debian package $package $(dpkg-query -W -f='${Version}' "$package"))"
  done
  for entry in "$@"; do
    IFS='|' read -r package what <<<"$entry"
    [ -f "/usr/share/doc/$package/copyright" ] || fail "no copyright file for $package"
    echo
    echo "=============================================================================="
    echo "$package $(dpkg-query -W -f='${Version}' "$package"): $what"
    echo "=============================================================================="
    echo
    cat "/usr/share/doc/$package/copyright"
  done
}

# The sections of the guide that README.txt holds too.
readme_sections=("Controls at a glance" "Performance log" "Troubleshooting")

# A link to another section of the guide becomes its text followed by "in guide.html", as
# README.txt holds only some of them.
elsewhere=$stage/elsewhere.lua
{
  echo "local here = {"
  for section in "${readme_sections[@]}"; do
    anchor=${section,,}
    echo "  [\"#${anchor// /-}\"] = true,"
  done
  echo "}"
  cat <<'LUA'
function Link(link)
  if link.target:sub(1, 1) == "#" and not here[link.target] then
    local text = link.content
    text:extend({pandoc.Space(), pandoc.Str("in"), pandoc.Space(), pandoc.Str("guide.html")})
    return text
  end
end
LUA
} >"$elsewhere"

# plain: Markdown on standard input as plain text, ASCII quotes kept, tables drawn with spaces
# and dashes (their columns as wide as the dashes under the guide's table headers say).
plain() {
  pandoc --from markdown-smart --to plain --columns 78 --lua-filter "$elsewhere" |
    sed 's/[[:space:]]*$//'
}

# guide_section TITLE: one "## TITLE" section of the user guide as plain text, under TITLE
# underlined.
guide_section() {
  echo "$1"
  echo "${1//?/-}"
  echo
  awk -v title="## $1" '$0 == title { on = 1; next } on && /^## / { exit } on' docs/guide.md |
    plain
}

# readme PLATFORM TEXT: a title, the platform's text, then the shared sections of the guide.
readme() {
  local title="Zyth Negalume $version for $1" section
  echo "$title"
  echo "${title//?/=}"
  echo
  sed "s/@VERSION@/$version/g" "$2"
  for section in "${readme_sections[@]}"; do
    echo
    guide_section "$section"
  done
}

# The user guide as one HTML page, its pictures inside; links to the sources' other Markdown
# files, which the packages do not hold, become plain text.
filter=$(mktemp --suffix .lua)
cat >"$filter" <<'LUA'
function Link(link)
  if link.target:match("%.md$") or link.target:match("%.md#") then return link.content end
end
LUA
run pandoc --from gfm --to html5 --standalone --self-contained --resource-path docs \
  --lua-filter "$filter" --metadata pagetitle="Zyth Negalume $version user guide" \
  --output build/package/guide.html docs/guide.md
rm -f "$filter"

# manifest PLATFORM DIR: what the package is and the SHA-256 of every other file in it.
manifest() {
  echo "Zyth Negalume $version, $1"
  echo "$plugin"
  echo "Source commit: $commit"
  echo "Source date: $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"
  echo
  echo "SHA-256:"
  (cd "$2" && find . -type f ! -name MANIFEST.txt | sed 's|^\./||' | LC_ALL=C sort |
    xargs sha256sum)
}

# Permissions and times that do not depend on the umask or the clock of the build: binaries
# (executable as they left the linker and strip) 0755, everything else 0644.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm -u+x -exec chmod 0755 {} +
  find "$1" -type f ! -perm -u+x -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

w=$stage/$windows
x86_64-w64-mingw32-strip -o "$w/ZythNegalume.dll" build-windows/bin/ZythNegalume.dll
# Notepad and every Windows editor read CRLF line endings.
readme "Windows x64" docs/package/README-windows.txt | sed 's/$/\r/' >"$w/README.txt"
cp build/package/guide.html "$w/guide.html"
cp LICENSE "$w/LICENSE.txt"
notices "Zyth Negalume $version for Windows x64 (ZythNegalume.dll)" \
  "libglew-dev|GLEW, the OpenGL loader, linked in statically" \
  "libstb-dev|stb_image, reads the thumbnail" \
  "mingw-w64-x86-64-dev|mingw-w64 C runtime start-up and winpthreads" \
  "g++-mingw-w64-x86-64-posix|libstdc++ and libgcc (GCC Runtime Library Exception)" \
  >"$w/THIRD-PARTY-NOTICES.txt"
cp src/host/Thumbnail.png "$w/Thumbnail.png"
manifest windows-x64 "$w" >"$w/MANIFEST.txt"

l=$stage/$linux
strip --strip-unneeded -o "$l/ZythNegalume.so" build/bin/ZythNegalume.so
for tool in "${linux_tools[@]}"; do
  strip -o "$l/$tool" "build/bin/$tool"
done
readme "Linux x86-64" docs/package/README-linux.txt >"$l/README.txt"
cp build/package/guide.html "$l/guide.html"
live_notices=()
if [[ " ${linux_tools[*]} " == *" zyth-live "* ]]; then
  live_notices=("libimgui-dev|Dear ImGui with its GLFW and OpenGL 3 back ends, in zyth-live")
fi
cp LICENSE "$l/LICENSE"
notices "Zyth Negalume $version for Linux x86-64 (ZythNegalume.so, ${linux_tools[*]})" \
  "libstb-dev|stb_image in the module; stb_image, stb_image_write and stb_easy_font in the tools" \
  "libcli11-dev|CLI11, reads the tools' command lines" \
  "${live_notices[@]}" \
  >"$l/THIRD-PARTY-NOTICES"
cp src/host/Thumbnail.png "$l/Thumbnail.png"
manifest linux-x86_64 "$l" >"$l/MANIFEST.txt"

normalise "$stage"
mkdir -p dist
rm -f "dist/$windows.zip" "dist/$linux.tar.gz" dist/SHA256SUMS
dist=$PWD/dist
# The zip holds one folder, so that "Extract here" makes one folder too; zip stores local
# times, hence UTC.
(cd "$stage" && find "$windows" | LC_ALL=C sort | TZ=UTC zip -X -q -9 -@ "$dist/$windows.zip")
(cd "$stage" && TZ=UTC tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 \
  --group=0 --numeric-owner -cf - "$linux") | gzip -9 -n >"dist/$linux.tar.gz"
(cd dist && sha256sum "$windows.zip" "$linux.tar.gz" >SHA256SUMS)
chmod 0644 "dist/$windows.zip" "dist/$linux.tar.gz" dist/SHA256SUMS
sed 's|  |  dist/|' dist/SHA256SUMS
