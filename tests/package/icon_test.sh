# quire-window's icon: a PNG of 48×48 that another decoder reads, and an SVG
# that, drawn at that size and at twice it, shows the very same pixels.
# Usage: bash icon_test.sh path/to/quire-window.png path/to/quire-window.svg
set -uo pipefail
PNG=${1:?usage: $0 icon.png icon.svg}
SVG=${2:?usage: $0 icon.png icon.svg}
for tool in rsvg-convert convert identify; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: needs $tool (scripts/ensure-deps.sh --test installs it)"; exit 0; }
done
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/icon_test.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
failures=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

check "the PNG is 48x48 with an alpha channel" \
    test "$(identify -format '%wx%h %[channels]' "$PNG")" = "48x48 srgba"
# Pixels as RGBA bytes; a fully transparent pixel is the same whatever its colour.
rgba() { convert "$1" -background none -alpha on -channel RGBA -fx 'a == 0 ? 0 : u' -depth 8 "RGBA:$2"; }
same_at() {
    local size=$1
    rsvg-convert -w "$size" -h "$size" -o "$SCRATCH/svg.png" "$SVG" &&
        convert "$PNG" -filter point -resize "${size}x${size}" "$SCRATCH/png.png" &&
        rgba "$SCRATCH/svg.png" "$SCRATCH/svg.rgba" && rgba "$SCRATCH/png.png" "$SCRATCH/png.rgba" &&
        cmp -s "$SCRATCH/svg.rgba" "$SCRATCH/png.rgba"
}
check "the SVG drawn at 48x48 is the PNG" same_at 48
check "the SVG drawn at 96x96 is the PNG doubled" same_at 96
# Not blank: a background, a foreground and the transparent margin at least.
colours=$(convert "$PNG" -alpha on -format '%k' info:)
check "the PNG is not blank ($colours colours)" test "$colours" -ge 3

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
