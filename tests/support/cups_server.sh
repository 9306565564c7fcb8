#!/bin/bash
# A private CUPS scheduler for printing tests, in a directory of its own and
# listening only on a Unix socket there; the machine's CUPS is not touched.
#
#   cups_server.sh start DIR     start it (DIR must exist and be empty)
#   cups_server.sh add DIR NAME  add raw queue NAME capturing jobs to DIR/out/NAME
#                                and make it the default destination
#   cups_server.sh stop DIR      stop it
#
# Clients reach it with CUPS_SERVER=DIR/cups.sock. Exit status 77 from start
# means the scheduler is not installed.
set -euo pipefail

command=$1
dir=$2
socket=$dir/cups.sock

lpadmin_() { CUPS_SERVER=$socket lpadmin "$@"; }

case $command in
start)
    cupsd=$(command -v cupsd || true)
    [[ -x $cupsd ]] || cupsd=/usr/sbin/cupsd
    [[ -x $cupsd ]] || exit 77
    mkdir -p "$dir"/{spool/tmp,cache,state,log,out,bin/backend}
    # Started by root, the scheduler runs filters and backends as lp: they
    # must reach the directory and write the spool and the captured output.
    # Started by anyone else, everything runs as that user.
    chmod 755 "$dir"
    chmod 777 "$dir"/out
    if [[ $(id -u) -eq 0 ]]; then
        run_as="User lp
Group lp"
        chgrp -R lp "$dir"/spool "$dir"/cache "$dir"/state "$dir"/log "$dir"/out
        chmod -R 775 "$dir"/spool "$dir"/cache "$dir"/state "$dir"/log
    else
        run_as="User $(id -un)
Group $(id -gn)
SystemGroup $(id -gn)"
    fi
    cat >"$dir"/cupsd.conf <<EOF
Listen $socket
DefaultAuthType None
Browsing Off
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
EOF
    cat >"$dir"/cups-files.conf <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
DataDir /usr/share/cups
ServerBin $dir/bin
$run_as
EOF
    # Everything the scheduler runs comes from the system, except a backend
    # that appends each job's bytes to the file its device URI names.
    for entry in /usr/lib/cups/*; do
        [[ $(basename "$entry") == backend ]] || ln -s "$entry" "$dir"/bin/
    done
    cat >"$dir"/bin/backend/capture <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'file capture "Unknown" "Capture to file"'
    exit 0
fi
out=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out.part"
cat "$out.part" >> "$out"
rm -f "$out.part"
EOF
    chmod 755 "$dir"/bin/backend/capture
    # In the foreground of a process of its own, so that stop can end it by
    # its id.
    setsid "$cupsd" -f -c "$dir"/cupsd.conf -s "$dir"/cups-files.conf \
        </dev/null >>"$dir"/log/stdout 2>&1 &
    echo $! >"$dir"/cupsd.pid
    for _ in $(seq 100); do
        [[ -S $socket ]] && CUPS_SERVER=$socket lpstat -r >/dev/null 2>&1 && exit 0
        sleep 0.05
    done
    echo "cupsd did not start; its log:" >&2
    cat "$dir"/log/error_log >&2 2>/dev/null || true
    exit 1
    ;;
add)
    name=$3
    lpadmin_ -p "$name" -E -v "capture:$dir/out/$name"
    lpadmin_ -d "$name"
    ;;
stop)
    pid=$(cat "$dir"/cupsd.pid 2>/dev/null || true)
    if [[ -n $pid ]]; then
        kill $pid
        for _ in $(seq 100); do
            kill -0 $pid 2>/dev/null || exit 0
            sleep 0.05
        done
        kill -9 $pid 2>/dev/null || true
    fi
    ;;
esac
