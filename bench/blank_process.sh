#!/usr/bin/env bash
# A one-page blank job through rendplug.dll as a whole process (bench/BlankJobProcess.cpp, the
# install skipped: the machine is made once before the runs) beside Ghostscript's pxlmono writing
# one blank A4 page as a process, in one run; then the first CreateDCW's share of the job, in time
# and, under callgrind, in instructions.
# Usage: bench/blank_process.sh [Release build folder, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/rel}"
program="$PWD/$build/bench/blank_job_process"
if [ ! -x "$program" ]; then
    echo "build it first: cmake --build $build --target blank_job_process" >&2
    exit 1
fi
for tool in gs hyperfine; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (tools/install_packages.sh)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QVPF_MACHINE_ROOT="$work/machine"
"$program" # installs the sample printer; the measured runs find it there

gs_command="gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pxlmono -sPAPERSIZE=a4 -dFIXEDMEDIA -sOutputFile=$work/gs.pxl -c showpage"
hyperfine -N --warmup 5 --runs "${RUNS:-60}" --export-json "$work/times.json" \
    -n rendplug "$program" -n ghostscript "$gs_command"

for _ in $(seq "${RUNS:-60}"); do "$program" --create-dc-time; done > "$work/create-dc.txt"
python3 - "$work/times.json" "$work/create-dc.txt" << 'PY'
import json, statistics, sys
times = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
job, gs = times["rendplug"]["median"], times["ghostscript"]["median"]
create = statistics.median(int(line) for line in open(sys.argv[2])) / 1e6
print(f"blank job / Ghostscript (medians): {job * 1e3:.1f} ms / {gs * 1e3:.1f} ms = {job / gs:.2f}")
print(f"first CreateDCW: {create * 1e3:.1f} ms, {create / job:.0%} of the job, {create / gs:.0%} of Ghostscript")
PY

if command -v valgrind > /dev/null && command -v callgrind_annotate > /dev/null; then
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$program" 2> /dev/null
    callgrind_annotate --inclusive=yes "$work/callgrind.out" 2> /dev/null |
        awk '/PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
             /:CreateDCW \[/ { gsub(",", "", $1); create = $1 }
             END { if (total > 0) printf "instructions: %d a job, %d (%.1f%%) in the first CreateDCW\n", total, create, 100 * create / total }'
fi
