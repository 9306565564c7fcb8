#!/bin/bash
# Runs a command on a private Xvfb display, so that the window tests draw in
# a real X window; without Xvfb it runs on SDL's offscreen driver.
# The screen is 1600x1200: the window opens at twice its size.
set -uo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb not installed: running on SDL's offscreen video driver"
    unset DISPLAY
    exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/quire-xvfb.XXXXXX")
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/displayfd" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
read -r -t 20 display <"$dir/displayfd" || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$display" "$@"
