#!/bin/bash
# quire.exe under Wine crashing: a thread of its own process faults, or
# calls abort(), as a stray call in the program would
# (tests/windows/inject_keys.cpp). The document, changed and as large as
# the pool holds, must be kept in the state directory byte for byte
# before the console is given back (giving it back may block), quire.exe
# must say where, end by the crash and give the console back.
# Usage: console_crash_test.sh quire.exe inject_keys.exe WINE-PREFIX
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"

work="$E2E_DIR/work"
mkdir "$work"
full_document "$work/FULL.TXT"

e2e_start_shell
# Wine's own default action for a crash, its debugger, takes the console
# over (its title, pages of report): it is left out, as Windows' error
# reporting stays out of the console.
INJECT_ENV="WINEDLLOVERRIDES=winedbg.exe=d"
# crash HOW: Del on the first character of FULL.TXT, then the crash; the
# copy kept in the state directory is then $copy.
crash() {
    rm -f "$PREFIX"/drive_c/users/*/AppData/Local/quire/*"$(basename "$E2E_DIR")"*
    run_injector FULL.TXT --crash "$1"
    copy=$(ls "$PREFIX"/drive_c/users/*/AppData/Local/quire/*"$(basename "$E2E_DIR")"*FULL.TXT.save 2>/dev/null)
}

# A fault (the filter of exceptions no one handles), and abort() (the C
# library's SIGABRT).
for how in fault abort; do
    crash $how
    check "$how: quire.exe ended by it, the console given back" injector_succeeded
    check "$how: the document is kept in the state directory" test -n "$copy"
    check "$how: ... byte for byte, the change with it" cmp -s "$copy" <(changed FULL.TXT)
    check "$how: ... whole before the console was given back" \
        said "the console was given back with a copy of $(changed FULL.TXT | wc -c) bytes kept"
    check "$how: ... and quire.exe says where" said "quire: the document was saved in C:/users/"
done
e2e_finish
