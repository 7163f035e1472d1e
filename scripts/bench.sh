#!/usr/bin/env bash
# Runs the benchmark against a sandbox of its own with the large demo data set (about 1,000,000
# firmware-initialisation rows), then stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}
export HALVRETON_SANDBOX_DIR=$root/.sandbox-bench

"$root/scripts/setup.sh" >/dev/null
trap '"$root/scripts/sandbox.sh" stop >/dev/null' EXIT
"$root/scripts/sandbox.sh" start --terminals 460000
eval "$("$root/scripts/sandbox.sh" env)"
QT_QPA_PLATFORM=offscreen "$HALVRETON_BUILD_DIR/bench/halvreton-bench" "$@"
