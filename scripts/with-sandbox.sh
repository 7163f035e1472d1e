# Sourced by the scripts that need the sandbox for one run: installs what is missing, builds, starts
# the sandbox and stops it again when the script ends (unless it was running before).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"

sandbox_was_running=0
"$root/scripts/sandbox.sh" status && sandbox_was_running=1
stop_sandbox() { [ "$sandbox_was_running" = 1 ] || "$root/scripts/sandbox.sh" stop; }
trap stop_sandbox EXIT
"$root/scripts/sandbox.sh" start
