#!/usr/bin/env bash
# Installs every Debian package the project needs, then configures and builds it.
# Idempotent; run as root on Debian 12. Set HALVRETON_SKIP_INSTALL=1 to only build,
# HALVRETON_EXTRA_PACKAGES to install more packages with the project's own, and
# HALVRETON_SETUP_FOR=demo for the demo's part alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# What the program and its demo need: the build tools, Qt, the keyring library, ODBC with MariaDB's
# driver, the MariaDB server of the sandbox (and OpenSSL for its certificates) and the fonts of the
# window.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
    libgl-dev
    unixodbc-dev odbc-mariadb
    qtkeychain-qt6-dev libsecret-1-0
    mariadb-server mariadb-client openssl
    fonts-liberation
)
# What the tests need besides: the unixODBC tools, the package's checkers, a virtual X display and
# screenshots, clang with its sanitizer runtime, and a Secret Service on a session bus of their own.
test_packages=(
    unixodbc
    dpkg-dev file desktop-file-utils lintian appstream
    xvfb xauth imagemagick x11-utils
    clang libclang-rt-14-dev
    gnome-keyring dbus-daemon
)
# HALVRETON_SETUP_FOR=demo: only what the demo runs, and only the program and the demo-data generator
# are built.
if [ "${HALVRETON_SETUP_FOR:-tests}" = demo ]; then
    build_targets=(--target halvreton halvreton-demodata)
else
    packages+=("${test_packages[@]}")
    build_targets=()
fi
# More for one caller, such as the benchmark's Qt SQL reference.
read -r -a extra_packages <<<"${HALVRETON_EXTRA_PACKAGES:-}"
packages+=("${extra_packages[@]}")

missing_packages() {
    local p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
    done
}

if [ "${HALVRETON_SKIP_INSTALL:-0}" != 1 ]; then
    missing=$(missing_packages)
    if [ -n "$missing" ]; then
        echo "setup: installing: $(echo $missing)"
        export DEBIAN_FRONTEND=noninteractive
        # The machine's own MariaDB service must not start: the project runs its own server.
        policy_written=0
        if [ ! -e /usr/sbin/policy-rc.d ]; then
            printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
            chmod +x /usr/sbin/policy-rc.d
            policy_written=1
        fi
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends $missing
        [ "$policy_written" = 1 ] && rm -f /usr/sbin/policy-rc.d
    fi
fi

build_dir=${HALVRETON_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${HALVRETON_BUILD_TYPE:-RelWithDebInfo} ${HALVRETON_CMAKE_ARGS:-}
cmake --build "$build_dir" -j2 "${build_targets[@]}"
