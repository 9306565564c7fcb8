#!/bin/bash
# Runs a Windows program under Wine in a Wine prefix of the build tree's
# own, and waits until the prefix's Wine server has ended, so that nothing
# of the run is left behind. Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -u
export WINEPREFIX="$1"
shift
# No messages of Wine's own, and no offer to install .NET or a browser
# engine when the prefix is made; the caller's overrides come on top.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Wine spells Windows names on the host in the locale's character set: in
# the C locale a name such as über.txt cannot be made at all. The tests'
# names are UTF-8 on the host, whatever locale the run was started in.
[[ "$(locale charmap 2>/dev/null)" == UTF-8 ]] || export LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"
wine "$@"
status=$?
wineserver -w
exit $status
