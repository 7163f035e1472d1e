#!/usr/bin/env bash
# Runs the benchmark against a sandbox of its own with the large demo data set (460,000 terminals,
# about 1,000,000 firmware-initialisation rows), on a virtual X display as a desktop would show the
# window, then stops the sandbox. Arguments go to halvreton-bench.
#
# The field's server runs on a machine of its own. Where this machine has two cores or more, the
# sandbox server gets one core and the benchmark the others: a server on the
# program's core would run between two of its statements and leave the core's caches to the server.
# HALVRETON_BENCH_SHARED_CORES=1 leaves both on every core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}
export HALVRETON_SANDBOX_DIR=$root/.sandbox-bench
# A TCP port of its own, beside the tests' sandbox (13306).
export HALVRETON_SANDBOX_PORT=13307

# Qt's ODBC driver, for the figure of Qt SQL alone beside the program's (the program does not use it).
HALVRETON_EXTRA_PACKAGES=libqt6sql6-odbc "$root/scripts/setup.sh" >/dev/null
trap '"$root/scripts/sandbox.sh" stop >/dev/null' EXIT
"$root/scripts/sandbox.sh" start --terminals 460000
# The sandbox's settings (a configuration folder of its own), so that the user's settings do not
# change what is measured.
eval "$("$root/scripts/sandbox.sh" env)"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# The cores this process may use, one number each ("0-2,5" is 0 1 2 5).
allowed_cores() {
    local list range
    list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
    for range in ${list//,/ }; do
        seq "${range%-*}" "${range#*-}"
    done
}

pinned=()
mapfile -t cores < <(allowed_cores)
if [ "${HALVRETON_BENCH_SHARED_CORES:-0}" != 1 ] && [ "${#cores[@]}" -ge 2 ]; then
    server_core=${cores[-1]}
    program_cores=$(IFS=,; echo "${cores[*]:0:${#cores[@]}-1}")
    # Every thread of the server, and those it starts later for new connections.
    taskset -a -p -c "$server_core" "$(cat "$HALVRETON_SANDBOX_DIR/mysqld.pid")" >/dev/null
    pinned=(taskset -c "$program_cores")
    echo "sandbox server on core $server_core, benchmark on core(s) $program_cores, X display on any"
else
    echo "sandbox server and benchmark sharing the cores ${cores[*]}"
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "${pinned[@]}" "$HALVRETON_BUILD_DIR/bench/halvreton-bench" "$@"
