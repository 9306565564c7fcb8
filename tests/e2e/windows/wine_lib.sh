# Helpers for quire.exe's end-to-end tests under Wine, sourced after
# ../lib.sh by a script run as `bash test.sh quire.exe inject_keys.exe
# WINE-PREFIX`: the Wine prefix of the build tree, the runner that waits
# for its Wine server, and Windows paths of this file system.
INJECT=$(realpath "${2:?usage: $0 quire.exe inject_keys.exe wine-prefix}")
PREFIX=${3:?usage: $0 quire.exe inject_keys.exe wine-prefix}
WINE_RUN=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-run.sh")
e2e_need wine

# Wine's Z: is the root of this file system.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

# Wine keeps the program's state directory inside the prefix, whatever
# LOCALAPPDATA says: the snapshots of this script's documents go with it.
E2E_CLEANUP+=("rm -f '$PREFIX'/drive_c/users/*/AppData/Local/quire/*$(basename "$E2E_DIR")*")
