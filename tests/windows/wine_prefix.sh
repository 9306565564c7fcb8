#!/bin/bash
# Makes the Wine prefix that the Windows tests share, and checks that it is
# whole before they start: now and then the first wineboot leaves a prefix
# whose registry lacks its services, and in such a prefix no drive is
# listed (GetLogicalDrives says none) and no RPC server starts. Such a
# prefix is made again, at most three times, and then the failure is told.
# Usage: wine_prefix.sh PREFIX
set -u
prefix=${1:?usage: $0 PREFIX}
run="$(dirname "$0")/../../scripts/wine-run.sh"
# The services the tests need: the mount manager (drives), RPC.
whole() {
    local service
    for service in MountMgr RpcSs; do
        grep -qF "[System\\\\CurrentControlSet\\\\Services\\\\$service]" "$prefix/system.reg" 2>/dev/null || {
            echo "the prefix has no $service service"
            return 1
        }
    done
}
# Its windows are drawn by Wine's null display driver: a program there may
# make windows, as on any Windows desktop, with no X server, and none of
# the X server that DISPLAY may name is touched. A program that crashes
# gets Wine's report of it in its console, not a dialog that would wait,
# unseen, for a click.
settle() {
    if ! grep -qx '"Graphics"="null"' "$prefix/user.reg"; then
        bash "$run" "$prefix" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null || return 1
    fi
    if ! grep -qx '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg"; then
        bash "$run" "$prefix" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            >/dev/null || return 1
    fi
}
# A whole prefix of an earlier run is only brought up to date.
for attempt in 1 2 3; do
    whole >/dev/null || rm -rf "$prefix"
    bash "$run" "$prefix" wineboot --init || echo "wineboot --init failed"
    if whole; then
        settle && exit 0
        echo "the prefix's display driver and crash dialog could not be set" >&2
        exit 1
    fi
done
echo "no whole Wine prefix after three attempts: $prefix" >&2
exit 1
