#!/usr/bin/env bash
# Builds the program for 64-bit Windows from this tree, with Debian's MinGW-w64.
#
# Qt is cross-built once from Debian's own qt6-base source of the version installed on this machine
# (Core, Gui, Widgets, Test and the Windows platform and style plug-ins; nothing else the program does
# not use) with the host's Qt tools, and so are the two libraries beside it that Debian ships for
# Linux: Qt SVG (the icon engine and image format that draw the window's icon) and QtKeychain (the
# keyring: Windows' Credential Manager). Their source is Debian's (apt-get source) where the archive
# serves it, else the upstream release archive in ../shared/third-party, checked against the
# SHA256SUMS there; the script says which. All three are kept outside the work tree in
# HALVRETON_WINDOWS_CACHE (default /var/cache/halvreton/windows), each with a mark of its own, so that
# a machine builds each once.
#
# Then the program and its unit tests (those that need neither the sandbox nor a window) from this
# CMake tree into build-windows/ (HALVRETON_WINDOWS_BUILD_DIR), every program in its bin/ folder beside
# the libraries and plug-ins it loads, and the unit tests run under Wine.
#
# Then the installer (CPack's NSIS generator), installed silently under Wine, and checked there:
#  - the machine's settings folder it makes under ProgramData, with its owner and permissions;
#  - the installed program started on a virtual display against the sandbox (Wine's ODBC hands the
#    calls to this machine's unixODBC and MariaDB's driver, with the sandbox's data source), once with
#    the user's settings file holding the password, once with the machine's file naming the account
#    and the password stored by "halvreton --set-password" in Wine's Credential Manager: its start-up
#    statements and a lookup by line must reach the server each time. A screenshot is left in
#    build-windows/halvreton-under-wine.png.
#  - the console program through cmd: --version, an unknown option, --set-password from a pipe and a
#    report for an account whose name and password are not ASCII, the same report encrypted as
#    tlsCaFile sets it (and refused with another authority), and a refused login's line in the user's
#    diagnostics file.
# The sandbox's password is taken out of the Wine prefix again when the script ends, however it ends.
#
#   scripts/windows.sh           Qt and its libraries (once), the program, its unit tests under Wine,
#                                the installer and the installed program under Wine
#   scripts/windows.sh qt        only the cached Qt and its libraries
#
# WINEPREFIX names the Wine prefix (default: wine/ in the cache); HALVRETON_SANDBOX_DIR the sandbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${HALVRETON_WINDOWS_CACHE:-/var/cache/halvreton/windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
build=${HALVRETON_WINDOWS_BUILD_DIR:-$root/build-windows}
sandbox_dir=${HALVRETON_SANDBOX_DIR:-$root/.sandbox}
# Upstream sources of what the package archive may not serve, beside the work tree.
third_party=$root/../shared/third-party
export WINEPREFIX=${WINEPREFIX:-$cache/wine} WINEDEBUG=-all
# Wine reads a Unix program's arguments as UTF-8 only in a UTF-8 locale (the checks name an account
# that is not ASCII).
export LC_ALL=C.UTF-8

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools
    wine wine64 nsis xvfb xauth xdotool imagemagick osslsigncode openssl)

die() { echo "windows: $*" >&2; exit 1; }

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

# A package's Debian version: the one installed here, else the archive's candidate.
debian_version() {
    local version
    version=$(dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null | sed -n 's/^install ok installed //p')
    [ -n "$version" ] || version=$(apt-cache policy "$1" | sed -n 's/^ *Candidate: //p')
    [ -n "$version" ] && [ "$version" != "(none)" ] || die "the package archive has no $1"
    echo "$version"
}
# The source package's version of a binary package's (without a binary-only rebuild's +bN), and the
# upstream version in it (without epoch, Debian revision and repack suffix).
source_version() { echo "${1%+b[0-9]*}"; }
upstream_version() {
    local version=${1#*:}
    version=${version%-*}
    echo "${version%%+*}"
}

# Qt for Windows follows the host's Qt, whose tools build it: the source of the revision installed here,
# which the archive serves (a pinned revision goes when a security update replaces it).
qt_debian_version=$(source_version "$(debian_version qt6-base-dev)")
qt_version=$(upstream_version "$qt_debian_version")
qt_prefix=$cache/qt-$qt_version
export HALVRETON_WINDOWS_PREFIXES=$qt_prefix

# Unpacks a source package into the folder $3 and leaves its source folder in source_dir: Debian's,
# with its patches, where the archive serves it (apt-get source $1=$2), else the upstream release
# archive $4 from ../shared/third-party once it matches its checksum there. Says which.
unpack_source() {
    local package=$1 version=$2 work=$3 archive=${4:-}
    # apt-get source downloads as its own user, which must be able to write here.
    chmod 755 "$work"
    if (cd "$work" && apt-get source -qq "$package=$version" >"$work/apt-get-source.log" 2>&1); then
        source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
        [ -n "$source_dir" ] || die "apt-get source $package=$version gave no source folder"
        source_origin="Debian's source package $package $version (apt-get source)"
    else
        local refusal
        refusal=$(grep -m1 '^E:' "$work/apt-get-source.log" || tail -n1 "$work/apt-get-source.log")
        [ -n "$archive" ] || die "apt-get source $package=$version failed: $refusal"
        local folder sums line
        folder=$(cd "$third_party" 2>/dev/null && pwd) ||
            die "apt-get source $package=$version failed ($refusal), and there is no $third_party"
        sums=$folder/SHA256SUMS
        [ -f "$folder/$archive" ] && [ -f "$sums" ] ||
            die "apt-get source $package=$version failed ($refusal), and $folder has no $archive with SHA256SUMS"
        line=$(awk -v name="$archive" '$2 == name || $2 == "*" name' "$sums")
        [ -n "$line" ] || die "$sums has no checksum for $archive"
        (cd "$folder" && sha256sum --check --strict --quiet <<<"$line") ||
            die "$folder/$archive does not match its checksum in $sums"
        tar -xf "$folder/$archive" -C "$work"
        source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
        [ -n "$source_dir" ] || die "$folder/$archive holds no source folder"
        source_origin="$folder/$archive, the upstream release, checked against SHA256SUMS (apt-get source $package=$version: $refusal)"
    fi
    echo "windows: $package $version from $source_origin"
}

# The host's Qt tools, and the cross-built Qt as CMake finds it for everything built against it.
cross_options=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

# Configures, builds and installs a cross build; its output goes to logs in $1, shown when it fails.
cross_build() {
    local work=$1 source=$2
    shift 2
    cmake -S "$source" -B "$work/build" "${cross_options[@]}" "$@" >"$work/configure.log" 2>&1 ||
        { tail -n 40 "$work/configure.log" >&2; die "configuring $source failed"; }
    nice -n 10 cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 ||
        { tail -n 40 "$work/build.log" >&2; die "building $source failed"; }
    cmake --install "$work/build" >/dev/null
}

build_qt() {
    if [ -f "$qt_prefix/.complete" ]; then
        echo "windows: Qt $qt_version for Windows is cached in $qt_prefix"
        return
    fi
    local started=$SECONDS work
    work=$(mktemp -d /var/tmp/halvreton-qt.XXXXXX)
    unpack_source qt6-base "$qt_debian_version" "$work"
    # The libraries below are built against this Qt: a new one takes them along.
    rm -rf "$qt_prefix"
    # What a desktop client does not use is left out. Tablet support needs a part that Debian's source
    # drops; Direct2D stays at its default, without which Qt 6.4.2's Windows plug-in does not link.
    cross_build "$work" "$source_dir" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
        -DFEATURE_vulkan=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF \
        -DFEATURE_tabletevent=OFF
    echo "$source_origin" >"$qt_prefix/.complete"
    rm -rf "$work"
    echo "windows: Qt $qt_version for Windows built in $((SECONDS - started)) s into $qt_prefix"
}

# Qt SVG, a module of the same version as Qt, installed into Qt's prefix as Debian installs it beside
# its Qt. Its licences (LGPL-3.0, which builds on the GPL-3.0) are Qt's, and go with the installer.
build_qtsvg() {
    local marker=$qt_prefix/.complete-qtsvg
    if [ -f "$marker" ]; then
        echo "windows: Qt SVG for Windows is cached in $qt_prefix"
        return
    fi
    local started=$SECONDS work version
    version=$(source_version "$(debian_version libqt6svg6)")
    [ "$(upstream_version "$version")" = "$qt_version" ] ||
        die "Debian's Qt SVG ($version) is not of this machine's Qt version ($qt_version)"
    work=$(mktemp -d /var/tmp/halvreton-qtsvg.XXXXXX)
    unpack_source qt6-svg "$version" "$work" "qtsvg-everywhere-src-$qt_version.tar.xz"
    cross_build "$work" "$source_dir" -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    install -D -m 644 -t "$qt_prefix/share/doc/qt6" "$source_dir"/LICENSES/{LGPL-3.0-only,GPL-3.0-only}.txt
    echo "$source_origin" >"$marker"
    rm -rf "$work"
    echo "windows: Qt SVG for Windows built in $((SECONDS - started)) s into $qt_prefix"
}

# QtKeychain, of the version Debian ships for this machine's Linux program, into Qt's prefix. On Windows
# it keeps passwords in the Credential Manager (wincred), as Windows' own programs do; without
# translations, which the program does not load, and without its test client.
build_qtkeychain() {
    local version upstream
    version=$(source_version "$(debian_version libqt6keychain1)")
    upstream=$(upstream_version "$version")
    local marker=$qt_prefix/.complete-qtkeychain-$upstream
    if [ -f "$marker" ]; then
        echo "windows: QtKeychain $upstream for Windows is cached in $qt_prefix"
        return
    fi
    local started=$SECONDS work
    work=$(mktemp -d /var/tmp/halvreton-qtkeychain.XXXXXX)
    unpack_source qtkeychain "$version" "$work" "qtkeychain-$upstream.tar.xz"
    cross_build "$work" "$source_dir" -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DBUILD_WITH_QT6=ON -DBUILD_SHARED_LIBS=ON -DUSE_CREDENTIAL_STORE=ON \
        -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF
    # Its licence (BSD-2-Clause) asks for its text beside the library.
    install -D -m 644 "$source_dir/COPYING" "$qt_prefix/share/doc/qtkeychain/COPYING"
    rm -f "$qt_prefix"/.complete-qtkeychain-*
    echo "$source_origin" >"$marker"
    rm -rf "$work"
    echo "windows: QtKeychain $upstream for Windows built in $((SECONDS - started)) s into $qt_prefix"
}

build_program() {
    local started=$SECONDS
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/bin" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
    nice -n 10 cmake --build "$build" -j2
    # The libraries the programs load, beside them: Windows looks there first.
    local gcc_runtime
    gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    cp -u "$qt_prefix"/bin/{Qt6{Core,Gui,Widgets,Test,Svg},libqt6keychain}.dll \
        "$gcc_runtime"/{libstdc++-6,libgcc_s_seh-1}.dll /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$build/bin/"
    # Qt looks for its plug-ins in folders beside the program.
    local folder
    for folder in platforms styles iconengines imageformats; do
        mkdir -p "$build/bin/$folder"
    done
    cp -u "$qt_prefix"/plugins/platforms/{qwindows,qoffscreen}.dll "$build/bin/platforms/"
    cp -u "$qt_prefix"/plugins/styles/qwindowsvistastyle.dll "$build/bin/styles/"
    cp -u "$qt_prefix"/plugins/iconengines/qsvgicon.dll "$build/bin/iconengines/"
    cp -u "$qt_prefix"/plugins/imageformats/qsvg.dll "$build/bin/imageformats/"
    # What the checks under Wine read back through Windows' own interfaces.
    x86_64-w64-mingw32-gcc-posix -municode -O2 -Wall -Wextra -static -o "$build/windows-check.exe" \
        "$root/scripts/windows-check.c" -ladvapi32
    echo "windows: the program built in $((SECONDS - started)) s into $build/bin"
}

# Authenticode signatures on the programs and the installer. With HALVRETON_SIGN_CERT (the code-signing
# certificate and its chain, PEM) and HALVRETON_SIGN_KEY (its private key, PEM; HALVRETON_SIGN_KEY_PASSWORD_FILE
# where it is encrypted) they are signed with that certificate, timestamped where
# HALVRETON_SIGN_TIMESTAMP_URL names a server. Without them they are signed with a throwaway
# certificate made here, so that the signing and its check run on every build; such a build is for
# the checks, not for desktops, and the script says so.
sign_cert= sign_key= sign_ca= sign_throwaway=0
prepare_signing() {
    if [ -n "${HALVRETON_SIGN_CERT:-}" ] || [ -n "${HALVRETON_SIGN_KEY:-}" ]; then
        [ -r "${HALVRETON_SIGN_CERT:-}" ] && [ -r "${HALVRETON_SIGN_KEY:-}" ] ||
            die "HALVRETON_SIGN_CERT and HALVRETON_SIGN_KEY must both name readable files"
        sign_cert=$HALVRETON_SIGN_CERT sign_key=$HALVRETON_SIGN_KEY
        echo "windows: signing with $(openssl x509 -in "$sign_cert" -noout -subject)"
        return
    fi
    local dir=$build/throwaway-signing
    rm -rf "$dir"
    mkdir -p "$dir"
    (
        cd "$dir"
        umask 077
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Halvreton throwaway code signing CA" \
            -keyout ca.key -out ca.pem 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=Halvreton throwaway code signing" \
            -keyout sign.key -out sign.csr 2>/dev/null
        printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n' >sign.ext
        openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile sign.ext \
            -out sign.pem 2>/dev/null
    ) || die "making the throwaway signing certificate failed"
    sign_cert=$dir/sign.pem sign_key=$dir/sign.key sign_ca=$dir/ca.pem sign_throwaway=1
    echo "windows: no HALVRETON_SIGN_CERT: signing with a throwaway certificate, for the checks only (not for desktops)"
}

# Signs the file in place, in place of any signature it had. $1: the file.
sign_file() {
    local file=$1 unsigned=$1.unsigned signed=$1.signed
    osslsigncode remove-signature -in "$file" -out "$unsigned" >/dev/null 2>&1 || cp "$file" "$unsigned"
    local args=(sign -certs "$sign_cert" -key "$sign_key" -h sha256 -n Halvreton -in "$unsigned" -out "$signed")
    [ -z "${HALVRETON_SIGN_KEY_PASSWORD_FILE:-}" ] || args+=(-readpass "$HALVRETON_SIGN_KEY_PASSWORD_FILE")
    [ -z "${HALVRETON_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$HALVRETON_SIGN_TIMESTAMP_URL")
    osslsigncode "${args[@]}" >/dev/null || die "signing $file failed"
    mv "$signed" "$file"
    rm -f "$unsigned"
}

# Checks each file's signature against the certificate's authority (the throwaway one, or the
# system's). $@: the files.
verify_signatures() {
    local file ca=${sign_ca:-/etc/ssl/certs/ca-certificates.crt}
    for file in "$@"; do
        osslsigncode verify -CAfile "$ca" -in "$file" >"$build/verify.log" 2>&1 ||
            { cat "$build/verify.log" >&2; die "the signature of $file does not verify"; }
    done
    echo "windows: the Authenticode signatures of $(for file in "$@"; do basename "$file"; done | paste -sd' ') verify"
}

# The installer, made by CPack's NSIS generator.
make_installer() {
    local started=$SECONDS
    (cd "$build" && cpack -G NSIS -B "$build/installer" >/dev/null)
    installer=$(ls "$build"/installer/Halvreton-*-win64.exe)
    echo "windows: the installer made in $((SECONDS - started)) s: $installer ($(du -h "$installer" | cut -f1))"
}

# Wine is started alone before anything runs side by side in it. The first process of a new prefix
# makes the prefix and its server's folder, and two first processes at once race for that folder
# ("wine: chdir to .../server-...: No such file or directory"). The server then stays up (persistent)
# until stop_wine, so that processes started together all find it running, and so do the session's
# own (services, desktop): these keep the output of the process that started them open while they
# run, and one started by a test would keep ctest waiting for that test's output.
wine_up=0
start_wine() {
    # Without Wine's .NET and web engine, which the program does not use and which a new prefix would
    # otherwise offer to download.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init </dev/null >/dev/null 2>&1 ||
        die "wineboot could not make or update the prefix $WINEPREFIX"
    wineserver -w
    wineserver -p
    wine_up=1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}
stop_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w
    wine_up=0
}

run_unit_tests() {
    local started=$SECONDS
    start_wine
    (cd "$build" && ctest --output-on-failure -j2)
    stop_wine
    echo "windows: the unit tests passed under Wine in $((SECONDS - started)) s"
}

# Wine keeps no Windows security descriptor on a file: it maps the permissions it is given onto the
# Unix file's mode, and reads them back from there. Of the machine's settings folder's permissions
# (see packaging/windows-programdata.nsh) this shows that they reached the folder and the file, and
# that they leave nothing to everyone else: no permission for others. $1: the Unix path.
check_nothing_for_others() {
    local mode
    mode=$(stat -c %a "$1")
    [ $((8#$mode & 8#007)) = 0 ] ||
        die "$1 has the mode $mode under Wine: the installer's permissions did not reach it"
    echo "windows: $(winepath -w "$1" 2>/dev/null | tr -d '\r') under Wine: mode $mode, nothing for others"
}

# Where the sandbox's password may be in the Wine prefix: the settings files and the Credential
# Manager's entry the checks put there.
user_settings= machine_settings= password_placed=0 keyring_entries=()

# Takes the sandbox's password out of the Wine prefix, and makes sure Wine has written its registry.
forget_sandbox_password() {
    rm -f "$user_settings" "$machine_settings"
    local entry
    for entry in "${keyring_entries[@]}"; do
        wine "$build/windows-check.exe" forget "$entry" ||
            echo "windows: the Credential Manager's entry $entry could not be deleted" >&2
    done
    wineserver -k 2>/dev/null || true
    wineserver -w
    password_placed=0
}

# Installs the installer's program silently and checks what it installed, the machine's settings
# folder among it.
install_program() {
    wine "$installer" /S || die "the installer failed (exit status $?)"
    program="$WINEPREFIX/drive_c/Program Files/Halvreton/bin/halvreton.exe"
    [ -f "$program" ] || die "the installer put no program in place"
    local bin file
    bin=$(dirname "$program")
    for file in libqt6keychain.dll Qt6Svg.dll iconengines/qsvgicon.dll imageformats/qsvg.dll; do
        [ -f "$bin/$file" ] || die "the installer put no $file in place"
    done
    [ -d "$programdata/Halvreton" ] || die "the installer made no settings folder under ProgramData"
    check_nothing_for_others "$programdata/Halvreton"
}

# Starts the installed program on a virtual display, types a line into its key field, and checks that
# its start-up statements and that lookup reached the sandbox. $1: where its password comes from.
run_installed_program() {
    local source=$1
    # Wine's session ends here: the program's must start on the virtual display.
    wineserver -k 2>/dev/null || true
    wineserver -w
    local log=$sandbox_dir/general.log from
    from=$(($(stat -c %s "$log") + 1))
    # The program's own diagnostics file, which says where the password came from.
    local diagnostics=$appdata/Halvreton/halvreton.log said=1
    [ ! -f "$diagnostics" ] || said=$(($(stat -c %s "$diagnostics") + 1))
    local shot=$build/halvreton-under-wine.png output=$build/halvreton-under-wine.log
    rm -f "$shot"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        wine "$1" 2>"$3" &
        window=$(timeout 60 xdotool search --sync --name "Consulta de Datos" | head -n1)
        sleep 3
        # Active first: a click that activates the window may not reach the field it falls on.
        xdotool windowactivate --sync "$window" 2>/dev/null || true
        xdotool mousemove --window "$window" 70 50 click 1
        sleep 1
        xdotool type --delay 50 910000123
        xdotool key Return
        sleep 4
        import -window root "$2"
        wineserver -k' _ "$program" "$shot" "$output" >/dev/null 2>&1 || true
    wineserver -w
    sleep 1
    said_so() { cat "$output"; [ ! -f "$diagnostics" ] || tail -c +"$said" "$diagnostics"; } >&2
    local sent
    sent=$(tail -c +"$from" "$log")
    grep -q 'SELECT "-" AS IDE, "-" AS Line' <<<"$sent" ||
        { said_so; die "with $source, the installed program's start-up statements did not reach the sandbox"; }
    grep -q 'WHERE Line=910000123' <<<"$sent" ||
        { said_so; die "with $source, the installed program's lookup did not reach the sandbox"; }
    echo "windows: the installed program ran under Wine with $source: start-up and a lookup reached the sandbox"
    [ ! -f "$diagnostics" ] || tail -c +"$said" "$diagnostics" | tr -d '\r' | sed 's/^/windows:   its diagnostics: /'
}

check_installed_program() {
    local sandbox_settings=$sandbox_dir/config/Halvreton/Halvreton.conf
    [ -f "$sandbox_settings" ] || die "the sandbox has no settings file $sandbox_settings"
    # Where the program finds the user's and the machine's settings on Windows.
    local appdata programdata
    appdata=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
    programdata=$(winepath -u "$(wine cmd /c echo %ProgramData% | tr -d '\r')")
    user_settings=$appdata/Halvreton/Halvreton.conf
    machine_settings=$programdata/Halvreton/Halvreton.conf
    local user data_source password
    user=$(sed -n 's/^userName=//p' "$sandbox_settings")
    data_source=$(sed -n 's/^dataSource=//p' "$sandbox_settings")
    password=$(sed -n 's/^password=//p' "$sandbox_settings")
    local keyring_entry=$user@$data_source
    keyring_entries=("$keyring_entry")
    password_placed=1
    # What an earlier run may have left.
    forget_sandbox_password
    password_placed=1

    # A machine on which a user made the settings folder first, with a settings file of their own in
    # it (everyone may read both): the installer takes both over.
    rm -rf "$programdata/Halvreton"
    wine cmd /c 'mkdir C:\ProgramData\Halvreton && echo [database]> C:\ProgramData\Halvreton\Halvreton.conf'
    install_program
    check_nothing_for_others "$machine_settings"
    rm -f "$machine_settings"
    # One whose settings file is also another file's name: its permissions would be that file's too,
    # so the installer stops and leaves both as they were.
    rm -rf "$programdata/Halvreton"
    mkdir "$programdata/Halvreton"
    local elsewhere=$programdata/elsewhere.conf
    echo '[database]' >"$elsewhere"
    chmod 644 "$elsewhere"
    ln "$elsewhere" "$machine_settings"
    ! wine "$installer" /S || die "the installer took over a settings file with a second name"
    [ "$(stat -c %a "$elsewhere")" = 644 ] || die "the installer changed the permissions of $elsewhere"
    # It stopped at the file: the folder was taken over before.
    check_nothing_for_others "$programdata/Halvreton"
    echo "windows: a settings file with a second name: the installer stopped, $(stat -c %a "$elsewhere") kept"
    rm -f "$elsewhere" "$machine_settings"
    # And one without it, where the installer makes the folder.
    rm -rf "$programdata/Halvreton"
    install_program

    eval "$("$root/scripts/sandbox.sh" env)"
    # The user's settings file with the password.
    install -D -m 600 "$sandbox_settings" "$user_settings"
    run_installed_program "the password in the user's settings file"
    rm -f "$user_settings"

    # The machine's settings file naming the account, and the password in the Credential Manager.
    grep -v '^password=' "$sandbox_settings" >"$machine_settings"
    local stored status=0
    stored=$(printf '%s\n' "$password" | timeout 120 wine "$program" --set-password 2>&1) || status=$?
    ! grep -qF "$password" <<<"$stored" || die "the installed program's --set-password printed the password"
    echo "windows: echo PASSWORD | wine halvreton.exe --set-password: exit status $status: $stored"
    [ "$status" = 0 ] || die "the installed program's --set-password did not store the password"
    wine "$build/windows-check.exe" credential "$keyring_entry" ||
        die "the Credential Manager has no entry $keyring_entry after --set-password"
    run_installed_program "the machine's settings file and the password in the Credential Manager"

    rm -f "$machine_settings"
    check_console_companion "$data_source"

    # Nothing of the password stays in the prefix.
    forget_sandbox_password
    local entry
    for entry in "${keyring_entries[@]}"; do
        ! wine "$build/windows-check.exe" credential "$entry" ||
            die "the Credential Manager still has the entry $entry"
    done
    ! grep -qF "$keyring_entry" "$WINEPREFIX/user.reg" || die "Wine's registry still names $keyring_entry"
    echo "windows: the sandbox's password is out of the Wine prefix again"
}

# The console companion as a user meets it in cmd: "halvreton" typed in the program's folder finds
# halvreton.com, which writes to the console, reads the password from a pipe and hands cmd its exit
# status; an account whose name and password are not ASCII logs in (the report of one IDE); and once
# its password is refused, the refusal is in the user's diagnostics file, without the password.
# $1: the sandbox's data source.
console_account=
check_console_companion() {
    local data_source=$1
    # cmd in the program's folder (Wine's working folder is the Unix one).
    in_cmd() { (cd "$(dirname "$program")" && wine cmd /c halvreton "$@"); }

    local out status=0
    out=$(in_cmd --version </dev/null 2>&1 | tr -d '\r') || status=$?
    [ "$status" = 0 ] && [[ $out == Halvreton\ * ]] ||
        die "cmd /c halvreton --version: exit status $status, output: $out"
    echo "windows: cmd /c halvreton --version: $out"
    status=0
    out=$(in_cmd --no-such-option </dev/null 2>&1 | tr -d '\r') || status=$?
    [ "$status" = 1 ] && grep -qF "halvreton: Unknown option 'no-such-option'." <<<"$out" ||
        die "cmd /c halvreton --no-such-option: exit status $status, output: $out"
    echo "windows: cmd /c halvreton --no-such-option: exit status $status: $out"

    local user='lectora-ñú€' password='clave ñ€Ω-1'
    console_account="'$user'@'localhost'"
    "$root/scripts/sandbox.sh" sql --default-character-set=utf8mb4 <<SQL
DROP USER IF EXISTS $console_account;
CREATE USER $console_account IDENTIFIED BY '$password';
GRANT SELECT ON orvik.* TO $console_account;
SQL
    keyring_entries+=("$user@$data_source")
    printf '[database]\ndataSource=%s\nuserName=%s\n' "$data_source" "$user" >"$machine_settings"
    status=0
    out=$(printf '%s\n' "$password" | in_cmd --set-password 2>&1 | tr -d '\r') || status=$?
    ! grep -qF "$password" <<<"$out" || die "cmd /c halvreton --set-password printed the password"
    [ "$status" = 0 ] || die "echo PASSWORD | cmd /c halvreton --set-password: exit status $status: $out"
    echo "windows: echo PASSWORD | cmd /c halvreton --set-password: $out"

    local ide
    ide=$("$root/scripts/sandbox.sh" sql -N -e 'SELECT IDE FROM orvik.HistInicFirm ORDER BY IDE LIMIT 1')
    status=0
    out=$(echo "$ide" | in_cmd report 2>&1 | tr -d '\r') || status=$?
    # Its row: the number, the IDE in seven digits, the rest.
    local row
    row=$(grep "^1	$(printf %07d "$ide")	" <<<"$out" || true)
    [ "$status" = 0 ] && [ -n "$row" ] ||
        die "with the account $user, cmd /c halvreton report: exit status $status: $out"
    echo "windows: the account $user logged in with its password from the Credential Manager: the report's row: $row"

    check_encrypted_report "$ide"

    # Refused from now on.
    "$root/scripts/sandbox.sh" sql --default-character-set=utf8mb4 -e "ALTER USER $console_account IDENTIFIED BY 'another-$RANDOM'"
    local diagnostics=$appdata/Halvreton/halvreton.log said=1
    [ ! -f "$diagnostics" ] || said=$(($(stat -c %s "$diagnostics") + 1))
    status=0
    echo "$ide" | in_cmd report >/dev/null 2>&1 || status=$?
    [ "$status" = 1 ] || die "cmd /c halvreton report with a refused password: exit status $status"
    local line
    line=$(tail -c +"$said" "$diagnostics" 2>/dev/null | tr -d '\r' | grep -F '1045' | grep -F 'Access denied' || true)
    [ -n "$line" ] || die "a refused login left no line in $diagnostics"
    ! cat "$diagnostics" "$diagnostics.1" 2>/dev/null | grep -qF "$password" || die "$diagnostics holds the password"
    echo "windows: a refused login, exit status 1, its line in $(winepath -w "$diagnostics" | tr -d '\r'): $line"
    rm -f "$machine_settings"
}

# The report over the sandbox's TCP port, encrypted and verified by the sandbox's certificate authority
# as tlsCaFile names it in the user's settings file (with the sandbox's account and password, which
# override the machine's file); refused with an authority that did not sign the server's certificate.
# Wine's ODBC hands the driver's text to this machine's MariaDB driver, which reads the file by its Unix
# path, while the program checks the same path as Windows names it: the prefix's drive C: gets the
# path's first folder, so that both find the file. $1: an IDE with a firmware record.
check_encrypted_report() {
    local ide=$1 tls=$sandbox_dir/tls
    local top=${tls#/}
    top=/${top%%/*}
    local link=$WINEPREFIX/drive_c$top
    [ -e "$link" ] || { ln -s "$top" "$link" && tls_link=$link; }
    local out status authority
    for authority in ca.pem other-ca.pem; do
        install -D -m 600 /dev/null "$user_settings"
        sed 's/^dataSource=.*/dataSource=OrvikTcp/' "$sandbox_settings" >"$user_settings"
        printf 'tlsCaFile=%s\n' "$tls/$authority" >>"$user_settings"
        status=0
        out=$(echo "$ide" | in_cmd report --verbose 2>&1 | tr -d '\r') || status=$?
        rm -f "$user_settings"
        if [ "$authority" = ca.pem ]; then
            [ "$status" = 0 ] && grep -q "logged in (127.0.0.1), encrypted: TLSv1\.[23], .*, certificate verified" <<<"$out" ||
                die "cmd /c halvreton report with tlsCaFile: exit status $status: $out"
            echo "windows: the report encrypted: $(grep -m1 'logged in' <<<"$out")"
        else
            [ "$status" = 1 ] && grep -q "TLS/SSL error" <<<"$out" ||
                die "cmd /c halvreton report with another authority's tlsCaFile: exit status $status: $out"
            echo "windows: refused with another authority: $(grep -m1 'TLS/SSL error' <<<"$out")"
        fi
    done
    [ -z "$tls_link" ] || rm -f "$tls_link"
    tls_link=
}

tls_link=
finish() {
    [ -z "$tls_link" ] || rm -f "$tls_link"
    [ -z "$console_account" ] ||
        "$root/scripts/sandbox.sh" sql -e "DROP USER IF EXISTS $console_account" --default-character-set=utf8mb4 || true
    [ "$password_placed" = 0 ] || forget_sandbox_password || true
    [ "$wine_up" = 0 ] || stop_wine || true
    if declare -F stop_sandbox >/dev/null; then stop_sandbox; fi
}
trap finish EXIT

install_packages
build_qt
build_qtsvg
build_qtkeychain
[ "${1:-}" = qt ] && exit 0
build_program
prepare_signing
# Signed before the installer takes them; the installer after it is made.
sign_file "$build/bin/halvreton.exe"
sign_file "$build/bin/halvreton.com"
run_unit_tests
make_installer
sign_file "$installer"
verify_signatures "$build/bin/halvreton.exe" "$build/bin/halvreton.com" "$installer"

# The sandbox for the installed program, stopped again at the end unless it was running before.
export HALVRETON_SETUP_FOR=demo
source "$root/scripts/with-sandbox.sh"
trap finish EXIT
check_installed_program
