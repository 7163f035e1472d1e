#!/usr/bin/env bash
# Builds the program for 64-bit Windows from this tree, with Debian's MinGW-w64.
#
# Qt 6.4.2 is cross-built once from Debian's own qt6-base source (Core, Gui, Widgets, Test and the
# Windows platform and style plug-ins; nothing else the program does not use) with the host's Qt
# tools, and kept outside the work tree in HALVRETON_WINDOWS_CACHE (default
# /var/cache/halvreton/windows), so that a machine builds it once.
#
# Then the program and its unit tests (those that need neither the sandbox nor a window) from this
# CMake tree into build-windows/ (HALVRETON_WINDOWS_BUILD_DIR), every program in its bin/ folder beside
# the Qt and MinGW libraries it loads, and the unit tests run under Wine.
#
# Then the installer (CPack's NSIS generator), installed silently under Wine and started there on a
# virtual display against the sandbox (Wine's ODBC hands the calls to this machine's unixODBC and
# MariaDB's driver, with the sandbox's data source): its start-up statements and a lookup by line
# must reach the server, and a screenshot is left in build-windows/halvreton-under-wine.png.
#
#   scripts/windows.sh           Qt (once), the program, its unit tests under Wine, the installer and
#                                the installed program under Wine
#   scripts/windows.sh qt        only the cached Qt
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${HALVRETON_WINDOWS_CACHE:-/var/cache/halvreton/windows}
qt_version=6.4.2
qt_prefix=$cache/qt-$qt_version
toolchain=$root/cmake/mingw-w64-x86_64.cmake
export HALVRETON_WINDOWS_PREFIXES=$qt_prefix

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools
    wine wine64 nsis xvfb xauth xdotool imagemagick)
build=${HALVRETON_WINDOWS_BUILD_DIR:-$root/build-windows}

install_packages() {
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
    done
    # Debian's sources, for apt-get source.
    local sources=/etc/apt/sources.list.d/halvreton-deb-src.sources
    if [ ! -e "$sources" ]; then
        cat >"$sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        apt-get update -qq
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "windows: installing: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

build_qt() {
    if [ -f "$qt_prefix/.complete" ]; then
        echo "windows: Qt $qt_version for Windows is cached in $qt_prefix"
        return
    fi
    local started=$SECONDS work
    work=$(mktemp -d /var/tmp/halvreton-qt.XXXXXX)
    (cd "$work" && apt-get source -qq "qt6-base=$qt_version+dfsg-10" >/dev/null)
    local source
    source=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    [ -n "$source" ] || { echo "windows: apt-get source qt6-base gave no source folder" >&2; exit 1; }
    rm -rf "$qt_prefix"
    # What a desktop client does not use is left out. Tablet support needs a part that Debian's source
    # drops; Direct2D stays at its default, without which Qt 6.4.2's Windows plug-in does not link.
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
        -DFEATURE_vulkan=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF \
        -DFEATURE_tabletevent=OFF \
        >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" >/dev/null
    touch "$qt_prefix/.complete"
    rm -rf "$work"
    echo "windows: Qt $qt_version for Windows built in $((SECONDS - started)) s into $qt_prefix"
}

build_program() {
    local started=$SECONDS
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/bin" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
    cmake --build "$build" -j2
    # The libraries the programs load, beside them: Windows looks there first.
    local gcc_runtime
    gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    cp -u "$qt_prefix"/bin/Qt6{Core,Gui,Widgets,Test}.dll "$gcc_runtime"/{libstdc++-6,libgcc_s_seh-1}.dll \
        /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$build/bin/"
    # Qt looks for its plug-ins in folders beside the program.
    mkdir -p "$build/bin/platforms" "$build/bin/styles"
    cp -u "$qt_prefix"/plugins/platforms/{qwindows,qoffscreen}.dll "$build/bin/platforms/"
    cp -u "$qt_prefix"/plugins/styles/qwindowsvistastyle.dll "$build/bin/styles/"
    echo "windows: the program built in $((SECONDS - started)) s into $build/bin"
}

# The installer, made by CPack's NSIS generator.
make_installer() {
    local started=$SECONDS
    (cd "$build" && cpack -G NSIS -B "$build/installer" >/dev/null)
    installer=$(ls "$build"/installer/Halvreton-*-win64.exe)
    echo "windows: the installer made in $((SECONDS - started)) s: $installer ($(du -h "$installer" | cut -f1))"
}

run_unit_tests() {
    export WINEPREFIX=${WINEPREFIX:-$cache/wine} WINEDEBUG=-all
    (cd "$build" && ctest --output-on-failure -j2)
}

# The installed program under Wine against the sandbox: start-up, then a lookup by line typed into
# the key field.
check_installed_program() {
    export WINEPREFIX=${WINEPREFIX:-$cache/wine} WINEDEBUG=-all
    wine "$installer" /S
    wineserver -w
    local program="$WINEPREFIX/drive_c/Program Files/Halvreton/bin/halvreton.exe"
    [ -f "$program" ] || { echo "windows: the installer put no program in place" >&2; exit 1; }
    # The sandbox's settings (its account's password) where the program finds a user's settings on
    # Windows.
    local appdata
    appdata=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
    install -D -m 600 "$root/.sandbox/config/Halvreton/Halvreton.conf" "$appdata/Halvreton/Halvreton.conf"
    # Wine's session ends here: the program's must start on the virtual display.
    wineserver -k || true
    wineserver -w
    eval "$("$root/scripts/sandbox.sh" env)"
    local log=$root/.sandbox/general.log from
    from=$(($(stat -c %s "$log") + 1))
    local shot=$build/halvreton-under-wine.png
    rm -f "$shot"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        wine "$1" &
        window=$(timeout 60 xdotool search --sync --name "Consulta de Datos" | head -n1)
        sleep 3
        xdotool mousemove --window "$window" 70 50 click 1
        sleep 1
        xdotool type --delay 50 910000123
        xdotool key Return
        sleep 4
        import -window root "$2"
        wineserver -k' _ "$program" "$shot" >/dev/null 2>&1 || true
    sleep 1
    local sent
    sent=$(tail -c +"$from" "$log")
    grep -q 'SELECT "-" AS IDE, "-" AS Line' <<<"$sent" ||
        { echo "windows: the installed program's start-up statements did not reach the sandbox" >&2; exit 1; }
    grep -q 'WHERE Line=910000123' <<<"$sent" ||
        { echo "windows: the installed program's lookup did not reach the sandbox" >&2; exit 1; }
    echo "windows: the installed program ran under Wine: start-up and a lookup reached the sandbox ($shot)"
}

install_packages
build_qt
[ "${1:-}" = qt ] && exit 0
build_program
run_unit_tests
make_installer

# The sandbox for the installed program, stopped again at the end unless it was running before.
export HALVRETON_SETUP_FOR=demo
source "$root/scripts/with-sandbox.sh"
check_installed_program
