#!/bin/bash
# Installs what building and testing quire needs on Debian, when missing:
# with apt-get when run as root, otherwise it prints the one command to run.
set -euo pipefail

# libvterm: the renderer's tests replay its frames in a real terminal emulator.
packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcups2-dev
          libvterm-dev tmux)
# quire-window builds with SDL2 and zlib and draws console-data's VGA font;
# without them the build leaves out only that program.
window_packages=(libsdl2-dev zlib1g-dev console-data)
# The Debian packages (make deb) build with debhelper, quire-window included;
# dpkg-buildpackage refuses to start without build-essential.
deb_packages=(dpkg-dev debhelper build-essential "${window_packages[@]}")
if [[ "${1:-}" == "--window" ]]; then
    packages+=("${window_packages[@]}")
fi
if [[ "${1:-}" == "--deb" ]]; then
    packages+=("${deb_packages[@]}")
fi
if [[ "${1:-}" == "--test" ]]; then
    # End-to-end tests in real terminals and against a real print server.
    # procps gives pgrep; kitty draws with OpenGL (Mesa's software renderer
    # under Xvfb) and both terminals need a font; x11-apps and imagemagick
    # take the README screenshot; valgrind checks the editor's memory use;
    # x11-xkb-utils switches the window test's keyboard layout; strace
    # shows the order in which a save writes, flushes and renames; mingw-w64
    # builds quire.exe and Wine runs its tests. The packages' test builds,
    # checks, installs and removes them: lintian, the desktop entry's and
    # AppStream's validators, bash-completion and man; librsvg2-bin draws
    # the SVG icon to hold it against the PNG. xfce4-terminal, rxvt-unicode
    # and mlterm are the terminals whose function keys and pad quire reads
    # in ways of their own.
    packages+=(cups-daemon cups-client cups-bsd xvfb xterm xdotool kitty x11-utils procps libgl1
               xfce4-terminal rxvt-unicode mlterm
               libgl1-mesa-dri libegl1 fonts-dejavu-core x11-apps
               imagemagick valgrind x11-xkb-utils xkb-data strace "${deb_packages[@]}"
               g++-mingw-w64-x86-64-posix wine wine64
               lintian desktop-file-utils appstream bash-completion man-db librsvg2-bin)
fi

missing=()
for p in "${packages[@]}"; do
    # A package whose triggers another install is running is installed too.
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx 'installed\|triggers-pending\|triggers-awaited' ||
        missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Another install on the machine is waited for, not failed on.
    apt-get update -qq -o DPkg::Lock::Timeout=600
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
else
    echo "quire needs these packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
