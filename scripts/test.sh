#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, starts the sandbox database, runs the test
# suite and stops the sandbox again, also when a test fails.
#
# Then the whole suite again, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), together with the fuzz targets, each run for a fixed number of inputs.
#
# HALVRETON_SKIP_INSTALL=1 skips the package installation; HALVRETON_QUICK=1 runs the plain suite only.
set -euo pipefail
source "$(dirname "$0")/with-sandbox.sh"

(cd "$HALVRETON_BUILD_DIR" && ctest --output-on-failure -j2 "$@")
[ "${HALVRETON_QUICK:-0}" = 1 ] && exit 0

echo "== the same suite with AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets"
HALVRETON_SKIP_INSTALL=1 HALVRETON_BUILD_DIR=$root/build-asan HALVRETON_BUILD_TYPE=Debug \
    HALVRETON_CMAKE_ARGS="-DCMAKE_CXX_COMPILER=clang++ -DHALVRETON_SANITIZE=ON -DHALVRETON_FUZZ=ON" \
    "$root/scripts/setup.sh" >/dev/null
# The server-fault rounds take a minute per fault; under the sanitizers a few rounds suffice.
(cd "$root/build-asan" && HALVRETON_FAULT_ROUNDS=${HALVRETON_FAULT_ROUNDS:-5} ctest --output-on-failure -j2 "$@")
