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
mkdir -p "$WINEPREFIX"
wine "$@"
status=$?
wineserver -w
exit $status
