#!/bin/bash
# The editor's code keeps to plain records and free procedures: no virtual
# operations and no exceptions. Comments do not count.
set -euo pipefail
cd "$(dirname "$0")/.."
found=$(find src -name '*.cpp' -o -name '*.h' | sort | xargs awk '
    { line = $0; sub(/\/\/.*/, "", line) }
    line ~ /(^|[^A-Za-z_])(virtual|throw|try|catch)([^A-Za-z_]|$)/ { print FILENAME ":" FNR ": " $0 }')
if [[ -n "$found" ]]; then
    echo "$found"
    echo "src/ must not use virtual operations or exceptions" >&2
    exit 1
fi
