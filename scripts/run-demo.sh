#!/usr/bin/env bash
# Runs the program on the sandbox database with its demo data: installs what is missing, builds,
# starts the sandbox, points ODBC at it and starts the program. The sandbox stops when the program
# ends (unless it was running before).
set -euo pipefail
# Only what the demo runs is installed and built; the tests' tools and targets are left out.
export HALVRETON_SETUP_FOR=${HALVRETON_SETUP_FOR:-demo}
source "$(dirname "$0")/with-sandbox.sh"

eval "$("$root/scripts/sandbox.sh" env)"
"$HALVRETON_BUILD_DIR/app/halvreton" "$@"
