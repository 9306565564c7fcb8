#!/bin/bash
# Takes docs/window.png: quire-window under Xvfb, with a short document typed
# in, a block marked and the File menu open.
# Usage: scripts/window-screenshot.sh [path/to/quire-window] [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
quire=$(realpath "${1:-build/quire-window}")
out=$(realpath -m "${2:-docs/window.png}")
for tool in Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null || { echo "needs $tool: scripts/ensure-deps.sh --test" >&2; exit 1; }
done

work=$(mktemp -d /tmp/docsXXXX)  # a name that fits 8.3 shows as it is
mkfifo "$work/displayfd"
# Room for the window at its own size: 720x400 pixels.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r display <"$work/displayfd"
export DISPLAY=:$display

(cd "$work" && exec "$quire" 2>/dev/null &)
window=$(xdotool search --sync --class quire-window | head -1)
xdotool windowfocus --sync "$window"

type_line() { xdotool type --delay 15 "$1"; xdotool key Return; }
xdotool key Insert
type_line "quire-window draws the PC text screen itself: the VGA font,"
type_line "9x16 cells, the CGA colours and the blinking underline cursor."
type_line ""
type_line "Shift-Ctrl-B and Shift-Ctrl-K mark whole lines;"
type_line "Shift-Ctrl-O copies them, Shift-Ctrl-M moves them."
xdotool key Up Up
xdotool key ctrl+shift+b
xdotool key Down Down
xdotool key ctrl+shift+k
xdotool key F10
sleep 1

xwd -silent -id "$window" | convert xwd:- "$out"
echo "wrote $out"
