#!/usr/bin/env bash
# Runs the program on the sandbox database with its demo data: installs what is missing, builds,
# starts the sandbox, points ODBC at it and starts the program. The sandbox stops when the program
# ends (unless it was running before).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"

sandbox_was_running=0
"$root/scripts/sandbox.sh" status && sandbox_was_running=1
stop_sandbox() { [ "$sandbox_was_running" = 1 ] || "$root/scripts/sandbox.sh" stop; }
trap stop_sandbox EXIT
"$root/scripts/sandbox.sh" start

eval "$("$root/scripts/sandbox.sh" env)"
"$HALVRETON_BUILD_DIR/app/halvreton" "$@"
