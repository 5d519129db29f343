#!/usr/bin/env bash
# The peak memory of a blank job of 1,000 pages beside one of 100,000, each a whole process with
# the platform's defaults (bench/BlankPagesProcess.cpp; the machine is made once before the runs),
# timed in turn by farm-bench: the two peaks must stay within 2 MB.
# Usage: bench/blank_memory.sh [Release build folder, default build/bench]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
program="$PWD/$build/bench/blank_pages_process"
if [ ! -x "$program" ]; then
    echo "build it first: cmake --build $build --target blank_pages_process" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QVPF_MACHINE_ROOT="$work/machine"
"$program" 1 # installs the sample printer; the measured runs find it there
uptime
farm-bench -n "${RUNS:-3}" --timeout 3600 --vs "$program 1000" -- "$program" 100000
