#!/bin/bash
# Builds the Debian packages quire and quire-window from this tree into
# OUTDIR (build/ by default): the sources are copied to OUTDIR/quire-VERSION
# (the tree's own build folders and .git left out) and dpkg-buildpackage
# -us -uc -b runs there, which leaves the .deb files in OUTDIR; options
# given after OUTDIR take the place of -b (-F: the source package too).
# DEB_BUILD_OPTIONS is honoured (nocheck skips the unit tests).
# Usage: scripts/make-deb.sh [OUTDIR [DPKG-BUILDPACKAGE-OPTION...]]
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
out=$(realpath -m "${1:-build}")
shift || true
(($#)) || set -- -b
case $out/ in
    "$tree"/build*/* | "$tree"/build/) ;;
    "$tree"/*) echo "make-deb: OUTDIR inside the tree must be under build/: $out" >&2; exit 2 ;;
esac

version=$(dpkg-parsechangelog -S Version)
copy=$out/quire-$version
rm -rf "$copy"
mkdir -p "$copy"
tar -C "$tree" --exclude=./.git --exclude='./build' --exclude='./build-*' -cf - . | tar -C "$copy" -xf -
cd "$copy"
dpkg-buildpackage -us -uc -J"${JOBS:-auto}" "$@"
