#!/usr/bin/env bash
# Takes a screenshot of the real window right after start-up on the sandbox, under Xvfb with a plain
# window manager, into docs/screenshot.png (or the file given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
export HALVRETON_BUILD_DIR=${HALVRETON_BUILD_DIR:-$root/build}

for p in xvfb openbox imagemagick; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done
"$root/scripts/sandbox.sh" start >/dev/null
eval "$("$root/scripts/sandbox.sh" env)"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x720x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
sleep 1
"$HALVRETON_BUILD_DIR/app/halvreton" >/dev/null 2>&1 &
app=$!
sleep 3
mkdir -p "$(dirname "$out")"
import -window root "$out"
kill $app
echo "screenshot: $out"
