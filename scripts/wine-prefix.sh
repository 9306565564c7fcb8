#!/bin/bash
# Makes the Wine prefix that quire.exe's tests run in (once; later runs
# only check it). Its windows are drawn by Wine's null display driver: a
# program there may make windows, as on any Windows desktop, with no X
# server, and none of the X server that DISPLAY may name is touched. A
# program that crashes gets Wine's report of it in its console, not a
# dialog that would wait, unseen, for a click.
# Usage: wine-prefix.sh PREFIX
set -eu
prefix=$1
run="$(dirname "$0")/wine-run.sh"
bash "$run" "$prefix" wineboot --init
if ! grep -qx '"Graphics"="null"' "$prefix/user.reg" 2>/dev/null; then
    bash "$run" "$prefix" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
fi
if ! grep -qx '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" 2>/dev/null; then
    bash "$run" "$prefix" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
fi
