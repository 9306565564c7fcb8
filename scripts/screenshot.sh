#!/bin/bash
# Takes docs/screenshot.png: quire in a real xterm under Xvfb, with a short
# document typed in, a block marked and the File menu open.
# Usage: scripts/screenshot.sh [path/to/quire] [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
quire=$(realpath "${1:-build/quire}")
out=$(realpath -m "${2:-docs/screenshot.png}")
for tool in Xvfb xterm xdotool xwd convert; do
    command -v "$tool" >/dev/null || { echo "needs $tool: scripts/ensure-deps.sh --test" >&2; exit 1; }
done

work=$(mktemp -d /tmp/docsXXXX)  # a name that fits 8.3 shows as it is
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r display <"$work/displayfd"
export DISPLAY=:$display

(cd "$work" && COLORTERM=truecolor LANG=C.UTF-8 xterm -fa 'DejaVu Sans Mono' -fs 13 \
    -geometry 80x25+0+0 -bc -xrm 'XTerm*cursorBlink: false' -e "$quire" 2>/dev/null &)
window=$(xdotool search --sync --class xterm | head -1)
sleep 1.5

type_line() { xdotool type --delay 15 "$1"; xdotool key Return; }
xdotool key Insert
type_line "quire keeps the PC text screen: 80 columns, 25 rows,"
type_line "code page 437 frames and the CGA colours."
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
