#!/bin/bash
# UTF-8 files as a Linux user meets them: --utf8 shows each character as its
# code page 437 glyph and writes the file back as UTF-8 with the edit, the
# plain command line refuses such a file naming both options, --cp437 shows
# its bytes, the Load dialog refuses what the document cannot hold, and the
# machine's own UTF-8 text files that --utf8 takes come back byte for byte.
source "$(dirname "$0")/lib.sh"

docs=$(mktemp -d /tmp/qu8-XXXXXX)
E2E_CLEANUP+=("rm -rf '$docs'")
printf 'caf\xc3\xa9 na\xc3\xafve' >"$docs/u.txt"
printf '10 \xe2\x82\xac\r\n' >"$docs/euro.txt"

e2e_start_shell
send_line "cd '$docs'"

exit_code() { wait_for "quire-exit-$1"; }
valid_utf8() { iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1; }
row() { screen_text | sed -n "$(($1 + 1))p"; }
replaced() { [[ $(stat -c %i "$1") != "$2" ]]; }
leave() {
    send_keys F10
    wait_for Exit || fail "no File menu"
    send_keys Up Enter
    exit_code 0 || fail "quire did not exit"
    send_line clear
}

# The plain command line: refused before the terminal is touched.
send_line "$(quire_command u.txt)"
check "without --utf8 or --cp437: exit status 2" exit_code 2
# The pane's lines with the wrapped ones joined.
joined_text() { tm capture-pane -p -J; }
check "the refusal is one line naming both options" wait_until joined_text \
    "quire: 'u.txt' is UTF-8 text: use --utf8 to read and write it as UTF-8, or --cp437 to read its bytes as code page 437"
check "the refusal is on the normal screen" wait_until alternate_on 0
send_line clear

# --utf8: shown as written; typed text written back as UTF-8.
run_quire --utf8 u.txt
check "--utf8 shows café naïve" wait_until "row 3" "café naïve"
send_keys End
send_keys -l " déjà"
check "typed déjà shows" wait_until "row 3" "café naïve déjà"
send_keys F2
check "F2 leaves café naïve déjà" wait_file_is "$docs/u.txt" 'caf\xc3\xa9 na\xc3\xafve d\xc3\xa9j\xc3\xa0'
check "the file is valid UTF-8" valid_utf8 "$docs/u.txt"

# The Load dialog reads by --utf8 too: a file the document cannot hold is
# the ERROR banner, and the document and its name stay.
send_keys F3
require "F3 opens the Load dialog" wait_for "Load File"
require "euro.txt is the first entry" wait_until "list_row 1" "euro.txt"
send_keys Enter
check "a file with € is refused with the ERROR banner" wait_for "ERROR!"
send_keys Escape
check "Esc takes the banner away" wait_gone "ERROR!"
check "the document stays" wait_until "row 3" "café naïve déjà"
check "and its name" wait_until name_line '\u.txt'
leave

# --cp437: the bytes as they are.
run_quire --cp437 u.txt
check "--cp437 shows the bytes as code page 437" wait_until "row 3" "caf├⌐ na├»ve d├⌐j├á"
leave

# The machine's own UTF-8 text files: each one --utf8 --unix takes (quire
# stops at the terminal check, exit status 1, instead of refusing with 2)
# comes back byte for byte from an unchanged F2, whatever its lines hold;
# the others are refused with the place that keeps them from coming back.
# Candidates hold text outside ASCII; the copies are edited, never the
# originals.
mkdir "$docs/rt"
candidates() {
    find /usr/share/common-licenses /usr/share/doc -type f -size -200k ! -name '*.gz' 2>/dev/null | sort |
        while read -r f; do
            LC_ALL=C grep -q $'[\x80-\xff]' "$f" || continue
            valid_utf8 "$f" || continue
            echo "$f"
        done
}
taken=() refused=0
while read -r f; do
    if "$QUIRE" --utf8 --unix "$f" </dev/null >/dev/null 2>"$E2E_DIR/refusal"; then
        fail "$f: quire ran without a terminal"
    elif [[ $? -eq 1 ]]; then
        taken+=("$f")
    elif grep -q "line [0-9]*, column [0-9]*: " "$E2E_DIR/refusal"; then
        refused=$((refused + 1))
    else
        fail "$f refused without its place: $(cat "$E2E_DIR/refusal")"
    fi
    ((${#taken[@]} == 25)) && break
done < <(candidates)
echo "${#taken[@]} files taken, $refused refused on the way"
require "the machine has UTF-8 text files that --utf8 takes" test "${#taken[@]}" -ge 5

n=0
for f in "${taken[@]}"; do
    n=$((n + 1))
    copy="$docs/rt/f$n.txt"
    cp "$f" "$copy"
    before=$(stat -c %i "$copy")
    send_line "$(quire_command --unix --utf8 "'$copy'")"
    if ! wait_for 'Top of File'; then
        fail "$f: quire did not start"
        continue
    fi
    send_keys F2
    # A save puts a new file in the copy's place.
    wait_true replaced "$copy" "$before" || fail "$f: F2 did not save"
    send_keys F10
    wait_for Exit || fail "$f: no File menu"
    send_keys Up Enter
    exit_code 0 || fail "$f: quire did not exit"
    send_line clear
    check "$f comes back byte for byte" cmp -s "$f" "$copy"
done

e2e_finish
