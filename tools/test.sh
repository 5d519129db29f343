#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds everything and runs every test, then
# prints a table of its stages with their wall time and CPU time (docs/TESTING.md).
#
# The builds it makes, and why only these:
#   build/test  clang, AddressSanitizer and UndefinedBehaviorSanitizer: every library, plug-in,
#               host, unit test, benchmark and fuzz target. The libraries the fuzz targets read
#               also carry libFuzzer's coverage counters, so the unit tests and the fuzz targets
#               share one set of objects.
#   build/tsan  clang, ThreadSanitizer, which excludes the other two: only the threaded tests and
#               what they link.
# Both are built at -O0 with line tables only (a report needs lines, not variables), with lld and
# with the common headers precompiled: the build is most of the run's time.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=()
clock_ticks=$(getconf CLK_TCK)
# CPU seconds of this shell's finished children, as the kernel counts them (user + system).
children_cpu() {
    local fields
    read -r -a fields < /proc/$$/stat
    # Fields 16 and 17 (cutime, cstime), counted after the command name in parentheses.
    echo $(((fields[15] + fields[16]) * 100 / clock_ticks))
}
print_stages() {
    printf '\n%-28s %10s %12s\n' "stage" "wall" "CPU-minutes"
    local total_wall=0 total_cpu=0 row name wall cpu
    for row in "${stages[@]}"; do
        IFS='|' read -r name wall cpu <<< "$row"
        printf '%-28s %7d:%02d %12s\n' "$name" $((wall / 60)) $((wall % 60)) \
            "$(printf '%d.%02d' $((cpu / 6000)) $((cpu % 6000 / 60)))"
        total_wall=$((total_wall + wall))
        total_cpu=$((total_cpu + cpu))
    done
    printf '%-28s %7d:%02d %12s\n' "all" $((total_wall / 60)) $((total_wall % 60)) \
        "$(printf '%d.%02d' $((total_cpu / 6000)) $((total_cpu % 6000 / 60)))"
}
# Usage: stage <name> <command...>: runs the command and records its times; on a failure prints
# the table so far and stops.
stage() {
    local name="$1" start before status=0
    shift
    start=$(date +%s)
    before=$(children_cpu)
    "$@" || status=$?
    stages+=("$name|$(($(date +%s) - start))|$(($(children_cpu) - before))")
    if ((status)); then
        print_stages
        echo "failed: $name"
        exit "$status"
    fi
}

jobs=$(nproc)
instrumented=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang
              -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only
              -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DQVPF_PCH=ON)

stage "packages" tools/install_packages.sh
stage "layering" tools/check_layering.sh

build_test() {
    cmake -S . -B build/test "${instrumented[@]}" -DQVPF_SANITIZE=ON -DQVPF_FUZZ=ON -DQVPF_BENCH=ON
    cmake --build build/test -j "$jobs"
}
stage "build: sanitizers, fuzz" build_test

# The job-control and render tests print through a real PCL XL interpreter; where it
# cannot run they are skipped, and this says so.
pcl="${QVPF_PCL_TOOLS:-}"
if [ -z "$pcl" ]; then
    for up in .. ../.. ../../..; do
        if [ -x "$up/shared/tools/pcl/render" ]; then pcl="$(cd "$up/shared/tools/pcl" && pwd)"; break; fi
    done
fi
pcl_out="$(mktemp -d)"
if [ -z "$pcl" ] || ! "$pcl/render" --dpi 72 "$pcl/probe.pxl" "$pcl_out" > /dev/null 2>&1; then
    echo "The PCL XL interpreter (${pcl:-shared/tools/pcl beside the project}) cannot run here: the tests that print through it are skipped."
fi
rm -rf "$pcl_out"
# The tests' agents run as daemons: the reaper makes their time count in the stage's.
stage "unit tests" tools/reaper.py ctest --test-dir build/test --output-on-failure -j "$jobs" -LE fuzz

# The threaded tests under ThreadSanitizer: per-user settings, screen DCs on two threads, and two
# whole jobs through rendplug.dll on two threads.
build_tsan() {
    cmake -S . -B build/tsan "${instrumented[@]}" -DQVPF_TSAN=ON
    cmake --build build/tsan -j "$jobs" --target platform_tsan_tests
}
stage "build: threads" build_tsan
stage "thread tests" tools/reaper.py ctest --test-dir build/tsan -L tsan --output-on-failure -j "$jobs"

# Each fuzz target over its corpus, and a few seconds of new inputs.
stage "fuzz targets" tools/reaper.py ctest --test-dir build/test -L fuzz --output-on-failure -j "$jobs"

print_stages
