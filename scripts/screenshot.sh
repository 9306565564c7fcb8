#!/bin/bash
# Takes docs/screenshot.png: quire in a real xterm under Xvfb, with a short
# letter loaded through the Load dialog, a block marked and the File menu
# open over it.
#
# The letter lives in /home/ann/letters, so that the name line shows a
# user's own path rather than a temporary directory's. That directory exists
# only inside a mount namespace of the editor's own (a tmpfs over /home that
# nothing outside sees): the machine's /home is not touched.
# Usage: scripts/screenshot.sh [path/to/quire] [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
quire=$(realpath "${1:-build/quire}")
out=$(realpath -m "${2:-docs/screenshot.png}")
source scripts/screenshot-lib.sh
screenshot_setup xterm

printf '%s\r\n' \
    "Dear Sam," \
    "" \
    "quire keeps the PC text screen: 80 columns, 25 rows," \
    "code page 437 frames and the CGA colours." \
    "" \
    "Shift-Ctrl-B and Shift-Ctrl-K mark whole lines;" \
    "Shift-Ctrl-O copies them, Shift-Ctrl-M moves them." \
    "F10 opens the menus, F1 the help." \
    "" \
    "See you soon," >"$work/LETTER.TXT"
printf 'Ann' >>"$work/LETTER.TXT"

"${namespace[@]}" bash -c '
    mount -t tmpfs -o mode=755 quire-screenshot /home
    mkdir -p /home/ann/letters
    cp "$1/LETTER.TXT" /home/ann/letters/
    cd /home/ann/letters
    COLORTERM=truecolor LANG=C.UTF-8 HOME=/home/ann exec xterm -fa "DejaVu Sans Mono" -fs 13 \
        -geometry 80x25+0+0 -bc -xrm "XTerm*cursorBlink: false" -e "$2"
' screenshot "$work" "$quire" 2>/dev/null &
window=$(xdotool search --sync --class xterm | head -1)
sleep 1.5

# F3 lists the one file under the bar; Enter loads it.
xdotool key F3
sleep 0.5
xdotool key Return
sleep 0.5
# Mark the two lines about the block commands.
for _ in 1 2 3 4 5; do xdotool key Down; done
xdotool key ctrl+shift+b
xdotool key Down Down
xdotool key ctrl+shift+k
xdotool key F10
sleep 1

xwd -silent -id "$window" | convert xwd:- "$out"
echo "wrote $out"
