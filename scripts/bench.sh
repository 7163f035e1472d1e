#!/usr/bin/env bash
# Runs the benchmark against a sandbox of its own with the large demo data set (460,000 terminals,
# about 1,000,000 firmware-initialisation rows), on a virtual X display as a desktop would show the
# window, then stops the sandbox. Arguments go to halvreton-bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}
export HALVRETON_SANDBOX_DIR=$root/.sandbox-bench

# Qt's ODBC driver, for the figure of Qt SQL alone beside the program's (the program does not use it).
HALVRETON_EXTRA_PACKAGES=libqt6sql6-odbc "$root/scripts/setup.sh" >/dev/null
trap '"$root/scripts/sandbox.sh" stop >/dev/null' EXIT
"$root/scripts/sandbox.sh" start --terminals 460000
eval "$("$root/scripts/sandbox.sh" env)"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# Settings of its own, so that the user's settings do not change what is measured.
export XDG_CONFIG_HOME=$(mktemp -d)
xvfb-run -a -s "-screen 0 1280x1024x24" "$HALVRETON_BUILD_DIR/bench/halvreton-bench" "$@"
