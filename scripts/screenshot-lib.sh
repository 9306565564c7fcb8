# What the two screenshot scripts share; sourced, not run.
# screenshot_setup TOOL...: checks the tools, sets `namespace` (the command
# that runs a shell in a mount namespace of its own, so that a tmpfs over
# /home shows a user's path without touching the machine's /home), makes the
# scratch directory `work` and starts a private Xvfb on DISPLAY; both go at
# exit.
screenshot_setup() {
    local tool
    for tool in "$@" Xvfb xdotool xwd convert unshare; do
        command -v "$tool" >/dev/null || { echo "needs $tool: scripts/ensure-deps.sh --test" >&2; exit 1; }
    done
    if [[ $(id -u) -eq 0 ]]; then
        namespace=(unshare --mount --propagation private)
    else
        namespace=(unshare --user --map-root-user --mount --propagation private)
    fi
    work=$(mktemp -d)
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    local display
    read -r display <"$work/displayfd"
    export DISPLAY=:$display
}
