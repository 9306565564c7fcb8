# What bash completes for quire and quire-window, without a terminal.
# Source it after bash-completion and the completion file have been loaded
# (or with bash-completion's loader able to find the file).

# help_options PROGRAM: the options PROGRAM --help lists in its table, one a
# line, sorted; an option the table sends to the terminal program is not
# the program's own.
help_options() {
    "$1" --help | sed -n 's/^  \(--[^ ].*\)/\1/p' | grep -v "are the terminal program's" |
        sed 's/  .*//; s/, /\n/g' | sed 's/ .*//' | sort -u
}

# complete_line LINE: the candidates bash offers with the cursor at the end
# of LINE, one a line. Words are split at spaces only.
complete_line() {
    local line=$1 spec
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local command=${COMP_WORDS[0]}
    spec=$(complete -p "$command" 2>/dev/null || complete -p "${command##*/}" 2>/dev/null)
    if [[ -z $spec ]] && declare -F __load_completion >/dev/null; then
        __load_completion "${command##*/}"
        spec=$(complete -p "${command##*/}" 2>/dev/null)
    fi
    [[ $spec =~ -F\ ([^ ]+) ]] || { echo "no completion for $command" >&2; return 1; }
    "${BASH_REMATCH[1]}" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
    return 0
}
