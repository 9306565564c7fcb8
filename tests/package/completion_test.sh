# The bash completion in the tree: the options it offers are the ones each
# program's --help lists, and file names are offered where a FILE goes.
# Usage: bash completion_test.sh path/to/quire [path/to/quire-window]
set -uo pipefail

QUIRE=$(realpath "${1:?usage: $0 path/to/quire [path/to/quire-window]}")
QUIRE_WINDOW=${2:+$(realpath "$2")}
HERE=$(cd "$(dirname "$0")" && pwd)
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
if [[ ! -r $BASH_COMPLETION ]]; then
    echo "SKIPPED: needs bash-completion (scripts/ensure-deps.sh --test installs it)"
    exit 0
fi

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/completion_test.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
failures=0
check() {
    local what=$1 got=$2 want=$3
    if [[ $got == "$want" ]]; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | sed 's/^/| /'
        failures=$((failures + 1))
    fi
}

source "$BASH_COMPLETION"
source "$HERE/../../data/quire.bash-completion"
source "$HERE/completion.sh"

# The programs themselves are called by their names, as a user types them.
mkdir "$SCRATCH/bin"
ln -s "$QUIRE" "$SCRATCH/bin/quire"
programs=(quire)
if [[ -n $QUIRE_WINDOW ]]; then
    ln -s "$QUIRE_WINDOW" "$SCRATCH/bin/quire-window"
    programs+=(quire-window)
fi
PATH=$SCRATCH/bin:$PATH

for program in "${programs[@]}"; do
    options=$(help_options "$program")
    [[ -n $options ]] || { echo "FAILED: no options read from $program --help"; exit 1; }
    check "$program: a dash offers the options --help lists (data/quire.bash-completion)" "$(complete_line "$program -")" "$options"
done

cd "$SCRATCH"
mkdir src
touch -- notes.txt 'notes two.txt' --odd
# Each line, with the cursor at ^, and what is offered there, one a line.
cases=(
    "quire --u^                  |--unix\n--utf8"
    "quire no^                   |notes two.txt\nnotes.txt"
    "quire --unix +3 notes.^     |notes.txt"
    "quire sr^                   |src"
    "quire -- --^                |--odd"
    "quire --dos -- --o^         |--odd"
    "quire --recover ^           |"
    "/usr/bin/quire --d^         |--dos"
)
[[ -n $QUIRE_WINDOW ]] && cases+=(
    "quire-window --u^           |--unix\n--utf8"
    "quire-window --k^           |"
    "/usr/bin/quire-window --r^  |"
)
for row in "${cases[@]}"; do
    line=${row%%^*}
    check "'$line' offers what it should" "$(complete_line "$line")" "$(printf '%b' "${row#*|}")"
done

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
