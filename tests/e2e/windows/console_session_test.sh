#!/bin/bash
# quire.exe under Wine told that the session ends after it has printed. The
# spooler brings the window system's libraries into the process, and from
# then on Windows tells a console program of log-off and shutdown only
# through its top-level windows: WM_QUERYENDSESSION, then WM_ENDSESSION,
# and the process ended once they are answered or its time is up
# (tests/windows/inject_keys.cpp). Each run changes the document and prints
# it to a private CUPS scheduler first; the recovery file beside it must
# hold the change, byte for byte, quire.exe must have ended itself, and the
# console must be given back.
# Usage: console_session_test.sh quire.exe inject_keys.exe WINE-PREFIX
E2E_BUDGET=240
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"
e2e_start_cups

work="$E2E_DIR/work"
mkdir "$work"
printf 'first line\r\nsecond' >"$work/NOTES.TXT"
full_document "$work/FULL.TXT"

e2e_start_shell
INJECT_ENV="CUPS_SERVER='$CUPS_DIR/cups.sock'"
# end_session FILE END [--busy MS]: Del on the first character of FILE,
# Print File, then the end of the session.
end_session() {
    local file=$1
    shift
    rm -f "$work/$file".save* "$CAPTURE"
    run_injector "$file" --session "$@"
}
printed() { [[ -f "$CAPTURE" ]] && cmp -s "$CAPTURE" <(changed "$1"; printf '\r\n'); }

for how in logoff shutdown; do
    end_session NOTES.TXT "$how"
    check "$how: before printing quire.exe has no window, the window system is not loaded" \
        said "before printing: user32.dll not loaded, 0 top-level windows"
    check "$how: after printing it has a window" grep -qE "after printing: user32.dll loaded, [1-9][0-9]* top-level windows" <<<"$told"
    check "$how: the job reached the printer" wait_true printed NOTES.TXT
    check "$how: quire.exe ends itself" ended_itself
    check "$how: the recovery file holds the changed document" kept NOTES.TXT
    check "$how: the console is given back" given_back
    check "$how: quire.exe says where the document went" said "quire: the document was saved in Z:$work/NOTES.TXT.save"
done

# The editor's thread held for seven seconds from WM_ENDSESSION: the window
# must not answer before the document is kept, for the system ends the
# process then.
end_session FULL.TXT shutdown --busy 7000
check "shutdown while the editor is busy: quire.exe ends itself once it is free" ended_itself
check "... keeping the whole document" kept FULL.TXT
check "... and giving the console back" given_back

# Asked to close (taskkill without /F): the window stays until quire.exe
# has kept the document and ended, as when its console is closed.
end_session NOTES.TXT close
check "close asked of the window: quire.exe ends itself" ended_itself
check "... keeping the document" kept NOTES.TXT
check "... and giving the console back" given_back
e2e_finish
