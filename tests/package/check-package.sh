#!/usr/bin/env bash
# The installed program: `cmake --install` lays out the executable, the desktop entry and the icon;
# the Debian package made by CPack declares what the program needs at run time and holds the same
# files; the program, unpacked from the package, starts from its desktop entry's command on a data
# source registered as the README shows, and runs its start-up lookup on the sandbox.
#
# Needs: HALVRETON_BUILD_DIR (a complete build), HALVRETON_SANDBOX_DIR (the running sandbox).
set -euo pipefail
build=${HALVRETON_BUILD_DIR:?}
sandbox=${HALVRETON_SANDBOX_DIR:?}
work=$(mktemp -d)
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}

app_id=org.halvreton.Halvreton
entry=usr/share/applications/$app_id.desktop
icon=usr/share/icons/hicolor/scalable/apps/$app_id.svg

# Debian 12's validator (desktop-file-utils 0.26) knows entry versions up to 1.4 only and rejects
# "Version=1.5" as unknown. Version 1.5 added no key that the entry may not use under 1.4, so an
# older validator checks every key of the entry declared as 1.4.
validate_entry() { # validate_entry FILE: the validator of this machine, with nothing to say
    local said
    said=$(desktop-file-validate "$1" 2>&1) || { echo "$said"; return 1; }
    [ -z "$said" ] || { echo "$said"; return 1; }
}

# lintian_clean DEB: no error or warning; its informational tags are shown.
lintian_clean() {
    local said
    said=$(lintian --tag-display-limit 0 "$1" 2>&1 | grep -v 'running with root privileges' || true)
    [ -z "$said" ] || echo "$said"
    ! grep -Eq '^[EW]: ' <<<"$said"
}

# appstream_clean FILE: the validator at its strictest, with no error, warning or information.
# Its one pedantic hint, an id with capitals, is the reverse-DNS id the desktop entry is named after.
appstream_clean() {
    local said
    said=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1) || { echo "$said"; return 1; }
    ! grep -E '^[EWI]: ' <<<"$said"
}

files_in_place() { # files_in_place ROOT
    [ -x "$1/usr/bin/halvreton" ] && [ -f "$1/$entry" ] && [ -s "$1/$icon" ]
}

echo "== cmake --install"
DESTDIR=$work/installed cmake --install "$build" --prefix /usr >/dev/null
check "the executable, the desktop entry and the icon under the prefix" files_in_place "$work/installed"
check "desktop-file-validate accepts the entry" validate_entry "$work/installed/$entry"
check "the icon is an SVG picture" grep -q '<svg' "$work/installed/$icon"

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/halvreton_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6svg6 odbc-mariadb libodbc2 libqt6gui6 libqt6widgets6 libqt6keychain1 libsecret-1-0; do
    check "the package depends on $needed" grep -Eq "(^|, )$needed( |,|$)" <<<"$depends"
done
# The unixODBC tools only serve to register and try the data source.
check "the package recommends unixodbc and does not depend on it" \
    bash -c 'grep -Eq "(^|, )unixodbc( |,|$)" <<<"$1" && ! grep -Eq "(^|, )unixodbc( |,|$)" <<<"$2"' _ \
    "$(dpkg-deb -f "$deb" Recommends)" "$depends"
check "lintian has nothing to say against the package" lintian_clean "$deb"
check "the package does not depend on Qt SQL" bash -c '! grep -q libqt6sql <<<"$1"' _ "$depends"
check "the package is for this machine's architecture" \
    test "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)"

root=$work/root
dpkg -x "$deb" "$root"
check "the unpacked package holds the executable, the entry and the icon" files_in_place "$root"
check "desktop-file-validate accepts the packaged entry" validate_entry "$root/$entry"
check "appstreamcli accepts the packaged metainfo" appstream_clean "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "the manual page is installed" test -s "$root/usr/share/man/man1/halvreton.1.gz"
check "the package installs nothing outside /usr" test "$(ls "$root")" = usr

echo "== the program started by its desktop entry's command"
command=$(sed -n 's/^Exec=//p' "$root/$entry")
# A data source registered as an operator would, for the sandbox's server (its socket, no network).
mkdir -p "$work/odbc" "$work/config/Halvreton"
cp "$sandbox/odbcinst.ini" "$work/odbc/odbcinst.ini"
# The account's password in the user's settings file, as an operator may keep it.
install -m 600 "$sandbox/config/Halvreton/Halvreton.conf" "$work/config/Halvreton/Halvreton.conf"
cat >"$work/odbc/odbc.ini" <<INI
[Orvik]
Driver=MariaDB Unicode
SOCKET=$sandbox/mysqld.sock
DATABASE=orvik
CHARSET=utf8mb4
NO_SSPS=1
INI
sql() { "$HALVRETON_SANDBOX_SCRIPT" sql -N -e "$1"; }
account_connections() { sql "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'Belvora-v3.0.0'"; }
before=$(account_connections)
log_size=$(stat -c %s "$sandbox/general.log")
PATH=$root/usr/bin:$PATH ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini XDG_CONFIG_HOME=$work/config \
    QT_QPA_PLATFORM=offscreen $command >"$work/program.log" 2>&1 &
program_pid=$!
# The start-up lookup reaches the server, and the program then holds no connection: nobody works yet.
startup_sent() { tail -c +$((log_size + 1)) "$sandbox/general.log" | grep -q 'SELECT "-" AS IDE, "-" AS Line'; }
started=0
for _ in $(seq 100); do
    if startup_sent; then
        started=1
        break
    fi
    sleep 0.1
done
check "the start-up lookup reached the server" test "$started" = 1
released=0
for _ in $(seq 50); do
    if [ "$(account_connections)" -le "$before" ]; then
        released=1
        break
    fi
    sleep 0.1
done
check "the program holds no connection once started" test "$released" = 1
check "the program is still running" kill -0 "$program_pid"

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed; the program's output:"
    cat "$work/program.log"
    exit 1
fi
