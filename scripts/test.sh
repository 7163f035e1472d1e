#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, starts the sandbox database, runs the test
# suite and stops the sandbox again, also when a test fails.
#
# HALVRETON_SKIP_INSTALL=1 skips the package installation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"

sandbox_was_running=0
"$root/scripts/sandbox.sh" status && sandbox_was_running=1
stop_sandbox() { [ "$sandbox_was_running" = 1 ] || "$root/scripts/sandbox.sh" stop; }
trap stop_sandbox EXIT
"$root/scripts/sandbox.sh" start

cd "$HALVRETON_BUILD_DIR"
ctest --output-on-failure -j2 "$@"
