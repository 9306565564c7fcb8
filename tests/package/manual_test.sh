# Each manual page names every option its program's --help lists, so that
# a new option cannot reach one and not the other.
# Usage: bash manual_test.sh path/to/quire [path/to/quire-window]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/completion.sh"
failures=0
for program in "$@"; do
    page=$HERE/../../man/$(basename "$program").1
    options=$(help_options "$program")
    [[ -n $options ]] || { echo "FAILED: no options read from $program --help"; exit 1; }
    for option in $options; do
        # The page writes each dash as \-.
        if grep -qF -- "${option//-/\\-}" "$page"; then
            echo "ok: $(basename "$page") names $option"
        else
            echo "FAILED: $(basename "$page") does not name $option, which $(basename "$program") --help lists"
            failures=$((failures + 1))
        fi
    done
done
[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
