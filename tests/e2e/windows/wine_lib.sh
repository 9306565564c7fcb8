# Helpers for quire.exe's end-to-end tests under Wine, sourced after
# ../lib.sh by a script run as `bash test.sh quire.exe inject_keys.exe
# WINE-PREFIX`: the Wine prefix of the build tree, the runner that waits
# for its Wine server, and Windows paths of this file system.
INJECT=$(realpath "${2:?usage: $0 quire.exe inject_keys.exe wine-prefix}")
PREFIX=${3:?usage: $0 quire.exe inject_keys.exe wine-prefix}
WINE_RUN=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-run.sh")
e2e_need wine

# Wine's Z: is the root of this file system.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

# Wine keeps the program's state directory inside the prefix, whatever
# LOCALAPPDATA says: the snapshots of this script's documents go with it.
E2E_CLEANUP+=("rm -f '$PREFIX'/drive_c/users/*/AppData/Local/quire/*$(basename "$E2E_DIR")*")

# full_document FILE: a document that fills the pool, 7,281 lines of 255
# characters, each line in nine blocks, with CR LF between them.
full_document() {
    awk 'BEGIN { for (i = 0; i < 250; i++) s = s sprintf("%c", 97 + i % 26)
                 for (n = 1; n <= 7281; n++) printf "%05d%s%s", n, s, (n < 7281 ? "\r\n" : "") }' >"$1"
}

# run_injector FILE OPTION...: inject_keys OPTION... quire.exe FILE, from
# the tmux shell in $work with the assignments of $INJECT_ENV before it;
# what the injector and quire.exe said is then in $told, the injector's
# status in $E2E_DIR/status$run. The injector's output stays the
# console's: Wine shows a console in the terminal only to a program whose
# output is the terminal.
run=0
run_injector() {
    local file=$1
    shift
    run=$((run + 1))
    send_line clear
    wait_gone "status$((run - 1))"
    send_line "cd '$work' && ${INJECT_ENV:-} bash '$WINE_RUN' '$PREFIX' '$INJECT' $* '$(windows_path "$QUIRE")' $file; echo \$? >'$E2E_DIR/status$run'"
    wait_for_file "$E2E_DIR/status$run" "" 90
    # Wine breaks the console's long lines itself: the rows, joined.
    told=$(tm capture-pane -p -N | tr -d '\n' | tr -s ' ')
    echo "$*: ${told#*status$run\'}"
}
injector_succeeded() { test "$(cat "$E2E_DIR/status$run")" = 0; }
# What the injector left of FILE in $work: its first character deleted.
changed() { tail -c +2 "$work/$1"; }
kept() { [[ -f "$work/$1.save" ]] && cmp -s "$work/$1.save" <(changed "$1"); }
ended_itself() { grep -q "quire.exe ended itself" <<<"$told" && injector_succeeded; }
given_back() { grep -q "console input mode given back, title given back, screen buffer given back" <<<"$told"; }
said() { grep -qF "$1" <<<"$told"; }
