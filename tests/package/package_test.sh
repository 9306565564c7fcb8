#!/bin/bash
# The Debian packages as a user gets them: built from this tree (source and
# binaries, scripts/make-deb.sh), checked by lintian, installed with apt-get,
# tried as a user would (the programs, their manual pages, the desktop
# entry's Exec on a private X server, Tab in a login shell), then purged,
# after which nothing of them may be left on the machine.
# They go into the real system: one run at a time on the machine, and never
# where quire is installed already (those packages are left alone).
# Usage: package_test.sh path/to/quire   (runs as root, where dpkg-buildpackage is)
# Building and linting take most of it, a minute or more on a busy machine.
E2E_BUDGET=${E2E_BUDGET:-900}
source "$(dirname "$0")/../e2e/lib.sh"
TREE=$(cd "$(dirname "$0")/../.." && pwd)
PACKAGES=(quire quire-window)

[[ $(id -u) -eq 0 ]] || { echo "SKIPPED: $E2E_NAME installs packages: it runs as root"; exit 0; }
e2e_need dpkg-buildpackage apt-get lintian desktop-file-validate appstreamcli man flock identify
# A hang-up or an interrupt still runs the clean-up (the EXIT trap); TERM
# is the time limit's, which fails the test and cleans up too.
trap 'exit 129' HUP
trap 'exit 130' INT

# Other worktrees run this test too, and apt has one system.
exec 9>/run/lock/quire-package-test.lock
flock -w 900 9 || { echo "FAILED: another run of $E2E_NAME held the machine for 15 minutes"; exit 1; }
# What a run that was killed left installed, it says here.
MARK=/run/quire-package-test.installed
APT=(apt-get -y -q -o DPkg::Lock::Timeout=300)
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^.[^n]'; }
purge_ours() {
    local p present=()
    for p in "${PACKAGES[@]}" $(cat "$MARK" 2>/dev/null); do installed "$p" && present+=("$p"); done
    ((${#present[@]} == 0)) || timeout 300 "${APT[@]}" purge "${present[@]}"
    ! installed quire && ! installed quire-window && rm -f "$MARK"
}
E2E_CLEANUP=(purge_ours "${E2E_CLEANUP[@]}")

[[ -f $MARK ]] && { echo "a killed run left its packages installed: purging them"; purge_ours >/dev/null; }
for p in "${PACKAGES[@]}"; do
    if installed "$p"; then
        echo "SKIPPED: $p is installed on this machine; $E2E_NAME leaves it alone (apt-get purge ${PACKAGES[*]} to run it)"
        E2E_CLEANUP=("${E2E_CLEANUP[@]:1}")
        exit 0
    fi
done

# step DESCRIPTION COMMAND...: like require, showing the command's output
# only when it fails.
step() {
    local what=$1 log=$E2E_DIR/step.log
    shift
    if "$@" >"$log" 2>&1; then pass "$what"; else fail "$what"; tail -40 "$log"; e2e_finish; fi
}

out=$E2E_DIR/out
step "the source and binary packages build" \
    env DEB_BUILD_OPTIONS=nocheck JOBS="${JOBS:-4}" timeout 900 "$TREE/scripts/make-deb.sh" "$out" -F
debs=("$out"/quire_*.deb "$out"/quire-window_*.deb)
# lintian leaves caches of its own in the temporary directory.
step "lintian finds no error and no warning without its override" \
    env TMPDIR="$E2E_DIR" timeout 600 lintian --fail-on error,warning --display-info "$out"/quire_*.changes
grep -v '^running with root' "$E2E_DIR/step.log"

depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'; }
terminal_only() { ! depends "${debs[0]}" | grep -E 'sdl|x11|xcb|wayland|console-data'; }
window_needs() { [[ $(depends "${debs[1]}" | grep -xc -e 'libsdl2-2.0-0' -e console-data -e quire) -eq 3 ]]; }
check "quire depends on no SDL, X or console font" terminal_only
check "quire-window depends on SDL2, the font and quire" window_needs

# What the packages hold, and which of those paths the machine had before.
for deb in "${debs[@]}"; do dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }'; done |
    sed 's,/$,,' | grep . | sort -u >"$E2E_DIR/contents"
while read -r path; do [[ -e $path || -L $path ]] && echo "$path"; done <"$E2E_DIR/contents" >"$E2E_DIR/existed"

# Whatever else the install brings (a dependency not yet here) goes too.
"${APT[@]}" -s install "${debs[@]}" | awk '/^Inst /{ print $2 }' >"$MARK"
step "apt-get installs both packages" timeout 600 "${APT[@]}" install "${debs[@]}"
check "quire --version is the package's version" \
    test "$(quire --version)" = "quire $(dpkg-query -W -f='${Version}' quire)"
check "quire-window --version too" test "$(quire-window --version)" = "quire-window $(quire --version | cut -d' ' -f2)"
check "the AppStream release is that version" \
    grep -q "<release version=\"$(quire --version | cut -d' ' -f2)\"" /usr/share/metainfo/quire-window.metainfo.xml
# Another copy (make install's, in /usr/local) may be found first.
pages_found() {
    man -w quire quire-window >/dev/null &&
        man -aw quire | grep -qx /usr/share/man/man1/quire.1.gz &&
        man -aw quire-window | grep -qx /usr/share/man/man1/quire-window.1.gz
}
check "man -w finds both manual pages" pages_found
check "the README is the documentation of both" \
    test -f /usr/share/doc/quire/README.md.gz -a /usr/share/doc/quire-window -ef /usr/share/doc/quire

desktop=/usr/share/applications/quire-window.desktop
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "appstreamcli validate --no-net passes" appstreamcli validate --no-net /usr/share/metainfo/quire-window.metainfo.xml
check "file managers offer quire-window for text files" \
    grep -q '^text/plain=.*quire-window.desktop' /usr/share/applications/mimeinfo.cache
icon=$(sed -n 's/^Icon=//p' "$desktop")
check "the entry's icon is there, 48x48 and scalable" \
    test "$(identify -format '%wx%h' "/usr/share/icons/hicolor/48x48/apps/$icon.png")" = 48x48 -a \
    -s "/usr/share/icons/hicolor/scalable/apps/$icon.svg"

# The entry's Exec, run as a desktop runs it, opens the file it is given:
# a typed X and F2 change it, and Exit ends the program with its farewell.
e2e_start_xvfb
printf 'hello\r\n' >"$E2E_DIR/letter.txt"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
check "Exec takes one file" test "$exec_line" = "quire-window %f"
(cd "$E2E_DIR" && exec ${exec_line/\%f/letter.txt} >"$E2E_DIR/window.out" 2>&1) &
window_pid=$!
E2E_CLEANUP+=("kill $window_pid")
window=$(e2e_focus_window quire-window "$window_pid")
require "the desktop entry's Exec opens the window" test -n "$window"
xdotool key --delay 50 X F2
check "it edits and saves the file it was given" wait_file_is "$E2E_DIR/letter.txt" 'Xello\r\n'
xdotool key --delay 50 F10 Up Return
ended_with_farewell() { wait_exited "$window_pid" && grep -q 'Thanks for Using this Editor' "$E2E_DIR/window.out"; }
check "Exit ends it with the farewell" ended_with_farewell

# Tab in a login shell, as a user's terminal gives it.
tm -f /dev/null new-session -d -x 80 -y 25 -c "$E2E_DIR" \
    "env -i HOME='$E2E_DIR' HISTFILE=/dev/null PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 bash --login -i"
tm set -g status off
require "a login shell starts" wait_for '#'
send_keys 'quire --un' Tab
check "Tab completes quire --un to --unix" wait_for 'quire --unix'
send_keys C-u 'quire-window --v' Tab
check "and quire-window --v to --version" wait_for 'quire-window --version'
tm kill-server

step "apt-get purges both" timeout 600 "${APT[@]}" purge "${PACKAGES[@]}" $(grep -vx -e quire -e quire-window "$MARK")
rm -f "$MARK"
neither_installed() { ! installed quire && ! installed quire-window; }
check "neither package is left" neither_installed
while read -r path; do
    grep -qxF "$path" "$E2E_DIR/existed" || [[ ! -e $path && ! -L $path ]] || echo "$path"
done <"$E2E_DIR/contents" >"$E2E_DIR/left"
check "no file or folder of theirs is left" test ! -s "$E2E_DIR/left"
[[ -s $E2E_DIR/left ]] && sed 's/^/| left: /' "$E2E_DIR/left"
caches_forget() { ! grep -aqs quire-window /usr/share/applications/mimeinfo.cache /usr/share/icons/hicolor/icon-theme.cache; }
check "the desktop's caches forget them" caches_forget
e2e_finish
