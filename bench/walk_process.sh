#!/usr/bin/env bash
# The 1,000-row table walked in SNMPv1 by the get-data object as a whole process
# (bench/SnmpWalkProcess.cpp) beside net-snmp's snmpwalk -v1 on the same snmpsim agent on
# loopback, in one run, the two in turn: user and system CPU, and wall time, with the load.
# Usage: bench/walk_process.sh [Release build folder, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/rel}"
program="$PWD/$build/bench/snmp_walk_process"
if [ ! -x "$program" ]; then
    echo "build it first: cmake --build $build --target snmp_walk_process" >&2
    exit 1
fi
for tool in snmpsimd snmpwalk hyperfine python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (tools/install_packages.sh)" >&2; exit 1; }
done
work="$(mktemp -d)"
agent=""
stop() {
    [ -n "$agent" ] && kill "$agent" 2> /dev/null || true
    rm -rf "$work"
}
trap stop EXIT
mkdir -p "$work/data" "$work/cache"
cp tests/devmgmt/data/table1000.snmprec "$work/data/"
chmod -R a+rwX "$work"
user=""
[ "$(id -u)" -eq 0 ] && user="--process-user=nobody --process-group=nogroup"
port="${PORT:-$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}"
# shellcheck disable=SC2086
snmpsimd --v2c-arch --data-dir="$work/data" --cache-dir="$work/cache" --logging-method=null \
    --agent-udpv4-endpoint="127.0.0.1:$port" $user > /dev/null 2>&1 &
agent=$!
table=1.3.6.1.4.1.32473.2.3.1.1.2
for _ in $(seq 100); do
    snmpget -v1 -c table1000 -t 0.2 -r 0 "127.0.0.1:$port" 1.3.6.1.2.1.1.2.0 > /dev/null 2>&1 && break
    sleep 0.1
done
rows="$("$program" 127.0.0.1 "$port" table1000 "$table")"
[ "$rows" = 1000 ] || { echo "the walk found $rows rows, not 1000" >&2; exit 1; }

uptime
hyperfine -N --warmup 3 --runs "${RUNS:-20}" --export-json "$work/times.json" \
    -n walk "$program 127.0.0.1 $port table1000 $table" \
    -n snmpwalk "snmpwalk -v1 -c table1000 -On -Oq 127.0.0.1:$port $table"
uptime
python3 - "$work/times.json" << 'PY'
import json, statistics, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
def cpu(name):
    r = runs[name]
    return r["user"] + r["system"], statistics.median(r["times"])
ours, ours_wall = cpu("walk")
peer, peer_wall = cpu("snmpwalk")
print(f"walk CPU / snmpwalk -v1 CPU (means): {ours * 1e3:.1f} ms / {peer * 1e3:.1f} ms = {ours / peer:.2f}")
print(f"wall (medians): {ours_wall * 1e3:.1f} ms / {peer_wall * 1e3:.1f} ms = {ours_wall / peer_wall:.2f}")
PY

# Instructions are steadier than times on a loaded machine: one walk of each under callgrind.
if command -v valgrind > /dev/null && command -v callgrind_annotate > /dev/null; then
    count() {
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" > /dev/null 2>&1
        callgrind_annotate "$work/callgrind.out" 2> /dev/null |
            awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
    }
    ours="$(count "$program" 127.0.0.1 "$port" table1000 "$table")"
    peer="$(count snmpwalk -v1 -c table1000 -On -Oq "127.0.0.1:$port" "$table")"
    python3 -c "print(f'instructions: walk {$ours:,} / snmpwalk -v1 {$peer:,} = {$ours / $peer:.2f}')"
fi
