#!/bin/bash
# quire.exe under Wine, driven through its console by key records as the
# keyboard gives them (tests/windows/inject_keys.cpp): every key of the
# editor's key table, grey and on the pad, the nine Shift-Ctrl commands,
# Num Lock, characters of other layouts and AltGr, F2 and File, Exit. The
# saved file is compared byte for byte, and the console must be given back
# as it was.
# Usage: console_keys_test.sh quire.exe inject_keys.exe WINE-PREFIX
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"

work="$E2E_DIR/work"
mkdir "$work"
e2e_start_shell
# No printer: Print Block, should it print, shows the ERROR banner.
send_line "cd '$work' && CUPS_SERVER='$E2E_DIR/no-cups' bash '$WINE_RUN' '$PREFIX' '$INJECT' '$(windows_path "$QUIRE")' NOTES.TXT; echo \$? >'$E2E_DIR/status'"
require "the key records reach quire.exe and it ends" wait_for_file "$E2E_DIR/status" "" 90
check "quire.exe ended with status 0, the console given back" test "$(cat "$E2E_DIR/status")" = 0
check "the saved file holds the edit, byte for byte" file_is "$work/NOTES.TXT" '>one<\r\ntwo2\r\n>one<\r\n1.four4\x82@'
check "nothing else was left in the directory" test "$(ls -A "$work")" = NOTES.TXT
e2e_finish
