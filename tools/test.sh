#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds everything and runs every test:
# the layering check, the sanitizer build with all unit tests, the threaded tests under
# ThreadSanitizer, then the fuzz targets over their corpora (clang).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install_packages.sh

tools/check_layering.sh

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVPF_SANITIZE=ON -DQVPF_BENCH=ON
cmake --build build/test -j "$jobs"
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
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The threaded tests under ThreadSanitizer in a build of their own: per-user settings, screen DCs
# on two threads, and two whole jobs through rendplug.dll on two threads.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVPF_TSAN=ON
cmake --build build/tsan -j "$jobs" --target platform_tsan_tests
ctest --test-dir build/tsan -L tsan --output-on-failure -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVPF_FUZZ=ON -DQVPF_TESTS=OFF
    cmake --build build/fuzz -j "$jobs" --target fuzz_targets
    ctest --test-dir build/fuzz -L fuzz --output-on-failure -j "$jobs"
fi
