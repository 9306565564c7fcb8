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
# A whole prefix of an earlier run is only brought up to date.
for attempt in 1 2 3; do
    whole >/dev/null || rm -rf "$prefix"
    bash "$run" "$prefix" wineboot --init || echo "wineboot --init failed"
    whole && exit 0
done
echo "no whole Wine prefix after three attempts: $prefix" >&2
exit 1
