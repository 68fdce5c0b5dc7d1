#!/usr/bin/env bash
# Builds the shipping Windows x64 module on Debian and smoke-tests it under wine:
#  1. installs mingw-w64, wine, Xvfb and Mesa when missing;
#  2. builds GLEW as a static Windows library from Debian's own source package;
#  3. cross-builds ZythNegalume.dll and zyth-smoke.exe (preset windows-cross);
#  4. checks that the DLL exports exactly plugMain and SetLogCallback and needs no mingw
#     runtime DLL;
#  5. runs zyth-smoke.exe on the DLL under 64-bit wine, on Xvfb with Mesa's llvmpipe.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
glew=build-deps/glew-mingw
mingw=x86_64-w64-mingw32
start=$SECONDS
work=""
trap 'rm -rf "$work"' EXIT

step() { echo "== windows-smoke: $* ($((SECONDS - start)) s)"; }
fail() {
    echo "windows-smoke: $*" >&2
    exit 1
}

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

install_missing() {
    local packages=(
        cmake make dpkg-dev
        g++-mingw-w64-x86-64-posix
        wine wine64 xvfb xauth libgl1 libglx-mesa0 libgl1-mesa-dri
    )
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    step "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's glew source package, fetched through a throwaway deb-src list built from the
# machine's own Debian sources (no other repository), so the system's apt configuration stays
# as it was.
build_glew() {
    [ -f "$glew/lib/libglew32.a" ] && return
    step "building GLEW for Windows from Debian's source package"
    work=$(mktemp -d)
    mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache" "$work/src"
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        awk -v RS= -v ORS='\n\n' '/(^|\n)URIs:[^\n]*debian/' /etc/apt/sources.list.d/*.sources |
            sed 's/^Types:.*/Types: deb-src/' >"$work/sources.list.d/deb-src.sources"
    fi
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [ -f "$list" ]; then
            sed -n '/debian/s/^deb /deb-src /p' "$list" >>"$work/sources.list.d/deb-src.list"
        fi
    done
    local apt=(apt-get -qq
        -o Dir::Etc::SourceList=/dev/null
        -o "Dir::Etc::SourceParts=$work/sources.list.d"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache")
    # apt drops to its sandbox user, which cannot enter a private temporary folder.
    [ "$(id -u)" -eq 0 ] && apt+=(-o APT::Sandbox::User=root)
    "${apt[@]}" update
    (cd "$work/src" && "${apt[@]}" source glew)
    local source
    source=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'glew-*' | head -n 1)
    [ -f "$source/src/glew.c" ] || fail "the glew source package has no src/glew.c"

    mkdir -p "$glew/include/GL" "$glew/lib"
    $mingw-gcc -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$source/include" \
        -c "$source/src/glew.c" -o "$work/glew.o"
    rm -f "$glew/lib/libglew32.a"
    $mingw-ar rcs "$glew/lib/libglew32.a" "$work/glew.o"
    cp "$source/include/GL/glew.h" "$source/include/GL/wglew.h" "$glew/include/GL/"
    cp "$source/LICENSE.txt" "$glew/"
}

cross_build() {
    step "cross-building ZythNegalume.dll and zyth-smoke.exe"
    cmake --preset windows-cross >/dev/null
    cmake --build --preset windows-cross
}

check_binary() {
    local dll="$build/bin/ZythNegalume.dll"
    step "checking the exports and imports of $dll"
    [ -f "$dll" ] || fail "$dll was not built"
    local exports
    exports=$($mingw-objdump -p "$dll" |
        awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
             table && NF == 0 { table = 0 }
             table { print $NF }' | LC_ALL=C sort | paste -sd ' ')
    [ "$exports" = "SetLogCallback plugMain" ] ||
        fail "$dll exports '$exports', not exactly 'SetLogCallback plugMain'"
    local runtime
    runtime=$($mingw-objdump -p "$build/bin/ZythNegalume.dll" "$build/bin/zyth-smoke.exe" |
        awk '/DLL Name:/ { print $3 }' | grep -i '^lib' | sort -u | paste -sd ' ' || true)
    [ -z "$runtime" ] || fail "the binaries need mingw runtime DLLs: $runtime"
}

run_under_wine() {
    step "running zyth-smoke.exe under wine"
    export WINEPREFIX="$PWD/$build/wine-prefix"
    export WINEDEBUG=-all WINEARCH=win64 LIBGL_ALWAYS_SOFTWARE=1
    # No Mono or Gecko: the prefix would otherwise offer to install them and wait for a click.
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    # A new prefix is made once, its start-up chatter kept in a log: it says things such as
    # "failed to open rundll32.exe" that are harmless while the prefix is being filled.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        { wineboot --init && wineserver -w; } >"$build/wineboot.log" 2>&1 ||
            fail "wineboot could not make the wine prefix (see $build/wineboot.log)"
    fi
    # A 24-bit screen: xvfb-run's default 8-bit one has no GLX visual for an RGBA context.
    timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        cd "$1"
        status=0
        wine zyth-smoke.exe ZythNegalume.dll || status=$?
        wineserver -w
        exit $status' _ "$build/bin" ||
        fail "zyth-smoke.exe failed under wine"
}

install_missing
build_glew
cross_build
check_binary
run_under_wine
step "passed"
