#!/bin/bash
# Takes docs/window.png: quire-window under Xvfb, with a short document
# opened from the command line, a block marked and the File menu open.
# Usage: scripts/window-screenshot.sh [path/to/quire-window] [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
quire=$(realpath "${1:-build/quire-window}")
out=$(realpath -m "${2:-docs/window.png}")
source scripts/screenshot-lib.sh
screenshot_setup

printf '%s\r\n' \
    "quire-window draws the PC text screen itself: the VGA font," \
    "9x16 cells, the CGA colours and the blinking underline cursor." \
    "" \
    "Shift-Ctrl-B and Shift-Ctrl-K mark whole lines;" \
    "Shift-Ctrl-O copies them, Shift-Ctrl-M moves them." \
    "F10 opens the menus, F1 the help." >"$work/NOTES.TXT"

# The notes live in /home/ann/notes, so that the name line shows a user's
# own path; the directory exists only inside a mount namespace of the
# window's own (a tmpfs over /home): the machine's /home is not touched.
"${namespace[@]}" bash -c '
    mount -t tmpfs -o mode=755 quire-screenshot /home
    mkdir -p /home/ann/notes
    cp "$1/NOTES.TXT" /home/ann/notes/
    cd /home/ann/notes
    HOME=/home/ann exec "$2" NOTES.TXT
' screenshot "$work" "$quire" 2>/dev/null &
window=$(xdotool search --sync --class quire-window | head -1)
xdotool windowfocus --sync "$window"
sleep 1

# Mark the two lines about the block commands and open the File menu.
xdotool key Down Down Down
xdotool key ctrl+shift+b
xdotool key Down Down
xdotool key ctrl+shift+k
xdotool key F10
sleep 1

xwd -silent -id "$window" | convert xwd:- "$out"
echo "wrote $out"
