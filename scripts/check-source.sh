#!/bin/bash
# Checks the rules the editor's code keeps that the compiler does not:
# - plain records and free procedures: no virtual operations and no
#   exceptions (comments do not count);
# - the parts form layers: a part includes only itself and parts below it;
# - only the console, its front ends and the host include platform headers.
# Each broken rule is shown with the offending line.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

found=$(find src -name '*.cpp' -o -name '*.h' | sort | xargs awk '
    { line = $0; sub(/\/\/.*/, "", line) }
    line ~ /(^|[^A-Za-z_])(virtual|throw|try|catch)([^A-Za-z_]|$)/ { print FILENAME ":" FNR ": " $0 }')
if [[ -n "$found" ]]; then
    echo "$found"
    echo "src/ must not use virtual operations or exceptions" >&2
    status=1
fi

# The layers, bottom first. A part may include itself and any part on a
# lower level; parts on one level do not include each other. The console's
# implementations (the terminal, the window) include only src/console/ and
# are included only by program entries. Files directly in src/ are program
# entries (src/main.cpp and any other), the top. A folder of src/ that is
# not in this table is refused until it is given its place.
#   part              level
layers='
    console           0
    store             0
    console/terminal  1 implementation
    console/window    1 implementation
    console/windows   1 implementation
    host              1
    editor            2
    files             3
    blocks            4
    menus             5
    main_loop         6
    ENTRY             7
'
found=$(find src -name '*.cpp' -o -name '*.h' | sort | xargs awk -v layers="$layers" '
    BEGIN {
        n = split(layers, rows, "\n")
        for (i = 1; i <= n; ++i) {
            if (split(rows[i], f, " ") < 2) continue
            level[f[1]] = f[2]
            if (f[3] == "implementation") implementation[f[1]] = 1
        }
    }
    # The part a path below src/ belongs to: the longest folder in the
    # table that holds it; ENTRY for a file directly in src/.
    function partOf(path,    dir, cut) {
        if (path !~ /\//) return "ENTRY"
        dir = path
        sub(/\/[^\/]*$/, "", dir)
        while (dir != "") {
            if (dir in level) return dir
            cut = match(dir, /\/[^\/]*$/)
            if (!cut) return ""
            dir = substr(dir, 1, cut - 1)
        }
        return ""
    }
    function say(part) { return part == "ENTRY" ? "a program entry" : part }
    FNR == 1 {
        self = FILENAME
        sub(/^src\//, "", self)
        from = partOf(self)
        if (from == "") print FILENAME ": in a folder the layer table does not know (scripts/check-source.sh)"
    }
    from != "" && /^[ \t]*#[ \t]*include[ \t]*"/ {
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/".*$/, "", target)
        # An include without a folder names a file beside the includer.
        if (target !~ /\//) { here = self; sub(/[^\/]*$/, "", here); target = here target }
        to = partOf(target)
        where = FILENAME ":" FNR ": " $0 ": "
        if (to == "" || to == "ENTRY") print where "includes something that is not a part of src/"
        else if (to == from) next
        else if (from in implementation && to != "console")
            print where say(from) " is a console implementation and includes only src/console/"
        else if (to in implementation && from != "ENTRY")
            print where "only a program entry includes a console implementation (" to ")"
        else if (level[to] >= level[from])
            print where say(from) " may include only parts below it, and " to " is not"
    }')
if [[ -n "$found" ]]; then
    echo "$found"
    echo "src/ parts must include only parts below them" >&2
    status=1
fi
# The platform (POSIX, Win32, SDL, libcups) is reached through the console
# and the host: the parts above them, which every build compiles unchanged,
# include only the C++ standard library (headers without ".h"). Program
# entries pick their front end and are not held to it.
found=$(find src -name '*.cpp' -o -name '*.h' | grep -v -E '^src/(console|host)/|^src/[^/]+$' | sort | xargs awk '
    /^[ \t]*#[ \t]*include[ \t]*</ {
        header = $0
        sub(/^[^<]*</, "", header)
        sub(/>.*$/, "", header)
        if (header ~ /\.h$/ || header ~ /\//) print FILENAME ":" FNR ": " $0
    }')
if [[ -n "$found" ]]; then
    echo "$found"
    echo "above src/console/ and src/host/, only the C++ standard library is included" >&2
    status=1
fi
# The located position belongs to the store: other parts may point
# `current` at a line they hold, but `previous` comes only from the store's
# own walks (locateLine, stepToNextLine), which keep the two consistent.
found=$(find src -path src/store -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort | xargs awk '
    { line = $0; sub(/\/\/.*/, "", line) }
    line ~ /linePosition[ \t]*(=[^=]|\.previous[ \t]*([-+*\/|&^]?=[^=]|\+\+|--))/ ||
    line ~ /(\+\+|--)[ \t]*linePosition\.previous/ { print FILENAME ":" FNR ": " $0 }')
if [[ -n "$found" ]]; then
    echo "$found"
    echo "outside src/store/, only linePosition.current may be set" >&2
    status=1
fi
exit $status
